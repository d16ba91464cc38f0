#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

struct AppState;
class Bus;
class FlexGrid;

// What the scan loop reads and writes on the main window.
class ScanView {
public:
    virtual ~ScanView() = default;

    virtual int numSbsRegs() const = 0;
    virtual bool calibrationPageActive() const = 0;
    virtual bool scanTicked(int entry) const = 0;
    virtual bool sbsPageVisible() const = 0;
    virtual bool capacityModeMw() const = 0;
    virtual void setCapacityModeMw(bool on) = 0;
    virtual void setAfeStatusHex(const QString &hex) = 0;

    // gSBS(0) and gSBS(1)
    virtual FlexGrid *sbsGrid(int index) = 0;
    virtual void BoldRegisterBits(int iRow, quint8 yData) = 0;
    // status-bar panels, 1-based
    virtual void setPanelText(int panel, const QString &text) = 0;

    virtual void setCalMeasTemperature(const QString &text) = 0;
    virtual void setCalMeasVoltage(const QString &text) = 0;
    virtual void setCalMeasCurrent(const QString &text) = 0;

    virtual void setFuelLevelVisible(bool visible) = 0;
    virtual void showFuelLevel(const QString &text, float level) = 0;

    // Auto-cycling decides on these values and changes none of them.
    virtual bool autoCycleOn() const = 0;
    virtual void CheckAutoCycle(qint32 &lastBatteryStatus, qint32 &lastFcc, qint32 &lastRemCap,
                                qint32 &lastVoltage, qint32 &lastCurrent) = 0;
};

// The live monitor: one tick of the scan timer reads at most one ticked SBS
// register (plus the manufacturer data block and the pack status every 16th
// tick) and shows it; on the Calibration page it fills that page's read-outs.
class ScanLoop {
public:
    ScanLoop(AppState &state, Bus &bus, ScanView &view);

    void tmrScan_Timer();

    // Whether the last read of entry `entry` failed (kAfeStatusEntry: the
    // manufacturer data block, which also gives the CEDV entry its value).
    // The data log writes such a register blank rather than its old value.
    static constexpr int kAfeStatusEntry = 31;
    bool lastReadFailed(int entry) const;

    // Tick state, kept across pauses.
    int ScanIndex = 0;
    int PrevGrid = 0;
    int PrevRow = 0;
    qint32 CedvValue = 0;
    qint32 LastFcc = 0;
    qint32 LastRemCap = 0;
    qint32 LastBatteryStatus = 0;
    qint32 LastVoltage = 0;
    qint32 LastCurrent = 0;
    int TickCounter = 0;

private:
    void calibrationReadouts();
    void everySixteenthTick();
    void readEntry(int entry);

    AppState &state_;
    Bus &bus_;
    ScanView &view_;
    bool running_ = false;
    std::array<bool, kAfeStatusEntry + 1> readFailed_{};
};
