#pragma once

#include "app_state.h"
#include "board_simulator.h"
#include "calibration_page.h"
#include "clock.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "scripted_dialogs.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// Real time for the bus, but the program's long pauses pass at once.
class QuickClock : public Clock {
public:
    qint64 monotonicMs() const override { return real_.monotonicMs() + skipped_; }
    QDateTime now() const override { return real_.now().addMSecs(skipped_); }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        if (ms >= 150) {
            skipped_ += ms;
            processPending(flags);
        } else {
            real_.waitEvents(ms, flags);
        }
    }
    void wake() override { real_.wake(); }

private:
    SystemClock real_;
    qint64 skipped_ = 0;
};

// The program in evaluation mode on the simulated interface board, showing
// the Calibration page; `setUp` prepares the gauge before the start-up.
struct CalibrationRig {
    QTemporaryDir settings;
    QuickClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    frmUSB usb;
    std::unique_ptr<Form2> form;

    explicit CalibrationRig(const std::function<void(GaugeModel &)> &setUp = {})
    {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        rs232.setEndWaitOnReply(true);
        if (setUp)
            setUp(gauge);
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
        form->Form_Load();
        form->txtPage_Click(3);
    }
    ~CalibrationRig()
    {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    CalibrationPage &page() { return *form->picCalibration; }
    QString row(int r) const { return form->picFlash->gFlash[2]->TextMatrix(r, 1); }
};
