#pragma once

#include "bus.h"
#include "calibration_host.h"
#include "flash_host.h"
#include "test_plans.h"
#include "tester_host.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class DeviceCommands;
class LoginMenu;
class OffsetMenus;
class ProductionTest;
class StartRun;
class TestPlans;
class Dialogs;
class frmRS232;
class frmUSB;
class EventLabel;
class TabShape;
class FormSurface;
class frmAbout;
class frmRepairFlash;
class SbsPage;
class SbsMonitor;
class SbsWriteEditor;
class Form2Logging;
class FlexGrid;
class QCheckBox;
class ProPage;
class FlashPage;
class CalibrationPage;
class TestPage;
class SystemPage;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

// The main window: pages and tabs, menus, status bar and timers, and the
// start-up that brings it up in evaluation or production-test mode.
//
// Controls carry the names the rest of the program uses for them; control
// arrays are std::arrays indexed as their items are numbered (unused slots
// are null). Every control also has its name as objectName ("txtPage(2)").
class Form2 : public QMainWindow,
              public FlashHost,
              public CalibrationHost,
              public TesterHost,
              public TestPlanHost {
    Q_OBJECT
public:
    // The serial and the USB transport are the program's own, made before the
    // window; the bus chooses between them on every call.
    Form2(AppState &state, Dialogs &dialogs, frmRS232 &serial, frmUSB &usb,
          QWidget *parent = nullptr);
    ~Form2() override;

    AppState &state() { return state_; }
    Dialogs &dialogs() { return dialogs_; }
    Bus &bus() { return bus_; }
    frmRS232 &serialPort() { return serial_; }
    frmUSB &usbPort() { return usb_; }

    // ---- start-up
    // Shows the About window as the splash (before Form_Load).
    void ShowSplash();
    // The load handler: reads the settings, opens the transport, lays out the
    // pages and takes one of the two modes. Runs before the window is shown.
    void Form_Load();
    // Where the program's files are (executable, help text).
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }
    QString programFolder() const { return programFolder_; }
    // What ends the program (File > Exit, closing the window).
    void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    // ---- status bar
    // Panels 1..7 (6 date, 7 time); other numbers are ignored.
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // ---- pages and tabs
    void txtPage_Click(int Index);
    void txtPage_MouseMove(int Index);
    void ResetPageTabColors();
    void txtTab_Click(int Index);
    void txtTab_MouseMove(int Index);
    // 100 enables every tab; 0..3 leaves only that tab enabled.
    void SetMenuPattern(int iMode) override;
    // Reads the seal state into PartSealed and panel 3.
    void ReadSealState();
    // Applies a colour value 0x00BBGGRR to the pages and the tab strips. The
    // controls inside a page take the colour through the page's palette
    // (QPalette::Window); grids and the tabs keep their own.
    void ApplyBackColor(quint32 colorValue);

    // ---- scan pause and resume
    // Enables the scan timer when ScanMode = 1 (a running timer keeps its
    // rhythm).
    void ResumeScan();
    void SetScanTimer(bool enabled) override;

    // ---- CalibrationHost
    void showFlashResult(int gridIndex, int row, const QString &text,
                         const QByteArray &bytes) override;
    QWidget *dialogParent() override { return this; }
    void Form_MouseMove();
    // A click on the bare window closes the flash editors.
    void Form_Click();
    void Image1_MouseMove();
    void Image1_Click();
    void picSBS_MouseMove();
    void mnuFile_Click();
    void mnuOptions_Click();
    void mnuHelp_Click();
    void mnuOptionsScanOnOff_Click(int Index);
    void mnuFileExit_Click();
    void Form_Unload();
    // Marks the program as ending, then ends it.
    void EndProgram();

    // ---- menu items of this window
    void mnuOptionsCommportSelect_Click(int Index);
    void mnuHelpAbout_Click();
    void mnuHelpIndex_Click();
    void mnuHelpPicVersion_Click();
    void mnuOptionsSetBackColor_Click();

    // ---- menu items whose work lives in other parts of the program. Each
    // does its scan resume ("first" before its work, "after" at the end).
    void mnuFileOpenTestPlan_Click();
    void mnuFileSaveTestPlan_Click();
    void mnuFileOpenDataFlash_Click();
    void mnuFileSaveDataFlash_Click();
    void mnuLog_Click();
    void mnuLogIn_Click();
    void mnuClearResults_Click();
    void mnuChangePassword_Click();
    void mnuOptionsAutoCycleOnOff_Click(int Index);
    void mnuOptionsAutoCycleParams_Click();
    void mnuOptionsManualLoadOnOff_Click(int Index);
    void mnuOptionsLograte_Click();
    void mnuOptionsSeal_Click();
    void mnuOptionsUnseal_Click();
    void mnuSpecialOptionsReset_Click();
    void mnuSpecialOptionsMonitor_Click();
    void mnuSpecialOptionsCalcBoardOffset_Click();
    void mnuSpecialOptionsMeasOffset_Click(int Index);
    // Shows the repair window (modeless), then resumes the scan.
    void mnuRepairFlash_Click();
    // The repair window while it is open.
    frmRepairFlash *RepairWindow() const;
    // The Calibration page's Seal button.
    void cmdSeal_Click();
    // The gauge reset (menu item and the data-flash repair); the first failing
    // status of its writes, or 0.
    CommStatus ResetDevice() override;
    // File > Save Gas Gauge Flash Constants.
    void SetSaveFlashEnabled(bool enabled) override;
    // The test configuration onto the System page (after a "Pack
    // Configuration" pass changed TestVoltage).
    void SyncTestConfig() override;

    // ---- test plans and the test configuration
    // Loads a test plan: 0 loaded, 1 refused (another device; nothing changed).
    qint32 LoadTestFile(const QString &sFilename);
    void CloseFlashEditing() override;
    void SetWindowCaption(const QString &caption) override;
    // The configuration into the System page (true) or back (false).
    void SyncTestConfig(bool bToForm) override;
    void EnablePlanCommands() override;

    // ---- the SBS monitor's start-up steps and the static data
    void InitRegisterNames();
    void DoLogInfo(bool bIsWrite);
    void InitSbsGrids();
    void ReadStaticData() override;
    // Shows one status byte on row iRow (0..3) of the status-bit boxes.
    void BoldRegisterBits(int iRow, quint8 yData);
    // The auto-cycle decision on the values the scan loop last showed.
    void CheckAutoCycle(qint32 &LastBatteryStatus, qint16 &ChgTrigMode, qint16 &DsgTrigMode,
                        float &ChgTrigCapacity, float &DsgTrigCapacity, float &ChgTrigVoltage,
                        qint32 &LastFcc, qint32 &LastRemCap, qint32 &LastVoltage,
                        qint32 &LastCurrent);
    // Auto-cycling off without a line command (Scan Off, a switch to USB).
    void EndAutoCycle();
    // An automatic line switch is on its way out (see AutoCycle).
    bool AutoCycleSwitchUnderWay() const;
    // The SBS page's grids, boxes, buttons and scan loop.
    SbsMonitor *sbs = nullptr;
    // The in-place editor txtSbsWrite over the writable SBS values.
    SbsWriteEditor *sbsWriteEditor = nullptr;

    // The data log and auto-cycling.
    Form2Logging *logging = nullptr;
    // One production-test record into the open data log.
    void LogAutoTestData(QString &sTrace) override;
    // A data log is open in production-test mode.
    bool AutoTestLogging() const override;
    // Panel 1 for the tester link.
    void SetTesterPanelText(const QString &text) override;

    // The production tester: link, poll, Stop and the results list.
    ProductionTest &tester() { return *tester_; }
    void cmdStop_Click();
    // Start: log-in, checks, then the four commands of a run.
    void cmdStart_Click();

    // ---- timers
    void tmrScan_Timer();
    void tmrAutotest_Timer();
    void tmrLogging_Timer();

    // ---- members that start-up sets
    QString BackColorValue;
    int NumSbsRegs = 30;
    bool ShowStaticData = false;
    bool CalibrationPageActive = false;
    // BatteryMode bit 15 as last scanned: capacities in 10 mWh.
    bool CapacityModeMw = false;
    // The AFE status byte as two hex digits, refreshed every 16th scan tick.
    QString AfeStatusHex;
    std::array<QString, 32> sRegShortName;
    QString PicVersion;
    // The production tester's master test plan (file name in the current
    // folder), loaded at start-up.
    QString MasterConfigFileName;

    // ---- controls
    FormSurface *surface = nullptr;
    EventLabel *Image1 = nullptr;
    std::array<EventLabel *, 4> txtPage{};
    std::array<TabShape *, 4> shpPage{};
    std::array<EventLabel *, 4> txtTab{};
    QPushButton *cmdFocus = nullptr;

    SbsPage *picSBS = nullptr;
    FlashPage *picFlash = nullptr;
    ProPage *picPro = nullptr;
    CalibrationPage *picCalibration = nullptr;
    TestPage *picTest = nullptr;
    SystemPage *picSystem = nullptr;

    std::array<QLabel *, 16> lblGeneric{};
    QProgressBar *pbRSOC = nullptr;
    // Progress of the offset measurements of the Special Options menu.
    QProgressBar *prgOffset = nullptr;

    // the SBS page's controls (owned by the page, built by `sbs`)
    std::array<FlexGrid *, 3> gSBS{};
    std::array<QCheckBox *, 31> chkSbsLog{};
    std::array<QCheckBox *, 31> chkSbsScan{};
    QWidget *picStatus = nullptr;
    std::array<QLabel *, 32> txtBitBold{};
    std::array<QPushButton *, 5> cmdSBS{};

    QStatusBar *sbrStatus = nullptr;
    std::array<QLabel *, 8> sbrPanel{}; // 1..7

    QTimer *tmrScan = nullptr;
    QTimer *tmrAutotest = nullptr; // the tester poll
    QTimer *tmrLogging = nullptr;

    // menus (QMenu for the submenus, QAction for items and separators)
    QMenu *mnuFile = nullptr;
    QAction *mnuFileOpenTestPlan = nullptr;
    QAction *mnuFileSaveTestPlan = nullptr;
    QAction *mnuSpacer2 = nullptr;
    QAction *mnuFileOpenDataFlash = nullptr;
    QAction *mnuFileSaveDataFlash = nullptr;
    QAction *mnuSpacer12 = nullptr;
    QAction *mnuLog = nullptr;
    QAction *mnuSpacer3 = nullptr;
    QAction *mnuFileExit = nullptr;

    QMenu *mnuOptions = nullptr;
    QAction *mnuLogIn = nullptr;
    QAction *mnuClearResults = nullptr;
    QAction *mnuChangePassword = nullptr;
    QAction *mnuSpacer0 = nullptr;
    QMenu *mnuOptionsScan = nullptr;
    std::array<QAction *, 2> mnuOptionsScanOnOff{};
    QMenu *mnuOptionsAutoCycle = nullptr;
    std::array<QAction *, 2> mnuOptionsAutoCycleOnOff{};
    QAction *mnuSpacer4 = nullptr;
    QAction *mnuOptionsAutoCycleParams = nullptr;
    std::array<QAction *, 1> mnuSpacer7{};
    std::array<QAction *, 2> mnuOptionsManualLoadOnOff{};
    QAction *mnuSpacer8 = nullptr;
    std::array<QAction *, 2> mnuOptionsManualChgrOnOff{};
    QAction *mnuOptionsLograte = nullptr;
    std::array<QMenu *, 1> mnuOptionsCommport{};
    std::array<QAction *, 4> mnuOptionsCommportSelect{}; // 1..3
    QAction *mnuSpacer9 = nullptr;
    QAction *mnuOptionsSeal = nullptr;
    QAction *mnuOptionsUnseal = nullptr;
    QAction *mnuSpacer5 = nullptr;
    QAction *mnuOptionsSetBackColor = nullptr;
    QAction *mnuOptionsSpacer = nullptr;
    QMenu *mnuSpecialOptions = nullptr;
    QAction *mnuSpecialOptionsReset = nullptr;
    QAction *mnuSpecialOptionsMonitor = nullptr;
    QAction *mnuSpacer6 = nullptr;
    QAction *mnuSpecialOptionsCalcBoardOffset = nullptr;
    std::array<QAction *, 2> mnuSpecialOptionsMeasOffset{};
    QAction *mnuSpacer10 = nullptr;
    QAction *mnuRepairFlash = nullptr;

    QMenu *mnuHelp = nullptr;
    QAction *mnuHelpAbout = nullptr;
    QAction *mnuHelpIndex = nullptr;
    QAction *mnuHelpPicVersion = nullptr;

    // The About window while it exists (the splash, or the one of Help).
    frmAbout *AboutWindow() const;

    // The size the window starts with: the page rectangle and the column of
    // tabs with a margin, the menu bar and the status bar.
    QSize DefaultSize() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildSurface();
    void BuildMenus();
    void BuildStatusBar();
    void BuildTimers();
    void BuildSbsMonitor();
    void BuildLogging();
    void SetCommPortMarks(int index);
    void RefreshCommPortMarks();
    void UpdateClockPanels();
    void ShowFuelLevel(bool visible);
    void PlaceTabStrips(int Index);
    void ShowAbout();
    // Called whenever a long operation starts or ends.
    void HoldInputsForOperation();

    AppState &state_;
    Dialogs &dialogs_;
    frmRS232 &serial_;
    frmUSB &usb_;
    Bus bus_;
    QString programFolder_;
    std::function<void()> endProgram_;
    bool exiting_ = false; // inside File > Exit
    int commPortItem_ = 0; // the Comm Port item in use, 0 none
    QPointer<frmAbout> about_;
    QPointer<frmRepairFlash> repairWindow_;
    QTimer *clockTimer_ = nullptr;
    bool autotestTickRunning_ = false;
    bool loggingTickRunning_ = false;
    std::unique_ptr<DeviceCommands> deviceCommands_;
    LoginMenu *loginMenu_ = nullptr;
    std::unique_ptr<ProductionTest> tester_;
    std::unique_ptr<OffsetMenus> offsetMenus_;
    std::unique_ptr<TestPlans> testPlans_;
    std::unique_ptr<StartRun> startRun_;
};
