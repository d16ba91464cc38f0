/*
 * Tests SbsMonitor, the SBS page's grids and boxes, on its own with a gauge model behind a
 * transport and a bus, a fake clock, and a scan timer owned by the rig. The rig writes an ini file
 * with every Log and Scan box ticked, loads it, and builds the grids. Tests check the grid layout
 * and the placement of each box pair, bit-label highlighting, the Log/Scan tick rule and its
 * saving to the ini file, the bulk buttons, the static-data view and its reads, and one scan tick.
 * A static-data read holds CommBusy while it runs; afterwards the timer runs again with scanning
 * on and stays off with ScanMode 0.
 */
#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flex_grid.h"
#include "gauge_model.h"
#include "ini_file.h"
#include "sbs_monitor.h"
#include "support/gauge_transport.h"
#include "twips.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
// A set register bit gets this background.
const QColor kPink(255, 192, 192);

struct Rig {
    QTemporaryDir dir;
    FakeClock clock;
    AppState state{clock};
    GaugeModel model{clock};
    GaugeTransport gauge{model};
    Bus bus{state, [this] { return &gauge; }, nullptr};
    QWidget page;
    QTimer tmrScan;
    // These fields are handed to the monitor, which sees later changes and writes back to them:
    // the constructor's new NumSbsRegs is used, and the view button flips ShowStaticData. They are
    // declared before m so they exist when it is built.
    int NumSbsRegs = 30;
    bool ShowStaticData = true;
    bool CalibrationPageActive = false;
    bool CapacityModeMw = false;
    QString AfeStatusHex;
    SbsMonitor m{state,
                 bus,
                 {NumSbsRegs, ShowStaticData, CalibrationPageActive, CapacityModeMw, AfeStatusHex},
                 &page,
                 &tmrScan};

    // The order matters: the ini file is written, ScanCedv and NumSbsRegs are set, the boxes are
    // loaded, and only then is LogInfoAutoUpdate turned on, before the grids are built.
    explicit Rig(bool cedv = false)
    {
        state.IniFileName = dir.filePath("vk4410EV.ini");
        // every box ticked, written in one go (restoring a missing key writes
        // it back, one file write per key)
        QByteArray ini;
        // Each section lists 30 registers, or 31 with CEDV, with CRLF line ends.
        for (const char *section : {"Logging", "Scanning"}) {
            ini += QByteArray("[") + section + "]\r\n";
            for (int i = 0; i < (cedv ? 31 : 30); ++i)
                ini += ShortRegisterNames()[i].toLatin1() + "=True\r\n";
        }
        QFile f(state.IniFileName);
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        f.close();
        state.ScanCedv = cedv;
        NumSbsRegs = cedv ? 31 : 30;
        m.DoLogInfo(false);
        state.LogInfoAutoUpdate = true;
        m.InitSbsGrids();
        tmrScan.setInterval(100);
    }
    QByteArray ini() const
    {
        QFile f(state.IniFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Counts the ticked boxes in one array.
    int ticked(const std::array<QCheckBox *, kSbsScanEntries> &boxes) const
    {
        int n = 0;
        for (QCheckBox *b : boxes)
            n += b->isChecked();
        return n;
    }
};
} // namespace

class TestSbsMonitor : public QObject {
    Q_OBJECT
private slots:
    void gridLayout_data()
    {
        QTest::addColumn<bool>("cedv");
        QTest::addColumn<int>("rows1");
        QTest::addColumn<int>("height1");
        // With CEDV grid 1 gains a row and grows from 3065 to 3345, 280 units more.
        QTest::newRow("without CEDV") << false << 10 << 3065;
        QTest::newRow("with CEDV") << true << 11 << 3345;
    }
    void gridLayout()
    {
        QFETCH(bool, cedv);
        QFETCH(int, rows1);
        QFETCH(int, height1);
        Rig r(cedv);
        FlexGrid *g0 = r.m.gSBS[0], *g1 = r.m.gSBS[1], *g2 = r.m.gSBS[2];
        QCOMPARE(g0->Rows(), 22);
        QCOMPARE(g0->Cols(), 5);
        QCOMPARE(g0->geometry(), TwipsRect(600, 270, 4335, 6465));
        QCOMPARE(g1->Rows(), rows1);
        QCOMPARE(g1->height(), TwipsToPixels(height1));
        QCOMPARE(g2->Rows(), 9);
        QCOMPARE(g2->Cols(), 3);
        QCOMPARE(g0->TextMatrix(0, 3), QString("Log"));
        QCOMPARE(g0->TextMatrix(1, 0), QString("Manufacturer Access"));
        QCOMPARE(g0->TextMatrix(9, 2), QString::fromUtf8("\u00b0C"));
        QCOMPARE(g0->TextMatrix(21, 0), QString("Charging Current"));
        QCOMPARE(g1->TextMatrix(9, 0), QString("Cell Voltage 4"));
        QCOMPARE(g2->TextMatrix(1, 2), QString("mAh"));
        QCOMPARE(g2->TextMatrix(8, 0), QString("Device Chemistry"));
        QCOMPARE(g0->CellBackColor(5, 0), QColor(240, 240, 240));
        QCOMPARE(g0->CellAlignment(5, 1), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(g0->CellFontSize(0, 1), 10.0);
        // The 31st Scan box is visible only with CEDV.
        QCOMPARE(r.m.chkSbsScan[30]->isHidden(), !cedv);
        if (cedv) {
            QCOMPARE(g1->TextMatrix(10, 0), QString("CEDV"));
            QCOMPARE(g1->TextMatrix(10, 2), QString("mV"));
        }
        // every pair of boxes stands in its row, in the Log and Scan columns
        const auto &table = SbsScanTable();
        // Each box pair lies inside its table row, with the Log box in column 3 left of column 4
        // and the Scan box inside column 4; cell positions are taken in parent coordinates as grid
        // position + frame + viewport offset.
        for (int i = 0; i < r.NumSbsRegs; ++i) {
            FlexGrid *g = r.m.gSBS[table[i].grid];
            const int rowTop = g->y() + g->frameWidth() + g->rowViewportPosition(table[i].row);
            const int logLeft = g->x() + g->frameWidth() + g->columnViewportPosition(3);
            const int scanLeft = g->x() + g->frameWidth() + g->columnViewportPosition(4);
            const QRect log = r.m.chkSbsLog[i]->geometry();
            const QRect scan = r.m.chkSbsScan[i]->geometry();
            QVERIFY2(log.top() >= rowTop && log.bottom() <= rowTop + g->rowHeight(table[i].row),
                     qPrintable(QString::number(i)));
            QCOMPARE(scan.top(), log.top());
            QVERIFY(log.left() >= logLeft && log.right() < scanLeft);
            QVERIFY(scan.left() >= scanLeft && scan.right() < scanLeft + g->columnWidth(4));
        }
    }

    void boldRegisterBits()
    {
        Rig r;
        // Row 3 is txtBitBold 24..31; 0x13 = 0b00010011 sets bits 0, 1 and 4, and only those three
        // boxes go bold and pink.
        r.m.BoldRegisterBits(3, 0x13);
        const QStringList bold{"SCDSG", "SCCHG", "BRWO"};
        for (int b = 0; b < 8; ++b) {
            QLabel *box = r.m.txtBitBold[24 + b];
            const bool set = (0x13 >> b) & 1;
            QCOMPARE(box->font().bold(), set);
            QCOMPARE(box->palette().color(QPalette::Window) == kPink, set);
            if (set)
                QVERIFY(bold.contains(box->text()));
        }
        // the row is rewritten as a whole
        r.m.BoldRegisterBits(3, 0x00);
        // A second call with 0 clears every bold bit in the row.
        for (int b = 0; b < 8; ++b)
            QVERIFY(!r.m.txtBitBold[24 + b]->font().bold());
        QCOMPARE(r.m.txtBitBold[0]->text(), QString("EC0"));
        QCOMPARE(r.m.txtBitBold[15]->text(), QString("OCA"));
        // high byte row above the low byte row
        QVERIFY(r.m.txtBitBold[8]->y() < r.m.txtBitBold[0]->y());
        QVERIFY(r.m.txtBitBold[7]->x() < r.m.txtBitBold[0]->x());
    }

    // Ticking Log ticks Scan; unticking Scan unticks Log; the other two
    // changes leave the partner alone.
    void boxRule_data()
    {
        QTest::addColumn<bool>("logBefore");
        QTest::addColumn<bool>("scanBefore");
        QTest::addColumn<bool>("changeLog");
        QTest::addColumn<bool>("newValue");
        QTest::addColumn<bool>("logAfter");
        QTest::addColumn<bool>("scanAfter");
        QTest::newRow("tick log") << false << false << true << true << true << true;
        QTest::newRow("untick log") << true << true << true << false << false << true;
        QTest::newRow("tick scan") << false << false << false << true << false << true;
        QTest::newRow("untick scan") << true << true << false << false << false << false;
    }
    void boxRule()
    {
        QFETCH(bool, logBefore);
        QFETCH(bool, scanBefore);
        QFETCH(bool, changeLog);
        QFETCH(bool, newValue);
        QFETCH(bool, logAfter);
        QFETCH(bool, scanAfter);
        Rig r;
        // Auto-update is off while the boxes are preset, so neither the rule nor a save fires; it
        // is back on for the change under test.
        r.state.LogInfoAutoUpdate = false;
        r.m.chkSbsScan[7]->setChecked(scanBefore);
        r.m.chkSbsLog[7]->setChecked(logBefore);
        r.state.LogInfoAutoUpdate = true;
        QSignalSpy saves(&r.m, &SbsMonitor::logInfoSaved);
        (changeLog ? r.m.chkSbsLog : r.m.chkSbsScan)[7]->setChecked(newValue);
        QCOMPARE(r.m.chkSbsLog[7]->isChecked(), logAfter);
        QCOMPARE(r.m.chkSbsScan[7]->isChecked(), scanAfter);
        // Only at least one save is required, since the partner box may change and save as well.
        QVERIFY(saves.count() >= 1);
        const QString name = ShortRegisterNames()[7];
        // Both ini sections end up matching the boxes.
        QCOMPARE(GetProfileString("Logging", name, "", r.state.IniFileName),
                 QString(logAfter ? "True" : "False"));
        QCOMPARE(GetProfileString("Scanning", name, "", r.state.IniFileName),
                 QString(scanAfter ? "True" : "False"));
    }

    // A bulk command saves once, at its end; the view switch saves nothing.
    void bulkCommands_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("logs");
        QTest::addColumn<int>("scans");
        // Rows start from the Clear Logs state, 0 logs and 30 scans, so Scan All keeps 0 logs.
        QTest::newRow("Clear Logs") << 0 << 0 << 30;
        QTest::newRow("Log All") << 1 << 30 << 30;
        QTest::newRow("Clear Scans") << 2 << 0 << 0;
        QTest::newRow("Scan All") << 3 << 0 << 30;
    }
    void bulkCommands()
    {
        QFETCH(int, index);
        QFETCH(int, logs);
        QFETCH(int, scans);
        Rig r;
        r.m.cmdSBS[0]->click(); // logs cleared, scans all ticked
        QSignalSpy saves(&r.m, &SbsMonitor::logInfoSaved);
        r.m.cmdSBS[index]->click();
        // A bulk button saves exactly once and leaves auto-update on.
        QCOMPARE(saves.count(), 1);
        QVERIFY(r.state.LogInfoAutoUpdate);
        QCOMPARE(r.ticked(r.m.chkSbsLog), logs);
        QCOMPARE(r.ticked(r.m.chkSbsScan), scans);
        // Each section lists every register, so the "=True" count is logs plus scans.
        QCOMPARE(r.ini().count("=True"), logs + scans);
    }

    void viewSwitch()
    {
        Rig r;
        r.model.setWord(0x18, quint16(4400));
        r.m.ReadStaticData();
        QSignalSpy saves(&r.m, &SbsMonitor::logInfoSaved);
        r.model.clearLog();
        // The status view hides the static grid and reads nothing; switching back reads the eight
        // static items again, and neither switch saves.
        r.m.cmdSBS[4]->click();
        QVERIFY(!r.ShowStaticData);
        QVERIFY(!r.m.picStatus->isHidden());
        QVERIFY(r.m.gSBS[2]->isHidden());
        QCOMPARE(r.m.lblStaticData->text(), QString("Status Bits"));
        QCOMPARE(r.m.cmdSBS[4]->text(), QString("Static Data"));
        QVERIFY(r.gauge.reads().isEmpty());
        r.m.cmdSBS[4]->click();
        QVERIFY(r.ShowStaticData);
        QVERIFY(r.m.picStatus->isHidden());
        QVERIFY(!r.m.gSBS[2]->isHidden());
        QCOMPARE(r.m.lblStaticData->text(), QString("Static Data"));
        QCOMPARE(r.m.cmdSBS[4]->text(), QString("Status..."));
        QCOMPARE(r.gauge.reads().size(), 8); // read again
        QCOMPARE(saves.count(), 0);
    }

    void staticData()
    {
        Rig r;
        r.model.setWord(0x18, quint16(4400));
        r.model.setWord(0x19, quint16(10800));
        r.model.setWord(0x1A, quint16(0x0031));
        // The date packs the year minus 1980 times 512, the month times 32 and the day: 29*512 +
        // 352 + 20 = 15220, shown as "2009-11-20".
        r.model.setWord(0x1B, quint16((2009 - 1980) * 512 + 11 * 32 + 20));
        r.model.setWord(0x1C, quint16(291));
        r.gauge.setBlockHex(0x20, "766B53656D69");
        r.gauge.setBlockHex(0x21, "");
        r.gauge.setBlockHex(0x22, "4C494F4E");
        // With CapacityModeMw the unit of row 1 reads 10mWh instead of mAh.
        r.CapacityModeMw = true;
        r.m.ReadStaticData();
        const QStringList expected{"4400", "10800",  "31", "2009-11-20",
                                   "291",  "vkSemi", "",   "LION"};
        for (int row = 1; row <= 8; ++row)
            QCOMPARE(r.m.gSBS[2]->TextMatrix(row, 1), expected[row - 1]);
        QCOMPARE(r.m.gSBS[2]->TextMatrix(1, 2), QString("10mWh"));
        // Reads run in order: words 0x18 to 0x1C, then blocks 0x20 to 0x22.
        QCOMPARE(r.gauge.reads(),
                 (QStringList{"w18", "w19", "w1a", "w1b", "w1c", "b20", "b21", "b22"}));
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tmrScan.isActive());
    }

    // Failed reads leave their rows empty (no value of an earlier row or an
    // earlier read); the unit is still written and scanning resumes.
    void staticDataFailures()
    {
        Rig r;
        r.model.setWord(0x18, quint16(4400));
        r.gauge.setBlockHex(0x20, "414243");
        r.gauge.setBlockHex(0x21, "444546");
        r.m.ReadStaticData();
        QCOMPARE(r.m.gSBS[2]->TextMatrix(7, 1), QString("DEF"));
        // The second read fails on three items; their rows go empty rather than keep the first
        // read's values, while 0x20 is read again and still shows its text.
        r.gauge.fail(0x18);
        r.gauge.fail(0x21);
        r.gauge.fail(0x22);
        // With ScanMode 1 the timer runs again after the read.
        r.state.ScanMode = 1;
        r.m.ReadStaticData();
        QCOMPARE(r.m.gSBS[2]->TextMatrix(1, 1), QString());
        QCOMPARE(r.m.gSBS[2]->TextMatrix(1, 2), QString("mAh"));
        QCOMPARE(r.m.gSBS[2]->TextMatrix(6, 1), QString("ABC"));
        QCOMPARE(r.m.gSBS[2]->TextMatrix(7, 1), QString());
        QCOMPARE(r.m.gSBS[2]->TextMatrix(8, 1), QString());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tmrScan.isActive());

        // with scanning off the timer stays off
        r.tmrScan.stop();
        r.state.ScanMode = 0;
        r.m.ReadStaticData();
        QVERIFY(!r.tmrScan.isActive());
        QVERIFY(!r.state.CommBusy);
    }

    void staticDataNotInTesterMode()
    {
        Rig r;
        // In tester mode the read is skipped: no gauge reads, the timer is untouched and the cells
        // keep their text.
        r.state.TesterMode = true;
        r.tmrScan.start();
        r.m.gSBS[2]->setTextMatrix(2, 1, "kept");
        r.m.ReadStaticData();
        QVERIFY(r.gauge.reads().isEmpty());
        QVERIFY(r.tmrScan.isActive());
        QCOMPARE(r.m.gSBS[2]->TextMatrix(2, 1), QString("kept"));
    }

    // A second read started from an event inside the first returns at once;
    // the first one ends with the bus given back.
    void staticDataNotNested()
    {
        Rig r;
        int calls = 0;
        // The first completed transaction starts a nested read, which must return without touching
        // the bus; CommBusy stays set, and only the eight reads of the outer call happen.
        QObject::connect(&r.model, &GaugeModel::transactionDone, [&] {
            if (calls++ == 0) {
                QVERIFY(r.state.CommBusy);
                r.m.ReadStaticData();
                QVERIFY(r.state.CommBusy);
            }
        });
        r.m.ReadStaticData();
        QCOMPARE(r.gauge.reads().size(), 8);
        QVERIFY(!r.state.CommBusy);
    }

    // The scan loop fills the monitor's own grids and bit boxes.
    void scanTickFillsGrids()
    {
        Rig r;
        r.model.setWord(0x01, quint16(440));
        // One tick puts register 0x01's value in grid 0, row 2, column 1 with a yellow background,
        // and leaves column 1 as the current column.
        r.m.tmrScan_Timer();
        QCOMPARE(r.m.gSBS[0]->TextMatrix(2, 1), QString("440"));
        QCOMPARE(r.m.gSBS[0]->CellBackColor(2, 1), QColor(255, 255, 0));
        QCOMPARE(r.m.gSBS[0]->Col(), 1);
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestSbsMonitor)
#include "test_sbs_monitor.moc"
