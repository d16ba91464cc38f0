/*
 * Draws the program's pictures with QPainter on pixmaps of the requested size, with every shape
 * placed as a fraction of that size; Banner puts a ProgramIcon scaled to its own height at the
 * left.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Artwork {

QPixmap ProgramIcon(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // battery body and terminal
    const QRectF body(w * 0.08, h * 0.22, w * 0.76, h * 0.56);
    // The pen grows with the icon, at w/24, but never drops below 1 pixel.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), qMax(1.0, w / 24)));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    p.drawRoundedRect(body, w * 0.06, w * 0.06);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    // The terminal spans 84% to 94% of the width, right of the body, which ends at 84%.
    p.drawRect(QRectF(w * 0.84, h * 0.38, w * 0.1, h * 0.24));
    // charge level
    QLinearGradient g(body.topLeft(), body.topRight());
    g.setColorAt(0, QColor(0x2E, 0xA0, 0x44));
    g.setColorAt(1, QColor(0x8C, 0xD8, 0x50));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The charge bar leaves the right part of the body empty: at width 32 the body runs from about
    // 2.6 to 26.9 and the bar from 4.5 to 18.6.
    p.drawRect(body.adjusted(w * 0.06, h * 0.08, -w * 0.26, -h * 0.08));
    return pm;
}

QPixmap Banner(const QSize &size, const QString &text)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0x0B, 0x24, 0x5A));
    g.setColorAt(1, QColor(0x1C, 0x5C, 0xA8));
    // The gradient covers the whole pixmap, so the unfilled pixmap needs no clearing first.
    p.fillRect(pm.rect(), g);
    // The icon is 4 pixels shorter than the banner and drawn 2 down, leaving equal margins; at
    // height 40 it is 36 square and the font is 22 pixels.
    const int icon = size.height() - 4;
    p.drawPixmap(4, 2, ProgramIcon(QSize(icon, icon)));
    QFont f;
    f.setBold(true);
    f.setPixelSize(qMax(8, size.height() * 11 / 20));
    p.setFont(f);
    p.setPen(Qt::white);
    // The text starts 8 pixels past the icon and stops 4 pixels short of the right edge.
    p.drawText(QRect(icon + 12, 0, size.width() - icon - 16, size.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
}

QPixmap OkPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Two pixels of margin on each side of the smaller dimension keep the 2-pixel outline inside
    // the pixmap.
    const qreal d = qMin(size.width(), size.height()) - 4;
    const QRectF circle((size.width() - d) / 2, (size.height() - d) / 2, d, d);
    // The gradient's centre sits up and to the left of the circle's centre, which puts the
    // highlight there.
    QRadialGradient g(circle.center() - QPointF(d / 6, d / 6), d / 1.6);
    g.setColorAt(0, QColor(0x7C, 0xC8, 0x7C));
    g.setColorAt(1, QColor(0x1E, 0x7A, 0x30));
    p.setPen(QPen(QColor(0x10, 0x50, 0x20), 2));
    p.setBrush(g);
    p.drawEllipse(circle);
    QFont f;
    f.setBold(true);
    f.setPixelSize(int(d / 3));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("OK"));
    return pm;
}

} // namespace Artwork
