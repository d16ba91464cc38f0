/*
 * Paints a top-to-bottom gradient over the whole widget and turns pointer events into signals.
 * Mouse tracking is on, so every move emits mouseMoved even with no button held. A release emits
 * clicked only when it lands inside the widget.
 */
#include "form_surface.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

FormSurface::FormSurface(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void FormSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0x1C, 0x2A, 0x44));
    g.setColorAt(1.0, QColor(0x08, 0x0E, 0x1A));
    p.fillRect(rect(), g);
}

void FormSurface::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    emit mouseMoved();
}

void FormSurface::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FormSurface::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
