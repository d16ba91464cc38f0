/*
 * Handles the Special Options items for the offsets: opening the board-offset dialog and running
 * the two hidden 64-sample measurements, whose results are turned into messages in counts and
 * microvolts. Both handlers check the long-operation slot and the sealed flag before touching the
 * gauge. While they work they set menu pattern 0 and afterwards put back pattern 100. They restart
 * the scan timer only when ScanMode is 1.
 */
#include "offset_menus.h"

#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "dialogs.h"
#include "frm_calc_board_offset.h"
#include "long_operation.h"
#include "numbers.h"

#include <QApplication>
#include <QProgressBar>

namespace {
// Microvolts per count of the offset samples.
constexpr double kMicrovoltsPerCount = 37.38;
const QString kSealed = QStringLiteral("Part is sealed, cannot measure offset");
} // namespace

QString InternalOffsetText(qint32 sum, qint32 adOffset)
{
    // The current sum is divided by 64 because the menu measurements take 64 samples, while the
    // A/D offset is a single reading scaled directly. For example, sum 640 gives 640 / 64 × 37.38
    // = 373.80 uV, and adOffset 3 gives 112 uV.
    return QStringLiteral("Internal Current Offset = ") + QString::number(sum) +
           QStringLiteral(" counts, ") +
           FormatNumber(sum / 64.0 * kMicrovoltsPerCount, QStringLiteral("##0.00")) +
           QStringLiteral(" uV") + QStringLiteral("    ") +
           QStringLiteral("Internal ADC Offset = ") + QString::number(adOffset) +
           QStringLiteral(" counts, ") +
           FormatNumber(adOffset * kMicrovoltsPerCount, QStringLiteral("##0")) +
           QStringLiteral(" uV");
}

QString ExternalOffsetText(qint32 sum)
{
    return QStringLiteral("External Current Offset = ") + QString::number(sum) +
           QStringLiteral(" counts, ") +
           FormatNumber(sum / 64.0 * kMicrovoltsPerCount, QStringLiteral("##0.00")) +
           QStringLiteral(" uV");
}

OffsetMenus::OffsetMenus(CalLink link, const CalTable &table, QProgressBar *prgOffset,
                         std::function<void(const QString &)> dynamicCaption)
    : link_(link), table_(table), prgOffset_(prgOffset), dynamicCaption_(std::move(dynamicCaption))
{
}

void OffsetMenus::resumeScan()
{
    // Needed on the sealed path and after the dialog, where no DoOffsetCal call in this handler
    // restarts the timer. When a measurement did run, it already does the same.
    if (link_.bus.state().ScanMode == 1)
        link_.host.SetScanTimer(true);
}

void OffsetMenus::mnuSpecialOptionsCalcBoardOffset_Click()
{
    // The dialog's Start takes the long-operation slot; inside another
    // operation the dialog does not even open.
    if (!OperationGuard::Free(link_.bus.state()))
        return;
    if (link_.bus.state().PartSealed) {
        link_.dialogs.tell(link_.host.dialogParent(), kSealed);
    } else {
        link_.host.SetMenuPattern(0);
        frmCalcBoardOffset dialog(link_, table_, link_.host.dialogParent());
        link_.dialogs.execDialog(dialog);
        // Pattern 100 comes back however the dialog was closed.
        link_.host.SetMenuPattern(100);
    }
    resumeScan();
}

void OffsetMenus::mnuSpecialOptionsMeasOffset_Click(int Index)
{
    // Only 0 (external) and 1 (internal) are valid; any other index returns before the operation
    // slot is taken.
    if (Index < 0 || Index > 1)
        return;
    // The guard holds the MeasureOffset slot until the handler returns. If another operation
    // already holds the slot, nothing happens.
    const OperationGuard guard(link_.bus.state(), Operation::MeasureOffset);
    if (!guard)
        return;
    if (link_.bus.state().PartSealed) {
        link_.dialogs.tell(link_.host.dialogParent(), kSealed);
        resumeScan();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    prgOffset_->setValue(0);
    prgOffset_->show();
    link_.host.SetMenuPattern(0);
    const ProgressFn progress = [this](int value) { prgOffset_->setValue(value); };
    qint32 sum = 0;
    qint32 adOffset = 0;
    // A measurement that timed out shows no result.
    if (Index == 1) {
        dynamicCaption_(QStringLiteral("Calculating Internal Offsets...."));
        if (DoOffsetCal(link_, false, 64, sum, adOffset, progress))
            link_.dialogs.tell(link_.host.dialogParent(), InternalOffsetText(sum, adOffset));
    } else {
        dynamicCaption_(QStringLiteral("Calculating External Current Offset...."));
        if (DoOffsetCal(link_, true, 64, sum, adOffset, progress))
            link_.dialogs.tell(link_.host.dialogParent(), ExternalOffsetText(sum));
    }
    // These restores run whether or not the measurement completed. A timeout or lost link only
    // suppresses the result message.
    QApplication::restoreOverrideCursor();
    dynamicCaption_(QStringLiteral("Dynamic Data"));
    prgOffset_->hide();
    link_.host.SetMenuPattern(100);
    resumeScan();
}
