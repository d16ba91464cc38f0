/*
 * Accepts every press, release and move so none reaches the parent, and emits clicked only for a
 * left-button release still inside the label.
 */
#include "event_label.h"

#include <QMouseEvent>

EventLabel::EventLabel(QWidget *parent) : QLabel(parent) { setMouseTracking(true); }

void EventLabel::mousePressEvent(QMouseEvent *event) { event->accept(); }

void EventLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void EventLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    emit mouseMoved();
}
