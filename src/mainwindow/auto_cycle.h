#pragma once

#include "comm_status.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class Bus;
class Dialogs;
class QAction;
class QWidget;
struct AppState;

// Writes the five triggers (section "AutoCycle") in the order the setup
// dialog stores them.
void WriteAutoCycleSettings(const AppState &state);

// RemainingCapacity / FullChargeCapacity x 100, worked out in double and
// compared as a 32-bit float, as the triggers are.
float AutoCycleCapacity(qint32 remainingCapacity, qint32 fullChargeCapacity);

// What auto-cycling needs from the main window besides its menu items.
class AutoCycleHost {
public:
    virtual ~AutoCycleHost() = default;
    virtual QWidget *autoCycleDialogParent() = 0;
    // Enables the scan timer when scanning is on (the opened menu stopped it).
    virtual void resumeScan() = 0;
    // Ticks a Scan box, with the box's usual click handling.
    virtual void tickScanBox(int index) = 0;
    // Scan timer on, scanning on, the Scan submenu showing "On".
    virtual void startScanning() = 0;
};

// The items of the AutoCycle submenu whose state follows auto-cycling.
struct AutoCycleMenuItems {
    std::array<QAction *, 2> mnuOptionsAutoCycleOnOff{};  // 0 "&Stop AutoCycle", 1 "Sta&rt ..."
    std::array<QAction *, 2> mnuOptionsManualLoadOnOff{}; // 0 charger, 1 load
};

// Drives the interface board's load/charger line ("E2 VCC": HIGH = load,
// LOW = charger) from the scanned values while auto-cycling runs.
class AutoCycle {
public:
    using TextSink = std::function<void(const QString &)>;

    AutoCycle(AppState &state, Bus &bus);

    // Status-bar panel 2.
    void setPanel2Sink(TextSink sink) { panel2_ = std::move(sink); }
    void setHost(AutoCycleHost *host) { host_ = host; }
    void setMenuItems(const AutoCycleMenuItems &items) { items_ = items; }

    // The triggers and AutoCycleOn are those of the program state.

    // One decision of the scan tick; the ten values are only read.
    void CheckAutoCycle(const qint32 &BatteryStatus, const qint16 &ChgTrigMode,
                        const qint16 &DsgTrigMode, const float &ChgTrigCapacity,
                        const float &DsgTrigCapacity, const float &ChgTrigVoltage,
                        const qint32 &FullChargeCapacity, const qint32 &RemainingCapacity,
                        const qint32 &Voltage, const qint32 &Current);
    // The automatic switches; panel 2 names the new direction unless
    // auto-cycling ended during the switch's pause.
    CommStatus StartDischarging();
    CommStatus StartCharging();
    // iLineMode 1 = load, anything else = charger; bAuto false = a hand
    // command, whose menu items follow the line once the write went through.
    // No pause after a Busy write.
    CommStatus SetLoadSwitch(qint16 iLineMode, bool bAuto);

    // The submenu's commands.
    void mnuOptionsAutoCycleOnOff_Click(int Index);
    void mnuOptionsAutoCycleParams_Click(Dialogs &dialogs);
    void mnuOptionsManualLoadOnOff_Click(int Index);

    // Ends auto-cycling and leaves the line where it is (Scan Off, a switch
    // of the transport to USB, which has no line): Stop ticked, and panel 2
    // "AutoCycle Off" while the serial board is the transport.
    void EndWithoutSwitching();
    // An automatic switch has been decided and its line command not yet
    // answered: the request may wait, taking input, for the line to settle,
    // and goes out after it whatever that input did.
    bool SwitchUnderWay() const { return switching_; }

    // Each run starts as the first run after program start.
    void clearGuards() { iAutoCycleState = {false, false}; }
    // (0) the last automatic switch went to the load, (1) to the charger.
    bool guard(int index) const { return iAutoCycleState[size_t(index)]; }

private:
    void setPanel2(const QString &text);
    // Auto-cycling was on (`wasOn`) and has ended since.
    bool endedSince(bool wasOn) const;

    AppState &state_;
    Bus &bus_;
    TextSink panel2_;
    AutoCycleHost *host_ = nullptr;
    AutoCycleMenuItems items_;
    std::array<bool, 2> iAutoCycleState{};
    // Stop is switching the line to the charger.
    bool stopping_ = false;
    bool switching_ = false;
};
