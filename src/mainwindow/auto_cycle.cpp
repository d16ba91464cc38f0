#include "auto_cycle.h"

#include "app_state.h"
#include "auto_cycle_options_dialog.h"
#include "bus.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "ini_file.h"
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
    const CommStatus status = SetLoadSwitch(1, true);
    if (status == Status::Ok)
        setPanel2(QStringLiteral("AutoCycle On - Discharging"));
    return status;
}

CommStatus AutoCycle::StartCharging()
{
    const CommStatus status = SetLoadSwitch(0, true);
    if (status == Status::Ok)
        setPanel2(QStringLiteral("AutoCycle On - Charging"));
    return status;
}

CommStatus AutoCycle::SetLoadSwitch(qint16 iLineMode, bool bAuto)
{
    const qint16 level = iLineMode == 1 ? 1 : 0;
    if (!bAuto)
        showChoice(items_.mnuOptionsManualLoadOnOff, level);
    const CommStatus status = bus_.CommI2CWrite(0x41, level, 0, 0);
    // The switch or relay needs a moment before the next reading means anything.
    Delay(0.2f, *state_.clock);
    return status;
}

void AutoCycle::mnuOptionsAutoCycleOnOff_Click(int Index)
{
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
        state_.AutoCycleOn = false;
        showChoice(items_.mnuOptionsAutoCycleOnOff, 0);
        setPanel2(QStringLiteral("AutoCycle Off"));
        SetLoadSwitch(0, false);
    }
}

void AutoCycle::mnuOptionsAutoCycleParams_Click(Dialogs &dialogs)
{
    AutoCycleOptionsDialog dialog(state_, host_ ? host_->autoCycleDialogParent() : nullptr);
    dialogs.execDialog(dialog);
}

void AutoCycle::mnuOptionsManualLoadOnOff_Click(int Index)
{
    SetLoadSwitch(qint16(Index), false);
    if (host_)
        host_->resumeScan();
}
