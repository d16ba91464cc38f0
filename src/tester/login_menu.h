#pragma once

#include <QObject>

class Bus;
class Dialogs;
class QAction;
class QWidget;
struct AppState;

// The log-in items of the Options menu: "&Log In"/"&Log Off" and
// "&Change Password". The window owns the actions and routes their triggers
// to the handlers here, which keep the captions and the enabled state.
class LoginMenu : public QObject {
    Q_OBJECT
public:
    LoginMenu(AppState &state, Bus &bus, Dialogs &dialogs, QAction *mnuLogIn,
              QAction *mnuChangePassword, QWidget *window);

    void mnuLogIn_Click();
    void mnuChangePassword_Click();

private:
    void showLoggedIn();

    AppState &state_;
    Bus &bus_;
    Dialogs &dialogs_;
    QAction *mnuLogIn_;
    QAction *mnuChangePassword_;
    QWidget *window_;
};
