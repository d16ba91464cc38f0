/*
 * Sends gauge-wide commands over the Bus: reading and setting the seal state, resetting, and
 * jumping to the boot ROM monitor. The free functions do the bus work; DeviceCommands wraps them
 * as the window's menu and button handlers, each of which does nothing when its OperationGuard
 * tests false. The scan timer is switched off around the reset and monitor writes and is turned
 * back on only when ScanMode is 1. The seal state kept in AppState is updated only from what the
 * gauge reports.
 */
#include "device_commands.h"

#include "app_state.h"
#include "bus.h"
#include "delay.h"
#include "dialogs.h"
#include "frm_login.h"
#include "gauge_commands.h"
#include "long_operation.h"

#include <QApplication>

using namespace Gauge;

QString SealStateText(bool sealed)
{
    return sealed ? QStringLiteral("Pack is Sealed") : QStringLiteral("Pack is Unsealed");
}

bool ReadSealState(Bus &bus, const PanelSink &panel3)
{
    quint8 high = 0;
    quint8 low = 0;
    // The retrying read; on any failure PartSealed and panel 3 keep their values.
    if (bus.CommReadWordRetry(PackStatus, high, low) != Status::Ok)
        return false;
    AppState &state = bus.state();
    state.PartSealed = (low & PackStatusSealedBit) != 0;
    // An empty PanelSink skips the status-bar update.
    if (panel3)
        panel3(SealStateText(state.PartSealed));
    return true;
}

bool SealDevice(Bus &bus, Dialogs &dialogs, QWidget *parent, bool bSealed, const PanelSink &panel3)
{
    // Already sealed: nothing is sent and true keeps the state as sealed.
    if (bSealed) {
        dialogs.tell(parent, QStringLiteral("Part is already sealed"));
        return true;
    }
    const Dialogs::Answer answer = dialogs.message(
        parent,
        QStringLiteral("Do you want to continue? This will disable access to the data flash and "
                       "calibration. Also, the ability to reprogram the device will be limited."),
        QStringLiteral("WARNING!"), Dialogs::YesNoDefaultNo, Dialogs::Critical);
    // Declining returns false, which equals bSealed here since that is known to be false.
    if (answer != Dialogs::Yes)
        return false;
    CommStatus written = bus.CommWriteWord(ManufacturerAccess, SealWord.high, SealWord.low);
    // A failed write is tried one more time; the status kept is that of the last attempt.
    if (written != Status::Ok)
        written = bus.CommWriteWord(ManufacturerAccess, SealWord.high, SealWord.low);
    // A gauge can acknowledge the seal word and stay unsealed: what it reports
    // decides, never the write. Unknown after a failed read: as it was.
    const bool sealed = ReadSealState(bus, panel3) ? bus.state().PartSealed : bSealed;
    // Called after the read so that the read's own success message does not hide a refused write.
    KeepFailureShown(bus, written);
    return sealed;
}

void KeepFailureShown(Bus &bus, CommStatus status)
{
    if (status != Status::Ok)
        bus.ShowCommStatus(status);
}

CommStatus ResetDevice(Bus &bus, const ScanTimerSwitch &scanTimer)
{
    AppState &state = bus.state();
    if (scanTimer)
        scanTimer(false);
    // The reset word and then EndSampling, 70 ms apart; the first failure is kept, so a failed
    // reset followed by a good EndSampling returns the reset's status.
    Delay(0.07f, *state.clock);
    CommStatus status = bus.CommWriteWord(ManufacturerAccess, ResetWord.high, ResetWord.low);
    Delay(0.07f, *state.clock);
    const CommStatus second = bus.CommWriteWord(EndSampling, 0x00, 0x00);
    if (status == Status::Ok)
        status = second;
    // The gauge gets 1.1 s before scanning can resume.
    Delay(1.1f, *state.clock);
    if (scanTimer && state.ScanMode == 1)
        scanTimer(true);
    return status;
}

DeviceCommands::DeviceCommands(Bus &bus, Dialogs &dialogs, QWidget *window,
                               ScanTimerSwitch scanTimer, PanelSink panel3)
    : bus_(bus), dialogs_(dialogs), window_(window), scanTimer_(std::move(scanTimer)),
      panel3_(std::move(panel3))
{
}

void DeviceCommands::resumeScan()
{
    if (scanTimer_ && bus_.state().ScanMode == 1)
        scanTimer_(true);
}

void DeviceCommands::mnuOptionsSeal_Click()
{
    AppState &state = bus_.state();
    const OperationGuard guard(state, Operation::Seal);
    if (!guard)
        return;
    // The same as cmdSeal_Click except that the scan is resumed afterwards.
    state.PartSealed = SealDevice(bus_, dialogs_, window_, state.PartSealed, panel3_);
    resumeScan();
}

void DeviceCommands::cmdSeal_Click()
{
    AppState &state = bus_.state();
    const OperationGuard guard(state, Operation::Seal);
    if (!guard)
        return;
    state.PartSealed = SealDevice(bus_, dialogs_, window_, state.PartSealed, panel3_);
}

void DeviceCommands::mnuOptionsUnseal_Click()
{
    // The seal state is read whether the window was confirmed or cancelled;
    // scanning comes back by the window's own mouse-over resume.
    const OperationGuard guard(bus_.state(), Operation::Unseal);
    if (!guard)
        return;
    frmLogin login(bus_.state(), bus_, dialogs_, window_);
    login.DoPassword();
    // Reads the gauge whatever the login window's outcome.
    ReadSealState(bus_, panel3_);
}

void DeviceCommands::mnuSpecialOptionsReset_Click()
{
    const OperationGuard guard(bus_.state(), Operation::Reset);
    // The returned status is not used here.
    if (guard)
        ResetDevice();
}

CommStatus DeviceCommands::ResetDevice() { return ::ResetDevice(bus_, scanTimer_); }

void DeviceCommands::mnuSpecialOptionsMonitor_Click()
{
    AppState &state = bus_.state();
    const OperationGuard guard(state, Operation::BootRom);
    if (!guard)
        return;
    if (state.PartSealed) {
        dialogs_.tell(window_, QStringLiteral("Part is sealed, cannot jump to rom monitor"));
    } else if (dialogs_.message(window_,
                                QStringLiteral("Do you want to continue? This will disable the "
                                               "program operation if the security byte is not "
                                               "set!"),
                                QStringLiteral("WARNING!"), Dialogs::YesNoDefaultNo,
                                Dialogs::Critical) == Dialogs::Yes) {
        // Three beeps warn before the scan stops and the boot ROM word is sent after a one-second
        // pause; the write's status is not checked.
        for (int i = 0; i < 3; ++i)
            QApplication::beep();
        if (scanTimer_)
            scanTimer_(false);
        Delay(1.0f, *state.clock);
        bus_.CommWriteWord(ManufacturerAccess, BootRomWord.high, BootRomWord.low);
    }
    // Reached on every path past the guard, including the sealed notice and a declined warning.
    resumeScan();
}
