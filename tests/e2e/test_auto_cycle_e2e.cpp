// Auto-cycling's line commands on the simulated board: a switch that comes
// due inside another transaction's reply wait, and a Stop whose line command
// fails.
#include "support/operation_rig.h"

#include "gauge_commands.h"
#include "pro_page.h"
#include "sbs_monitor.h"
#include "scan_loop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A full pack on the charger, the program auto-cycling with scanning run by
// the test: after four ticks the values are in, and the next decision
// switches to the load.
void StartWithASwitchDue(EvaluationRig &r)
{
    r.gauge.setWord(Gauge::BatteryStatus, 0x0000);
    r.gauge.setWord(Gauge::RemainingCapacity, 990);
    r.gauge.setWord(Gauge::FullChargeCapacity, 1000);
    r.gauge.setTrueVoltage(12000);
    Form2 &f = *r.form;
    r.state.LogInfoAutoUpdate = false;
    for (QCheckBox *box : f.chkSbsScan)
        if (box)
            box->setChecked(false);
    r.state.LogInfoAutoUpdate = true;
    f.mnuOptionsAutoCycleOnOff[1]->trigger();
    QVERIFY(r.state.AutoCycleOn);
    f.SetScanTimer(false);
    // Voltage, Current, RemainingCapacity, FullChargeCapacity
    for (int i = 0; i < 4; ++i)
        f.tmrScan_Timer();
    QCOMPARE(r.board.loadLine(), -1);
    QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle On"));
}

int LineFrames(const BoardSimulator &board)
{
    int n = 0;
    for (const QByteArray &frame : board.requests())
        n += frame.size() >= 2 && quint8(frame[1]) == 0x41;
    return n;
}

} // namespace

class TestAutoCycleE2e : public QObject {
    Q_OBJECT
private slots:
    // A scan tick inside a raw word read's reply wait finds its switch due:
    // the line command is refused as Busy, and the tick goes on without a
    // pause that would take user input inside the read. The next tick
    // outside switches.
    void switchDueInsideAReplyWaitTakesNoPause()
    {
        EvaluationRig r;
        StartWithASwitchDue(r);
        Form2 &f = *r.form;
        ScanLoop &loop = f.sbs->scanLoop();

        bool reading = false;
        r.clock.atPause([] {}, [&] { return reading; });
        f.tmrScan->setInterval(0);
        f.SetScanTimer(true);
        f.picPro->txtReadSMBusWordAdr->setText(QStringLiteral("10"));
        const int ticks = loop.TickCounter;
        reading = true;
        f.picPro->cmdReadSMBusWord->click();
        reading = false;
        f.SetScanTimer(false);

        QVERIFY2(loop.TickCounter != ticks, "no tick ran inside the read");
        QVERIFY2(r.clock.armed(), "a pause took user input inside the read");
        QCOMPARE(f.picPro->txtReadSMBusWordDec->text(), QStringLiteral("1000"));
        QCOMPARE(LineFrames(r.board), 0);
        QCOMPARE(r.board.loadLine(), -1);
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle On"));

        f.tmrScan_Timer();
        QCOMPARE(r.board.loadLine(), 1);
        QCOMPARE(LineFrames(r.board), 1);
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle On - Discharging"));
    }

    // Stop whose line command gets no answer: the line is still on the load,
    // so the menus and panel 2 still say auto-cycling runs; a Stop that goes
    // through says "AutoCycle Off" with the charger.
    void stopThatFailsChangesNoMenu()
    {
        EvaluationRig r;
        StartWithASwitchDue(r);
        Form2 &f = *r.form;
        f.tmrScan_Timer();
        QCOMPARE(r.board.loadLine(), 1);
        const QString running = QStringLiteral("AutoCycle On - Discharging");
        QCOMPARE(f.panelText(2), running);

        r.board.injectFault({BoardSimulator::Fault::Silence});
        f.mnuOptionsAutoCycleOnOff_Click(0);
        QCOMPARE(LineFrames(r.board), 2);
        QCOMPARE(r.board.loadLine(), 1);
        QVERIFY(r.state.AutoCycleOn);
        QCOMPARE(f.panelText(2), running);
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isEnabled());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[1]->isChecked());
        for (QAction *hand : f.mnuOptionsManualLoadOnOff)
            QVERIFY(!hand->isChecked() && !hand->isEnabled());

        f.mnuOptionsAutoCycleOnOff[0]->trigger();
        QCOMPARE(r.board.loadLine(), 0);
        QVERIFY(!r.state.AutoCycleOn);
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(f.mnuOptionsManualLoadOnOff[0]->isChecked());
        QVERIFY(f.mnuOptionsManualLoadOnOff[1]->isEnabled());
    }

    // The switch comes due after a read the board did not answer, so its
    // line command first lets the line settle, taking input; Scan Off there
    // ends auto-cycling. The line is left where it is (the charger), nothing
    // is sent to the board's line after the user ended auto-cycling, and
    // panel 2 says "AutoCycle Off"; or Scan Off is refused and auto-cycling
    // goes on, as every menu and panel 2 then say.
    void scanOffWhileASwitchWaitsForTheLine()
    {
        EvaluationRig r;
        StartWithASwitchDue(r);
        Form2 &f = *r.form;
        f.sbs->scanLoop().TickCounter = 1;
        r.board.injectFault({BoardSimulator::Fault::Silence}, -1);
        f.picPro->txtReadSMBusWordAdr->setText(QStringLiteral("09"));
        f.picPro->cmdReadSMBusWord->click();
        QCOMPARE(f.picPro->txtReadSMBusWordHex->text(), QString());
        r.board.clearFaults();

        bool inside = false;
        r.clock.atPause(
            [&] {
                inside = true;
                f.mnuOptionsScanOnOff[0]->trigger();
            },
            [&] { return r.state.LinkSettling; });
        f.tmrScan_Timer();
        QVERIFY(inside);

        if (!r.state.AutoCycleOn) {
            QCOMPARE(LineFrames(r.board), 0);
            QCOMPARE(r.board.loadLine(), -1);
            QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));
            QVERIFY(f.mnuOptionsScanOnOff[0]->isChecked());
        } else {
            QCOMPARE(r.board.loadLine(), 1);
            QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle On - Discharging"));
            QVERIFY(f.mnuOptionsAutoCycleOnOff[1]->isChecked());
            QVERIFY(!f.mnuOptionsScanOnOff[0]->isChecked());
            QVERIFY(f.mnuOptionsScanOnOff[1]->isChecked());
        }
    }

    // "Enable Load" whose line command gets no answer leaves the hand items
    // on the charger, where the line still is.
    void handCommandThatFailsChangesNoMenu()
    {
        EvaluationRig r;
        r.board.injectFault({BoardSimulator::Fault::Silence});
        r.form->mnuOptionsManualLoadOnOff[1]->trigger();
        QCOMPARE(LineFrames(r.board), 1);
        QCOMPARE(r.board.loadLine(), -1);
        QVERIFY(r.form->mnuOptionsManualLoadOnOff[0]->isChecked());
        QVERIFY(!r.form->mnuOptionsManualLoadOnOff[1]->isChecked());
        QVERIFY(r.form->mnuOptionsManualLoadOnOff[1]->isEnabled());
        r.form->mnuOptionsManualLoadOnOff[1]->trigger();
        QCOMPARE(r.board.loadLine(), 1);
        QVERIFY(r.form->mnuOptionsManualLoadOnOff[1]->isChecked());
    }
};

QTEST_MAIN(TestAutoCycleE2e)
#include "test_auto_cycle_e2e.moc"
