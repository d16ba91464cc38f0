#pragma once

#include "sbs_registers.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// The decisions of the SBS monitor, apart from its widgets.

// The entry to read next: the first ticked entry after `scanIndex`, wrapping
// from numSbsRegs - 1 to 0, `scanIndex` itself examined last. -1 when none is
// ticked.
int NextScanEntry(int scanIndex, int numSbsRegs, const std::function<bool(int)> &ticked);

inline quint16 Word(quint8 high, quint8 low) { return quint16(high * 256 + low); }

// Value texts of the value rules.
QString UnsignedText(quint16 w);
QString SignedText(quint16 w);
QString TemperatureText(quint16 w);
QString ValueText(ValueRule rule, quint8 high, quint8 low, qint32 cedvValue);

// Four hex digits read as a signed 16-bit number.
qint32 SignedHexWord(const QString &hex);

// What the scan loop takes from the manufacturer data block (two hex digits
// per data byte): data byte 10 is the AFE status, bytes 11 (low) and 12
// (high) the CEDV value. A byte beyond the end of the block counts as 0.
struct ManufacturerData {
    quint8 afeStatus = 0;
    qint32 cedv = 0;
};
ManufacturerData ParseManufacturerData(const QString &hex);

// RemainingCapacity over FullChargeCapacity in percent, held to 0..100; 0
// when the full-charge capacity is not above 0.
float FuelLevel(qint32 lastRemCap, qint32 lastFcc);
QString FuelLevelText(float fuelLevel);

// Value texts of the static-data rows.
QString StaticWordText(StaticKind kind, quint8 high, quint8 low);
// The characters whose codes the hex text's byte pairs give.
QString BlockText(const QString &hex);

// The Scan and Log boxes as DoLogInfo sees them.
class ScanLogBoxes {
public:
    virtual ~ScanLogBoxes() = default;
    virtual bool scanTicked(int entry) const = 0;
    virtual bool logTicked(int entry) const = 0;
    virtual void tickScan(int entry) = 0;
    virtual void tickLog(int entry) = 0;
    // Captions over the BatteryStatus and pack-status bit rows.
    virtual void setStatusCaptions(const QString &battery, const QString &pack) = 0;
};

// Saves (bIsWrite true) the boxes of entries 0..numSbsRegs - 1 into the
// sections "Logging" and "Scanning" keyed by the short names, or restores
// them (only ticks: a missing key ticks its box and is written back); then
// sets the status-row captions.
void DoLogInfo(bool bIsWrite, ScanLogBoxes &boxes, int numSbsRegs, const QString &iniFileName);
