/*
 * A modal dialog that takes a new password twice and, on OK, stores it with StoreLoginPassword in
 * the settings file. Both buttons go through cmdOK_Click with their index, 0 for OK and 1 for
 * Cancel, and Cancel rejects.
 */
#include "frm_change_password.h"

#include "app_state.h"
#include "dialogs.h"
#include "passwords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmChangePassword::frmChangePassword(AppState &state, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), state_(state), dialogs_(dialogs)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Change Password"));
    txtUID = new QLineEdit(this);
    txtPW[0] = new QLineEdit(this);
    txtPW[1] = new QLineEdit(this);
    txtPW[0]->setEchoMode(QLineEdit::Password);
    txtPW[1]->setEchoMode(QLineEdit::Password);
    cmdOK[0] = new QPushButton(QStringLiteral("OK"), this);
    cmdOK[1] = new QPushButton(QStringLiteral("Cancel"), this);
    // OK is the default button, so Enter in a box presses it; Cancel never becomes default when it
    // has focus.
    cmdOK[0]->setDefault(true);
    cmdOK[1]->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("User ID"), this));
    layout->addWidget(txtUID);
    layout->addWidget(new QLabel(QStringLiteral("New Password"), this));
    layout->addWidget(txtPW[0]);
    layout->addWidget(new QLabel(QStringLiteral("Confirm New Password"), this));
    layout->addWidget(txtPW[1]);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK[0]);
    buttons->addWidget(cmdOK[1]);
    layout->addLayout(buttons);

    connect(cmdOK[0], &QPushButton::clicked, this, [this] { cmdOK_Click(0); });
    connect(cmdOK[1], &QPushButton::clicked, this, [this] { cmdOK_Click(1); });
}

void frmChangePassword::cmdOK_Click(int index)
{
    if (index != 0) {
        reject();
        return;
    }
    const QString password = txtPW[0]->text();
    // An empty password or a mismatch keeps the dialog open with the typed text in place.
    if (password.isEmpty() || password != txtPW[1]->text()) {
        dialogs_.tell(this, QStringLiteral("Invalid Password Entry"));
        return;
    }
    // A failed save also keeps the dialog open; only a stored password closes it with accept.
    if (!StoreLoginPassword(password, state_.IniFileName)) {
        dialogs_.tell(this, QStringLiteral("The new password could not be saved"));
        return;
    }
    dialogs_.tell(this, QStringLiteral("New Password Accepted"));
    accept();
}
