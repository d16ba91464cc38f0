#pragma once

#include <QLabel>

// A label that reports clicks and pointer movement over itself (with no button
// held), and keeps both from reaching the widgets beneath it.
class EventLabel : public QLabel {
    Q_OBJECT
public:
    explicit EventLabel(QWidget *parent = nullptr);

signals:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
