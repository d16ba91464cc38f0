#pragma once

#include <QWidget>

// The Pro page: raw SMBus access.
class ProPage : public QWidget {
    Q_OBJECT
public:
    explicit ProPage(QWidget *parent = nullptr);
};
