#pragma once

#include "comm_status.h"

#include <QString>
#include <functional>

class Bus;
class Dialogs;
class QWidget;

// Status-bar panel 3 for a seal state.
QString SealStateText(bool sealed);

using PanelSink = std::function<void(const QString &)>;
// Switches the scan timer tmrScan on or off.
using ScanTimerSwitch = std::function<void(bool)>;

// Reads Pack Status (0x2F): bit 5 of the low byte set means sealed. On
// success sets `PartSealed` and panel 3; a failed read leaves both as they
// were. Returns whether the read succeeded.
bool ReadSealState(Bus &bus, const PanelSink &panel3);

// Seals the gauge after the WARNING! question. True when the gauge is to be
// taken as sealed: it was already (`bSealed`, a notice and nothing sent), or
// after the seal word (a failed first write is repeated once) the gauge
// reports itself sealed; panel 3 shows what it reported. False when the user
// declined or the gauge reports itself unsealed; `bSealed` when that read
// failed. A refused seal word stays in panel 1.
bool SealDevice(Bus &bus, Dialogs &dialogs, QWidget *parent, bool bSealed, const PanelSink &panel3);

// Shows a failed write's status in panel 1 again once the reads that followed
// it in the same command are done, so their "Communication Status OK" does
// not hide it.
void KeepFailureShown(Bus &bus, CommStatus status);

// The reset words with their pauses; the scan timer is off while they run and
// comes back when `ScanMode` is 1. Nothing is shown; both words are always
// sent, and the first failing status (or 0) is returned for callers that care.
CommStatus ResetDevice(Bus &bus, const ScanTimerSwitch &scanTimer);

// The handlers of the gauge-wide commands of the main window.
class DeviceCommands {
public:
    DeviceCommands(Bus &bus, Dialogs &dialogs, QWidget *window, ScanTimerSwitch scanTimer,
                   PanelSink panel3);

    void mnuOptionsSeal_Click();
    void cmdSeal_Click();
    void mnuOptionsUnseal_Click();
    void mnuSpecialOptionsReset_Click();
    // The reset itself; the first failing status of its writes, or 0.
    CommStatus ResetDevice();
    void mnuSpecialOptionsMonitor_Click();

private:
    void resumeScan();

    Bus &bus_;
    Dialogs &dialogs_;
    QWidget *window_;
    ScanTimerSwitch scanTimer_;
    PanelSink panel3_;
};
