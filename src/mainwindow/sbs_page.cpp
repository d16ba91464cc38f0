/*
 * Page widget picSBS; with mouse tracking on, each pointer move it receives emits mouseMoved.
 */
#include "sbs_page.h"

#include <QMouseEvent>

SbsPage::SbsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picSBS"));
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void SbsPage::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    emit mouseMoved();
}
