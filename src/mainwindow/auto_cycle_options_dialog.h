#pragma once

#include <QDialog>

#include <array>

struct AppState;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Auto Cycling Setup": the charge and discharge triggers. There is no
// Cancel; closing the window changes nothing.
class AutoCycleOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the triggers of `state` and stores them in its settings file.
    explicit AutoCycleOptionsDialog(AppState &state, QWidget *parent = nullptr);

    std::array<QRadioButton *, 2> Option1{}; // charge trigger
    std::array<QRadioButton *, 2> Option2{}; // discharge trigger
    // (0) charge capacity %, (2) charge voltage mV, (3) discharge capacity %;
    // (1) is not used.
    std::array<QLineEdit *, 4> txtAutoCycle{};
    QPushButton *Command1 = nullptr;

    void Form_Load();
    void Command1_Click();

private:
    AppState &state_;
};
