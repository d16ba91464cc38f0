// The scan hold (CommBusy) shared by an open SBS edit and the commands that
// hold the scan off while they use the bus: each gives back only what it set
// itself, so neither a stale hold stops scanning for good nor does a command
// end a hold that is still wanted.
#include "support/operation_rig.h"

#include "calibration_page.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "frm_calc_board_offset.h"
#include "frm_hex_dump.h"
#include "frm_repair_flash.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "sbs_write_editor.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A press and release on the value cell of a writable SBS register: the
// editor opens over it and holds the scan off.
void OpenSbsEdit(Form2 &f, int row)
{
    FlexGrid *grid = f.gSBS[0];
    f.sbsWriteEditor->gSBS_MouseDown(grid->visualRect(grid->model()->index(row, 1)).center());
    f.sbsWriteEditor->gSBS_MouseUp();
}

constexpr int kEnter = 13;
constexpr int kEsc = 27;

} // namespace

class TestScanHoldE2e : public QObject {
    Q_OBJECT
private slots:
    // The hex dump window returned to while an SBS edit is open, the edit
    // abandoned while the dump reads: the dump does not set the hold again
    // at its end, and scanning reads again.
    void dumpGivesBackNoHoldItDidNotTake()
    {
        EvaluationRig r;
        Form2 &f = *r.form;
        f.picFlash->cmdDataFlashHexDump->click();
        frmHexDump *dump = f.picFlash->hexDumpWindow();
        QVERIFY(dump);
        QVERIFY(!r.state.CommBusy);
        r.state.GridEditEnabled = true;
        OpenSbsEdit(f, 2);
        QVERIFY(!f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(r.state.CommBusy);

        r.clock.atPause([&] { f.sbsWriteEditor->txtSbsWrite_KeyPress(kEsc); },
                        [&] { return r.state.RunningOperation == Operation::HexDump; });
        dump->Form_Activate();

        QVERIFY(!r.clock.armed());
        QVERIFY(f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(!r.state.CommBusy);
        const qsizetype before = r.gauge.log().size();
        f.tmrScan_Timer();
        QVERIFY(r.gauge.log().size() > before);
    }

    // An SBS edit opened and abandoned inside a dump leaves the dump's hold:
    // no scan tick reads between the dump's bytes. The dump gives it back.
    void editGivesBackNoHoldItDidNotTake()
    {
        EvaluationRig r;
        Form2 &f = *r.form;
        r.state.GridEditEnabled = true;
        bool heldAfterEsc = false;
        r.clock.atPause(
            [&] {
                OpenSbsEdit(f, 2);
                f.sbsWriteEditor->txtSbsWrite_KeyPress(kEsc);
                heldAfterEsc = r.state.CommBusy;
            },
            [&] { return r.state.RunningOperation == Operation::HexDump; });
        f.picFlash->cmdDataFlashHexDump->click();

        QVERIFY(!r.clock.armed());
        QVERIFY(heldAfterEsc);
        QVERIFY(!r.state.CommBusy);
    }

    // Enter in an SBS edit while the dump window's dump reads writes
    // nothing: the edit stays open, and Enter after the dump writes.
    void noSbsWriteInsideADump()
    {
        EvaluationRig r;
        Form2 &f = *r.form;
        f.picFlash->cmdDataFlashHexDump->click();
        r.state.GridEditEnabled = true;
        OpenSbsEdit(f, 2);
        const quint16 before = r.gauge.word(Gauge::RemainingCapacityAlarm);
        QVERIFY(before != 123);
        f.sbsWriteEditor->txtSbsWrite->setText(QStringLiteral("123"));
        r.clock.atPause([&] { f.sbsWriteEditor->txtSbsWrite_KeyPress(kEnter); },
                        [&] { return r.state.RunningOperation == Operation::HexDump; });
        f.picFlash->hexDumpWindow()->Form_Activate();

        QVERIFY(!r.clock.armed());
        QCOMPARE(r.gauge.word(Gauge::RemainingCapacityAlarm), before);
        QVERIFY(!f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(r.state.CommBusy);
        f.sbsWriteEditor->txtSbsWrite_KeyPress(kEnter);
        QCOMPARE(r.gauge.word(Gauge::RemainingCapacityAlarm), quint16(123));
        QVERIFY(f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(!r.state.CommBusy);
    }

    // A command run while an SBS edit is open leaves the edit's hold in
    // place; the edit gives it back when it ends.
    void commandLeavesTheEditsHold_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("Hex Dump") << 0;
        QTest::newRow("Static Data") << 1;
        QTest::newRow("Repair vk4410 Flash") << 2;
        QTest::newRow("Offset Calibration") << 3;
        QTest::newRow("Calculate Board Offset") << 4;
    }
    void commandLeavesTheEditsHold()
    {
        QFETCH(int, command);
        EvaluationRig r;
        Form2 &f = *r.form;
        if (command == 2)
            f.mnuRepairFlash_Click();
        if (command == 3)
            r.gauge.sampler().setSamples(false, {9, 10, 9, 9});
        if (command == 4) {
            r.gauge.sampler().setSamples(true, {10, 11});
            r.gauge.sampler().setSamples(false, {9});
            r.dialogs.dialogs << [](QDialog &d) {
                auto &dialog = static_cast<frmCalcBoardOffset &>(d);
                dialog.show();
                dialog.cmdCalcBoardOffset->click();
                return dialog.result();
            };
        }
        r.state.GridEditEnabled = true;
        OpenSbsEdit(f, 2);
        QVERIFY(r.state.CommBusy);
        const qsizetype before = r.gauge.log().size();

        if (command == 0)
            f.picFlash->cmdDataFlashHexDump->click();
        else if (command == 1) {
            // (the button switches between static data, which it reads, and
            // the status bits)
            if (f.ShowStaticData)
                f.cmdSBS[4]->click();
            f.cmdSBS[4]->click();
        } else if (command == 2)
            f.RepairWindow()->cmdRepairFlash[0]->click();
        else if (command == 3)
            f.picCalibration->cmdOffsetCal->click();
        else
            f.mnuSpecialOptionsCalcBoardOffset->trigger();

        QVERIFY(r.gauge.log().size() > before);
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        QVERIFY(!f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(r.state.CommBusy);
        f.sbsWriteEditor->txtSbsWrite_KeyPress(kEsc);
        QVERIFY(!r.state.CommBusy);
    }
};

QTEST_MAIN(TestScanHoldE2e)
#include "test_scan_hold_e2e.moc"
