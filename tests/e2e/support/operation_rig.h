#pragma once

// The whole program on a simulator, with a clock that can play the user: at a
// pause of a running operation that takes user input, it runs what a user
// could do there (choose a menu item, click a button, press a key).
#include "program_parts.h"

#include "board_simulator.h"
#include "event_label.h"
#include "frm_login.h"
#include "gauge_model.h"
#include "ini_file.h"
#include "production_test.h"
#include "test_page.h"
#include "tester_simulator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

// The quick clock that plays the user.
class UserClock : public QuickClock {
public:
    // Runs `act` once, at the first pause that takes user input while `when`
    // holds (always, when not given).
    void atPause(std::function<void()> act, std::function<bool()> when = {})
    {
        act_ = std::move(act);
        when_ = std::move(when);
    }
    bool armed() const { return bool(act_); }

    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        user(flags);
        QuickClock::waitEvents(ms, flags);
    }
    void processPending(QEventLoop::ProcessEventsFlags flags) override
    {
        user(flags);
        Clock::processPending(flags);
    }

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

    std::function<void()> act_;
    std::function<bool()> when_;
};

// Evaluation mode on serial port 1, the simulated interface board; the gauge
// takes one offset sample before each counter read.
struct EvaluationRig : ProgramParts<UserClock> {
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};

    EvaluationRig()
    {
        rs232.setEndWaitOnReply(true);
        clock.setIdle([this] { return board.lineIdle(); });
        gauge.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
        open(board.slavePath());
        form->Form_Load();
    }
    ~EvaluationRig()
    {
        form.reset();
        clock.setIdle({});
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
// sample master plan loaded from the current folder (or no plan there). The
// program's long pauses pass at once unless asked to take their real time.
struct TesterRig : ProgramParts<UserClock> {
    enum class Plan { Sample, None };
    enum class Pauses { Pass, Real };

    QTemporaryDir work;
    QString oldCurrent = QDir::currentPath();
    TesterSimulator sim;

    static QString SamplePlanPath()
    {
        return qEnvironmentVariable("VK4410_TEST_DATA") + QStringLiteral("/../../sim/vk4410EV.tst");
    }

    // `beforeLoad` runs in the current folder just before the window loads.
    explicit TesterRig(Plan plan = Plan::Sample, Pauses pauses = Pauses::Pass,
                       const std::function<void(const QString &folder)> &beforeLoad = {})
    {
        clock.setRealPauses(pauses == Pauses::Real);
        WriteProfileString(QStringLiteral("System"), QStringLiteral("Autotest Mode"),
                           QStringLiteral("True"), settings.filePath("vk4410EV.ini"));
        if (plan == Plan::Sample)
            QFile::copy(SamplePlanPath(), work.filePath("vk4410EV.tst"));
        QDir::setCurrent(work.path());
        if (beforeLoad)
            beforeLoad(work.path());
        open(sim.slavePath());
        form->Form_Load();
        // The poll runs only when a test asks for it.
        form->tmrAutotest->setInterval(3600 * 1000);
    }
    ~TesterRig()
    {
        form.reset();
        QDir::setCurrent(oldCurrent);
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
        QVERIFY(state.LoggedIn);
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
    // `plan` opened and Start pressed: the bytes WEB sent.
    QByteArray openAndStart(const QString &plan)
    {
        dialogs.files << plan;
        form->mnuFileOpenTestPlan->trigger();
        sim.clearCommands();
        QTest::mouseClick(form->picTest->cmdStart, Qt::LeftButton);
        return sim.dataBytes();
    }
    QByteArrayList names() const
    {
        QByteArrayList n;
        for (const auto &c : sim.commands())
            n << c.name();
        return n;
    }
};
