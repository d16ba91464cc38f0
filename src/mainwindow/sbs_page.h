#pragma once

#include <QWidget>

// The SBS page: the register monitor (grids, Scan and Log boxes, status bits).
class SbsPage : public QWidget {
    Q_OBJECT
public:
    explicit SbsPage(QWidget *parent = nullptr);

signals:
    // The pointer moved over the page (or a child that ignores movement).
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
