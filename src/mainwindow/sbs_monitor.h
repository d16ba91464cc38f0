#pragma once

#include "scan_logic.h"
#include "scan_loop.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

struct AppState;
class Bus;
class FlexGrid;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The SBS page's monitor: the three register grids, the Scan and Log boxes,
// the status-bit panel, the page's five buttons, the static-data read and the
// scan loop that fills the grids. It builds its controls on the page widget;
// the main window supplies what lies outside the page through `Hooks`.
class SbsMonitor : public QObject, public ScanView, public ScanLogBoxes {
    Q_OBJECT
public:
    // What the main window provides: the status bar, the fuel-level controls,
    // the Calibration page's read-outs and the auto-cycle decision.
    struct Hooks {
        std::function<void(int panel, const QString &text)> setPanelText;
        std::function<void(bool visible)> setFuelLevelVisible;
        std::function<void(const QString &text, float level)> showFuelLevel;
        std::function<void(const QString &)> setCalMeasTemperature;
        std::function<void(const QString &)> setCalMeasVoltage;
        std::function<void(const QString &)> setCalMeasCurrent;
        std::function<void(qint32 &, qint32 &, qint32 &, qint32 &, qint32 &)> checkAutoCycle;
    };

    // Members of the main window that the monitor reads and writes.
    struct Shared {
        int &NumSbsRegs;
        bool &ShowStaticData;
        bool &CalibrationPageActive;
        bool &CapacityModeMw;
        QString &AfeStatusHex;
    };

    SbsMonitor(AppState &state, Bus &bus, Shared shared, QWidget *picSBS, QTimer *tmrScan,
               QObject *parent = nullptr);
    ~SbsMonitor() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Controls, as the page names them.
    std::array<FlexGrid *, 3> gSBS{};
    std::array<QCheckBox *, kSbsScanEntries> chkSbsLog{};
    std::array<QCheckBox *, kSbsScanEntries> chkSbsScan{};
    QWidget *picStatus = nullptr;
    std::array<QLabel *, 32> txtBitBold{};
    QLabel *lblDynamicData = nullptr;   // lblGeneric(0)
    QLabel *lblStaticData = nullptr;    // lblGeneric(1)
    QLabel *lblBatteryStatus = nullptr; // lblGeneric(13)
    QLabel *lblPackStatus = nullptr;    // lblGeneric(14)
    QLabel *lblAfeStatus = nullptr;
    std::array<QPushButton *, 5> cmdSBS{};

    void InitSbsGrids();
    void PlaceSbsLogCheck(int iBoxIndex, int iGridTop, int iRowTop, int iGridLeft);
    void PlaceSbsScanCheck(int iBoxIndex, int iGridTop, int iRowTop, int iGridLeft);
    void BoldRegisterBits(int iRow, quint8 yData) override;
    void DoLogInfo(bool bIsWrite);
    void ReadStaticData();

    void chkSbsLog_Click(int index);
    void chkSbsScan_Click(int index);
    void cmdSBS_Click(int index);

    ScanLoop &scanLoop() { return loop_; }
    void tmrScan_Timer() { loop_.tmrScan_Timer(); }

    // ScanView
    int numSbsRegs() const override { return shared_.NumSbsRegs; }
    bool calibrationPageActive() const override;
    bool scanTicked(int entry) const override;
    bool sbsPageVisible() const override;
    bool capacityModeMw() const override { return shared_.CapacityModeMw; }
    void setCapacityModeMw(bool on) override { shared_.CapacityModeMw = on; }
    void setAfeStatusHex(const QString &hex) override { shared_.AfeStatusHex = hex; }
    FlexGrid *sbsGrid(int index) override;
    void setPanelText(int panel, const QString &text) override;
    void setCalMeasTemperature(const QString &text) override;
    void setCalMeasVoltage(const QString &text) override;
    void setCalMeasCurrent(const QString &text) override;
    void setFuelLevelVisible(bool visible) override;
    void showFuelLevel(const QString &text, float level) override;
    bool autoCycleOn() const override;
    void CheckAutoCycle(qint32 &lastBatteryStatus, qint32 &lastFcc, qint32 &lastRemCap,
                        qint32 &lastVoltage, qint32 &lastCurrent) override;

    // ScanLogBoxes
    bool logTicked(int entry) const override;
    void tickScan(int entry) override;
    void tickLog(int entry) override;
    void setStatusCaptions(const QString &battery, const QString &pack) override;

signals:
    // The boxes were written to the settings file.
    void logInfoSaved();

private:
    void createControls();
    void createStatusPanel();
    void layOutDynamicGrid(FlexGrid *g, int rows, int headerHeight, int firstEntry, int lastEntry);
    void placeBoxes(int entry);
    void ScanAll();
    void LogAll();
    void ClearScans();
    void ClearLogs();

    AppState &state_;
    Bus &bus_;
    Shared shared_;
    QWidget *page_;
    QTimer *tmrScan_;
    Hooks hooks_;
    ScanLoop loop_;
    bool readingStatic_ = false;
};
