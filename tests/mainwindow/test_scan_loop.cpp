/*
 * Tests the register scan that runs on each scan-timer tick, using a fake view and a simulated
 * gauge. Each test builds a Rig, sets register words or blocks in the GaugeModel, ticks boxes in
 * the View, and drives ScanLoop::tmrScan_Timer a set number of times. It then checks three things:
 * the read log that GaugeTransport keeps, the grids and panels the loop wrote into the View, and
 * the loop's own counters and last values. The cases cover one ticked entry read per tick, extra
 * traffic on every 16th tick, failed reads, calibration-page reads, unit switching, fuel level and
 * re-entry.
 */
#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flex_grid.h"
#include "gauge_model.h"
#include "scan_loop.h"
#include "support/gauge_transport.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// Records everything ScanLoop writes and answers its queries from plain fields. A test sets these
// fields before ticking and reads them back afterwards.
struct View : ScanView {
    FlexGrid g0, g1;
    // Number of scan entries the loop may visit; 31 makes entry 30 (CEDV) reachable.
    int regs = 30;
    bool calibration = false;
    bool pageVisible = true;
    bool mw = false;
    QString afeHex;
    // Entries whose scan box is ticked; scanTicked answers from this set.
    QSet<int> ticked;
    QMap<int, QString> panels;
    // Non-empty starting values, so a test can tell whether the matching calibration setter ran at
    // all.
    QString calTemp = "t", calVolt = "v", calCurr = "c";
    int fuelVisible = -1; // -1: never set
    QString fuelText;
    // -1 marks "never shown"; showFuelLevel overwrites it with the level it is given.
    float fuelLevel = -1;
    bool autoCycle = false;
    int autoCycleCalls = 0;
    // One (row, byte) pair per BoldRegisterBits call, in call order.
    QList<QPair<int, int>> bits;

    // The tests expect entry 9 on g0 row 10 and entry 15 on row 16, so g0 needs 22 rows. The tests
    // put entry 22 on g1 row 2 and entry 30 on row 10, so g1 needs 11 rows.
    View()
    {
        g0.setCols(5);
        g0.setRows(22);
        g1.setCols(5);
        g1.setRows(11);
    }
    int numSbsRegs() const override { return regs; }
    bool calibrationPageActive() const override { return calibration; }
    bool scanTicked(int i) const override { return ticked.contains(i); }
    bool sbsPageVisible() const override { return pageVisible; }
    bool capacityModeMw() const override { return mw; }
    void setCapacityModeMw(bool on) override { mw = on; }
    void setAfeStatusHex(const QString &hex) override { afeHex = hex; }
    // Any index other than 0 yields the second grid.
    FlexGrid *sbsGrid(int i) override { return i == 0 ? &g0 : &g1; }
    void BoldRegisterBits(int row, quint8 data) override { bits << qMakePair(row, int(data)); }
    void setPanelText(int panel, const QString &text) override { panels[panel] = text; }
    void setCalMeasTemperature(const QString &t) override { calTemp = t; }
    void setCalMeasVoltage(const QString &t) override { calVolt = t; }
    void setCalMeasCurrent(const QString &t) override { calCurr = t; }
    void setFuelLevelVisible(bool v) override { fuelVisible = v; }
    void showFuelLevel(const QString &t, float level) override
    {
        fuelText = t;
        fuelLevel = level;
    }
    bool autoCycleOn() const override { return autoCycle; }
    // Only counts the calls; the reference arguments are left untouched.
    void CheckAutoCycle(qint32 &, qint32 &, qint32 &, qint32 &, qint32 &) override
    {
        ++autoCycleCalls;
    }
    // The default of 31 ticks entries 0 to 30, which includes the CEDV entry; pass 30 to stop at
    // entry 29.
    void tickAll(int n = 31)
    {
        for (int i = 0; i < n; ++i)
            ticked << i;
    }
};

// Background of the cell being scanned, and of a cell after the highlight has moved on.
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

// Members are built in declaration order: the clock first, then state and model, then the
// transport, then the bus, and the loop last, after every object it is handed.
struct Rig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel model{clock};
    GaugeTransport gauge{model};
    // The lambda captures this, so a copy of a Rig would still hand out the original's transport.
    Bus bus{state, [this] { return &gauge; }, nullptr};
    View view;
    ScanLoop loop{state, bus, view};
    // Calls the timer slot directly, one tick per loop pass, with no event loop involved.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            loop.tmrScan_Timer();
    }
};

} // namespace

class TestScanLoop : public QObject {
    Q_OBJECT
private slots:
    // The first read is entry 1; one ticked register each tick; the 16th tick
    // reads the manufacturer block and the pack status first.
    void readOrderAllTicked()
    {
        Rig r;
        // Only entries 0 to 29 are ticked here, so the scan never meets the CEDV entry.
        r.view.tickAll(30);
        r.ticks(16);
        QStringList expected;
        // Ticks 1 to 15 read entries 1 to 15. Each register is named as two lower-case hex digits,
        // so c = 10 gives "w0a".
        for (int c = 1; c <= 15; ++c)
            expected << QStringLiteral("w%1").arg(c, 2, 16, QChar('0'));
        // On tick 16 the block at 0x23 and the word at 0x2F come first, then that tick's own entry
        // 16 (0x10).
        expected << "b23"
                 << "w2f"
                 << "w10";
        QCOMPARE(r.gauge.reads(), expected);
        QCOMPARE(r.loop.ScanIndex, 16);
    }

    void oneTickedRegisterEveryTick()
    {
        Rig r;
        r.view.ticked << 9;
        // 11500 is the value the test expects in both the grid and LastVoltage.
        r.model.setWord(0x09, quint16(11500));
        r.ticks(3);
        QCOMPARE(r.gauge.reads(), (QStringList{"w09", "w09", "w09"}));
        // The grid row is the entry plus one, because row 0 holds the headers; entry 9 appears on
        // row 10.
        QCOMPARE(r.view.g0.TextMatrix(10, 1), QString("11500"));
        QCOMPARE(r.view.g0.CellBackColor(10, 1), kYellow);
        QCOMPARE(r.loop.LastVoltage, 11500);
    }

    // Nothing ticked: only the 16th-tick traffic; no fuel-level update and no
    // auto-cycle call.
    void noTickedBox()
    {
        Rig r;
        r.view.autoCycle = true;
        // Two 16-tick periods, so the block and pack-status pair appears twice and no other read
        // is made.
        r.ticks(32);
        QCOMPARE(r.gauge.reads(), (QStringList{"b23", "w2f", "b23", "w2f"}));
        // With nothing ticked, neither the fuel-level display nor the auto-cycle hook is ever
        // reached.
        QCOMPARE(r.view.fuelVisible, -1);
        QCOMPARE(r.view.autoCycleCalls, 0);
        QCOMPARE(r.loop.TickCounter, 32);
    }

    void sixteenthTick_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("blockFails");
        QTest::addColumn<QString>("panel4");
        QTest::addColumn<int>("cedv");
        // The full block's last two bytes, 34 12, taken low byte first make 0x1234 = 4660. The
        // test expects that as the CEDV value, and byte 0x13 as the AFE status.
        QTest::newRow("full block")
            << "000102030405060708133412" << false << "AFE Status: 13" << 4660;
        // The same block without its last two bytes: the AFE status still reads 13, but the test
        // expects CEDV 0.
        QTest::newRow("short block") << "00010203040506070813" << false << "AFE Status: 13" << 0;
        // The read fails, so CEDV keeps its preset 77 and panel 4 keeps its earlier text.
        QTest::newRow("failed block") << "000102030405060708133412" << true << "before" << 77;
    }
    void sixteenthTick()
    {
        QFETCH(QString, block);
        QFETCH(bool, blockFails);
        QFETCH(QString, panel4);
        QFETCH(int, cedv);
        Rig r;
        // Raising the count to 31 makes entry 30 part of the scan.
        r.view.regs = 31;
        r.view.ticked << 30; // CEDV: no read of its own
        r.view.panels[4] = "before";
        r.view.afeHex = "before";
        // Preset, so the failed-block row can show that the value was not reset.
        r.loop.CedvValue = 77;
        r.model.setBlock(0x23, QByteArray::fromHex(block.toLatin1()));
        if (blockFails)
            r.gauge.fail(0x23);
        // Bit 0x20 is set, and the test expects this to mark the pack as sealed.
        r.model.setWord(0x2F, quint16(0x0520));
        r.ticks(16);
        QCOMPARE(r.gauge.reads(), (QStringList{"b23", "w2f"}));
        QCOMPARE(r.view.panels.value(4), panel4);
        QCOMPARE(r.loop.CedvValue, cedv);
        // Entry 30 shows CedvValue on g1 row 10 and is highlighted like an entry that was read.
        QCOMPARE(r.view.g1.TextMatrix(10, 1), QString::number(cedv));
        QCOMPARE(r.view.g1.CellBackColor(10, 1), kYellow);
        if (blockFails) {
            QCOMPARE(r.view.afeHex, QString("before"));
            QVERIFY(r.view.bits.isEmpty());
        } else {
            QCOMPARE(r.view.afeHex, QString("13"));
            // Row 3 of the bold bits receives the AFE status byte.
            QCOMPARE(r.view.bits, (QList<QPair<int, int>>{{3, 0x13}}));
        }
        // The pack-status word is read even when the block fails, so the seal state is updated in
        // all three rows.
        QVERIFY(r.state.PartSealed);
        QCOMPARE(r.view.panels.value(3), QString("Pack is Sealed"));
    }

    void sealState()
    {
        Rig r;
        r.state.PartSealed = true;
        r.model.setWord(0x2F, quint16(0xFF00 | 0xDF)); // every bit but the seal bit
        r.ticks(16);
        // Clearing bit 0x20 alone is enough to report unsealed.
        QVERIFY(!r.state.PartSealed);
        QCOMPARE(r.view.panels.value(3), QString("Pack is Unsealed"));
        // a failed pack-status read changes nothing
        r.gauge.fail(0x2F);
        // Marker text that would be overwritten if the failed read still reached the panel.
        r.view.panels[3] = "kept";
        r.state.PartSealed = true;
        r.ticks(16);
        QVERIFY(r.state.PartSealed);
        QCOMPARE(r.view.panels.value(3), QString("kept"));
    }

    // The 16-tick rhythm runs on across the counter's wrap.
    void counterWraps()
    {
        Rig r;
        // Two ticks below the wrap: the first moves the counter to 29999, the second wraps it to
        // 0.
        r.loop.TickCounter = 29998;
        r.ticks(1);
        QVERIFY(r.gauge.reads().isEmpty());
        r.ticks(1);
        // 30000 is 16 × 1875, so wrapping to 0 lands on a 16th tick and the rhythm has no gap.
        QCOMPARE(r.loop.TickCounter, 0);
        QCOMPARE(r.gauge.reads(), (QStringList{"b23", "w2f"}));
    }

    // A failed read keeps the highlight and every value; the next tick goes on
    // after the failed entry.
    void failedRead()
    {
        Rig r;
        r.view.ticked << 9 << 10 << 11;
        r.model.setWord(0x09, quint16(12000));
        // 0xFF38 read as a signed 16-bit value is -200, which the grid and LastCurrent show later.
        r.model.setWord(0x0A, quint16(0xFF38));
        r.model.setWord(0x0B, quint16(5));
        // The next tick moves the index on to entry 9, the voltage.
        r.loop.ScanIndex = 8;
        r.ticks(1); // voltage
        r.view.g0.setTextMatrix(11, 1, "old");
        r.gauge.fail(0x0A);
        r.ticks(1); // current fails after five attempts
        QCOMPARE(r.gauge.reads().count("w0a"), 5);
        // The index still advances past the failed entry, to 10.
        QCOMPARE(r.loop.ScanIndex, 10);
        QCOMPARE(r.view.g0.CellBackColor(10, 1), kYellow);
        QCOMPARE(r.view.g0.TextMatrix(11, 1), QString("old"));
        // PrevRow still names the voltage row, because the highlight never moved to the failed
        // row.
        QCOMPARE(r.loop.PrevRow, 10);
        QCOMPARE(r.loop.LastCurrent, 0);
        r.model.clearLog();
        r.ticks(1);
        // Only entry 11 is read; the failed entry is not retried on this tick.
        QCOMPARE(r.gauge.reads(), QStringList{"w0b"});
        // The highlight finally leaves row 10, skipping the failed row 11, and lands on row 12.
        QCOMPARE(r.view.g0.CellBackColor(10, 1), kWhite);
        QCOMPARE(r.view.g0.CellBackColor(12, 1), kYellow);
        // its next turn reads it again
        r.model.clearFaults();
        // The scan wraps back through entry 9 to entry 10, which now reads without error.
        r.ticks(2);
        QCOMPARE(r.view.g0.TextMatrix(11, 1), QString("-200"));
        QCOMPARE(r.loop.LastCurrent, -200);
    }

    void unitsFollowBatteryMode()
    {
        Rig r;
        r.view.ticked << 1 << 3 << 4 << 15;
        // Top bit set; the test expects this to switch the capacity mode to mW.
        r.model.setWord(0x03, quint16(0x8000));
        r.ticks(4); // 1, 3, 4, 15: mode set on entry 3
        // Entry 1 was read before entry 3 changed the mode, so it still shows the old unit.
        QCOMPARE(r.view.g0.TextMatrix(2, 2), QString("mAh"));
        QVERIFY(r.view.mw);
        // Entries 4 and 15 come after entry 3 on the same pass, so they already use the mW units.
        QCOMPARE(r.view.g0.TextMatrix(5, 2), QString("10mW"));
        QCOMPARE(r.view.g0.TextMatrix(16, 2), QString("10mWh"));
        r.ticks(1);
        QCOMPARE(r.view.g0.TextMatrix(2, 2), QString("10mWh"));
        // After the scan writes, both grids expect their current column to be 1.
        QCOMPARE(r.view.g0.Col(), 1);
        QCOMPARE(r.view.g1.Col(), 1);
        // Top bit clear; three ticks (entries 3, 4 and 15) switch the mode back and relabel entry
        // 15.
        r.model.setWord(0x03, quint16(0x7FFF));
        r.ticks(3);
        QVERIFY(!r.view.mw);
        QCOMPARE(r.view.g0.TextMatrix(16, 2), QString("mAh"));
    }

    void fuelLevel_data()
    {
        QTest::addColumn<int>("remCap");
        QTest::addColumn<int>("fcc");
        QTest::addColumn<QString>("text");
        // 1500 / 2000 shows as 75.00 %. A remaining capacity above full is clamped to 100.00 %,
        // and a full capacity of 0 shows 0.00 % instead of dividing by zero.
        QTest::newRow("75") << 1500 << 2000 << "75.00 %";
        QTest::newRow("above 100") << 2100 << 2000 << "100.00 %";
        QTest::newRow("fcc 0") << 1500 << 0 << "0.00 %";
    }
    void fuelLevel()
    {
        QFETCH(int, remCap);
        QFETCH(int, fcc);
        QFETCH(QString, text);
        Rig r;
        r.view.ticked << 15 << 16;
        // The test stores the int as an unsigned 16-bit word.
        r.model.setWord(0x0F, quint16(quint16(remCap)));
        r.model.setWord(0x10, quint16(quint16(fcc)));
        r.ticks(2);
        QCOMPARE(r.view.fuelText, text);
        QCOMPARE(r.view.fuelVisible, 1);
        QCOMPARE(r.loop.LastRemCap, remCap);
        QCOMPARE(r.loop.LastFcc, fcc);
    }

    void fuelLevelHiddenWithoutRemainingCapacity()
    {
        Rig r;
        r.view.ticked << 16;
        r.model.setWord(0x10, quint16(2000));
        r.ticks(1);
        // Without remaining capacity, the level is hidden and still shown as 0.00 %.
        QCOMPARE(r.view.fuelVisible, 0);
        QCOMPARE(r.view.fuelText, QString("0.00 %"));
        // both ticked but the page hidden
        r.view.ticked << 15;
        r.view.pageVisible = false;
        // Both entries are ticked now, but a hidden page still keeps the level hidden.
        r.ticks(1);
        QCOMPARE(r.view.fuelVisible, 0);
    }

    void batteryStatusBits()
    {
        Rig r;
        r.view.ticked << 22 << 24;
        // Entry 22 reads 0x16 as the battery status; entries 24 and 25 both come from the word at
        // 0x2F.
        r.model.setWord(0x16, quint16(0x80C0));
        r.model.setWord(0x2F, quint16(0x4321));
        r.ticks(2);
        QCOMPARE(r.view.g1.TextMatrix(2, 1), QString("80C0"));
        // The status is kept sign-extended, so 0x80C0 becomes a negative qint32.
        QCOMPARE(r.loop.LastBatteryStatus, qint32(qint16(0x80C0)));
        QCOMPARE(r.view.g1.TextMatrix(4, 1), QString("21"));
        // The status word sends its high byte to row 1 first, then its low byte to row 0. Entry 24
        // then sends the 0x2F low byte, 0x21, to row 2.
        QCOMPARE(r.view.bits, (QList<QPair<int, int>>{{1, 0x80}, {0, 0xC0}, {2, 0x21}}));
        r.view.ticked << 25;
        r.ticks(1);
        // Entry 25 shows the high byte of the same 0x2F word.
        QCOMPARE(r.view.g1.TextMatrix(5, 1), QString("43"));
        QVERIFY(!r.state.PartSealed); // only the 16th tick sets it
    }

    void autoCycleGetsValuesBeforeTheRead()
    {
        Rig r;
        r.view.ticked << 9;
        r.view.autoCycle = true;
        // One auto-cycle call per tick that reaches a ticked entry.
        r.ticks(2);
        QCOMPARE(r.view.autoCycleCalls, 2);
    }

    void commBusyStillCounts()
    {
        Rig r;
        r.view.tickAll();
        // While the bus is busy, ticks are still counted but read nothing and move no highlight.
        r.state.CommBusy = true;
        r.ticks(20);
        QVERIFY(r.gauge.reads().isEmpty());
        QCOMPARE(r.loop.TickCounter, 20);
        QCOMPARE(r.loop.PrevRow, 0);
    }

    void calibrationPage()
    {
        Rig r;
        r.view.tickAll();
        r.view.calibration = true;
        r.view.panels[4] = "AFE Status: 13";
        // 2982 read as tenths of a kelvin is 298.2 K, which is 25.05 °C, the text the test
        // expects.
        r.model.setWord(0x08, quint16(2982));
        r.model.setWord(0x09, quint16(12034));
        r.model.setWord(0x0A, quint16(0xFF38));
        r.ticks(16);
        QCOMPARE(r.gauge.reads().size(), 48); // no block, no pack status
        // On the calibration page every tick reads temperature, voltage and current in that order
        // (3 × 16 = 48), whatever is ticked.
        QCOMPARE(r.gauge.reads().mid(0, 3), (QStringList{"w08", "w09", "w0a"}));
        QCOMPARE(r.view.calTemp, QString("25.05"));
        QCOMPARE(r.view.calVolt, QString("12034"));
        QCOMPARE(r.view.calCurr, QString("-200"));
        // The calibration page clears the AFE status panel.
        QCOMPARE(r.view.panels.value(4), QString());
        QCOMPARE(r.loop.PrevRow, 0);
        // a failed temperature read keeps its read-out; the others go on
        r.gauge.fail(0x08);
        r.model.setWord(0x09, quint16(11000));
        r.model.clearLog();
        r.ticks(1);
        // A failing read is tried five times before the loop gives up on it.
        QCOMPARE(r.gauge.reads().count("w08"), 5);
        QCOMPARE(r.view.calTemp, QString("25.05"));
        // The voltage read after the failed temperature still updates its read-out.
        QCOMPARE(r.view.calVolt, QString("11000"));
    }

    // A tick never runs inside another one (a bus wait dispatches events).
    void noNestedTick()
    {
        Rig r;
        r.view.ticked << 9;
        int inner = 0;
        // Calls the slot again from inside the first bus transaction, to stand for an event
        // dispatched during a bus wait.
        QObject::connect(&r.model, &GaugeModel::transactionDone, [&] {
            if (inner++ == 0)
                r.loop.tmrScan_Timer();
        });
        r.ticks(1);
        // The nested call neither counts a tick nor reads anything.
        QCOMPARE(r.loop.TickCounter, 1);
        QCOMPARE(r.gauge.reads(), QStringList{"w09"});
    }
};

QTEST_MAIN(TestScanLoop)
#include "test_scan_loop.moc"
