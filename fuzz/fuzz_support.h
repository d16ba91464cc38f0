#pragma once

// Shared by the fuzz targets: a broken rule ends the run with the input kept.
#include <QByteArray>
#include <QString>

#include <cstdlib>

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}
