#pragma once

#include <QDialog>

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppState;

// Sets a new log-in password; only reachable while an operator is logged in.
class frmChangePassword : public QDialog {
    Q_OBJECT
public:
    frmChangePassword(AppState &state, Dialogs &dialogs, QWidget *parent = nullptr);

    // 0 OK, 1 Cancel.
    void cmdOK_Click(int index);

    QLineEdit *txtUID;
    QLineEdit *txtPW[2];
    QPushButton *cmdOK[2];

private:
    AppState &state_;
    Dialogs &dialogs_;
};
