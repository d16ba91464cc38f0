#pragma once

#include <QWidget>

// The System page of production-test mode: the tester's system settings.
class SystemPage : public QWidget {
    Q_OBJECT
public:
    explicit SystemPage(QWidget *parent = nullptr);
};
