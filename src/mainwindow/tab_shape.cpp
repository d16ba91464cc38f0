/*
 * Paints a rounded black rectangle with a border; each setter repaints at once, and mouse events
 * pass through.
 */
#include "tab_shape.h"

#include <QPainter>

TabShape::TabShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TabShape::setBorderWidth(int pixels)
{
    borderWidth_ = pixels;
    update();
}

void TabShape::setBorderColor(const QColor &color)
{
    borderColor_ = color;
    update();
}

void TabShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so the rectangle is inset by half the border; a 3-pixel
    // border insets by 1.5.
    const qreal half = borderWidth_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(borderColor_, borderWidth_));
    p.setBrush(Qt::black);
    p.drawRoundedRect(r, 8, 8);
}
