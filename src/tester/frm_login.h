#pragma once

#include <QDialog>

class Bus;
class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppState;

// Writes one typed unseal word (1 to 4 hex digits) to ManufacturerAccess.
// False, with nothing sent, for any other text.
bool SendUnsealWord(Bus &bus, const QString &text);

// The log-in window. In its second mode, "Set Unseal Passwords", the two
// boxes take the two unseal words and OK writes them to the gauge.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    frmLogin(AppState &state, Bus &bus, Dialogs &dialogs, QWidget *parent = nullptr);

    // Log-in mode, shown modally; returns the exec() result.
    int DoLogin();
    // Unseal mode, shown modally; returns the exec() result.
    int DoPassword();

    // 0 OK, 1 Cancel.
    void cmdOK_Click(int index);

    bool passwordMode() const { return PasswordMode; }

    QLabel *lblGeneric[2];
    QLineEdit *txtUID;
    QLineEdit *txtPW;
    QPushButton *cmdOK[2];

signals:
    // A log-in succeeded (`LoggedIn` is already set).
    void loggedIn();

private:
    void setMode(bool unseal);
    void okLogIn();
    void okUnseal();

    AppState &state_;
    Bus &bus_;
    Dialogs &dialogs_;
    bool PasswordMode = false;
};
