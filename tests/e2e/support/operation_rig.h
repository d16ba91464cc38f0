#pragma once

// The whole program on a simulator, with a clock that can play the user: at a
// pause of a running operation that takes user input, it runs what a user
// could do there (choose a menu item, click a button, press a key).
#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "event_label.h"
#include "form2.h"
#include "frm_login.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "ini_file.h"
#include "production_test.h"
#include "scripted_dialogs.h"
#include "tester_simulator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Real time for the bus, but the program's long pauses pass at once.
class UserClock : public Clock {
public:
    // Runs `act` once, at the first pause that takes user input while `when`
    // holds (always, when not given).
    void atPause(std::function<void()> act, std::function<bool()> when = {})
    {
        act_ = std::move(act);
        when_ = std::move(when);
    }
    bool armed() const { return bool(act_); }

    qint64 monotonicMs() const override { return real_.monotonicMs() + skipped_; }
    QDateTime now() const override { return real_.now().addMSecs(skipped_); }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        user(flags);
        if (ms >= 150) {
            skipped_ += ms;
            Clock::processPending(flags);
        } else {
            real_.waitEvents(ms, flags);
        }
    }
    void processPending(QEventLoop::ProcessEventsFlags flags) override
    {
        user(flags);
        Clock::processPending(flags);
    }
    void wake() override { real_.wake(); }

private:
    void user(QEventLoop::ProcessEventsFlags flags)
    {
        if (!act_ || (flags & QEventLoop::ExcludeUserInputEvents) || (when_ && !when_()))
            return;
        const std::function<void()> act = std::move(act_);
        act_ = nullptr;
        when_ = nullptr;
        act();
    }

    SystemClock real_;
    qint64 skipped_ = 0;
    std::function<void()> act_;
    std::function<bool()> when_;
};

// Evaluation mode on serial port 1, the simulated interface board; the gauge
// takes one offset sample before each counter read.
struct EvaluationRig {
    QTemporaryDir settings;
    UserClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    frmUSB usb;
    std::unique_ptr<Form2> form;

    EvaluationRig()
    {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        rs232.setEndWaitOnReply(true);
        gauge.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
        form->Form_Load();
    }
    ~EvaluationRig()
    {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    bool tabsLockedTo(int tab) const
    {
        for (int i = 0; i < 4; ++i)
            if (form->txtPage[i]->isEnabled() != (i == tab))
                return false;
        return true;
    }
    bool tabsFree() const
    {
        for (int i = 0; i < 4; ++i)
            if (!form->txtPage[i]->isEnabled())
                return false;
        return true;
    }
};

// Production-test mode on serial port 1, the simulated tester, with the
// sample master plan loaded from the current folder.
struct TesterRig {
    QTemporaryDir settings;
    QTemporaryDir work;
    QString oldCurrent = QDir::currentPath();
    UserClock clock;
    TesterSimulator sim;
    AppState state{clock};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    frmUSB usb;
    std::unique_ptr<Form2> form;

    static QString SamplePlanPath()
    {
        return qEnvironmentVariable("VK4410_TEST_DATA") + QStringLiteral("/../../sim/vk4410EV.tst");
    }

    TesterRig()
    {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", sim.slavePath().toLocal8Bit());
        WriteProfileString(QStringLiteral("System"), QStringLiteral("Autotest Mode"),
                           QStringLiteral("True"), settings.filePath("vk4410EV.ini"));
        QFile::copy(SamplePlanPath(), work.filePath("vk4410EV.tst"));
        QDir::setCurrent(work.path());
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
        form->Form_Load();
        form->tester().link().setEndWaitOnReply(true);
        // The poll runs only when a test asks for it.
        form->tmrAutotest->setInterval(3600 * 1000);
    }
    ~TesterRig()
    {
        form.reset();
        QDir::setCurrent(oldCurrent);
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    void logIn()
    {
        dialogs.dialogs << [](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtUID->setText("op");
            l.txtPW->setText("kwoz");
            l.cmdOK_Click(0);
            return l.result();
        };
        form->mnuLogIn->trigger();
    }
    // A copy of the master plan with one "Fixed Values" entry changed.
    QString otherPlan(const QString &address, const QString &value)
    {
        const QString path = work.filePath("other.tst");
        QFile::remove(path);
        QFile::copy(SamplePlanPath(), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WriteProfileString(QStringLiteral("Fixed Values"), address, value, path);
        return path;
    }
    QByteArrayList names() const
    {
        QByteArrayList n;
        for (const auto &c : sim.commands())
            n << c.name();
        return n;
    }
};
