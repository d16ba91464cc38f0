/*
 * Draws a circle filled with the current colour; setFillColor repaints only when the colour
 * changes.
 */
#include "lamp_shape.h"

#include <QPainter>

LampShape::LampShape(QWidget *parent) : QWidget(parent) {}

void LampShape::setFillColor(const QColor &color)
{
    if (color == fill_)
        return;
    fill_ = color;
    update();
}

void LampShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill_);
    // The circle is the largest that fits the shorter side less 2 pixels, centred: a 20x30 widget
    // gets an 18-pixel circle at (1, 6).
    const int side = qMin(width(), height()) - 2;
    p.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}
