/*
 * A modal dialog with two modes over the same two boxes. In log-in mode OK checks the password
 * against the settings file, sets LoggedIn, saves the user ID and emits loggedIn. In unseal mode
 * OK sends each box's hex word to ManufacturerAccess. DoLogin and DoPassword call setMode before
 * each exec, so the labels, echo and PasswordMode match the entry point, and cmdOK_Click
 * dispatches on PasswordMode.
 */
#include "frm_login.h"

#include "app_state.h"
#include "bus.h"
#include "dialogs.h"
#include "gauge_commands.h"
#include "helpers.h"
#include "ini_file.h"
#include "passwords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool SendUnsealWord(Bus &bus, const QString &text)
{
    qint16 high = 0;
    qint16 low = 0;
    // A non-zero return from HexTextToBytes means the text is no valid word. Only on success are
    // the bytes sent, high then low.
    if (HexTextToBytes(text, high, low) != 0)
        return false;
    bus.CommWriteWord(Gauge::ManufacturerAccess, quint8(high), quint8(low));
    return true;
}

frmLogin::frmLogin(AppState &state, Bus &bus, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), state_(state), bus_(bus), dialogs_(dialogs)
{
    setModal(true);
    lblGeneric[0] = new QLabel(this);
    lblGeneric[1] = new QLabel(this);
    txtUID = new QLineEdit(this);
    txtPW = new QLineEdit(this);
    txtUID->setObjectName(QStringLiteral("txtUID"));
    txtPW->setObjectName(QStringLiteral("txtPW"));
    cmdOK[0] = new QPushButton(QStringLiteral("OK"), this);
    cmdOK[1] = new QPushButton(QStringLiteral("Cancel"), this);
    cmdOK[0]->setDefault(true);
    cmdOK[0]->setAutoDefault(true);
    cmdOK[1]->setAutoDefault(false);

    auto *boxes = new QVBoxLayout;
    boxes->addWidget(lblGeneric[0]);
    boxes->addWidget(txtUID);
    boxes->addWidget(lblGeneric[1]);
    boxes->addWidget(txtPW);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK[0]);
    buttons->addWidget(cmdOK[1]);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    setTabOrder(txtUID, txtPW);
    setTabOrder(txtPW, cmdOK[0]);
    setTabOrder(cmdOK[0], cmdOK[1]);

    connect(cmdOK[0], &QPushButton::clicked, this, [this] { cmdOK_Click(0); });
    connect(cmdOK[1], &QPushButton::clicked, this, [this] { cmdOK_Click(1); });
    // Starts in log-in mode so labels and echo are set before the first show.
    setMode(false);
}

void frmLogin::setMode(bool unseal)
{
    PasswordMode = unseal;
    setWindowTitle(unseal ? QStringLiteral("Set Unseal Passwords") : QStringLiteral("Log In"));
    lblGeneric[0]->setText(unseal ? QStringLiteral("Password 1") : QStringLiteral("User ID"));
    lblGeneric[1]->setText(unseal ? QStringLiteral("Password 2") : QStringLiteral("Password"));
    // The unseal words are keys: neither box shows them.
    txtUID->setEchoMode(unseal ? QLineEdit::Password : QLineEdit::Normal);
    // The password box hides its text in both modes.
    txtPW->setEchoMode(QLineEdit::Password);
}

int frmLogin::DoLogin()
{
    setMode(false);
    return dialogs_.execDialog(*this);
}

int frmLogin::DoPassword()
{
    setMode(true);
    return dialogs_.execDialog(*this);
}

void frmLogin::cmdOK_Click(int index)
{
    if (index != 0) {
        reject();
        return;
    }
    if (PasswordMode)
        okUnseal();
    else
        okLogIn();
}

void frmLogin::okLogIn()
{
    // Only the password is checked; a wrong one keeps the dialog open and LoggedIn unchanged.
    if (!CheckLoginPassword(txtPW->text(), state_.IniFileName)) {
        dialogs_.tell(this, QStringLiteral("Incorrect Password"));
        return;
    }
    // LoggedIn is set before loggedIn is emitted, so listeners see the new state.
    state_.LoggedIn = true;
    // The typed user ID is saved to the Security section even when it is empty.
    WriteProfileString(Security::Section, Security::UserIdKey, txtUID->text(), state_.IniFileName);
    emit loggedIn();
    accept();
}

void frmLogin::okUnseal()
{
    // The first word goes out before the second is checked, so a refused
    // second word and another OK send the first one again.
    if (!SendUnsealWord(bus_, txtUID->text())) {
        dialogs_.tell(this, QStringLiteral("Please enter a valid hex data word"));
        return;
    }
    if (!SendUnsealWord(bus_, txtPW->text())) {
        dialogs_.tell(this, QStringLiteral("Please enter a valid hex data word"));
        return;
    }
    accept();
}
