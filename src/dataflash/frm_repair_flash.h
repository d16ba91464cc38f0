#pragma once

#include <QWidget>
#include <array>

struct AppState;
class Bus;
class Dialogs;
class FlashHost;
class QLabel;
class QPushButton;

// "Repair Data Flash": rewrites data flash from the built-in image of one of
// the two chips and resets the gauge. Modeless.
class frmRepairFlash : public QWidget {
    Q_OBJECT
public:
    // The main window's scan timer and device reset come through `host`.
    frmRepairFlash(AppState &state, Bus &bus, Dialogs &dialogs, FlashHost &host,
                   QWidget *parent = nullptr);

    // Label2(0) the address being written, (1) the explanation, (2) the done text.
    std::array<QLabel *, 3> Label2{};
    std::array<QPushButton *, 2> cmdRepairFlash{};
    QPushButton *cmdOK = nullptr;

    void cmdRepairFlash_Click(int Index);
    void cmdOK_Click();

    bool running() const { return running_; }

protected:
    // The title-bar close waits for a running repair.
    void closeEvent(QCloseEvent *event) override;

private:
    AppState &state_;
    Bus &bus_;
    Dialogs &dialogs_;
    FlashHost &host_;
    bool running_ = false;
};
