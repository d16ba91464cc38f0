// One long operation at a time: each long operation is started on a
// simulator, and at its first pause that takes user input every entry point of
// a long operation is tried. None starts anything, sends anything or changes
// anything; once the operation has ended they work again.
#include "support/operation_rig.h"

#include "calibration_page.h"
#include "flash_editors.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "frm_calc_board_offset.h"
#include "frm_hex_dump.h"
#include "frm_repair_flash.h"
#include "long_operation.h"
#include "system_page.h"
#include "test_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using Attempt = std::function<void(Form2 &)>;

// Pairs a label with one way a user reaches an entry point; the label names the entry in fault
// lines and in QVERIFY2 failures.
struct Entry {
    const char *name;
    Attempt attempt;
};

// The entry points of the long operations of evaluation mode, as a user
// reaches them (a hidden item or a disabled button through its handler).
const QList<Entry> &EvaluationEntries()
{
    // Built once on first call and shared by every test. The lambdas capture nothing, so they can
    // be run against the form of any rig. Each entry is tried in list order, and an entry's effect
    // stays in place for the entries after it.
    static const QList<Entry> entries = {
        {"Read All", [](Form2 &f) { f.picFlash->cmdReadAllFlash_Click(); }},
        {"Write All", [](Form2 &f) { f.picFlash->cmdWriteAllFlash_Click(0); }},
        {"Read Selected", [](Form2 &f) { f.picFlash->editors->cmdReadSelectedFlash_Click(); }},
        {"Write Selected", [](Form2 &f) { f.picFlash->editors->cmdWriteSelectedFlash_Click(); }},
        {"a key and Enter in the flash editor",
         [](Form2 &f) {
             // The first key puts a digit into the editor, and 13 (carriage return) then asks the
             // editor to commit it, as Enter would.
             f.picFlash->editors->txtFlashWrite_KeyPress('5');
             f.picFlash->editors->txtFlashWrite_KeyPress(13);
         }},
        {"a click on a flash Value cell",
         [](Form2 &f) {
             // Makes row 5, column 1 of grid 2 the current cell before the mouse-down and click
             // handlers run, so the click lands on a Value cell and not on the header or name
             // column.
             f.picFlash->gFlash[2]->setRow(5);
             f.picFlash->gFlash[2]->setCol(1);
             f.picFlash->editors->gFlash_MouseDown(2, 2000);
             f.picFlash->editors->gFlash_Click(2);
         }},
        {"File > Open Gas Gauge Flash Constants", [](Form2 &f) { f.mnuFileOpenDataFlash_Click(); }},
        {"File > Save Gas Gauge Flash Constants", [](Form2 &f) { f.mnuFileSaveDataFlash_Click(); }},
        {"Hex Dump", [](Form2 &f) { f.picFlash->cmdDataFlashHexDump->click(); }},
        {"Repair vk4410 Flash", [](Form2 &f) { f.RepairWindow()->cmdRepairFlash_Click(0); }},
        {"offset calibration Start", [](Form2 &f) { f.picCalibration->cmdOffsetCal_Click(); }},
        {"current calibration Start", [](Form2 &f) { f.picCalibration->cmdCurrentCal_Click(); }},
        {"voltage and temperature calibration Start",
         [](Form2 &f) { f.picCalibration->cmdVltgTempCal_Click(); }},
        {"Calculate Board Offset", [](Form2 &f) { f.mnuSpecialOptionsCalcBoardOffset->trigger(); }},
        {"Measure Internal Offsets", [](Form2 &f) { f.mnuSpecialOptionsMeasOffset_Click(1); }},
        {"Use Comm Port 1", [](Form2 &f) { f.mnuOptionsCommportSelect_Click(1); }},
        {"Seal Device", [](Form2 &f) { f.mnuOptionsSeal->trigger(); }},
        {"the Seal button", [](Form2 &f) { f.cmdSeal_Click(); }},
        {"Unseal Device", [](Form2 &f) { f.mnuOptionsUnseal->trigger(); }},
        {"Reset Device", [](Form2 &f) { f.mnuSpecialOptionsReset->trigger(); }},
        {"Jump to Boot Rom", [](Form2 &f) { f.mnuSpecialOptionsMonitor_Click(); }},
        // The load/charger line: chosen from the menu where the item is
        // enabled when nothing runs, else through its handler.
        {"Enable Load", [](Form2 &f) { f.mnuOptionsManualLoadOnOff[1]->trigger(); }},
        {"Enable Charger", [](Form2 &f) { f.mnuOptionsManualLoadOnOff_Click(0); }},
        {"Start AutoCycle", [](Form2 &f) { f.mnuOptionsAutoCycleOnOff[1]->trigger(); }},
        {"Stop AutoCycle", [](Form2 &f) { f.mnuOptionsAutoCycleOnOff_Click(0); }},
        // Last: port 2 names no device here.
        {"Use Comm Port 2 from the menu",
         [](Form2 &f) { f.mnuOptionsCommportSelect[2]->trigger(); }},
    };
    return entries;
}

// Tester-mode counterpart of the list above, tried in the same order-dependent way.
const QList<Entry> &ProductionEntries()
{
    static const QList<Entry> entries = {
        {"File > Open Test Plan", [](Form2 &f) { f.mnuFileOpenTestPlan->trigger(); }},
        {"File > Save Test Plan", [](Form2 &f) { f.mnuFileSaveTestPlan->trigger(); }},
        {"Start", [](Form2 &f) { f.cmdStart_Click(); }},
        {"Hex Dump", [](Form2 &f) { f.picFlash->cmdDataFlashHexDump->click(); }},
        {"a key and Enter in the flash editor",
         [](Form2 &f) {
             f.picFlash->editors->txtFlashWrite_KeyPress('5');
             f.picFlash->editors->txtFlashWrite_KeyPress(13);
         }},
        {"typing into a limit box",
         [](Form2 &f) { QTest::keyClicks(f.picSystem->txtLimit[0], QStringLiteral("7")); }},
        {"ticking a module enable",
         [](Form2 &f) { QTest::keyClick(f.picSystem->chkModuleEnab[3], Qt::Key_Space); }},
        // Last: port 2 names no device here.
        {"Use Comm Port 2", [](Form2 &f) { f.mnuOptionsCommportSelect_Click(2); }},
    };
    return entries;
}

// What an entry point could change, one line per item, and how much went to
// the gauge or the tester.
QStringList Snapshot(Form2 &f, const AppState &s, const ScriptedDialogs &d, qsizetype traffic)
{
    // Booleans become "1" or "0", so every line stays plain text and two snapshots compare with
    // ==.
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // One item per line, always in the same order, so Difference can pair the lines of two
    // snapshots by index.
    QStringList out;
    out << QStringLiteral("traffic %1").arg(traffic)
        << QStringLiteral("operation %1").arg(int(s.RunningOperation))
        << QStringLiteral("dialogs %1 %2 %3")
               .arg(d.messages.size())
               .arg(d.fileRequests.size())
               .arg(d.dialogTitles.size())
        << "CommBusy " + flag(s.CommBusy) << QStringLiteral("ScanMode %1").arg(s.ScanMode)
        << "PartSealed " + flag(s.PartSealed) << "GridEditEnabled " + flag(s.GridEditEnabled)
        << "FlashDataLoaded " + flag(s.FlashDataLoaded)
        << QStringLiteral("edit %1 %2").arg(s.EditGridIndex).arg(s.EditFlashRow)
        << "tmrScan " + flag(f.tmrScan->isActive())
        << "tmrAutotest " + flag(f.tmrAutotest->isActive()) << "title " + f.windowTitle()
        << "panel1 " + f.panelText(1) << "panel2 " + f.panelText(2) << "panel3 " + f.panelText(3)
        << "image " + QStringList(s.FlashImage).join(',')
        << "config " + s.TestMode + ',' + s.MinBatteryVoltage + ',' + s.StartingSerialNumber + ',' +
               flag(s.ModuleEnable[3]);
    // One character per page tab, for example "1101" when the third of four tabs is disabled.
    QString tabs;
    for (EventLabel *tab : f.txtPage)
        tabs += flag(tab->isEnabled());
    out << "tabs " + tabs;
    QString cycle = "AutoCycleOn " + flag(s.AutoCycleOn) + " menu";
    // Each of the four menu actions adds two characters, checked then enabled, after the
    // AutoCycleOn flag.
    for (const auto &pair : {f.mnuOptionsAutoCycleOnOff, f.mnuOptionsManualLoadOnOff})
        for (QAction *a : pair)
            cycle += ' ' + flag(a->isChecked()) + flag(a->isEnabled());
    out << cycle;
    // Row 0 is skipped and only column 1 is read: the text of every row from 1 up in the three
    // flash grids.
    for (int p = 0; p < 3; ++p)
        for (int r = 1; r < f.picFlash->gFlash[p]->Rows(); ++r)
            out << QStringLiteral("cell %1.%2 ").arg(p).arg(r) +
                       f.picFlash->gFlash[p]->TextMatrix(r, 1);
    FlashPage &fp = *f.picFlash;
    out << "flash buttons " + flag(fp.cmdReadAllFlash->isEnabled()) +
               flag(fp.cmdWriteAllFlash[0]->isEnabled()) +
               flag(fp.cmdReadSelectedFlash->isEnabled()) +
               flag(fp.cmdWriteSelectedFlash->isEnabled()) + flag(fp.cmdCancel->isVisible()) +
               flag(fp.cmdDataFlashHexDump->isEnabled())
        << "editors " + flag(fp.editors->txtFlashWrite->isVisible()) +
               flag(fp.editors->mskDateWrite->isVisible()) + fp.editors->txtFlashWrite->text()
        << "hex dump window " + flag(fp.hexDumpWindow())
        << "calibration buttons " + flag(f.picCalibration->cmdOffsetCal->isEnabled()) +
               flag(f.picCalibration->cmdCurrentCal->isEnabled()) +
               flag(f.picCalibration->prgOffsetCal->isVisible())
        << "start button " + flag(f.picTest->cmdStart->isEnabled())
        << "ports " + flag(f.mnuOptionsCommportSelect[1]->isChecked()) +
               flag(f.mnuOptionsCommportSelect[2]->isChecked()) +
               flag(f.mnuOptionsCommportSelect[3]->isChecked());
    // This line is added only while the repair window exists, so two snapshots can differ in
    // length; Difference handles that through value(), which gives an empty string past the end.
    if (frmRepairFlash *w = f.RepairWindow())
        out << "repair " + flag(w->cmdRepairFlash[0]->isEnabled()) + w->Label2[0]->text();
    return out;
}

// Lists only the lines that differ, each cut to 60 characters. For example, ["a","b"] against
// ["a","c","d"] gives "b -> c;  -> d".
QString Difference(const QStringList &before, const QStringList &after)
{
    QStringList lines;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i)
        if (before.value(i) != after.value(i))
            lines << before.value(i).left(60) + " -> " + after.value(i).left(60);
    return lines.join("; ");
}

// Tries every entry point where the running operation pauses; collects what
// was not refused.
struct Trial {
    // The operation that was running when the trial began, which the tests compare with the
    // operation their row expects.
    Operation seen = Operation::None;
    QStringList faults;

    // Snap is any callable that returns a QStringList. A snapshot is taken right before and right
    // after each attempt, so a change is charged only to the entry that made it.
    template <class Snap> void run(const QList<Entry> &entries, Form2 &form, Snap snapshot)
    {
        // Read before any entry runs, so an entry that wrongly changed the running operation
        // cannot hide what was seen.
        seen = form.state().RunningOperation;
        for (const Entry &e : entries) {
            const QStringList before = snapshot();
            e.attempt(form);
            const QStringList after = snapshot();
            // The whole snapshot is compared, but only the lines that changed go into the fault
            // text.
            if (before != after)
                faults << QString::fromLatin1(e.name) + ": " + Difference(before, after);
        }
    }
};

// The long operations of evaluation mode, each started as a user starts it.
struct EvaluationRow {
    // Row label, used as the QTest data row name.
    const char *name;
    // The operation the running-operation state must show at the first pause.
    Operation op;
    // Starts the operation the way a user would, scripting any dialog first.
    std::function<void(EvaluationRig &)> start;
};

const QList<EvaluationRow> &EvaluationRows()
{
    // The index of a row here is the value the data function passes to evaluationOperation.
    static const QList<EvaluationRow> rows = {
        {"Read All", Operation::ReadAll,
         [](EvaluationRig &r) { r.form->picFlash->cmdReadAllFlash->click(); }},
        {"Write All", Operation::WriteAll,
         [](EvaluationRig &r) { r.form->picFlash->cmdWriteAllFlash_Click(1); }},
        {"Read Selected", Operation::ReadSelected,
         [](EvaluationRig &r) { r.form->picFlash->editors->cmdReadSelectedFlash_Click(); }},
        {"Write Selected", Operation::WriteSelected,
         [](EvaluationRig &r) { r.form->picFlash->editors->cmdWriteSelectedFlash_Click(); }},
        {"Open Gas Gauge Flash Constants", Operation::OpenFlashFile,
         [](EvaluationRig &r) {
             // Queues the file the scripted open dialog returns: the pack.gg that Prepare saved.
             r.dialogs.files << r.settings.filePath("pack.gg");
             r.form->mnuFileOpenDataFlash_Click();
         }},
        {"Hex Dump", Operation::HexDump,
         [](EvaluationRig &r) { r.form->picFlash->cmdDataFlashHexDump->click(); }},
        {"Repair", Operation::Repair,
         [](EvaluationRig &r) { r.form->RepairWindow()->cmdRepairFlash[0]->click(); }},
        {"offset calibration", Operation::OffsetCal,
         [](EvaluationRig &r) { r.form->picCalibration->cmdOffsetCal->click(); }},
        {"current calibration", Operation::CurrentCal,
         [](EvaluationRig &r) { r.form->picCalibration->cmdCurrentCal->click(); }},
        {"voltage and temperature calibration", Operation::VltgTempCal,
         [](EvaluationRig &r) { r.form->picCalibration->cmdVltgTempCal->click(); }},
        {"board offset", Operation::BoardOffset,
         [](EvaluationRig &r) {
             // The dialog script must be queued before the menu item fires, because the dialog
             // runs inside trigger(). It presses Start as soon as the dialog shows and returns the
             // dialog's result.
             r.dialogs.dialogs << [](QDialog &d) {
                 auto &dialog = static_cast<frmCalcBoardOffset &>(d);
                 dialog.show();
                 dialog.cmdCalcBoardOffset->click();
                 return dialog.result();
             };
             r.form->mnuSpecialOptionsCalcBoardOffset->trigger();
         }},
        {"offset measurement", Operation::MeasureOffset,
         [](EvaluationRig &r) { r.form->mnuSpecialOptionsMeasOffset_Click(0); }},
        {"Comm Port switch", Operation::CommPort,
         [](EvaluationRig &r) { r.form->mnuOptionsCommportSelect_Click(1); }},
        {"Reset Device", Operation::Reset,
         [](EvaluationRig &r) { r.form->mnuSpecialOptionsReset->trigger(); }},
        {"boot-ROM jump", Operation::BootRom,
         [](EvaluationRig &r) {
             // Queues a Yes for the confirmation asked before the jump.
             r.dialogs.answers << Dialogs::Yes;
             r.form->mnuSpecialOptionsMonitor_Click();
         }},
    };
    return rows;
}

struct ProductionRow {
    const char *name;
    Operation op;
    std::function<void(TesterRig &)> start;
};

const QList<ProductionRow> &ProductionRows()
{
    static const QList<ProductionRow> rows = {
        {"Start", Operation::Start, [](TesterRig &r) { r.form->picTest->cmdStart->click(); }},
        {"Open Test Plan", Operation::OpenTestPlan,
         [](TesterRig &r) {
             // Opens the test plan vk4410EV.tst from the current working directory.
             r.dialogs.files << QDir::current().filePath("vk4410EV.tst");
             r.form->mnuFileOpenTestPlan->trigger();
         }},
        {"Comm Port switch", Operation::CommPort,
         [](TesterRig &r) { r.form->mnuOptionsCommportSelect_Click(1); }},
        {"Write Selected into the image", Operation::WriteSelected,
         [](TesterRig &r) { r.form->picFlash->editors->cmdWriteSelectedFlash_Click(); }},
        {"Hex Dump of the image", Operation::HexDump,
         [](TesterRig &r) { r.form->picFlash->cmdDataFlashHexDump->click(); }},
    };
    return rows;
}

// Traffic counts the entries in the gauge log plus the requests the board received, so a new frame
// of either kind shows up as a change.
QStringList EvaluationSnapshot(EvaluationRig &r)
{
    return Snapshot(*r.form, r.state, r.dialogs, r.gauge.log().size() + r.board.requests().size());
}

// Traffic here is the number of commands the tester simulator received.
QStringList ProductionSnapshot(TesterRig &r)
{
    return Snapshot(*r.form, r.state, r.dialogs, r.sim.commands().size());
}

// The gauge unsealed, a flash-constant file at hand, the repair window open
// and a cell chosen for the Selected commands.
void Prepare(EvaluationRig &r)
{
    // Queues a path for the save dialog, so pack.gg exists before any entry or row opens it.
    r.dialogs.files << r.settings.filePath("pack.gg");
    r.form->picFlash->mnuFileSaveDataFlash_Click();
    // Opens the repair window so RepairWindow() returns a window for the Repair entry, the Repair
    // row and the snapshot's repair line.
    r.form->mnuRepairFlash_Click();
    // Grid 1, row 3 becomes the cell the Selected commands act on.
    r.state.EditGridIndex = 1;
    r.state.EditFlashRow = 3;
    // Gives the editor a value, so Write Selected has something to write.
    r.form->picFlash->editors->txtFlashWrite->setText(QStringLiteral("4"));
    // Clears the messages and file requests left by this preparation, so they do not count as
    // dialogs in later snapshots.
    r.dialogs.messages.clear();
    r.dialogs.fileRequests.clear();
}

void Prepare(TesterRig &r)
{
    // Logs in and shows page 2. The tester has no file-save step, so only the message list is
    // cleared below.
    r.logIn();
    r.form->txtPage_Click(2);
    r.state.EditGridIndex = 1;
    r.state.EditFlashRow = 3;
    r.form->picFlash->editors->txtFlashWrite->setText(QStringLiteral("4"));
    r.dialogs.messages.clear();
}

} // namespace

// Each row test starts one long operation and, at its first pause where an operation runs, tries
// every entry point. The tests without an operation first prove that each entry point changes the
// snapshot when nothing runs.
class TestOperationTable : public QObject {
    Q_OBJECT
private slots:
    // Without a running operation every entry point acts (the gauge is taken
    // as sealed, so most of them only say so): a refusal in the table below
    // is the guard's doing.
    void evaluationEntriesActWhenNothingRuns()
    {
        // PartSealed is set back to true after every attempt, since an entry such as Unseal may
        // clear it. The hex dump window is closed each time, so the next Hex Dump attempt can open
        // it and show a change.
        EvaluationRig r;
        Prepare(r);
        r.state.PartSealed = true;
        for (const Entry &e : EvaluationEntries()) {
            const QStringList before = EvaluationSnapshot(r);
            e.attempt(*r.form);
            // A snapshot that stays the same here would make that entry's "no change" under a
            // running operation prove nothing.
            QVERIFY2(EvaluationSnapshot(r) != before, e.name);
            // No entry may leave an operation running, because that operation would then block the
            // entries after it.
            QCOMPARE(r.state.RunningOperation, Operation::None);
            r.state.PartSealed = true;
            if (QWidget *w = r.form->picFlash->hexDumpWindow())
                w->close();
        }
    }
    void productionEntriesActWhenNothingRuns()
    {
        // In tester mode the rig is logged in once, and the entries run in order against the state
        // the earlier entries left behind.
        TesterRig t;
        Prepare(t);
        for (const Entry &e : ProductionEntries()) {
            const QStringList before = ProductionSnapshot(t);
            e.attempt(*t.form);
            QVERIFY2(ProductionSnapshot(t) != before, e.name);
        }
    }

    // One data row per table row, named after it and carrying its index.
    void evaluationOperation_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < EvaluationRows().size(); ++i)
            QTest::newRow(EvaluationRows()[i].name) << i;
    }
    void evaluationOperation()
    {
        QFETCH(int, row);
        const EvaluationRow &op = EvaluationRows()[row];
        EvaluationRig r;
        Prepare(r);
        Trial trial;
        // The first lambda is the action to run at the pause; the second picks the pause, here the
        // first one at which an operation is running. The trial therefore runs inside the
        // operation's own wait.
        r.clock.atPause(
            [&] { trial.run(EvaluationEntries(), *r.form, [&] { return EvaluationSnapshot(r); }); },
            [&] { return r.state.RunningOperation != Operation::None; });
        // Returns only after the operation has ended, so the trial and its faults are complete
        // when the checks below run.
        op.start(r);

        // If armed() still holds, no pause matched, so the trial never ran and an empty fault list
        // would prove nothing.
        QVERIFY(!r.clock.armed());
        QCOMPARE(trial.seen, op.op);
        QVERIFY2(trial.faults.isEmpty(), qPrintable(trial.faults.join('\n')));
        // Once it has ended, the others work again.
        QCOMPARE(r.state.RunningOperation, Operation::None);
        // The flash editor, disabled during the operation, must be usable again afterwards.
        QVERIFY(r.form->picFlash->editors->txtFlashWrite->isEnabled());
        // The open dialog being asked for one more file shows that Open is no longer refused.
        const int files = r.dialogs.fileRequests.size();
        r.form->mnuFileOpenDataFlash_Click();
        QCOMPARE(r.dialogs.fileRequests.size(), files + 1);
    }

    void productionOperation_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < ProductionRows().size(); ++i)
            QTest::newRow(ProductionRows()[i].name) << i;
    }
    void productionOperation()
    {
        QFETCH(int, row);
        const ProductionRow &op = ProductionRows()[row];
        TesterRig r;
        Prepare(r);
        Trial trial;
        // Set inside the pause, where the system page's frame should be disabled.
        bool systemHeld = false;
        r.clock.atPause(
            [&] {
                systemHeld = !r.form->picSystem->fraSystem[0]->isEnabled();
                trial.run(ProductionEntries(), *r.form, [&] { return ProductionSnapshot(r); });
            },
            [&] { return r.state.RunningOperation != Operation::None; });
        // Starts the production operation; the trial above runs at its first pause with an
        // operation running.
        op.start(r);

        QVERIFY(!r.clock.armed());
        QCOMPARE(trial.seen, op.op);
        QVERIFY(systemHeld);
        QVERIFY2(trial.faults.isEmpty(), qPrintable(trial.faults.join('\n')));
        QCOMPARE(r.state.RunningOperation, Operation::None);
        // The frame is enabled again once the operation is over.
        QVERIFY(r.form->picSystem->fraSystem[0]->isEnabled());
        const int files = r.dialogs.fileRequests.size();
        r.form->mnuFileOpenTestPlan->trigger();
        QCOMPARE(r.dialogs.fileRequests.size(), files + 1);
    }

    // A scan read after a reply that did not come first lets the line
    // settle, holding the port and taking user input: no entry point of a
    // long operation starts anything there either, and the read goes on.
    void evaluationEntriesInsideTheScansSettle()
    {
        // The automatic scan is stopped so that this test runs exactly one scan tick by hand.
        // Silence leaves the first request unanswered, which makes the scan settle the line.
        EvaluationRig r;
        Prepare(r);
        Form2 &f = *r.form;
        f.SetScanTimer(false);
        r.board.injectFault({BoardSimulator::Fault::Silence});
        Trial trial;
        bool settling = false;
        // The pause chosen is the one taken while the link settles, when no long operation runs.
        r.clock.atPause(
            [&] {
                settling = r.state.LinkSettling;
                trial.run(EvaluationEntries(), f, [&] { return EvaluationSnapshot(r); });
            },
            [&] { return r.state.LinkSettling; });
        // Baseline for counting the requests this one tick sends.
        const int requests = int(r.board.requests().size());
        // Runs the scan tick directly; it returns only after the settle, including the trial
        // inside it, and the retried read.
        f.tmrScan_Timer();

        QVERIFY(!r.clock.armed());
        QVERIFY(settling);
        QCOMPARE(trial.seen, Operation::None);
        QVERIFY2(trial.faults.isEmpty(), qPrintable(trial.faults.join('\n')));
        // the silent try, then the one after the settle, answered
        QCOMPARE(int(r.board.requests().size()), requests + 2);
        // The retry was answered, so the status panel shows OK.
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));
        QVERIFY(!r.state.LinkSettling);
        // The operation guard is free again after the settle.
        QVERIFY(OperationGuard::Free(r.state));
    }
};

QTEST_MAIN(TestOperationTable)
#include "test_operation_table.moc"
