#pragma once

#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "scripted_dialogs.h"
#include "sim_velkor.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Real time for the short waits of bus transactions (replies come from a
// simulator on a pseudo-terminal), but the long pauses of the program (the
// Comm Port switch, the last retry pause) pass at once.
class QuickClock : public Clock {
public:
    static constexpr int LongWaitMs = 250;
    // `idle` holds once no byte is on its way between the program and the
    // simulators in this process. Each wait ends only with every such byte
    // delivered: a reply the simulator sent at once may still sit in this
    // process's event queue or in the kernel when a loaded machine lets the
    // wait's real time run out, which is no late reply.
    void setIdle(std::function<bool()> idle) { idle_ = std::move(idle); }
    qint64 monotonicMs() const override { return real_.monotonicMs() + skipped_; }
    QDateTime now() const override
    {
        return QDateTime(QDate(2010, 3, 15), QTime(12, 0)).addMSecs(monotonicMs());
    }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        if (ms >= LongWaitMs) {
            skipped_ += ms;
            processPending(flags);
        } else {
            real_.waitEvents(ms, flags);
        }
        letArrive(flags);
    }
    void wake() override { real_.wake(); }

private:
    void letArrive(QEventLoop::ProcessEventsFlags flags);

    SystemClock real_;
    qint64 skipped_ = 0;
    std::function<bool()> idle_;
};

// The main window with the static-data read counted instead of done.
class CountingForm2 : public Form2 {
public:
    using Form2::Form2;
    int staticReads = 0;
    void ReadStaticData() override { ++staticReads; }
};

// A fresh program state and settings folder for each test, with the
// simulated gauge behind two interface boards (serial ports 1 and 2) and the
// simulated USB adapter. Serial ports 3 to 9 name no device.
struct MainWindowFixture {
    QTemporaryDir dir;
    QuickClock clock;
    AppState state{clock};
    ScriptedDialogs dialogs;
    GaugeModel gauge;
    BoardSimulator board1{gauge};
    BoardSimulator board2{gauge};
    SimVelkor adapter{gauge};
    frmRS232 serial{state};
    frmUSB usb{adapter};
    std::unique_ptr<CountingForm2> form;
    int programEnds = 0;

    MainWindowFixture();
    ~MainWindowFixture();

    QString iniPath() const;
    QByteArray iniBytes() const;
    void setting(const QString &section, const QString &key, const QString &value);
    QString setting(const QString &section, const QString &key) const;

    // Builds the main window and runs its load handler.
    CountingForm2 &start();
    CountingForm2 &startTester();

    // What the USB adapter was asked to do, by operation.
    int adapterCalls(int op) const;
    // Word reads of the pack status (the seal state) that reached a board.
    int sealReads() const;
};
