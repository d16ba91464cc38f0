/*
 * Tests the automatic charge and discharge switching, the hand line switch, starting and stopping
 * auto-cycling and the setup dialog. init() rebuilds the fake clock, state, bus and AutoCycle for
 * each test, with the bus reaching a LineRecorder in place of a board. Each test then reads the
 * results from four places: the levels the recorder received, the fake clock's time (the pauses
 * taken), the texts sent to panel 2 and the host's calls, and the tick and enabled states of the
 * two menu item pairs. Bus status texts are collected separately in panel1.
 */
#include "app_state.h"
#include "auto_cycle.h"
#include "auto_cycle_options_dialog.h"
#include "bus.h"
#include "clock.h"
#include "ini_file.h"
#include "long_operation.h"
#include "scripted_dialogs.h"
#include "transport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

namespace {

// Records the board's line commands; answers with queued statuses (0 when
// the queue is empty).
class LineRecorder : public Transport {
public:
    QList<QList<int>> writes;
    // One queued status is used by each line write, first in, first out.
    QList<CommStatus> statuses;
    // Runs inside the next line command, as a scan tick in its reply wait.
    std::function<void()> duringWrite;

    // All SMBus calls fail, so only line commands through I2CWrite can succeed.
    CommStatus WriteSMBusWord(quint8, quint8, quint8) override { return Status::NoResponse; }
    CommStatus ReadSMBusWord(quint8, quint8 &, quint8 &) override { return Status::NoResponse; }
    CommStatus ReadSMBusBlock(quint8, QString &) override { return Status::NoResponse; }
    CommStatus I2CWrite(qint16 b2, qint16 b3, qint16 b4, qint16 b5) override
    {
        writes << QList<int>{b2, b3, b4, b5};
        if (duringWrite)
            std::exchange(duringWrite, nullptr)();
        return statuses.isEmpty() ? Status::Ok : statuses.takeFirst();
    }
    // The levels sent, checking that each is a well-formed line command.
    QList<int> levels() const
    {
        QList<int> out;
        for (const auto &w : writes) {
            // A write whose first argument is not 0x41 or whose last two are not zero turns the
            // whole list into {-1}, so any comparison with real levels fails.
            if (w[0] != 0x41 || w[2] != 0 || w[3] != 0)
                return {-1};
            out << w[1];
        }
        return out;
    }
};

class FakeCycleHost : public AutoCycleHost {
public:
    QStringList calls;
    QWidget *autoCycleDialogParent() override { return nullptr; }
    void resumeScan() override { calls << "resume"; }
    void tickScanBox(int index) override { calls << QString("tick %1").arg(index); }
    void startScanning() override { calls << "scan on"; }
};

// "checked/enabled" of a pair of menu items, e.g. "10" for ticked and disabled.
QString pairState(const std::array<QAction *, 2> &pair)
{
    QString s;
    for (QAction *a : pair)
        s += QString("%1%2 ").arg(int(a->isChecked())).arg(int(a->isEnabled()));
    return s.trimmed();
}

struct Inputs {
    qint32 status = 0;
    qint32 fcc = 1000;
    qint32 rem = 500;
    qint32 voltage = 12000;
};

} // namespace

// The declaration lets a QList<int> be a data column and be read with QFETCH.
Q_DECLARE_METATYPE(QList<int>)

class TestAutoCycle : public QObject {
    Q_OBJECT
    FakeClock clock;
    std::unique_ptr<AppState> state;
    LineRecorder board;
    std::unique_ptr<Bus> bus;
    std::unique_ptr<AutoCycle> cycle;
    QStringList panel1;
    QStringList panel2;
    FakeCycleHost host;
    QAction stopItem, startItem, chargerItem, loadItem;
    AutoCycleMenuItems items;

    // Decisions always use the state's trigger settings and a fixed current of -1500.
    void decide(const Inputs &in)
    {
        const AppState &s = *state;
        const qint32 current = -1500;
        cycle->CheckAutoCycle(in.status, s.ChgTrigMode, s.DsgTrigMode, s.ChgTrigCapacity,
                              s.DsgTrigCapacity, s.ChgTrigVoltage, in.fcc, in.rem, in.voltage,
                              current);
    }

    void setTriggers(qint16 chgMode, qint16 dsgMode, float chgCap, float dsgCap, float chgVolt)
    {
        state->ChgTrigMode = chgMode;
        state->DsgTrigMode = dsgMode;
        state->ChgTrigCapacity = chgCap;
        state->DsgTrigCapacity = dsgCap;
        state->ChgTrigVoltage = chgVolt;
    }

private slots:
    void init()
    {
        // A fresh clock starts at zero, so its time counts only the pauses of the test that runs
        // now.
        clock = FakeClock();
        state = std::make_unique<AppState>(clock);
        board = LineRecorder();
        // The bus reaches the recorder through the lambda.
        bus = std::make_unique<Bus>(
            *state, [this] { return &board; }, nullptr);
        panel1.clear();
        panel2.clear();
        host.calls.clear();
        for (QAction *a : {&stopItem, &startItem, &chargerItem, &loadItem})
            a->setCheckable(true);
        // as the window is created: Stop and Charger ticked and disabled
        stopItem.setChecked(true);
        stopItem.setEnabled(false);
        startItem.setChecked(false);
        startItem.setEnabled(true);
        chargerItem.setChecked(true);
        chargerItem.setEnabled(false);
        loadItem.setChecked(false);
        loadItem.setEnabled(true);
        items.mnuOptionsAutoCycleOnOff = {&stopItem, &startItem};
        items.mnuOptionsManualLoadOnOff = {&chargerItem, &loadItem};
        // Error texts from line writes arrive here, as failedSwitchIsRetried checks.
        bus->setStatusSink([this](const QString &t) { panel1 << t; });
        // The triggers must be set before the AutoCycle is built, as each decision reads them from
        // the state.
        setTriggers(0, 0, 6.0f, 97.0f, 12600.0f); // the defaults of the settings
        cycle = std::make_unique<AutoCycle>(*state, *bus);
        cycle->setPanel2Sink([this](const QString &t) { panel2 << t; });
        cycle->setHost(&host);
        cycle->setMenuItems(items);
    }

    void decision_data()
    {
        QTest::addColumn<int>("chgMode");
        QTest::addColumn<int>("dsgMode");
        QTest::addColumn<float>("chgCap");
        QTest::addColumn<float>("dsgCap");
        QTest::addColumn<float>("chgVolt");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fcc");
        QTest::addColumn<int>("rem");
        QTest::addColumn<int>("voltage");
        QTest::addColumn<QList<int>>("levels");

        const QList<int> none;
        const QList<int> charger{0};
        const QList<int> load{1};
        // clang-format off
        QTest::newRow("fcc 0: no decision")        << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 0 << 0 << 12000 << none;
        // Below 7500 mV nothing is decided; from 7500 on the capacity rule applies.
        QTest::newRow("voltage 7499: no decision")  << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 10 << 7499 << none;
        QTest::newRow("voltage 7500 decides")       << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 10 << 7500 << charger;
        // The capacity is rem over fcc in percent: 59/1000 gives 5.9, below 6, so the line goes to
        // the charger; 60/1000 gives 6.0, which is not below.
        QTest::newRow("capacity below")             << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 59 << 12000 << charger;
        QTest::newRow("capacity equal charge")      << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 60 << 12000 << none;
        // The capacity is compared in single precision, so 63/1000 equals 6.3f and is not below
        // it.
        QTest::newRow("6.3 with 63/1000")           << 0 << 0 << 6.3f << 97.f << 12600.f << 0x40 << 1000 << 63 << 12000 << none;
        QTest::newRow("6.3 with 62/1000")           << 0 << 0 << 6.3f << 97.f << 12600.f << 0x40 << 1000 << 62 << 12000 << charger;
        // Discharging needs a capacity above the trigger: 971/1000 gives 97.1, above 97; 970/1000
        // gives 97.0, which is not.
        QTest::newRow("capacity above")             << 0 << 0 << 6.f << 97.f << 12600.f << 0 << 1000 << 971 << 12000 << load;
        QTest::newRow("capacity equal discharge")   << 0 << 0 << 6.f << 97.f << 12600.f << 0 << 1000 << 970 << 12000 << none;
        QTest::newRow("97.1 with 971/1000")         << 0 << 0 << 6.f << 97.1f << 12600.f << 0 << 1000 << 971 << 12000 << none;
        QTest::newRow("97.1 with 972/1000")         << 0 << 0 << 6.f << 97.1f << 12600.f << 0 << 1000 << 972 << 12000 << load;
        // The charger is chosen only with bit 0x40 set and the load only with it clear, whatever
        // the capacity.
        QTest::newRow("not discharging: no charge") << 0 << 0 << 6.f << 97.f << 12600.f << 0 << 1000 << 10 << 12000 << none;
        QTest::newRow("discharging: no discharge")  << 0 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 1000 << 12000 << none;
        // Charge mode 1 compares the voltage with the charge trigger voltage and ignores the
        // capacity.
        QTest::newRow("voltage below")              << 1 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 900 << 12599 << charger;
        QTest::newRow("voltage equal")              << 1 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 900 << 12600 << none;
        QTest::newRow("voltage mode ignores cap")   << 1 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 1 << 13000 << none;
        // Even with a trigger below 7500, a voltage below 7500 decides nothing.
        QTest::newRow("voltage trigger below 7500") << 1 << 0 << 6.f << 97.f << 7000.f << 0x40 << 1000 << 1 << 7499 << none;
        // Charge modes other than 0 and 1 never switch to the charger.
        QTest::newRow("charge mode 2 never")        << 2 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 0 << 7600 << none;
        QTest::newRow("charge mode -1 never")       << -1 << 0 << 6.f << 97.f << 12600.f << 0x40 << 1000 << 0 << 7600 << none;
        // Discharge mode 1 switches to the load on bit 0x20 alone, ignoring the capacity.
        QTest::newRow("FC bit")                     << 0 << 1 << 6.f << 97.f << 12600.f << 0x20 << 1000 << 10 << 12000 << load;
        QTest::newRow("FC bit mode ignores cap")    << 0 << 1 << 6.f << 97.f << 12600.f << 0 << 1000 << 1000 << 12000 << none;
        // With 0x60 bit 0x40 is also set, so no discharge.
        QTest::newRow("FC bit while discharging")   << 0 << 1 << 6.f << 97.f << 12600.f << 0x60 << 1000 << 500 << 12000 << none;
        QTest::newRow("discharge mode 2 never")     << 0 << 2 << 6.f << 97.f << 12600.f << 0x20 << 1000 << 1000 << 12000 << none;
        // 0xFFFF80C0 has bit 0x40 set, so the charge rule still applies.
        QTest::newRow("negative status word")       << 0 << 0 << 6.f << 97.f << 12600.f << int(0xFFFF80C0) << 1000 << 10 << 12000 << charger;
        // clang-format on
    }
    void decision()
    {
        QFETCH(int, chgMode);
        QFETCH(int, dsgMode);
        QFETCH(float, chgCap);
        QFETCH(float, dsgCap);
        QFETCH(float, chgVolt);
        QFETCH(int, status);
        QFETCH(int, fcc);
        QFETCH(int, rem);
        QFETCH(int, voltage);
        QFETCH(QList<int>, levels);
        setTriggers(qint16(chgMode), qint16(dsgMode), chgCap, dsgCap, chgVolt);
        // The copies show that the decision does not change its inputs.
        const qint32 before[4] = {status, fcc, rem, voltage};
        Inputs in{status, fcc, rem, voltage};
        decide(in);
        QCOMPARE(board.levels(), levels);
        // the inputs are only read
        QCOMPARE(in.status, before[0]);
        QCOMPARE(in.voltage, before[3]);
        // Each line write costs a 200 ms pause on the clock; no decision takes no time.
        QCOMPARE(clock.monotonicMs(), qint64(200 * levels.size()));
        if (levels == QList<int>{0})
            QCOMPARE(panel2, QStringList{"AutoCycle On - Charging"});
        else if (levels == QList<int>{1})
            QCOMPARE(panel2, QStringList{"AutoCycle On - Discharging"});
        else
            QVERIFY(panel2.isEmpty());
        // automatic switches leave the hand items alone
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("10 01"));
    }

    void capacityIsSinglePrecision()
    {
        // 63/1000 in percent, computed in float, equals 6.3f; the double check shows the float
        // result differs from the double 97.1.
        QCOMPARE(AutoCycleCapacity(63, 1000), 6.3f);
        QCOMPARE(AutoCycleCapacity(971, 1000), 97.1f);
        QVERIFY(double(AutoCycleCapacity(971, 1000)) != 97.1);
    }

    void repeatSuppressedThenAlternates()
    {
        const Inputs low{0x40, 1000, 50, 11000};
        const Inputs full{0x00, 1000, 990, 12500};
        // The same direction three times sends one line command.
        decide(low);
        decide(low);
        decide(low);
        QCOMPARE(board.levels(), QList<int>{0});
        QCOMPARE(panel2, QStringList{"AutoCycle On - Charging"});
        QVERIFY(cycle->guard(1) && !cycle->guard(0));
        // A full pack flips the guards and sends the load once.
        decide(full);
        decide(full);
        QCOMPARE(board.levels(), (QList<int>{0, 1}));
        QVERIFY(cycle->guard(0) && !cycle->guard(1));
        decide(low);
        QCOMPARE(board.levels(), (QList<int>{0, 1, 0}));
        QCOMPARE(panel2.last(), QString("AutoCycle On - Charging"));
        // a new run starts afresh: the same direction is sent again
        cycle->clearGuards();
        decide(low);
        QCOMPARE(board.levels(), (QList<int>{0, 1, 0, 0}));
    }

    // A line command that fails sets no guard, so the next decision tries again.
    void failedSwitchIsRetried()
    {
        // The third write finds the queue empty and gets Ok.
        board.statuses << Status::NoResponse << Status::NoResponse;
        const Inputs low{0x40, 1000, 50, 11000};
        decide(low);
        QVERIFY(!cycle->guard(0) && !cycle->guard(1));
        QVERIFY(panel2.isEmpty());
        // The failure text goes to panel 1 through the bus status sink.
        QCOMPARE(panel1.last(), CommStatusText(Status::NoResponse));
        decide(low);
        decide(low);
        // The third attempt succeeds and only then sets the guard and the panel 2 text.
        QCOMPARE(board.levels(), (QList<int>{0, 0, 0}));
        QVERIFY(cycle->guard(1));
        QCOMPARE(panel2, QStringList{"AutoCycle On - Charging"});
        decide(low);
        // After success the guard stops a fourth write.
        QCOMPARE(board.levels().size(), 3);
    }

    void handSwitch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::newRow("load") << 1 << 1;
        QTest::newRow("charger") << 0 << 0;
        // Any mode other than 1 sends the charger level.
        QTest::newRow("other means charger") << 5 << 0;
    }
    void handSwitch()
    {
        QFETCH(int, mode);
        QFETCH(int, level);
        QCOMPARE(cycle->SetLoadSwitch(qint16(mode), false), Status::Ok);
        QCOMPARE(board.levels(), QList<int>{level});
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff),
                 level == 1 ? QString("01 10") : QString("10 01"));
        QCOMPARE(clock.monotonicMs(), qint64(200));
        // A hand switch sets neither guard.
        QVERIFY(!cycle->guard(0) && !cycle->guard(1));
    }

    void startAndStop()
    {
        // The line is first put on the load and the record cleared, so only Start's effects are
        // seen.
        cycle->SetLoadSwitch(1, false);
        board.writes.clear();
        const Inputs low{0x40, 1000, 50, 11000};
        const Inputs full{0x00, 1000, 990, 12500};
        // Start sends no line command; it resumes the scan, ticks five scan boxes and starts
        // scanning.
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        QVERIFY(state->AutoCycleOn);
        QVERIFY(board.writes.isEmpty()); // the first decision switches
        QCOMPARE(host.calls, (QStringList{"resume", "tick 9", "tick 10", "tick 15", "tick 16",
                                          "tick 22", "scan on"}));
        QCOMPARE(pairState(items.mnuOptionsAutoCycleOnOff), QString("01 10"));
        // During a run both hand items are unticked and disabled.
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("00 00"));
        QCOMPARE(panel2, QStringList{"AutoCycle On"});

        decide(low);
        QCOMPARE(board.levels(), QList<int>{0});
        cycle->mnuOptionsAutoCycleOnOff_Click(0);
        QVERIFY(!state->AutoCycleOn);
        // Stop sends the charger level even though the line is already there.
        QCOMPARE(board.levels(), (QList<int>{0, 0})); // Stop leaves the pack on the charger
        QCOMPARE(pairState(items.mnuOptionsAutoCycleOnOff), QString("10 01"));
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("10 01"));
        QCOMPARE(panel2.last(), QString("AutoCycle Off"));

        // a new run switches to the load at once when the pack is full
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        decide(full);
        // The new run sends the load at its first decision.
        QCOMPARE(board.levels(), (QList<int>{0, 0, 1}));
        QCOMPARE(panel2.last(), QString("AutoCycle On - Discharging"));
    }

    void handCommandsResumeAfter()
    {
        // A failed write leaves the items where the line still is.
        board.statuses << Status::NoResponse;
        // The failed write still resumes the scan but leaves the hand items as they were.
        cycle->mnuOptionsManualLoadOnOff_Click(1);
        QCOMPARE(board.levels(), QList<int>{1});
        QCOMPARE(host.calls, QStringList{"resume"});
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("10 01"));
        cycle->mnuOptionsManualLoadOnOff_Click(1);
        QCOMPARE(board.levels(), (QList<int>{1, 1}));
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("01 10"));
        cycle->mnuOptionsManualLoadOnOff_Click(0);
        QCOMPARE(board.levels(), (QList<int>{1, 1, 0}));
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), QString("10 01"));
    }

    // What a line write's status does to the pause, the menus and panel 2:
    // only a write that went through moves them; a Busy one (a tick inside
    // another transaction's reply wait) does not pause either.
    void lineWriteStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("pauseMs");
        // Busy moves nothing and takes no pause; NoResponse moves nothing but still pauses.
        QTest::newRow("ok") << int(Status::Ok) << true << 200;
        QTest::newRow("no response") << int(Status::NoResponse) << false << 200;
        QTest::newRow("busy") << int(Status::Busy) << false << 0;
    }
    void lineWriteStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, moved);
        QFETCH(int, pauseMs);

        // an automatic switch
        board.statuses << status;
        decide(Inputs{0x40, 1000, 50, 11000});
        QCOMPARE(board.levels(), QList<int>{0});
        QCOMPARE(clock.monotonicMs(), qint64(pauseMs));
        QCOMPARE(panel2, moved ? QStringList{"AutoCycle On - Charging"} : QStringList());
        QCOMPARE(cycle->guard(1), moved);

        // a hand command
        board.statuses << status;
        cycle->SetLoadSwitch(1, false);
        // The hand command adds one more pause of the same length.
        QCOMPARE(clock.monotonicMs(), qint64(2 * pauseMs));
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), moved ? "01 10" : "10 01");

        // Stop, with auto-cycling on
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        panel2.clear();
        board.statuses << status;
        cycle->mnuOptionsAutoCycleOnOff_Click(0);
        // The three writes are the decision's charger, the hand load and Stop's charger.
        QCOMPARE(board.levels(), (QList<int>{0, 1, 0}));
        QCOMPARE(clock.monotonicMs(), qint64(3 * pauseMs));
        // A Stop whose write fails leaves auto-cycling on, with the menus as during a run.
        QCOMPARE(state->AutoCycleOn, !moved);
        QCOMPARE(pairState(items.mnuOptionsAutoCycleOnOff), moved ? "10 01" : "01 10");
        QCOMPARE(pairState(items.mnuOptionsManualLoadOnOff), moved ? "10 01" : "00 00");
        QCOMPARE(panel2, moved ? QStringList{"AutoCycle Off"} : QStringList());
    }

    // A scan tick inside Stop's line command decides nothing: the line
    // stays on the charger that Stop sent it to.
    void noSwitchInsideStop()
    {
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        // The decision runs once, inside Stop's own line write, with a full pack that would
        // otherwise choose the load.
        board.duringWrite = [this] { decide(Inputs{0x00, 1000, 990, 12500}); };
        cycle->mnuOptionsAutoCycleOnOff_Click(0);
        // Only Stop's charger write was sent.
        QCOMPARE(board.levels(), QList<int>{0});
        QVERIFY(!state->AutoCycleOn);
        // the next run decides again
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        decide(Inputs{0x00, 1000, 990, 12500});
        QCOMPARE(board.levels(), (QList<int>{0, 1}));
    }

    // While a long operation runs, the submenu's line and run commands do
    // nothing at all.
    void nothingInsideALongOperation_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("current calibration") << int(Operation::CurrentCal);
        QTest::newRow("board offset") << int(Operation::BoardOffset);
        QTest::newRow("Read All") << int(Operation::ReadAll);
    }
    void nothingInsideALongOperation()
    {
        QFETCH(int, op);
        // With an operation running, all four clicks below are ignored.
        state->RunningOperation = Operation(op);
        const QString menus = pairState(items.mnuOptionsAutoCycleOnOff) + " " +
                              pairState(items.mnuOptionsManualLoadOnOff);
        cycle->mnuOptionsManualLoadOnOff_Click(1);
        cycle->mnuOptionsManualLoadOnOff_Click(0);
        cycle->mnuOptionsAutoCycleOnOff_Click(1);
        QVERIFY(!state->AutoCycleOn);
        // Auto-cycling is forced on to check that Stop is ignored as well.
        state->AutoCycleOn = true;
        cycle->mnuOptionsAutoCycleOnOff_Click(0);
        QVERIFY(state->AutoCycleOn);
        QVERIFY(board.writes.isEmpty());
        QVERIFY(host.calls.isEmpty());
        QVERIFY(panel2.isEmpty());
        QCOMPARE(pairState(items.mnuOptionsAutoCycleOnOff) + " " +
                     pairState(items.mnuOptionsManualLoadOnOff),
                 menus);
        // No pause was taken either.
        QCOMPARE(clock.monotonicMs(), qint64(0));
    }

    void paramsDialogDoesNotResume()
    {
        QTemporaryDir dir;
        state->IniFileName = dir.filePath("vk4410EV.ini");
        ScriptedDialogs dialogs;
        // The scripted handler edits the dialog and presses OK in place of a user.
        dialogs.dialogs << [](QDialog &d) -> int {
            auto &dlg = static_cast<AutoCycleOptionsDialog &>(d);
            dlg.txtAutoCycle[0]->setText("6.1");
            dlg.Command1->click();
            return dlg.result();
        };
        cycle->mnuOptionsAutoCycleParams_Click(dialogs);
        QCOMPARE(dialogs.dialogTitles, QStringList{"Auto Cycling Setup"});
        QCOMPARE(state->ChgTrigCapacity, 6.1f);
        // The new value is written to the settings file at once.
        QCOMPARE(GetProfileString("AutoCycle", "ChgTrigCapacity", "", state->IniFileName),
                 QString("6.1"));
        QVERIFY(host.calls.isEmpty());
    }

    void setupDialog()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("vk4410EV.ini");
        AppState &s = *state;
        s.IniFileName = ini;
        // Mode 5 leaves both charge option buttons unticked.
        s.ChgTrigMode = 5; // names no option button
        s.DsgTrigMode = 1;
        s.ChgTrigCapacity = 6.0f;
        s.ChgTrigVoltage = 12600.0f;
        s.DsgTrigCapacity = 97.1f;
        AutoCycleOptionsDialog dlg(s);
        QCOMPARE(dlg.windowTitle(), QString("Auto Cycling Setup"));
        QVERIFY(!dlg.Option1[0]->isChecked() && !dlg.Option1[1]->isChecked());
        QVERIFY(!dlg.Option2[0]->isChecked() && dlg.Option2[1]->isChecked());
        // 6.0 is shown as "6".
        QCOMPARE(dlg.txtAutoCycle[0]->text(), QString("6"));
        QCOMPARE(dlg.txtAutoCycle[2]->text(), QString("12600"));
        QCOMPARE(dlg.txtAutoCycle[3]->text(), QString("97.1"));

        dlg.txtAutoCycle[0]->setText("6.1");
        // Text that is not a number reads as 0, and "95.5%" reads as 95.5.
        dlg.txtAutoCycle[2]->setText("volts");
        dlg.txtAutoCycle[3]->setText("95.5%");
        dlg.Command1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(s.ChgTrigMode, qint16(5)); // no button chosen: kept
        QCOMPARE(s.ChgTrigCapacity, 6.1f);
        QCOMPARE(s.ChgTrigVoltage, 0.0f);
        QCOMPARE(s.DsgTrigCapacity, 95.5f);

        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds exactly the section and these five keys in this order, with CRLF line
        // ends and 0 written as "0".
        QCOMPARE(f.readAll(), QByteArray("[AutoCycle]\r\nChgTrigMode=5\r\nDsgTrigMode=1\r\n"
                                         "ChgTrigCapacity=6.1\r\nChgTrigVoltage=0\r\n"
                                         "DsgTrigCapacity=95.5\r\n"));
    }

    void setupDialogChoosesModes()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("vk4410EV.ini");
        AppState &s = *state;
        s.IniFileName = ini;
        ScriptedDialogs dialogs;
        dialogs.dialogs << [](QDialog &d) -> int {
            auto &dlg = static_cast<AutoCycleOptionsDialog &>(d);
            dlg.Option1[1]->setChecked(true);
            dlg.Option2[1]->setChecked(true);
            // The value is stored as the largest float, as the check below shows.
            dlg.txtAutoCycle[2]->setText("1e60"); // beyond a 32-bit float
            dlg.Command1->click();
            return dlg.result();
        };
        AutoCycleOptionsDialog dlg(s);
        // execDialog runs the queued handler on this dialog.
        QCOMPARE(dialogs.execDialog(dlg), int(QDialog::Accepted));
        QCOMPARE(s.ChgTrigMode, qint16(1));
        QCOMPARE(s.DsgTrigMode, qint16(1));
        QCOMPARE(s.ChgTrigVoltage, std::numeric_limits<float>::max());
        QCOMPARE(GetProfileString("AutoCycle", "ChgTrigMode", "", ini), QString("1"));
    }

    void setupDialogClosedChangesNothing()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("vk4410EV.ini");
        AppState &s = *state;
        s.IniFileName = ini;
        AutoCycleOptionsDialog dlg(s);
        dlg.txtAutoCycle[0]->setText("50");
        dlg.Option1[1]->setChecked(true);
        // Rejecting keeps the edits out of the state and creates no file.
        dlg.reject();
        QCOMPARE(s.ChgTrigCapacity, 6.0f);
        QCOMPARE(s.ChgTrigMode, qint16(0));
        QVERIFY(!QFile::exists(ini));
    }
};

QTEST_MAIN(TestAutoCycle)
#include "test_auto_cycle.moc"
