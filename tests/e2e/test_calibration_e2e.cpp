/*
 * Runs offset calibration from the Calibration page against the simulated board and checks its
 * outcome end to end: the word writes that reach the gauge, the flash bytes and Flash page rows 12
 * to 14 they leave, the messages shown, and that buttons, tabs and scanning come back afterwards.
 * Further cases cover a sealed part, an A/D offset that does not fit a signed byte, a write the
 * gauge ignores, a second click during a run, and the live readouts with Seal.
 */
#include "support/calibration_rig.h"

#include "app_state.h"
#include "board_simulator.h"
#include "calibration_page.h"
#include "clock.h"
#include "event_label.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "scripted_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The Calibration page, the gauge taking one offset sample before each
// counter read.
struct Rig : CalibrationRig {
    // The sampler is set inside the setUp callback, which runs before the window loads, so the
    // first counter read already sees these samples.
    Rig()
        : CalibrationRig([](GaugeModel &g) {
              g.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
              g.sampler().setSamples(false, {9, 10, 9, 9}); // 37
          })
    {
    }
    // Word writes that reached the gauge, as "cc:hhll".
    QStringList writes() const
    {
        // Only word writes are kept, in the order the gauge logged them; reads and other
        // transactions are skipped.
        QStringList out;
        // Example: command 0x50 with word 0x02C1 gives "50:02c1", both fields zero-padded
        // lowercase hex.
        for (const GaugeTransaction &t : gauge.log())
            if (t.kind == GaugeTransaction::WriteWord)
                out << QStringLiteral("%1:%2")
                           .arg(t.command, 2, 16, QChar('0'))
                           .arg(t.word(), 4, 16, QChar('0'));
        return out;
    }
};

} // namespace

class TestCalibrationE2e : public QObject {
    Q_OBJECT
private slots:
    // With ScanMode 0 the run must still restart scanning. The 0x77 bytes make any unwritten
    // constant show up, and clearing the log leaves only this run's writes.
    void offsetCalibrationStoresAndShows()
    {
        Rig r;
        r.state.ScanMode = 0;
        for (int a = 0xC1; a <= 0xC4; ++a)
            r.gauge.setFlashByte(a, 0x77);
        r.gauge.clearLog();
        r.page().cmdOffsetCal->click();

        const QStringList w = r.writes();
        // start, sample, A/D, end, close pair, then each constant written and read back
        const QStringList expected = {"00:0653", "54:0000", "63:0000", "5e:0000", "00:0c5a",
                                      "00:0ca5", "50:02c1", "50:50c2", "51:00c1", "51:01c2",
                                      "50:05c3", "51:00c3", "50:05c4", "51:00c4"};
        QCOMPARE(w.join(" "), expected.join(" "));
        // C1 holds the high byte and C2 the low: the writes "50:02c1" and "50:50c2" put 0x02 and
        // 0x50 there, giving 0x0250 = 592.
        QCOMPARE(r.gauge.flashByte(0xC1) << 8 | r.gauge.flashByte(0xC2), 592);
        QCOMPARE(r.gauge.flashByte(0xC3), quint8(5));
        QCOMPARE(r.gauge.flashByte(0xC4), quint8(5));
        QCOMPARE(r.row(12), QStringLiteral("592"));
        QCOMPARE(r.row(13), QStringLiteral("5"));
        QCOMPARE(r.row(14), QStringLiteral("5"));
        QVERIFY(r.dialogs.messages.isEmpty());
        QVERIFY(!r.page().imgOffsetCal->isHidden());
        r.checkRestored(CalKind::Offset); // scanning again even with ScanMode 0
        QVERIFY(!r.gauge.sampler().sampling() && r.gauge.sampler().normalMode());
    }

    // The timer is stopped and the request log cleared so the test can show that no frame reaches
    // the board and that the refusal does not restart scanning.
    void sealedSendsNothing()
    {
        Rig r;
        r.state.PartSealed = true;
        r.form->tmrScan->stop();
        r.board.clearRequests();
        r.page().cmdOffsetCal->click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Part is sealed, cannot calibrate"});
        QVERIFY(r.board.requests().isEmpty());
        QVERIFY(r.page().prgOffsetCal->isHidden());
        QVERIFY(r.page().cmdOffsetCal->isEnabled());
        QVERIFY(!r.form->tmrScan->isActive());
    }

    // 200 is above 127, the largest signed byte. Row 13 is preset to "3" so a display left
    // unchanged can be told apart from one that was rewritten.
    void adOffsetAboveASignedByte()
    {
        Rig r;
        r.gauge.sampler().setAdOffset(200);
        r.gauge.setFlashByte(0xC3, 3);
        r.gauge.setFlashByte(0xC4, 4);
        r.form->picFlash->gFlash[2]->setTextMatrix(13, 1, QStringLiteral("3"));
        r.page().cmdOffsetCal->click();
        QCOMPARE(r.dialogs.messageTexts(),
                 (QStringList{"dsc offset writing error", "adc offset writing error"}));
        QCOMPARE(r.gauge.flashByte(0xC1) << 8 | r.gauge.flashByte(0xC2), 592);
        QCOMPARE(r.gauge.flashByte(0xC3), quint8(3));
        QCOMPARE(r.gauge.flashByte(0xC4), quint8(4));
        QCOMPARE(r.row(12), QStringLiteral("592"));
        QCOMPARE(r.row(13), QStringLiteral("3"));
        QVERIFY(r.page().imgOffsetCal->isHidden());
    }

    // C1 and C2 start at 0, so the read-back after the failing write reports 0. The run still goes
    // on to write C3 and C4.
    void gaugeIgnoringTheCcOffset()
    {
        Rig r;
        r.gauge.setFlashByte(0xC1, 0);
        r.gauge.setFlashByte(0xC2, 0);
        r.gauge.injectFailingWrite(2, Gauge::FlashWriteByte);
        r.page().cmdOffsetCal->click();
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"cc offset writing error. Wrote: 592  Read: 0"});
        QCOMPARE(r.gauge.flashByte(0xC3), quint8(5));
        QCOMPARE(r.gauge.flashByte(0xC4), quint8(5));
        QCOMPARE(r.row(13), QStringLiteral("5"));
        QVERIFY(r.page().imgOffsetCal->isHidden());
    }

    // The zero-delay timer fires while the run processes events. Both a real click and a direct
    // slot call are tried there, and the log must hold one start write ("00:0653").
    void aSecondClickStartsNoSecondRun()
    {
        Rig r;
        bool enabledDuringRun = true;
        QTimer::singleShot(0, r.form.get(), [&] {
            enabledDuringRun =
                r.page().cmdOffsetCal->isEnabled() || r.form->txtPage[0]->isEnabled();
            r.page().cmdOffsetCal->click();
            r.page().cmdOffsetCal_Click();
        });
        r.gauge.clearLog();
        r.page().cmdOffsetCal->click();
        QVERIFY(!enabledDuringRun);
        QCOMPARE(r.writes().count(QStringLiteral("00:0653")), 1);
        QVERIFY(!r.page().imgOffsetCal->isHidden());
    }

    // 0xFF38 is -200 as a signed 16-bit word. The timer is stopped so the readouts come from the
    // one tick run by hand, and the Yes answer is queued before Seal asks for it.
    void readoutsAndSeal()
    {
        Rig r;
        r.gauge.setWord(Gauge::Current, 0xFF38);
        r.gauge.setWord(Gauge::Temperature, 2982);
        r.gauge.setWord(Gauge::Voltage, 11412);
        r.form->tmrScan->stop();
        r.form->tmrScan_Timer();
        QCOMPARE(r.page().txtCalMeasCurrent->text(), QStringLiteral("-200"));
        QCOMPARE(r.page().txtCalMeasTemperature->text(), QStringLiteral("25.05"));
        QCOMPARE(r.page().txtCalMeasVoltage->text(), QStringLiteral("11412"));

        r.dialogs.answers << Dialogs::Yes;
        r.page().cmdSeal->click();
        QVERIFY(r.gauge.sealed());
        QVERIFY(r.state.PartSealed);
        QVERIFY(!r.form->tmrScan->isActive()); // untouched
        r.page().cmdOffsetCal->click();
        QCOMPARE(r.dialogs.messageTexts().last(),
                 QStringLiteral("Part is sealed, cannot calibrate"));
    }
};

QTEST_MAIN(TestCalibrationE2e)
#include "test_calibration_e2e.moc"
