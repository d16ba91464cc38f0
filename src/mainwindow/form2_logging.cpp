// The main window's data-log and auto-cycle commands.
#include "form2_logging.h"

#include "app_state.h"
#include "flex_grid.h"
#include "form2.h"
#include "sbs_monitor.h"
#include "sbs_registers.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

// Parents this object to the form, so Qt deletes it with the window. DataLog gets the form's
// state, its dialogs, this object as its DataLogHost and the form's tmrLogging timer. Both members
// are declared before form_, so they are built before form_ is bound, and their constructors must
// not call back into this host.
Form2Logging::Form2Logging(Form2 &form)
    : QObject(&form), dataLog(form.state(), form.dialogs(), *this, form.tmrLogging),
      autoCycle(form.state(), form.bus()), form_(form)
{
    // The host, the panel sink and the menu items are handed over after construction, once form_
    // is bound.
    autoCycle.setHost(this);
    // Texts that AutoCycle sends for panel 2 go to the form's status panel 2.
    autoCycle.setPanel2Sink([this](const QString &text) { form_.setPanelText(2, text); });
    AutoCycleMenuItems items;
    items.mnuOptionsAutoCycleOnOff = form.mnuOptionsAutoCycleOnOff;
    items.mnuOptionsManualLoadOnOff = form.mnuOptionsManualLoadOnOff;
    autoCycle.setMenuItems(items);
}

QWidget *Form2Logging::logDialogParent() { return &form_; }

void Form2Logging::setLogCaption(const QString &caption) { form_.setWindowTitle(caption); }

void Form2Logging::setLogMenuCaption(const QString &caption) { form_.mnuLog->setText(caption); }

void Form2Logging::resumeScan() { form_.ResumeScan(); }

int Form2Logging::numSbsRegs() const { return form_.NumSbsRegs; }

// The index is not range-checked here; callers keep it within the form's register arrays, below
// numSbsRegs().
QString Form2Logging::regShortName(int index) const { return form_.sRegShortName[size_t(index)]; }

bool Form2Logging::logBoxTicked(int index) const
{
    // A missing box counts as unticked rather than being dereferenced.
    const QCheckBox *box = form_.chkSbsLog[size_t(index)];
    return box && box->isChecked();
}

bool Form2Logging::lastReadFailed(int index) const
{
    // With no SBS monitor, no read counts as failed, so registerValueText falls back to whatever
    // the grid shows.
    return form_.sbs && form_.sbs->scanLoop().lastReadFailed(index);
}

// A register whose last read failed is logged blank, not with its old value,
// so that a log shows when the gauge stopped answering.
QString Form2Logging::registerValueText(int index) const
{
    if (lastReadFailed(index))
        return QString();
    // The scan table maps a register index to a grid and a row; the value is always in column 1 of
    // that row.
    const SbsScanEntry &entry = SbsScanTable()[size_t(index)];
    const FlexGrid *grid = form_.gSBS[size_t(entry.grid)];
    return grid ? grid->TextMatrix(entry.row, 1) : QString();
}

QString Form2Logging::afeStatusHex() const
{
    // The AFE status has no grid cell, so its failure is judged by the scan loop's kAfeStatusEntry
    // flag, and the text comes from the form's AfeStatusHex.
    return lastReadFailed(ScanLoop::kAfeStatusEntry) ? QString() : form_.AfeStatusHex;
}

QString Form2Logging::staticDataText(int row) const
{
    // Static data always lives in grid 2, with the value in column 1 of the given row.
    const FlexGrid *grid = form_.gSBS[2];
    return grid ? grid->TextMatrix(row, 1) : QString();
}

QWidget *Form2Logging::autoCycleDialogParent() { return &form_; }

void Form2Logging::tickScanBox(int index)
{
    if (QCheckBox *box = form_.chkSbsScan[size_t(index)])
        box->setChecked(true);
}

// Turns scanning on the same way the Scan menu does: the timer runs and ScanMode becomes 1. Item 1
// ends up checked and disabled and item 0 unchecked and enabled, so only the opposite choice stays
// clickable.
void Form2Logging::startScanning()
{
    form_.SetScanTimer(true);
    form_.state().ScanMode = 1;
    for (int i = 0; i < 2; ++i) {
        form_.mnuOptionsScanOnOff[size_t(i)]->setChecked(i == 1);
        form_.mnuOptionsScanOnOff[size_t(i)]->setEnabled(i != 1);
    }
}

// ---------------------------------------------------------------- Form2

void Form2::BuildLogging() { logging = new Form2Logging(*this); }

void Form2::mnuLog_Click() { logging->dataLog.mnuLog_Click(); }

void Form2::mnuOptionsLograte_Click() { logging->dataLog.mnuOptionsLograte_Click(); }

void Form2::tmrLogging_Timer()
{
    // A timer tick that arrives while the previous one is still inside tmrLogging_Timer is
    // dropped, not nested.
    if (loggingTickRunning_)
        return;
    loggingTickRunning_ = true;
    logging->dataLog.tmrLogging_Timer();
    loggingTickRunning_ = false;
}

void Form2::LogAutoTestData(QString &sTrace) { logging->dataLog.LogAutoTestData(sTrace); }

bool Form2::AutoTestLogging() const { return logging->dataLog.AutoTestLogging(); }

void Form2::mnuOptionsAutoCycleOnOff_Click(int Index)
{
    logging->autoCycle.mnuOptionsAutoCycleOnOff_Click(Index);
}

void Form2::mnuOptionsAutoCycleParams_Click()
{
    logging->autoCycle.mnuOptionsAutoCycleParams_Click(dialogs_);
}

void Form2::mnuOptionsManualLoadOnOff_Click(int Index)
{
    logging->autoCycle.mnuOptionsManualLoadOnOff_Click(Index);
}

void Form2::CheckAutoCycle(qint32 &LastBatteryStatus, qint16 &ChgTrigMode, qint16 &DsgTrigMode,
                           float &ChgTrigCapacity, float &DsgTrigCapacity, float &ChgTrigVoltage,
                           qint32 &LastFcc, qint32 &LastRemCap, qint32 &LastVoltage,
                           qint32 &LastCurrent)
{
    logging->autoCycle.CheckAutoCycle(LastBatteryStatus, ChgTrigMode, DsgTrigMode, ChgTrigCapacity,
                                      DsgTrigCapacity, ChgTrigVoltage, LastFcc, LastRemCap,
                                      LastVoltage, LastCurrent);
}

// Stops auto-cycling by way of EndWithoutSwitching, which leaves the current charge or discharge
// state as it is.
void Form2::EndAutoCycle() { logging->autoCycle.EndWithoutSwitching(); }

bool Form2::AutoCycleSwitchUnderWay() const { return logging->autoCycle.SwitchUnderWay(); }
