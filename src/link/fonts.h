#pragma once

#include <QFont>
#include <QStringList>

// A font from a list of faces, the first one installed winning. The later
// faces have similar metrics, so texts still fit the cells sized for the first.
QFont FontWithFallbacks(const QStringList &faces, double points);

// True when narrow and wide letters take the same width in the font as it
// resolves on this machine: what columns of text need, whatever the font
// claims of itself.
bool LinesUpColumns(const QFont &font);

// A font for text that lines up in columns: the first of the preferred faces,
// the desktop's fixed font and the common monospaced faces that measures as
// monospaced. Fonts that do not mark themselves fixed-pitch are taken when
// they measure so.
QFont ColumnFont(double points, const QStringList &preferred = {});
