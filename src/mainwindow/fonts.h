#pragma once

#include <QFont>
#include <QStringList>

// A font from a list of faces, the first one installed winning. The later
// faces have similar metrics, so texts still fit the cells sized for the first.
QFont FontWithFallbacks(const QStringList &faces, double points);
