#pragma once

// Shared by the fuzz targets: a broken rule ends the run with the input kept.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The input as a file for the parsers that read one.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
