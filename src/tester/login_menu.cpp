/*
 * Keeps the Log In/Log Off item and the Change Password item in step with AppState::LoggedIn. Log
 * In opens frmLogin on the stack, and its loggedIn signal switches the item to Log Off and enables
 * Change Password. Log Off clears LoggedIn directly.
 */
#include "login_menu.h"

#include "app_state.h"
#include "dialogs.h"
#include "frm_change_password.h"
#include "frm_login.h"

#include <QAction>

namespace {
const QString kLogIn = QStringLiteral("&Log In");
const QString kLogOff = QStringLiteral("&Log Off");
} // namespace

LoginMenu::LoginMenu(AppState &state, Bus &bus, Dialogs &dialogs, QAction *mnuLogIn,
                     QAction *mnuChangePassword, QWidget *window)
    : QObject(window), state_(state), bus_(bus), dialogs_(dialogs), mnuLogIn_(mnuLogIn),
      mnuChangePassword_(mnuChangePassword), window_(window)
{
    mnuLogIn_->setText(state_.LoggedIn ? kLogOff : kLogIn);
    mnuChangePassword_->setText(QStringLiteral("&Change Password"));
    mnuChangePassword_->setEnabled(state_.LoggedIn);
}

void LoginMenu::mnuLogIn_Click()
{
    // The item's own caption decides the action, so the caption must stay in step with LoggedIn.
    if (mnuLogIn_->text() == kLogIn) {
        frmLogin login(state_, bus_, dialogs_, window_);
        // The connection belongs to the local dialog and ends with it; a cancelled log-in leaves
        // the menu unchanged.
        connect(&login, &frmLogin::loggedIn, this, [this] { showLoggedIn(); });
        login.DoLogin();
        return;
    }
    state_.LoggedIn = false;
    mnuLogIn_->setText(kLogIn);
    mnuChangePassword_->setEnabled(false);
}

void LoginMenu::showLoggedIn()
{
    mnuChangePassword_->setEnabled(true);
    mnuLogIn_->setText(kLogOff);
}

void LoginMenu::mnuChangePassword_Click()
{
    frmChangePassword change(state_, dialogs_, window_);
    dialogs_.execDialog(change);
}
