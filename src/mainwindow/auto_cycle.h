#pragma once

#include "comm_status.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class Bus;
struct AppState;

// The triggers of auto-cycling, section "AutoCycle" of the settings file.
struct AutoCycleSettings {
    qint16 ChgTrigMode = 0;          // 0 capacity below, 1 voltage below; else never
    qint16 DsgTrigMode = 0;          // 0 capacity above, 1 fully charged; else never
    float ChgTrigCapacity = 6.0f;    // percent
    float DsgTrigCapacity = 97.0f;   // percent
    float ChgTrigVoltage = 12600.0f; // mV

    // Reads the five keys (writing back the defaults of missing ones).
    void read(const QString &iniFile);
    // Writes the five keys in the order the setup dialog stores them.
    void write(const QString &iniFile) const;
};

// RemainingCapacity / FullChargeCapacity x 100, worked out in double and
// compared as a 32-bit float, as the triggers are.
float AutoCycleCapacity(qint32 remainingCapacity, qint32 fullChargeCapacity);

// Drives the interface board's load/charger line ("E2 VCC": HIGH = load,
// LOW = charger) from the scanned values while auto-cycling runs.
class AutoCycle {
public:
    using TextSink = std::function<void(const QString &)>;
    using LineSink = std::function<void(int iLineMode)>;

    AutoCycle(AppState &state, Bus &bus);

    // Status-bar panel 2.
    void setPanel2Sink(TextSink sink) { panel2_ = std::move(sink); }
    // The hand items "Enable Charger" / "Enable Load" show the line (1 = load).
    void setHandItemsSink(LineSink sink) { handItems_ = std::move(sink); }

    AutoCycleSettings settings;
    bool AutoCycleOn = false;

    // One decision of the scan tick; the ten values are only read.
    void CheckAutoCycle(const qint32 &BatteryStatus, const qint16 &ChgTrigMode,
                        const qint16 &DsgTrigMode, const float &ChgTrigCapacity,
                        const float &DsgTrigCapacity, const float &ChgTrigVoltage,
                        const qint32 &FullChargeCapacity, const qint32 &RemainingCapacity,
                        const qint32 &Voltage, const qint32 &Current);
    CommStatus StartDischarging();
    CommStatus StartCharging();
    // iLineMode 1 = load, anything else = charger; bAuto false = a hand
    // command, whose menu items follow the line.
    CommStatus SetLoadSwitch(qint16 iLineMode, bool bAuto);

    // Each run starts as the first run after program start.
    void clearGuards() { iAutoCycleState = {false, false}; }
    // (0) the last automatic switch went to the load, (1) to the charger.
    bool guard(int index) const { return iAutoCycleState[size_t(index)]; }

private:
    void setPanel2(const QString &text);

    AppState &state_;
    Bus &bus_;
    TextSink panel2_;
    LineSink handItems_;
    std::array<bool, 2> iAutoCycleState{};
};
