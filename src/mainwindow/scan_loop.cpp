/*
 * Runs the live SBS monitor one timer tick at a time. tmrScan_Timer counts ticks and skips any
 * tick while the bus is busy. Otherwise it either fills the Calibration read-outs, or reads the
 * manufacturer data block and seal state on every 16th tick, then picks the next ticked entry with
 * NextScanEntry and hands it to readEntry. readEntry reads the register, moves the yellow
 * highlight from the previous cell to this one, writes the value text and updates the Last* values
 * that auto-cycling and the fuel gauge use. readFailed_ records each entry's last read so
 * lastReadFailed can answer for the data log.
 */
#include "scan_loop.h"

#include "app_state.h"
#include "bus.h"
#include "device_commands.h"
#include "flex_grid.h"
#include "gauge_commands.h"
#include "helpers.h"
#include "numbers.h"
#include "sbs_registers.h"
#include "scan_logic.h"

namespace {
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);

// Sets the flag for its lifetime and clears it on every return path out of tmrScan_Timer.
class Guard {
public:
    explicit Guard(bool &flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }

private:
    bool &flag_;
};
} // namespace

ScanLoop::ScanLoop(AppState &state, Bus &bus, ScanView &view)
    : state_(state), bus_(bus), view_(view)
{
}

void ScanLoop::tmrScan_Timer()
{
    // A tick that arrives while the previous one is still inside this method is dropped rather
    // than nested.
    if (running_)
        return;
    Guard guard(running_);

    // 30000 is a multiple of 16: the 16-tick rhythm runs on across the wrap.
    TickCounter = (TickCounter + 1) % 30000;
    // The tick counter has already advanced, so a busy bus does not slow the 16-tick rhythm.
    if (state_.CommBusy)
        return;

    if (view_.calibrationPageActive()) {
        calibrationReadouts();
        return;
    }

    if (TickCounter % 16 == 0)
        everySixteenthTick();

    FlexGrid *grids[2] = {view_.sbsGrid(0), view_.sbsGrid(1)};
    for (FlexGrid *g : grids)
        if (g)
            g->setCol(1);

    const int numSbsRegs = view_.numSbsRegs();
    // Example: with 5 entries, ScanIndex 4 and only entry 1 ticked, the search wraps past 0 and
    // returns 1; with nothing ticked the tick ends without a read.
    const int next =
        NextScanEntry(ScanIndex, numSbsRegs, [this](int i) { return view_.scanTicked(i); });
    if (next < 0)
        return;
    ScanIndex = next;

    // The fuel gauge is shown only when both capacities it divides are being scanned.
    view_.setFuelLevelVisible(view_.sbsPageVisible() &&
                              view_.scanTicked(SbsEntry::RemainingCapacity) &&
                              view_.scanTicked(SbsEntry::FullChargeCapacity));

    if (view_.autoCycleOn())
        view_.CheckAutoCycle(LastBatteryStatus, LastFcc, LastRemCap, LastVoltage, LastCurrent);

    // Before the first read PrevRow is 0; it is moved to 1 so the first un-highlight in readEntry
    // lands on row 1 of grid PrevGrid.
    if (PrevRow == 0)
        PrevRow = 1;

    readEntry(ScanIndex);
}

// The CEDV value comes from the manufacturer data block, so its failure is that block's failure.
// Indices outside readFailed_ report false.
bool ScanLoop::lastReadFailed(int entry) const
{
    if (entry == kCedvEntry)
        entry = kAfeStatusEntry;
    return entry >= 0 && entry < int(readFailed_.size()) && readFailed_[size_t(entry)];
}

void ScanLoop::calibrationReadouts()
{
    // Panel 4 carries the AFE status from everySixteenthTick; it is blanked while the Calibration
    // page is active.
    view_.setPanelText(4, QString());
    quint8 high = 0, low = 0;
    // Each read clears high and low first and records its outcome under the SBS entry, so
    // lastReadFailed reflects calibration reads too; a failed read leaves its read-out as it was.
    const auto read = [&](int entry, quint8 command) {
        high = low = 0;
        const bool ok = bus_.CommReadWordRetry(command, high, low) == 0;
        readFailed_[size_t(entry)] = !ok;
        return ok;
    };
    if (read(SbsEntry::Temperature, Gauge::Temperature))
        view_.setCalMeasTemperature(TemperatureText(Word(high, low)));
    if (read(SbsEntry::Voltage, Gauge::Voltage))
        view_.setCalMeasVoltage(UnsignedText(Word(high, low)));
    if (read(SbsEntry::Current, Gauge::Current))
        view_.setCalMeasCurrent(SignedText(Word(high, low)));
}

void ScanLoop::everySixteenthTick()
{
    QString block;
    // On failure the AFE texts, bit row 3 and CedvValue keep their last values.
    readFailed_[kAfeStatusEntry] = bus_.CommReadBlock(Gauge::ManufacturerData, block) != 0;
    if (!readFailed_[kAfeStatusEntry]) {
        const ManufacturerData d = ParseManufacturerData(block);
        view_.setPanelText(4, QStringLiteral("AFE Status: ") + Hex2(d.afeStatus));
        view_.setAfeStatusHex(Hex2(d.afeStatus));
        view_.BoldRegisterBits(3, d.afeStatus);
        CedvValue = d.cedv;
    }
    // The seal state is read on every 16th tick whether or not the block read succeeded.
    ReadSealState(bus_, [this](const QString &text) { view_.setPanelText(3, text); });
}

void ScanLoop::readEntry(int i)
{
    // Entries with a negative command are not read from the bus; their value text is made from
    // zero bytes and CedvValue.
    const SbsScanEntry &e = SbsScanTable().at(i);
    quint8 high = 0, low = 0;
    if (e.command >= 0) {
        readFailed_[size_t(i)] = bus_.CommReadWordRetry(quint8(e.command), high, low) != 0;
        // A failed read leaves the highlight, PrevGrid/PrevRow and the cell as they were.
        if (readFailed_[size_t(i)])
            return;
    }

    // The previous cell's highlight is cleared before PrevGrid and PrevRow move to this entry; a
    // missing grid skips the clearing.
    if (FlexGrid *prev = view_.sbsGrid(PrevGrid))
        prev->setCellBackColor(PrevRow, 1, kWhite);
    PrevGrid = e.grid;
    PrevRow = e.row;
    FlexGrid *g = view_.sbsGrid(e.grid);
    if (!g)
        return;
    g->setCellBackColor(e.row, 1, kYellow);
    g->setTextMatrix(e.row, 1, ValueText(e.rule, high, low, CedvValue));

    switch (i) {
    case SbsEntry::RemainingCapacityAlarm:
    case SbsEntry::AtRate:
    case SbsEntry::RemainingCapacity:
    case SbsEntry::FullChargeCapacity:
        // Capacity entries get their unit text in column 2, which follows the mode that bit 7 of
        // BatteryMode's high byte sets.
        g->setTextMatrix(e.row, 2, EntryUnit(i, view_.capacityModeMw()));
        g->setCol(1);
        break;
    default:
        break;
    }

    // The Last* values are read back from the cell text, so they are in the form ValueText shows
    // rather than raw register words.
    const auto cellValue = [&] { return CLng(Val(g->TextMatrix(e.row, 1))); };
    switch (i) {
    case SbsEntry::BatteryMode:
        view_.setCapacityModeMw((high & 0x80) != 0);
        break;
    case SbsEntry::Voltage:
        LastVoltage = cellValue();
        break;
    case SbsEntry::Current:
        LastCurrent = cellValue();
        break;
    case SbsEntry::RemainingCapacity:
        LastRemCap = cellValue();
        break;
    case SbsEntry::FullChargeCapacity: {
        LastFcc = cellValue();
        // Only the FullChargeCapacity read recomputes the level, using whatever LastRemCap holds.
        // Example: LastRemCap 1500 and LastFcc 3000 give 50.
        const float level = FuelLevel(LastRemCap, LastFcc);
        view_.showFuelLevel(FuelLevelText(level), level);
        break;
    }
    case SbsEntry::BatteryStatus:
        // The cell holds four hex digits; SignedHexWord turns "8000" into -32768. Bit rows 1 and 0
        // then take the high and low bytes.
        LastBatteryStatus = SignedHexWord(g->TextMatrix(e.row, 1));
        view_.BoldRegisterBits(1, high);
        view_.BoldRegisterBits(0, low);
        break;
    case SbsEntry::PackStatus:
        view_.BoldRegisterBits(2, low);
        break;
    default:
        break;
    }
}
