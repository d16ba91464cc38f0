#pragma once

#include <QColor>
#include <QWidget>

// The rounded, black-filled outline drawn behind a page tab. It takes no
// mouse input: the pointer over it is over the window.
class TabShape : public QWidget {
    Q_OBJECT
public:
    explicit TabShape(QWidget *parent = nullptr);

    void setBorderWidth(int pixels);
    int borderWidth() const { return borderWidth_; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return borderColor_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int borderWidth_ = 1;
    QColor borderColor_ = QColor(0xC0, 0xC0, 0xC0);
};
