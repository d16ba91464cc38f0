/*
 * Declares the logging-rate dialog. It holds references to the app state, the data log and the
 * dialogs, so all three must outlive it.
 */
#pragma once

#include <QDialog>

#include <array>

struct AppState;
class DataLog;
class Dialogs;
class QComboBox;
class QPushButton;

// "Option Settings": the logging rate in seconds.
class LogOptionsDialog : public QDialog {
    Q_OBJECT
public:
    LogOptionsDialog(AppState &state, DataLog &log, Dialogs &dialogs, QWidget *parent = nullptr);

    QComboBox *cboLog = nullptr;
    std::array<QPushButton *, 2> cmdOk{}; // 1 "OK", 0 "Cancel"

    void Form_Load();
    void cmdOk_Click(int Index);

private:
    AppState &state_;
    DataLog &log_;
    Dialogs &dialogs_;
};
