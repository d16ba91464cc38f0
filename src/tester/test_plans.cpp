/*
 * Handles opening and saving test plans, and the load that follows an open. Each entry point takes
 * an OperationGuard and does nothing further when it is refused. Open and LoadTestFile share load,
 * which reads the plan through ReadTestPlan into the grids, FlashImage and the state. It then has
 * the host show the caption and copy the configuration into the controls, rebuilds the flash rows
 * from the plan's bytes, and turns every grid value into image bytes. Save picks a file, refuses
 * the master plan's name and writes through WriteTestPlan, with messages going through Dialogs.
 */
#include "test_plans.h"

#include "app_state.h"
#include "clock.h"
#include "dialogs.h"
#include "flash_file.h"
#include "flash_grid_access.h"
#include "flash_passes.h"
#include "flash_rows.h"
#include "flash_table.h"
#include "long_operation.h"
#include "test_plan.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

const QString kFileErrorTitle = QStringLiteral("vk4410 File Error");

// The hourglass while a plan is read or written; the pointer before it comes
// back.
class BusyCursor {
public:
    // Scoped: the override is removed on every return from the block that holds it.
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// For example, DeviceName "X" and path "a.tst" give "X Smart Battery Test System   -   a.tst".
QString planCaption(const AppState &state, const QString &path)
{
    return state.DeviceName + QStringLiteral(" Smart Battery Test System") +
           QStringLiteral("   -   ") + path;
}

} // namespace

TestPlans::TestPlans(AppState &state, FlashRows &rows, Dialogs &dialogs, TestPlanHost &host,
                     QWidget *parent)
    : state_(state), rows_(rows), dialogs_(dialogs), host_(host), parent_(parent)
{
}

// Returns 1 when the guard refuses or the plan is refused, and 0 once it is loaded.
qint32 TestPlans::LoadTestFile(const QString &sFilename)
{
    const OperationGuard guard(state_, Operation::OpenTestPlan);
    if (!guard)
        return 1;
    return load(sFilename);
}

qint32 TestPlans::load(const QString &sFilename)
{
    // Editing is closed before the read replaces the grid values.
    host_.CloseFlashEditing();
    QString writeError;
    QVector<FlashRowBytes> rowBytes;
    // The clock's date becomes MfrDate; state_ is passed as the TestConfiguration that receives
    // the plan's settings.
    const PlanReadResult read =
        ReadTestPlan(sFilename, state_.DeviceName, state_.clock->now().date(), rows_.grids(),
                     state_.FlashImage, state_, &writeError, &rowBytes);
    // Only WrongDevice reaches this branch; the message names the master plan.
    if (read != PlanReadResult::Loaded) {
        dialogs_.tell(parent_, QStringLiteral("Invalid Data File. Please insure ") +
                                   MasterConfigFileName() +
                                   QStringLiteral(" is installed in the application directory."));
        return 1;
    }
    // The defaults the plan lacked are in force though the plan could not
    // take them; the load goes on.
    if (!writeError.isEmpty())
        dialogs_.message(parent_,
                         QStringLiteral("Error Opening Test or Data Flash File: ") + writeError,
                         kFileErrorTitle, Dialogs::OkOnly, Dialogs::Exclamation);
    host_.SetWindowCaption(planCaption(state_, sFilename));
    // Copies the configuration just read into the System page's controls.
    host_.SyncTestConfig(true);

    // The rows stand for the bytes this plan keeps for them, and for no
    // bytes an earlier plan left.
    FlashGridAccess &grids = rows_.grids();
    // Earlier reads are forgotten before any row takes this plan's bytes, so rows without bytes
    // end up with none.
    rows_.ForgetReads();
    for (int page = 0; page < 3; ++page)
        for (int row = 1; row < grids.rowCount(page); ++row) {
            const int index = page * kFlashRowsPerPage + row - 1;
            // Same index as in ReadPlan: page * kFlashRowsPerPage + row - 1.
            if (index < rowBytes.size() && !rowBytes[index].isEmpty())
                rows_.LoadRowValue(page, row, grids.valueText(page, row), rowBytes[index]);
        }

    // The grid constants into their bytes; they win over the fixed values
    // they share addresses with.
    QList<FlashRowFailure> refused;
    for (int page = 0; page < 3; ++page)
        for (int row = 1; row < grids.rowCount(page); ++row) {
            QString scratch;
            const QString text = grids.valueText(page, row);
            // Every row is converted on every load; a failure is recorded instead of stopping the
            // pass, so the remaining rows still go in.
            const CommStatus status =
                rows_.ReadWriteFlashRow(scratch, page, row, true, false, true);
            if (status != Status::Ok)
                if (const FlashConstant *c = FlashConstantAt(page, row)) {
                    refused.append({QString::fromUtf8(c->name), status, text});
                    // Where a fixed value shares the row's addresses, its
                    // byte must not go out in the refused value's place.
                    for (int address : FlashRowAddresses(*c))
                        state_.FlashImage[address].clear();
                }
        }

    // Set even when some rows were refused.
    state_.FlashDataLoaded = true;
    host_.EnablePlanCommands();
    // Their bytes stay empty in the image, so Start refuses until each is
    // put in.
    const FlashFailureReport report =
        FlashFailureList(QStringLiteral("Test plan values not put into the flash image:"), refused);
    if (!report.isEmpty())
        dialogs_.tellDetails(parent_, report.text, report.details);
    return 0;
}

void TestPlans::mnuFileOpenTestPlan_Click()
{
    const OperationGuard guard(state_, Operation::OpenTestPlan);
    if (!guard)
        return;
    const QString name =
        dialogs_.openFile(parent_, QStringLiteral("Open Test Plan File"),
                          QStringLiteral("Gas Gauge Test Plan Files (*.tst *.TST);;All Files (*)"),
                          QStringLiteral("TST"), QStringLiteral("*.TST"));
    if (name.isEmpty())
        return; // cancelled
    // A name of only blanks, or one that is not a regular file, is refused.
    if (name.trimmed().isEmpty() || !QFileInfo(name).isFile()) {
        dialogs_.tell(parent_, QStringLiteral("File Does Not Exist"));
        return;
    }
    const BusyCursor busy;
    // Calls load rather than LoadTestFile because the guard is already held here; the return value
    // is not needed since load shows its own messages.
    load(name);
}

QString TestPlans::chooseSaveFile()
{
    for (;;) {
        const QString name =
            dialogs_.saveFile(parent_, QStringLiteral("Store Test Plan File"),
                              QStringLiteral("Test Plan Files (*.tst *.TST);;All Files (*)"),
                              QStringLiteral("TST"), QStringLiteral("*.TST"));
        // Empty text (cancelled) and new names return at once; only an existing file prompts.
        if (name.trimmed().isEmpty() || !QFileInfo::exists(name))
            return name;
        switch (dialogs_.message(parent_, QStringLiteral("File Exists, Overwrite?"),
                                 QStringLiteral("Overwrite File"), Dialogs::YesNoCancel,
                                 Dialogs::Exclamation)) {
        case Dialogs::Yes:
            return name;
        // No offers the dialog again; Cancel or any other answer gives an empty name.
        case Dialogs::No:
            continue;
        default:
            return QString();
        }
    }
}

void TestPlans::mnuFileSaveTestPlan_Click()
{
    const OperationGuard guard(state_, Operation::SaveTestPlan);
    if (!guard)
        return;
    if (!state_.LoggedIn) {
        dialogs_.tell(parent_, QStringLiteral("Please log in first"));
        return;
    }
    const QString name = chooseSaveFile();
    if (name.trimmed().isEmpty())
        return;
    // Compares exactly the last 12 characters, the length of the master name: any path ending in
    // it is refused, while a name differing only in case passes.
    if (name.right(12) == MasterConfigFileName()) {
        dialogs_.tell(parent_, MasterConfigFileName() +
                                   QStringLiteral(" is the master configuration file for Tolmar "
                                                  "version 1.2.0 - cannot overwrite it. Please "
                                                  "choose a different file name."));
        return;
    }
    const BusyCursor busy;
    // The caption shows the new name before the write, and it stays even when the write fails.
    host_.SetWindowCaption(planCaption(state_, name));
    QString error;
    if (!WriteTestPlan(name, state_.DeviceName, rows_.FileRows(), state_.FlashImage, state_,
                       &error))
        dialogs_.message(parent_, QStringLiteral("Error Saving Test Plan File: ") + error,
                         kFileErrorTitle, Dialogs::OkOnly, Dialogs::Exclamation);
}
