#pragma once

// What every end-to-end rig is built from: the program's own parts with its
// settings in a fresh folder, and a clock that lets its long pauses pass.
#include "app_state.h"
#include "clock.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "line_arrival.h"
#include "scripted_dialogs.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Real time for the bus, but the program's long pauses pass at once (unless
// told to take their real time too).
class QuickClock : public Clock {
public:
    void setRealPauses(bool real) { realPauses_ = real; }
    // `idle` holds once no byte is on its way between the program and the
    // simulators in this process. Each wait ends only with every such byte
    // delivered: a reply the simulator sent at once may still sit in this
    // process's event queue or in the kernel when a loaded machine lets the
    // wait's real time run out, which is no late reply.
    void setIdle(std::function<bool()> idle) { idle_ = std::move(idle); }

    qint64 monotonicMs() const override { return real_.monotonicMs() + skipped_; }
    QDateTime now() const override { return real_.now().addMSecs(skipped_); }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        if (ms >= 150 && !realPauses_) {
            skipped_ += ms;
            Clock::processPending(flags);
        } else {
            real_.waitEvents(ms, flags);
        }
        letArrive(flags);
    }
    void wake() override { real_.wake(); }
    bool stopping() const override { return real_.stopping(); }

private:
    void letArrive(QEventLoop::ProcessEventsFlags flags)
    {
        letLineArrive(idle_, [this, flags] { Clock::processPending(flags); });
    }

    SystemClock real_;
    qint64 skipped_ = 0;
    bool realPauses_ = false;
    std::function<bool()> idle_;
};

// The program on `ClockT` with its settings in a fresh folder. A rig adds its
// simulator, opens the window on it with open(), and closes the window in its
// own destructor, before the simulator goes.
template <class ClockT> struct ProgramParts {
    QTemporaryDir settings;
    ClockT clock;
    AppState state{clock};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    frmUSB usb;
    std::unique_ptr<Form2> form;

    ProgramParts() { qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit()); }
    ~ProgramParts()
    {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    ProgramParts(const ProgramParts &) = delete;
    ProgramParts &operator=(const ProgramParts &) = delete;

    // Builds the main window with serial port 1 on `port`.
    void open(const QString &port)
    {
        qputenv("VK4410_COM1", port.toLocal8Bit());
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
    }
};
