/*
 * Runs the current calibration and the combined voltage and temperature calibration end to end
 * against a simulated gauge behind a simulated USB adapter, on a fake clock. Each test reads back
 * which data-flash bytes were written and in what order, the grid 2 rows, the messages, the
 * progress values, the simulated time and what the typed boxes hold afterwards. Rig wires gauge,
 * adapter, bus and calibration link in that order and adds helpers over the gauge's transaction
 * log; Box lends a calibration a text field it can read and rewrite. Failure cases inject NACKs,
 * ignored writes or bytes the gauge acknowledges but keeps, then check that nothing further is
 * written and that old values come back where the run had changed them.
 */
#include "app_state.h"
#include "bus.h"
#include "cal_arithmetic.h"
#include "cal_constants.h"
#include "calibration_host.h"
#include "clock.h"
#include "current_calibration.h"
#include "flash_codec.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "numbers.h"
#include "scripted_dialogs.h"
#include "sim_velkor.h"
#include "vltg_temp_calibration.h"

#include <QTest>

namespace {

// Host that ignores scan-timer and menu-pattern calls and keeps only grid 2 results, by row.
struct RecordingHost : CalibrationHost {
    QMap<int, QString> grid2; // row -> text of gFlash(2)
    void SetScanTimer(bool) override {}
    void SetMenuPattern(int) override {}
    QMap<int, QByteArray> bytes2; // row -> the bytes given with the text
    void showFlashResult(int gridIndex, int row, const QString &text,
                         const QByteArray &bytes) override
    {
        if (gridIndex == 2) {
            grid2[row] = text;
            bytes2[row] = bytes;
        }
    }
    QWidget *dialogParent() override { return nullptr; }
};

// A text box for the calibrations: entry() hands out a getter and a setter that capture this, so
// the Box must outlive the run it is passed to. Tests read text afterwards to see whether the run
// rewrote what was typed.
struct Box {
    QString text;
    CalEntry entry()
    {
        return {[this] { return text; }, [this](const QString &t) { text = t; }};
    }
};

// The simulated gauge behind the simulated USB adapter, on simulated time.
struct Rig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    SimVelkor adapter{gauge};
    frmUSB usb{adapter};
    Bus bus{state, nullptr, [this] { return &usb; }};
    ScriptedDialogs dialogs;
    RecordingHost host;
    CalTable table;
    CalLink link{bus, dialogs, host};
    QList<int> progress;
    // Collects each progress value the calibration reports, in order.
    ProgressFn progressFn = [this](int v) { progress << v; };

    Rig()
    {
        state.bUseUSB = true;
        usb.OpenFirstFreeDevice();
        table.InitCalFlashLocations();
    }
    void setFlashWord(int address, int value)
    {
        // Stores the word big-endian: 15000 = 0x3A98 puts 0x3A at address and 0x98 at address + 1.
        gauge.setFlashByte(address, quint8(value >> 8));
        gauge.setFlashByte(address + 1, quint8(value & 0xFF));
    }
    int flashWord(int address) const
    {
        return gauge.flashByte(address) << 8 | gauge.flashByte(address + 1);
    }
    // Data-flash bytes written, as "address:data".
    QStringList flashWrites() const
    {
        // Each FlashWriteByte word carries the address in its low byte and the data in its high
        // byte, so 59 x 256 + 186 prints as 186:59. Only status 0 writes are listed; these include
        // writes the gauge acknowledged but did not apply.
        QStringList out;
        for (const GaugeTransaction &t : gauge.log())
            if (t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte &&
                t.status == 0)
                out << QStringLiteral("%1:%2").arg(t.word() & 0xFF).arg(t.word() >> 8);
        return out;
    }
    int reads(quint8 command) const
    {
        int n = 0;
        // Counts attempts, failed ones included, since the status is not checked; the bool adds as
        // 0 or 1.
        for (const GaugeTransaction &t : gauge.log())
            n += t.kind == GaugeTransaction::ReadWord && t.command == command;
        return n;
    }
    // Gauge writes ignored from the moment a byte is written at `address`.
    void ignoreWritesAfter(int address, int count)
    {
        // A write of a byte at address arms the gauge to ignore the next count data-flash byte
        // writes.
        QObject::connect(&gauge, &GaugeModel::wordWritten, &gauge,
                         [this, address, count](quint8 command, quint16 word) {
                             if (command == Gauge::FlashWriteByte && (word & 0xFF) == address)
                                 gauge.injectFailingWrite(count, Gauge::FlashWriteByte);
                         });
    }
};

// The 16-bit pattern of a signed reading: w(-2010) = 65536 - 2010 = 63526.
quint16 w(int v) { return quint16(qint16(v)); }

// Messages several tests expect, kept once so their texts cannot drift apart.
const char kOldFactor[] = "Error Reading Old Calibration Factor";
const char kOffsetError[] = "temperature offset writing error";
const char kOldOffsetUnreadable[] = "Error reading old temperature offset";

} // namespace

class TestGainCalibrations : public QObject {
    Q_OBJECT
private slots:
    void currentCalibrationStoresGainAndCcDelta()
    {
        Rig r;
        r.setFlashWord(186, 15000);
        // Average (-2000 - 2010 - 1990) / 3 = -2000; typed -2040 gives 15000 x -2040 / -2000 =
        // 15300.
        r.gauge.queueReadings(Gauge::Current, {0xF830, w(-2010), w(-1990)}); // 0xF830 is -2000
        Box typed{QStringLiteral("-2040")};
        const qint64 t0 = r.clock.monotonicMs();
        const CalOutcome outcome =
            RunCurrentCalibration(r.link, r.table, typed.entry(), r.progressFn);
        QVERIFY(outcome.tick && outcome.error.isEmpty());
        QVERIFY(r.dialogs.messages.isEmpty());
        // 15300 = 0x3BC4, which also gives the 59 and 196 written at 186 and 187 below.
        QCOMPARE(r.flashWord(186), 15300);
        QCOMPARE(r.gauge.flash().mid(188, 4), QByteArray::fromHex("94080110"));
        // gain, then CC Delta, byte by byte
        QCOMPARE(r.flashWrites().join(" "),
                 QStringLiteral("186:59 187:196 188:148 189:8 190:1 191:16"));
        // Row 10 shows the gain as its Sense Resistor text and row 11 the CC Delta cell text.
        QCOMPARE(r.host.grid2.value(10), QStringLiteral("0.0200"));
        QCOMPARE(r.host.grid2.value(11), QStringLiteral("0.0001297"));
        // with the bytes the rows keep for them
        QCOMPARE(r.host.bytes2.value(10), QByteArray::fromHex("3BC4"));
        QCOMPARE(r.host.bytes2.value(11), QByteArray::fromHex("94080110"));
        QCOMPARE(r.progress, (QList<int>{0, 10, 20, 30, 40, 50, 70, 80, 100}));
        QCOMPARE(r.clock.monotonicMs() - t0, qint64(2200)); // two waits of 1.1 s
        // Three Current reads, one per queued reading, none repeated.
        QCOMPARE(r.reads(Gauge::Current), 3);
    }

    // Each refusal shows its message and writes nothing.
    void currentRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reading");
        QTest::addColumn<int>("oldGain");
        // Make the Current reads, or the data-flash byte reads, NACK.
        QTest::addColumn<bool>("nackCurrent");
        QTest::addColumn<bool>("nackFlashRead");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("typedAfter");
        QTest::newRow("reading fails")
            << "-2040" << -2000 << 15000 << true << false << "Error reading calibration current"
            << "-2040";
        // An average of -1400 is above -1500, and -2501 below -2500: both outside the accepted
        // load.
        QTest::newRow("average -1400")
            << "-2040" << -1400 << 15000 << false << false
            << "Please supply a calibration load current of approximately 2 Amperes."
            << "-2040";
        QTest::newRow("average -2501")
            << "-2040" << -2501 << 15000 << false << false
            << "Please supply a calibration load current of approximately 2 Amperes."
            << "-2040";
        // Text that is not a number counts as 0, which is out of range, and the box is rewritten
        // to 0; -999 is a number just out of range, so it stays as typed.
        QTest::newRow("typed abc") << "abc" << -2000 << 15000 << false << false
                                   << "Please connect a discharge load between 1 and 3 Amps."
                                   << "0";
        QTest::newRow("typed -999") << "-999" << -2000 << 15000 << false << false
                                    << "Please connect a discharge load between 1 and 3 Amps."
                                    << "-999";
        // Text with a stray letter is handled like abc.
        QTest::newRow("typed -20x0") << "-20x0" << -2000 << 15000 << false << false
                                     << "Please connect a discharge load between 1 and 3 Amps."
                                     << "0";
        // An old gain of 0, or one whose bytes cannot be read, stops the run before any write.
        QTest::newRow("old gain 0")
            << "-2040" << -2000 << 0 << false << false << kOldFactor << "-2040";
        QTest::newRow("old gain unreadable")
            << "-2040" << -2000 << 15000 << false << true << kOldFactor << "-2040";
        // 65000 x -3000 / -1500 cannot be held
        QTest::newRow("gain above 65535")
            << "-3000" << -1500 << 65000 << false << false << "sense resistor gain writing error"
            << "-3000";
        // 1 x -1000 / -2500 = 0.4 is written as 0, which cannot be shown
        QTest::newRow("gain 0") << "-1000" << -2500 << 1 << false << false
                                << "sense resistor gain writing error"
                                << "-1000";
    }
    void currentRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(int, reading);
        QFETCH(int, oldGain);
        QFETCH(bool, nackCurrent);
        QFETCH(bool, nackFlashRead);
        QFETCH(QString, message);
        QFETCH(QString, typedAfter);
        Rig r;
        r.setFlashWord(186, oldGain);
        // A snapshot of the whole flash, so any change at all, not only a logged byte write, fails
        // the test.
        const QByteArray before = r.gauge.flash();
        r.gauge.queueReadings(Gauge::Current, {w(reading), w(reading), w(reading)});
        if (nackCurrent)
            r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::Current);
        if (nackFlashRead)
            r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::FlashReadByte);
        Box box{typed};
        const CalOutcome outcome =
            RunCurrentCalibration(r.link, r.table, box.entry(), r.progressFn);
        QVERIFY(!outcome.tick);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{message});
        QCOMPARE(box.text, typedAfter);
        QVERIFY(r.flashWrites().isEmpty());
        QCOMPARE(r.gauge.flash(), before);
        QVERIFY(r.host.grid2.isEmpty());
        // a failing reading is tried five times, then nothing more is read
        QCOMPARE(r.reads(Gauge::Current), nackCurrent ? 5 : 3);
    }

    // The accepted bounds, and the text rounded half to even.
    void currentBounds_data()
    {
        QTest::addColumn<int>("reading");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("gain");
        // 15000 x -1000 / -1500 = 10000, both inputs at their bounds.
        QTest::newRow("-1500, -1000") << -1500 << "-1000" << 10000;
        // 15000 x -3000 / -2500 = 18000.
        QTest::newRow("-2500, -3000") << -2500 << "-3000" << 18000;
        // 15000 x -2001 / -2000 = 15007.5 rounds to the even 15008.
        QTest::newRow("15007.5") << -2000 << "-2001" << 15008;
        // 15000 x -2003 / -2000 = 15022.5 rounds to the even 15022, not up.
        QTest::newRow("15022.5 even") << -2000 << "-2003" << 15022;
    }
    void currentBounds()
    {
        QFETCH(int, reading);
        QFETCH(QString, typed);
        QFETCH(int, gain);
        Rig r;
        r.setFlashWord(186, 15000);
        // A steady true current instead of queued readings, so all three reads see the same value.
        r.gauge.setTrueCurrent(reading);
        Box box{typed};
        QVERIFY(RunCurrentCalibration(r.link, r.table, box.entry(), r.progressFn).tick);
        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.flashWord(186), gain);
    }

    // A CC Delta the gauge does not take: the message, the row left alone, and
    // still the tick. A refused byte is an error even when what reads back
    // lies within the tolerance: the old CC Delta after a small gain change,
    // or a value whose last byte alone is old.
    void ccDeltaNotTaken_data()
    {
        QTest::addColumn<QString>("typed");
        // first CC Delta byte NACKed; -1: all ignored; -2: all acknowledged,
        // the old bytes kept
        QTest::addColumn<int>("refusedAt");
        QTest::addColumn<int>("gain");
        QTest::addColumn<int>("newBytes"); // CC Delta bytes that took the new value
        QTest::newRow("ignored, gain +2 %") << "-2040" << -1 << 15300 << 0;
        // 15000 x -2007 / -2000 = 15052.5, stored as 15052 by half-to-even rounding.
        QTest::newRow("old bytes kept, gain +0.35 %") << "-2007" << -2 << 15052 << 0;
        QTest::newRow("refused, gain +0.35 %") << "-2007" << 188 << 15052 << 0;
        // Address 191 is NACKed, so the three bytes before it take the new value.
        QTest::newRow("last byte refused, gain +2 %") << "-2040" << 191 << 15300 << 3;
    }
    void ccDeltaNotTaken()
    {
        QFETCH(QString, typed);
        QFETCH(int, refusedAt);
        QFETCH(int, newBytes);
        Rig r;
        r.setFlashWord(186, 15000);
        // the CC Delta that goes with the old gain
        QString oldText = CcDeltaText(CcDelta(15000));
        QByteArray oldDelta;
        quint8 unused = 0;
        QVERIFY(EncodeFlashText(FlashFloat, oldText, oldDelta, unused) == FlashEncode::Ok);
        // These four bytes are what the refusal must leave in place wherever the new value did not
        // take.
        for (int i = 0; i < 4; ++i)
            r.gauge.setFlashByte(188 + i, quint8(oldDelta[i]));
        r.gauge.setTrueCurrent(-2000);
        // For -1 the ignoring is armed by the write of the gain's low byte at 187, so the four CC
        // Delta writes after it are dropped.
        if (refusedAt == -2)
            for (int a = 188; a <= 191; ++a)
                r.gauge.injectKeptFlashByte(a);
        else if (refusedAt < 0)
            r.ignoreWritesAfter(187, 4);
        else
            r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::FlashWriteByte, refusedAt);
        Box box{typed};
        QVERIFY(RunCurrentCalibration(r.link, r.table, box.entry(), r.progressFn).tick);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"cc delta writing error"});
        QTEST(r.flashWord(186), "gain");
        QByteArray newDelta;
        // The true current is -2000, so the expected CC Delta comes from the unrounded gain 15000
        // x typed / -2000.
        QString newText = CcDeltaText(CcDelta(15000.0 * Val(typed) / -2000.0));
        QVERIFY(EncodeFlashText(FlashFloat, newText, newDelta, unused) == FlashEncode::Ok);
        // The first newBytes bytes hold the new value and the rest the old: for the last-byte row,
        // 188-190 new and 191 old.
        QCOMPARE(r.gauge.flash().mid(188, 4), newDelta.left(newBytes) + oldDelta.mid(newBytes));
        // Only row 10, the gain, is shown; the CC Delta row 11 is left alone.
        QCOMPARE(r.host.grid2.keys(), QList<int>{10});
    }

    // A gain the gauge does not take: no CC Delta, no tick.
    void gainNotTaken()
    {
        Rig r;
        r.setFlashWord(186, 15000);
        r.gauge.setTrueCurrent(-2000);
        // The gauge ignores the first data-flash byte write, the gain's high byte at 186.
        r.gauge.injectFailingWrite(1, Gauge::FlashWriteByte);
        Box box{QStringLiteral("-2040")};
        QVERIFY(!RunCurrentCalibration(r.link, r.table, box.entry(), r.progressFn).tick);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"sense resistor gain writing error"});
        QVERIFY(r.host.grid2.isEmpty());
        // the ignored byte is in the log; nothing after the gain
        QCOMPARE(r.flashWrites().join(" "), QStringLiteral("186:59 187:196"));
    }

    void voltageAndTemperature()
    {
        Rig r;
        // Vref 1225 at 184-185, temperature offset 7 at 197.
        r.setFlashWord(184, 1225);
        r.gauge.setFlashByte(197, 7);
        r.gauge.queueReadings(Gauge::Voltage, {16700, 16740});
        r.gauge.queueReadings(Gauge::Temperature, {2971});
        Box volts{QStringLiteral("16800")};
        Box temp{QStringLiteral("25")};
        const qint64 t0 = r.clock.monotonicMs();
        const CalOutcome outcome = RunVltgTempCalibration(
            r.link, r.table, {volts.entry(), temp.entry(), false}, r.progressFn);
        QVERIFY(outcome.tick && outcome.error.isEmpty());
        QVERIFY(r.dialogs.messages.isEmpty());
        // offset reset first, then Vref, then the new offset
        QCOMPARE(r.flashWrites().join(" "), QStringLiteral("197:0 184:4 185:206 197:10"));
        // 1230 = 0x04CE, the 4 and 206 written at 184 and 185.
        QCOMPARE(r.flashWord(184), 1230);
        QCOMPARE(r.host.grid2.value(9), QStringLiteral("1230"));
        // Typed 25 over word 2971 gives an offset of 10, shown in tenths as 1.0 and written as
        // 197:10.
        QCOMPARE(r.host.grid2.value(15), QStringLiteral("1.0"));
        QCOMPARE(r.progress, (QList<int>{10, 20, 30, 40}));
        // One 1.1 s wait, against the two of the current calibration.
        QCOMPARE(r.clock.monotonicMs() - t0, qint64(1100));
    }

    void temperatureOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("cell");
        QTest::newRow("35 over 2962") << "35" << 2962 << 120 << "12.0";
        QTest::newRow("25 over 2987") << "25" << 2987 << -5 << "-0.5";
        QTest::newRow("25 over 2959, half to even") << "25" << 2959 << 22 << "2.2";
        QTest::newRow("bound 15") << "15" << 2872 << 9 << "0.9";
        QTest::newRow("bound 35") << "35" << 3071 << 10 << "1.0";
    }
    void temperatureOnly()
    {
        QFETCH(QString, typed);
        QFETCH(int, word);
        QFETCH(int, offset);
        QFETCH(QString, cell);
        Rig r;
        r.gauge.setTrueTemperature(word);
        r.gauge.setFlashByte(197, 3);
        const int vref = r.flashWord(184);
        // With temperatureOnly set, the voltage box is not checked, so abc brings no message and
        // Voltage is never read.
        Box volts{QStringLiteral("abc")};
        Box temp{typed};
        QVERIFY(RunVltgTempCalibration(r.link, r.table, {volts.entry(), temp.entry(), true},
                                       r.progressFn)
                    .tick);
        QVERIFY(r.dialogs.messages.isEmpty());
        // Read back as qint8 so a negative offset such as -5 compares as a signed byte.
        QCOMPARE(qint8(r.gauge.flashByte(197)), qint8(offset));
        QCOMPARE(r.host.grid2.value(15), cell);
        QCOMPARE(r.flashWord(184), vref);
        QCOMPARE(r.reads(Gauge::Voltage), 0);
        QVERIFY(!r.host.grid2.contains(9));
    }

    // Every run that ends before its new offset is stored puts the old one
    // back.
    void oldOffsetKept_data()
    {
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<bool>("temperatureOnly");
        QTest::addColumn<int>("oldVref");
        QTest::addColumn<int>("nack");      // command NACKed, or 0
        QTest::addColumn<int>("voltageIn"); // both Voltage readings
        QTest::addColumn<int>("temperatureIn");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("vrefAfter");
        // 7499 and 18001 sit one past each end of the accepted 7500..18000.
        QTest::newRow("voltage 7499")
            << "7499"
            << "25" << false << 1225 << 0 << 16720 << 2971
            << QStringList{"battery voltage out of limits. Insure entry is correct"} << false
            << 1225;
        QTest::newRow("voltage 18001")
            << "18001"
            << "25" << false << 1225 << 0 << 16720 << 2971
            << QStringList{"battery voltage out of limits. Insure entry is correct"} << false
            << 1225;
        QTest::newRow("old Vref 0")
            << "16800"
            << "25" << false << 0 << 0 << 16720 << 2971 << QStringList{kOldFactor} << false << 0;
        QTest::newRow("Voltage NACK")
            << "16800"
            << "25" << false << 1225 << int(Gauge::Voltage) << 16720 << 2971
            << QStringList{"Error reading calibration voltage"} << false << 1225;
        // An average of 0 divides by zero, and the status message is shown as is.
        QTest::newRow("average 0") << "16800"
                                   << "25" << false << 1225 << 0 << 0 << 2971
                                   << QStringList{"Division by zero 11"} << false << 1225;
        QTest::newRow("Vref overflow") << "18000"
                                       << "25" << false << 30000 << 0 << 16000 << 2971
                                       << QStringList{"Overflow 6"} << false << 30000;
        // the voltage result stays stored
        QTest::newRow("temperature 14.9")
            << "16800"
            << "14.9" << false << 1225 << 0 << 16720 << 2971
            << QStringList{"Please enter a reasonable temperature!"} << false << 1230;
        // Text that is not a number gets the same message as a temperature out of range.
        QTest::newRow("temperature not a number")
            << "16800"
            << "2x" << false << 1225 << 0 << 16720 << 2971
            << QStringList{"Please enter a reasonable temperature!"} << false << 1230;
        QTest::newRow("Temperature NACK")
            << "16800"
            << "25" << true << 1225 << int(Gauge::Temperature) << 16720 << 2971
            << QStringList{"Error reading calibration temperature"} << false << 1225;
        // Typed 35 over word 2800 gives offset 282, out of range: the message and the restore, yet
        // still the tick.
        QTest::newRow("offset 282") << "16800"
                                    << "35" << true << 1225 << 0 << 16720 << 2800
                                    << QStringList{kOffsetError} << true << 1225;
        // Word 65535 makes the offset computation overflow.
        QTest::newRow("temperature overflow") << "16800"
                                              << "25" << true << 1225 << 0 << 16720 << 65535
                                              << QStringList{"Overflow 6"} << false << 1225;
    }
    void oldOffsetKept()
    {
        QFETCH(QString, voltage);
        QFETCH(QString, temperature);
        QFETCH(bool, temperatureOnly);
        QFETCH(int, oldVref);
        QFETCH(int, nack);
        QFETCH(int, voltageIn);
        QFETCH(int, temperatureIn);
        QFETCH(QStringList, messages);
        QFETCH(bool, tick);
        QFETCH(int, vrefAfter);
        Rig r;
        r.setFlashWord(184, oldVref);
        r.gauge.setFlashByte(197, 7);
        r.gauge.queueReadings(Gauge::Voltage, {quint16(voltageIn), quint16(voltageIn)});
        r.gauge.queueReadings(Gauge::Temperature, {quint16(temperatureIn)});
        // nack holds a command code; 0 means no command is NACKed.
        if (nack)
            r.gauge.injectError(Status::NoAcknowledge, -1, nack);
        Box volts{voltage};
        Box temp{temperature};
        const CalOutcome outcome = RunVltgTempCalibration(
            r.link, r.table, {volts.entry(), temp.entry(), temperatureOnly}, r.progressFn);
        QCOMPARE(outcome.tick, tick);
        QCOMPARE(r.dialogs.messageTexts(), messages);
        QCOMPARE(r.gauge.flashByte(197), quint8(7));
        // Whatever the failure, the first data-flash write is the reset to 0 and the last puts 7
        // back.
        QCOMPARE(r.flashWrites().first(), QStringLiteral("197:0"));
        QCOMPARE(r.flashWrites().last(), QStringLiteral("197:7"));
        QCOMPARE(r.flashWord(184), vrefAfter);
        QVERIFY(!r.host.grid2.contains(15));
        // Typed temperature text that is not a number comes back as 0.
        QCOMPARE(temp.text, IsNumericText(temperature) ? temperature : QStringLiteral("0"));
    }

    // An offset that cannot be read is never reset.
    void unreadableOffsetWritesNothing()
    {
        Rig r;
        r.gauge.setFlashByte(197, 7);
        // Every data-flash byte read NACKs, so the old offset at 197 cannot be read.
        r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::FlashReadByte);
        Box volts{QStringLiteral("16800")};
        Box temp{QStringLiteral("25")};
        QVERIFY(!RunVltgTempCalibration(r.link, r.table, {volts.entry(), temp.entry(), false},
                                        r.progressFn)
                     .tick);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{kOldOffsetUnreadable});
        QVERIFY(r.flashWrites().isEmpty());
        QCOMPARE(r.reads(Gauge::Voltage) + r.reads(Gauge::Temperature), 0);
    }

    // A reset or a restore the gauge does not take is said.
    void offsetWritesNotTaken()
    {
        const QString refused =
            QStringLiteral("battery voltage out of limits. Insure entry is correct");
        {
            Rig r;
            r.gauge.setFlashByte(197, 7);
            // The reset of 197 to 0 is ignored: its message comes first, then the voltage 7499 is
            // refused, and 7 stays.
            r.gauge.injectFailingWrite(1, Gauge::FlashWriteByte);
            Box volts{QStringLiteral("7499")};
            Box temp{QStringLiteral("25")};
            RunVltgTempCalibration(r.link, r.table, {volts.entry(), temp.entry(), false},
                                   r.progressFn);
            QCOMPARE(r.dialogs.messageTexts(), (QStringList{kOffsetError, refused}));
            QCOMPARE(r.gauge.flashByte(197), quint8(7));
        }
        {
            Rig r;
            r.gauge.setFlashByte(197, 7);
            // The reset takes but the restore after it is ignored, so its message follows the
            // voltage refusal and 0 remains.
            r.ignoreWritesAfter(197, -1);
            Box volts{QStringLiteral("7499")};
            Box temp{QStringLiteral("25")};
            RunVltgTempCalibration(r.link, r.table, {volts.entry(), temp.entry(), false},
                                   r.progressFn);
            QCOMPARE(r.dialogs.messageTexts(), (QStringList{refused, kOffsetError}));
            QCOMPARE(r.gauge.flashByte(197), quint8(0));
        }
    }

    // A reset to 0 the gauge acknowledges but does not keep: the voltage
    // step runs; the temperature, which the old offset would falsify, is
    // not measured and no offset but the old one is written; no tick.
    void offsetResetNotKeptSkipsTheTemperature_data()
    {
        QTest::addColumn<bool>("temperatureOnly");
        QTest::addColumn<QString>("writes");
        QTest::newRow("voltage and temperature") << false << "197:0 184:4 185:206 197:7";
        QTest::newRow("temperature only") << true << "197:0 197:7";
    }
    void offsetResetNotKeptSkipsTheTemperature()
    {
        QFETCH(bool, temperatureOnly);
        Rig r;
        r.setFlashWord(184, 1225);
        r.gauge.setFlashByte(197, 7);
        r.gauge.queueReadings(Gauge::Voltage, {16700, 16740});
        r.gauge.setTrueTemperature(2971);
        // Writes to 197 are acknowledged but the 7 is kept, so the reset to 0 does not take.
        r.gauge.injectKeptFlashByte(197);
        Box volts{QStringLiteral("16800")};
        Box temp{QStringLiteral("25")};
        const CalOutcome outcome = RunVltgTempCalibration(
            r.link, r.table, {volts.entry(), temp.entry(), temperatureOnly}, r.progressFn);
        QVERIFY(!outcome.tick);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{kOffsetError});
        QTEST(r.flashWrites().join(" "), "writes");
        QCOMPARE(r.reads(Gauge::Temperature), 0);
        QCOMPARE(r.gauge.flashByte(197), quint8(7));
        QVERIFY(!r.host.grid2.contains(15));
        // Row 9 shows Vref only when the voltage step ran.
        QCOMPARE(r.host.grid2.contains(9), !temperatureOnly);
    }

    // A new offset the gauge does not take: the message, the old offset
    // back in place of the 0 of the reset, and still the tick. A restore that
    // does not take either is said too.
    void newOffsetNotTaken_data()
    {
        QTest::addColumn<int>("ignored"); // writes ignored after the Vref
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("offsetAfter");
        QTest::newRow("new offset ignored") << 1 << QStringList{kOffsetError} << 7;
        QTest::newRow("restore ignored too") << 2 << QStringList{kOffsetError, kOffsetError} << 0;
    }
    void newOffsetNotTaken()
    {
        QFETCH(int, ignored);
        Rig r;
        r.gauge.setFlashByte(197, 7);
        r.gauge.setTrueTemperature(2971);
        // Counts from the Vref's low byte at 185: with 1 the new offset is ignored, with 2 the
        // restore as well.
        r.ignoreWritesAfter(184 + 1, ignored); // after the Vref
        Box volts{QStringLiteral("11412")};
        Box temp{QStringLiteral("25")};
        QVERIFY(RunVltgTempCalibration(r.link, r.table, {volts.entry(), temp.entry(), false},
                                       r.progressFn)
                    .tick);
        QTEST(r.dialogs.messageTexts(), "messages");
        QTEST(int(r.gauge.flashByte(197)), "offsetAfter");
        // the new offset, then the old one written back
        QCOMPARE(r.flashWrites().mid(3), (QStringList{"197:10", "197:7"}));
        // Only the Vref row is shown; no offset reaches row 15.
        QCOMPARE(r.host.grid2.keys(), QList<int>{9});
    }

private:
    // Predicts whether a run leaves the typed temperature as it was or rewrites it to 0.
    static bool IsNumericText(const QString &text)
    {
        bool ok = false;
        text.toDouble(&ok);
        return ok;
    }
};

QTEST_GUILESS_MAIN(TestGainCalibrations)
#include "test_gain_calibrations.moc"
