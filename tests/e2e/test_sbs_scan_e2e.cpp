#include "flex_grid.h"
#include "gauge_commands.h"
#include "helpers.h"
#include "ini_file.h"
#include "sbs_monitor.h"
#include "sbs_registers.h"
#include "support/program_rig.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace Gauge;

namespace {
bool allValuesShown(Form2 &f)
{
    const auto &table = SbsScanTable();
    for (int i = 0; i < f.NumSbsRegs; ++i)
        if (f.gSBS[table[i].grid]->TextMatrix(table[i].row, 1).isEmpty())
            return false;
    return true;
}

QString value(Form2 &f, int entry)
{
    const SbsScanEntry &e = SbsScanTable()[entry];
    return f.gSBS[e.grid]->TextMatrix(e.row, 1);
}
} // namespace

class TestSbsScanE2e : public QObject {
    Q_OBJECT
private slots:
    // A first start on the simulated board: every box ticked and saved, the
    // static data read, then a few seconds of scanning fill every row with
    // what the gauge holds.
    void scansTheSimulatedPack()
    {
        ProgramRig rig;
        Form2 &f = *rig.form;
        rig.gauge.setAfeStatus(0x13);
        f.Form_Load();
        f.show();
        QVERIFY(rig.rs232.PortOpen());
        QCOMPARE(f.NumSbsRegs, 30);
        for (int i = 0; i < 30; ++i) {
            QVERIFY(f.chkSbsScan[i]->isChecked());
            QVERIFY(f.chkSbsLog[i]->isChecked());
        }
        QCOMPARE(GetProfileKeys("Scanning", rig.state.IniFileName).size(), 30);

        const QStringList statics{"4400", "10800",  "31",     "2009-11-20",
                                  "291",  "vkSemi", "vk4410", "LION"};
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(f.gSBS[2]->TextMatrix(r, 1), statics[r - 1]);
        QVERIFY(f.tmrScan->isActive());

        QTRY_VERIFY_WITH_TIMEOUT(allValuesShown(f), 15000);

        // registers that do not move
        QCOMPARE(value(f, 1), QString("440"));
        QCOMPARE(value(f, 21), QString("12600"));
        QCOMPARE(value(f, 24), QString("00"));
        QCOMPARE(value(f, 25), QString("02"));
        QCOMPARE(value(f, 29), QString("0"));
        QCOMPARE(value(f, 3), Hex4(rig.gauge.word(BatteryMode)));
        // moving ones: near what the pack says now
        QVERIFY(qAbs(value(f, 9).toInt() - rig.gauge.word(Voltage)) < 20);
        QVERIFY(qAbs(value(f, 10).toInt() - qint16(rig.gauge.word(Current))) < 30);
        QVERIFY(qAbs(value(f, 8).toDouble() - (rig.gauge.word(Temperature) / 10.0 - 273.15)) < 0.5);
        QVERIFY(qAbs(value(f, 15).toInt() - rig.gauge.word(RemainingCapacity)) < 5);
        QCOMPARE(value(f, 16), QString::number(rig.gauge.word(FullChargeCapacity)));
        QCOMPARE(value(f, 22).toInt(nullptr, 16) & 0x00F0, 0x00C0); // initialized, discharging
        QCOMPARE(f.gSBS[0]->TextMatrix(16, 2), QString("mAh"));

        // one highlighted cell in the two scanned grids
        int yellow = 0;
        for (int g = 0; g < 2; ++g)
            for (int r = 1; r < f.gSBS[g]->Rows(); ++r)
                yellow += f.gSBS[g]->CellBackColor(r, 1) == QColor(255, 255, 0);
        QCOMPARE(yellow, 1);

        // the 16th tick's block and pack status, the fuel level
        QTRY_COMPARE_WITH_TIMEOUT(f.panelText(4), QString("AFE Status: 13"), 5000);
        QCOMPARE(f.AfeStatusHex, QString("13"));
        QCOMPARE(f.panelText(3), QString("Pack is Unsealed"));
        QVERIFY(f.txtBitBold[24]->font().bold());
        QVERIFY(!f.txtBitBold[26]->font().bold());
        const double level = value(f, 15).toDouble() / value(f, 16).toDouble() * 100;
        QVERIFY(qAbs(f.lblGeneric[2]->text().chopped(2).toDouble() - level) < 1);
        QVERIFY(f.lblGeneric[2]->text().endsWith(" %"));
        QVERIFY(qAbs(f.pbRSOC->value() - level) <= 1);
        QVERIFY(!f.lblGeneric[2]->isHidden());

        // every request on the wire was a word read, the block or a static read
        for (const QByteArray &frame : rig.board.requests()) {
            QCOMPARE(quint8(frame[0]), quint8(0xAA));
            QVERIFY(quint8(frame[1]) == 0x20 || quint8(frame[1]) == 0x30);
        }
    }
};

QTEST_MAIN(TestSbsScanE2e)
#include "test_sbs_scan_e2e.moc"
