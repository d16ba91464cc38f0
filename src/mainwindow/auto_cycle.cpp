#include "auto_cycle.h"

#include "app_state.h"
#include "auto_cycle_options_dialog.h"
#include "bus.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "ini_file.h"
#include "long_operation.h"
#include "numbers.h"

#include <QAction>

#include <limits>

namespace {

const QString kSection = QStringLiteral("AutoCycle");

// Below 7500 mV the pack is taken as not connected: no decision at all.
constexpr qint32 kMinVoltage = 7500;
constexpr qint32 kDischargingBit = 0x40;
constexpr qint32 kFullyChargedBit = 0x20;

// A radio pair of menu items: the current choice ticked and disabled.
void showChoice(const std::array<QAction *, 2> &pair, int chosen)
{
    for (int i = 0; i < 2; ++i) {
        if (QAction *a = pair[size_t(i)]) {
            a->setChecked(i == chosen);
            a->setEnabled(i != chosen);
        }
    }
}

// A checkable item ticks itself when chosen from the menu, before its
// handler runs; a choice that is refused or fails is unticked again, so the
// pair still shows what holds. (The item that is not chosen is never ticked.)
void keepChoice(const std::array<QAction *, 2> &pair, int index)
{
    if (index < 0 || index > 1)
        return;
    if (QAction *a = pair[size_t(index)]; a && a->isChecked() && a->isEnabled())
        a->setChecked(false);
}

float toSingle(double value)
{
    return float(qBound(-double(std::numeric_limits<float>::max()), value,
                        double(std::numeric_limits<float>::max())));
}

} // namespace

void WriteAutoCycleSettings(const AppState &state)
{
    if (state.ending())
        return;
    WriteProfileStrings(
        {{kSection, QStringLiteral("ChgTrigMode"), QString::number(state.ChgTrigMode)},
         {kSection, QStringLiteral("DsgTrigMode"), QString::number(state.DsgTrigMode)},
         {kSection, QStringLiteral("ChgTrigCapacity"), SngText(state.ChgTrigCapacity)},
         {kSection, QStringLiteral("ChgTrigVoltage"), SngText(state.ChgTrigVoltage)},
         {kSection, QStringLiteral("DsgTrigCapacity"), SngText(state.DsgTrigCapacity)}},
        state.IniFileName);
}

float AutoCycleCapacity(qint32 remainingCapacity, qint32 fullChargeCapacity)
{
    const double capacity = double(remainingCapacity) / double(fullChargeCapacity) * 100.0;
    return toSingle(capacity);
}

AutoCycle::AutoCycle(AppState &state, Bus &bus) : state_(state), bus_(bus) {}

void AutoCycle::setPanel2(const QString &text)
{
    if (panel2_)
        panel2_(text);
}

void AutoCycle::CheckAutoCycle(const qint32 &BatteryStatus, const qint16 &ChgTrigMode,
                               const qint16 &DsgTrigMode, const float &ChgTrigCapacity,
                               const float &DsgTrigCapacity, const float &ChgTrigVoltage,
                               const qint32 &FullChargeCapacity, const qint32 &RemainingCapacity,
                               const qint32 &Voltage, const qint32 & /*Current*/)
{
    // Stop is taking the line to the charger: no switch may come after it.
    if (stopping_)
        return;
    if (FullChargeCapacity < 1 || Voltage < kMinVoltage)
        return;
    const float capacity = AutoCycleCapacity(RemainingCapacity, FullChargeCapacity);

    // A guard is set only when the line command went through, so a failed
    // switch is tried again at the next decision.
    if (BatteryStatus & kDischargingBit) {
        bool fire = false;
        if (ChgTrigMode == 0)
            fire = capacity < ChgTrigCapacity;
        else if (ChgTrigMode == 1)
            fire = double(Voltage) < double(ChgTrigVoltage);
        if (fire && !iAutoCycleState[1] && StartCharging() == Status::Ok) {
            iAutoCycleState[0] = false;
            iAutoCycleState[1] = true;
        }
    } else {
        bool fire = false;
        if (DsgTrigMode == 0)
            fire = capacity > DsgTrigCapacity;
        else if (DsgTrigMode == 1)
            fire = (BatteryStatus & kFullyChargedBit) != 0;
        if (fire && !iAutoCycleState[0] && StartDischarging() == Status::Ok) {
            iAutoCycleState[0] = true;
            iAutoCycleState[1] = false;
        }
    }
}

CommStatus AutoCycle::StartDischarging()
{
    const bool wasOn = state_.AutoCycleOn;
    const CommStatus status = SetLoadSwitch(1, true);
    if (status == Status::Ok && !endedSince(wasOn))
        setPanel2(QStringLiteral("AutoCycle On - Discharging"));
    return status;
}

CommStatus AutoCycle::StartCharging()
{
    const bool wasOn = state_.AutoCycleOn;
    const CommStatus status = SetLoadSwitch(0, true);
    if (status == Status::Ok && !endedSince(wasOn))
        setPanel2(QStringLiteral("AutoCycle On - Charging"));
    return status;
}

bool AutoCycle::endedSince(bool wasOn) const
{
    // The pause after the line command takes input: Stop, Scan Off or a
    // switch to USB may have ended auto-cycling there, and panel 2 already
    // says so.
    return wasOn && !state_.AutoCycleOn;
}

CommStatus AutoCycle::SetLoadSwitch(qint16 iLineMode, bool bAuto)
{
    const qint16 level = iLineMode == 1 ? 1 : 0;
    switching_ = bAuto;
    const CommStatus status = bus_.CommI2CWrite(0x41, level, 0, 0);
    switching_ = false;
    // The hand items show where the line is, so only a write that went
    // through moves them.
    if (!bAuto && status == Status::Ok)
        showChoice(items_.mnuOptionsManualLoadOnOff, level);
    // The switch or relay needs a moment before the next reading means
    // anything. Busy: called inside another transaction's reply wait, which
    // takes no input and must not be held up; nothing was switched anyway.
    if (status != Status::Busy)
        Delay(0.2f, *state_.clock);
    return status;
}

void AutoCycle::mnuOptionsAutoCycleOnOff_Click(int Index)
{
    // Nothing inside a long operation: a calibration or the board offset
    // must not see the line move, nor the scan start under it.
    if (!OperationGuard::Free(state_)) {
        keepChoice(items_.mnuOptionsAutoCycleOnOff, Index);
        return;
    }
    if (host_)
        host_->resumeScan();
    if (Index == 1) {
        state_.AutoCycleOn = true;
        clearGuards();
        // The decision needs these five registers scanned.
        for (int entry : {9, 10, 15, 16, 22})
            if (host_)
                host_->tickScanBox(entry);
        showChoice(items_.mnuOptionsAutoCycleOnOff, 1);
        setPanel2(QStringLiteral("AutoCycle On"));
        for (QAction *a : items_.mnuOptionsManualLoadOnOff) {
            if (a) {
                a->setChecked(false);
                a->setEnabled(false);
            }
        }
        if (host_)
            host_->startScanning();
    } else {
        // The menus and panel 2 say "Off" only once the line is on the
        // charger; until then auto-cycling runs on, with no decision
        // while the line command and its pause are under way.
        stopping_ = true;
        const CommStatus status = SetLoadSwitch(0, false);
        stopping_ = false;
        if (status != Status::Ok) {
            keepChoice(items_.mnuOptionsAutoCycleOnOff, Index);
            return;
        }
        state_.AutoCycleOn = false;
        showChoice(items_.mnuOptionsAutoCycleOnOff, 0);
        setPanel2(QStringLiteral("AutoCycle Off"));
    }
}

void AutoCycle::EndWithoutSwitching()
{
    state_.AutoCycleOn = false;
    showChoice(items_.mnuOptionsAutoCycleOnOff, 0);
    if (!state_.bUseUSB)
        setPanel2(QStringLiteral("AutoCycle Off"));
}

void AutoCycle::mnuOptionsAutoCycleParams_Click(Dialogs &dialogs)
{
    AutoCycleOptionsDialog dialog(state_, host_ ? host_->autoCycleDialogParent() : nullptr);
    dialogs.execDialog(dialog);
}

void AutoCycle::mnuOptionsManualLoadOnOff_Click(int Index)
{
    if (!OperationGuard::Free(state_)) {
        keepChoice(items_.mnuOptionsManualLoadOnOff, Index);
        return;
    }
    if (SetLoadSwitch(qint16(Index), false) != Status::Ok)
        keepChoice(items_.mnuOptionsManualLoadOnOff, Index);
    if (host_)
        host_->resumeScan();
}
