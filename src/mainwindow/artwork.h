#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn rather than shipped as files.
namespace Artwork {
// The program icon: a battery with a gauge chip.
QPixmap ProgramIcon(const QSize &size);
// A banner with the given text on the program's dark blue.
QPixmap Banner(const QSize &size, const QString &text);
// The About window's OK picture.
QPixmap OkPicture(const QSize &size);
} // namespace Artwork
