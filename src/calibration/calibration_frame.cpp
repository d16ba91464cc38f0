/*
 * Wraps each calibration's own steps in one shared frame. Run takes the long-operation guard and
 * refuses a sealed part. It then switches off scanning, disables the Start buttons and locks the
 * tabs before pausing. It gives the steps a callback that moves that kind's progress bar, reports
 * their outcome, and then undoes those changes to the page.
 */
#include "calibration_frame.h"

#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "delay.h"
#include "dialogs.h"
#include "long_operation.h"

CalibrationFrame::CalibrationFrame(CalLink link, CalPageControls &controls)
    : link_(link), controls_(controls)
{
}

namespace {
Operation OperationOf(CalKind kind)
{
    switch (kind) {
    case CalKind::Offset:
        return Operation::OffsetCal;
    case CalKind::Current:
        return Operation::CurrentCal;
    case CalKind::VltgTemp:
        return Operation::VltgTempCal;
    }
    return Operation::None;
}
} // namespace

bool CalibrationFrame::Run(const CalFrameSetup &setup, const Steps &steps)
{
    AppState &state = link_.bus.state();
    const OperationGuard guard(state, OperationOf(setup.kind));
    // Another long operation owns the guard, so the page is left untouched.
    if (!guard)
        return false;
    // Refused before any control changes, so nothing needs restoring.
    if (state.PartSealed) {
        link_.dialogs.tell(link_.host.dialogParent(),
                           QStringLiteral("Part is sealed, cannot calibrate"));
        return false;
    }
    link_.host.SetScanTimer(false);
    controls_.setStartButtonsEnabled(false);
    link_.host.SetMenuPattern(3);
    controls_.setTickVisible(setup.kind, false);
    // An open SBS edit may hold the scan already: it keeps its hold.
    CommBusyHold hold(state, setup.holdsCommBusy);
    Delay(setup.pauseSeconds, *state.clock);
    controls_.setProgress(setup.kind, 0);
    controls_.setProgressVisible(setup.kind, true);

    const CalKind kind = setup.kind;
    const CalOutcome outcome =
        steps([this, kind](int value) { controls_.setProgress(kind, value); });
    // An error wins over the tick: the tick stays hidden even when the steps set it.
    if (!outcome.error.isEmpty())
        link_.dialogs.tell(link_.host.dialogParent(), outcome.error);
    else if (outcome.tick)
        controls_.setTickVisible(kind, true);

    controls_.setProgressVisible(kind, false);
    controls_.setStartButtonsEnabled(true);
    link_.host.SetMenuPattern(100);
    link_.host.SetScanTimer(true);
    hold.release();
    return true;
}
