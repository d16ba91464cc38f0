#pragma once

#include <QWidget>

// The bare area of the main window below the menu bar: it carries the
// background picture and reports pointer movement and clicks over itself.
class FormSurface : public QWidget {
    Q_OBJECT
public:
    explicit FormSurface(QWidget *parent = nullptr);

signals:
    void mouseMoved();
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
