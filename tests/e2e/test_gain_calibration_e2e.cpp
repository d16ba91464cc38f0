/*
 * End-to-end tests of the Calibration page's current and voltage/temperature calibrations, run
 * against the simulated gauge and board that CalibrationRig supplies. Each test builds its own
 * Rig, so no state carries over between tests. A test sets the simulator's true values and flash,
 * types the entries and clicks a calibrate button. It then checks the flash bytes written, the
 * flash grid rows, the messages shown, the done indicator and the state the rig restores. Rig's
 * helpers read flash, write big-endian words, run one scan tick by hand and count the gauge
 * transactions in its log.
 */
#include "support/calibration_rig.h"

#include "app_state.h"
#include "board_simulator.h"
#include "cal_arithmetic.h"
#include "calibration_page.h"
#include "clock.h"
#include "event_label.h"
#include "flash_codec.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "pack_simulation.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Adds byte-level flash access and transaction counters to CalibrationRig; all of them read or
// write the rig's simulated gauge directly, never through the page.
struct Rig : CalibrationRig {
    QByteArray bytes(int address, int count) const { return gauge.flash().mid(address, count); }
    // Stores the high byte first, so 15000 (0x3A98) becomes 0x3A at `address` and 0x98 at `address
    // + 1`; the gain check in the load test reassembles bytes 186 and 187 in the same order.
    void setFlashWord(int address, int value)
    {
        gauge.setFlashByte(address, quint8(value >> 8));
        gauge.setFlashByte(address + 1, quint8(value & 0xFF));
    }
    // What the Calibration page's read-outs show after one scan tick.
    void scanOnce()
    {
        // The timer is stopped first so no later tick overwrites the read-outs the caller is about
        // to inspect.
        form->tmrScan->stop();
        form->tmrScan_Timer();
    }
    // Counts each byte written to flash; the bool comparison adds 0 or 1 per log entry, so callers
    // clear the log first to count only their own click.
    int flashWrites() const
    {
        int n = 0;
        for (const GaugeTransaction &t : gauge.log())
            n += t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte;
        return n;
    }
    int reads(quint8 command) const
    {
        int n = 0;
        for (const GaugeTransaction &t : gauge.log())
            n += t.kind == GaugeTransaction::ReadWord && t.command == command;
        return n;
    }
};

} // namespace

// Each slot drives the page's buttons and judges the outcome only through flash, grid rows,
// messages and the indicators.
class TestGainCalibrationE2e : public QObject {
    Q_OBJECT
private slots:
    void currentCalibration()
    {
        Rig r;
        r.state.ScanMode = 0;
        // With true current -2040 and a reference gain of 15300, a correct calibration moves the
        // stored gain from 15000 to 15300.
        r.gauge.setTrueCurrent(-2040);
        r.gauge.setReferenceGain(15300);
        r.setFlashWord(186, 15000);
        r.page().txtCurrent->setText(QStringLiteral("-2040"));
        r.page().cmdCurrentCal->click();

        QVERIFY(r.dialogs.messages.isEmpty());
        // 0x3BC4 is 15300, the new gain at 186-187; the four bytes after it are the CC Delta float
        // that the load test decodes from 188.
        QCOMPARE(r.bytes(186, 6), QByteArray::fromHex("3BC494080110"));
        QCOMPARE(r.row(10), QStringLiteral("0.0200"));
        QCOMPARE(r.row(11), QStringLiteral("0.0001297"));
        QVERIFY(!r.page().imgCurrentCal->isHidden());
        r.checkRestored(CalKind::Current);
        r.scanOnce();
        QCOMPARE(r.page().txtCalMeasCurrent->text(), QStringLiteral("-2040"));
    }

    // The simulated pack on its load, as an evaluator meets it: four
    // current calibrations in a row, each typed with the load's current,
    // leave the gain where it was within the few mA the gauge's averaged
    // current wanders, and CC Delta always agrees with it.
    void currentCalibrationsOnTheSimulatedLoad()
    {
        Rig r;
        PackSimulation pack(r.gauge, r.clock);
        pack.attach(r.board);
        pack.setLoadLine(1);
        // the pack as of each request
        connect(&r.board, &BoardSimulator::requestReceived, &pack, [&] { pack.update(); });
        QStringList gains;
        for (int run = 0; run < 4; ++run) {
            r.page().txtCurrent->setText(QStringLiteral("-2000"));
            r.page().cmdCurrentCal->click();
            QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
            const int gain = quint8(r.bytes(186, 1)[0]) << 8 | quint8(r.bytes(187, 1)[0]);
            const QByteArray cc = r.bytes(188, 4);
            const double ccDelta =
                BytesToFloat(quint8(cc[0]), quint8(cc[1]), quint8(cc[2]), quint8(cc[3]));
            gains << QString::number(gain);
            // The gains so far go into the failure text, so a drift shows across the runs, not
            // just in the last one.
            QVERIFY2(qAbs(gain - 15000) <= 30, qPrintable(gains.join(' ')));
            QVERIFY(CcDeltaMatches(ccDelta, CcDelta(gain)));
            r.clock.waitEvents(17000, QEventLoop::AllEvents); // the next one a while later
        }
    }

    void voltageAndTemperature()
    {
        Rig r;
        r.gauge.setTrueVoltage(16800);
        r.gauge.setReferenceVref(1230);
        // 1225 (0x04C9) is the old word; the test expects 0x04CD, which is 1229, matching row 9.
        r.setFlashWord(184, 1225);
        r.gauge.setTrueTemperature(2982);
        r.gauge.setTemperatureSensorError(-11);
        r.gauge.setFlashByte(197, 7);
        r.page().txtVoltage->setText(QStringLiteral("16800"));
        r.page().txtTemperature->setText(QStringLiteral("25.05"));
        r.page().cmdVltgTempCal->click();

        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.bytes(184, 2), QByteArray::fromHex("04CD"));
        // Flash byte 197 goes from 7 to 0x0B, and row 15 shows it as 1.1.
        QCOMPARE(r.gauge.flashByte(197), quint8(0x0B));
        QCOMPARE(r.row(9), QStringLiteral("1229"));
        QCOMPARE(r.row(15), QStringLiteral("1.1"));
        QVERIFY(!r.page().imgVltgTempCal->isHidden());
        r.checkRestored(CalKind::VltgTemp);
        r.scanOnce();
        // The scan reads 16786 rather than the typed 16800, so the read-out comes from the gauge's
        // own conversion after calibration.
        QCOMPARE(r.page().txtCalMeasVoltage->text(), QStringLiteral("16786"));
        quint16 w = 0;
        QCOMPARE(r.gauge.readWord(Gauge::Temperature, w), Status::Ok);
        QCOMPARE(w, quint16(2982));
    }

    void temperatureOnly()
    {
        Rig r;
        r.setFlashWord(184, 1225);
        r.gauge.setTrueTemperature(2982);
        r.gauge.setTemperatureSensorError(-11);
        r.gauge.setFlashByte(197, 7);
        r.page().txtVoltage->setText(QStringLiteral("16800"));
        r.page().txtTemperature->setText(QStringLiteral("25.05"));
        r.page().chkTemperatureOnly->setChecked(true);
        r.gauge.clearLog();
        r.page().cmdVltgTempCal->click();

        QVERIFY(r.dialogs.messages.isEmpty());
        // 0x04C9 is still the 1225 written above, and the zero Voltage reads below confirm the
        // voltage half was skipped.
        QCOMPARE(r.bytes(184, 2), QByteArray::fromHex("04C9"));
        QCOMPARE(r.gauge.flashByte(197), quint8(0x0B));
        QCOMPARE(r.row(15), QStringLiteral("1.1"));
        QVERIFY(!r.page().imgVltgTempCal->isHidden());
        QCOMPARE(r.reads(Gauge::Voltage), 0);
    }

    // The old offset goes back when the voltage is refused.
    void voltage7499()
    {
        Rig r;
        r.gauge.setFlashByte(197, 7);
        // Row 15 is preset to 0.7 so the check after the refusal shows the grid was restored too,
        // not only flash byte 197.
        r.form->picFlash->gFlash[2]->setTextMatrix(15, 1, QStringLiteral("0.7"));
        r.page().txtVoltage->setText(QStringLiteral("7499"));
        r.page().txtTemperature->setText(QStringLiteral("25"));
        r.page().cmdVltgTempCal->click();

        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"battery voltage out of limits. Insure entry is correct"});
        QVERIFY(r.page().imgVltgTempCal->isHidden());
        QCOMPARE(r.gauge.flashByte(197), quint8(0x07));
        QCOMPARE(r.row(15), QStringLiteral("0.7"));
        r.checkRestored(CalKind::VltgTemp);
    }

    void averageMinus1400()
    {
        Rig r;
        r.state.ScanMode = 0;
        r.gauge.setTrueCurrent(-1400);
        r.page().txtCurrent->setText(QStringLiteral("-1400"));
        // The log is cleared only now, so the zero flash-write count covers the click alone and
        // not the rig's setup.
        r.gauge.clearLog();
        r.page().cmdCurrentCal->click();

        QCOMPARE(
            r.dialogs.messageTexts(),
            QStringList{"Please supply a calibration load current of approximately 2 Amperes."});
        QCOMPARE(r.flashWrites(), 0);
        QVERIFY(r.page().imgCurrentCal->isHidden());
        r.checkRestored(CalKind::Current);
    }

    void currentNacked()
    {
        Rig r;
        r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::Current);
        r.page().txtCurrent->setText(QStringLiteral("-2040"));
        r.gauge.clearLog();
        r.page().cmdCurrentCal->click();

        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Error reading calibration current"});
        QCOMPARE(r.flashWrites(), 0);
        // Five Current reads pin how many times the page tries the refused read before it gives up
        // and reports.
        QCOMPARE(r.reads(Gauge::Current), 5);
        QVERIFY(r.page().imgCurrentCal->isHidden());
        r.checkRestored(CalKind::Current);
    }

    void typedNotANumber()
    {
        Rig r;
        r.gauge.setTrueCurrent(-2000);
        r.page().txtCurrent->setText(QStringLiteral("abc"));
        r.gauge.clearLog();
        // Captured only while no message has been shown, so it records what the box held during
        // the readings, before the error ends the run.
        QString boxDuringRun;
        // the box reads 0 before the first reading; the message ends the run
        QObject::connect(&r.gauge, &GaugeModel::transactionDone, &r.gauge,
                         [&](const GaugeTransaction &t) {
                             if (t.command == Gauge::Current && r.dialogs.messages.isEmpty())
                                 boxDuringRun = r.page().txtCurrent->text();
                         });
        r.page().cmdCurrentCal->click();

        QCOMPARE(boxDuringRun, QStringLiteral("0"));
        QCOMPARE(r.page().txtCurrent->text(), QStringLiteral("0"));
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Please connect a discharge load between 1 and 3 Amps."});
        // A typed entry that is not a number still costs three Current reads before the load
        // message appears.
        QCOMPARE(r.reads(Gauge::Current), 3);
        QCOMPARE(r.flashWrites(), 0);
    }

    void sealed()
    {
        Rig r;
        r.state.PartSealed = true;
        // The scan timer is stopped and the board's request list cleared, so an empty list
        // afterwards proves neither click reached the board.
        r.form->tmrScan->stop();
        // The indicator is shown beforehand; it stays visible, so the sealed refusal leaves the
        // previous result in place.
        r.page().imgCurrentCal->show();
        r.board.clearRequests();
        r.page().cmdCurrentCal->click();
        r.page().cmdVltgTempCal->click();
        QCOMPARE(r.dialogs.messageTexts(), (QStringList{"Part is sealed, cannot calibrate",
                                                        "Part is sealed, cannot calibrate"}));
        QVERIFY(r.board.requests().isEmpty());
        QVERIFY(!r.page().imgCurrentCal->isHidden());
        QVERIFY(r.page().cmdCurrentCal->isEnabled() && r.page().cmdVltgTempCal->isEnabled());
        QVERIFY(!r.form->tmrScan->isActive());
    }

    // Clicking into the entry boxes selects their text.
    void entryBoxesSelectOnFocus()
    {
        Rig r;
        for (QLineEdit *box : {r.page().txtCurrent, r.page().txtTemperature}) {
            box->setText(QStringLiteral("-2040"));
            box->setCursorPosition(2);
            QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(box, &focus);
            // QTRY_COMPARE polls until the selection appears or its timeout passes, so the
            // selection may come after the focus event returns.
            QTRY_COMPARE(box->selectedText(), QStringLiteral("-2040"));
        }
        // the voltage box has no such handler
        QLineEdit *volts = r.page().txtVoltage;
        volts->setText(QStringLiteral("16800"));
        volts->setCursorPosition(2);
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(volts, &focus);
        // The short wait lets any pending events run, so an empty selection afterwards means no
        // handler selected the text.
        QTest::qWait(20);
        QVERIFY(volts->selectedText().isEmpty());
    }
};

QTEST_MAIN(TestGainCalibrationE2e)
#include "test_gain_calibration_e2e.moc"
