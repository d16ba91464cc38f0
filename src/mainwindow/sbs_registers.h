#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// How the 16-bit word of a scanned register becomes the text of its value cell.
enum class ValueRule {
    Hex4,        // four hex digits
    Hex2Low,     // low byte, two hex digits
    Hex2High,    // high byte, two hex digits
    Unsigned,    // 0..65535
    Signed,      // -32768..32767
    Temperature, // tenths of a kelvin as degrees Celsius, "##0.00"
    Cedv         // no read: the CEDV value of the manufacturer data block
};

// Where a unit cell's text comes from.
enum class UnitKind { Fixed, Capacity, Rate };

// One scanned register: the command read, the value cell (column 1 of `row`
// in grid `grid`), the name and unit cells, and the value rule.
struct SbsScanEntry {
    int command; // -1: no read (CEDV)
    int grid;
    int row;
    const char *name;
    const char *unit; // as laid out at start-up
    UnitKind unitKind;
    ValueRule rule;
    bool writable;
};

constexpr int kSbsScanEntries = 31; // entries 0..30
constexpr int kShortNames = 32;     // 31 is the AFE status byte
constexpr int kCedvEntry = 30;
constexpr int kRowsGrid0 = 21; // entries 0..20 in gSBS(0)

// Entries with a follow-up in the scan loop.
namespace SbsEntry {
constexpr int RemainingCapacityAlarm = 1;
constexpr int BatteryMode = 3;
constexpr int AtRate = 4;
constexpr int Temperature = 8;
constexpr int Voltage = 9;
constexpr int Current = 10;
constexpr int RemainingCapacity = 15;
constexpr int FullChargeCapacity = 16;
constexpr int BatteryStatus = 22;
constexpr int PackStatus = 24;
} // namespace SbsEntry

const std::array<SbsScanEntry, kSbsScanEntries> &SbsScanTable();

// The short register names; settings keys as they stand (one keeps a
// trailing blank), data-log column titles when fitted to eight characters.
const std::array<QString, kShortNames> &ShortRegisterNames();
// `text` cut or filled with blanks to `width` characters.
QString FitText(const QString &text, int width);

// Capacity and rate units by the capacity mode (BatteryMode bit 15).
QString CapacityUnit(bool capacityModeMw);
QString RateUnit(bool capacityModeMw);
// The unit cell text of a scan entry in the given capacity mode.
QString EntryUnit(int entry, bool capacityModeMw);

// Static-data grid gSBS(2), rows 1..8.
enum class StaticKind { Word, Hex, Date, Block };
struct StaticRow {
    int command;
    const char *name;
    const char *unit;
    StaticKind kind;
};
constexpr int kStaticRows = 8;
const std::array<StaticRow, kStaticRows> &StaticDataTable(); // index = row - 1

// Status-bit captions: row 0 BatteryStatus low byte, 1 its high byte, 2 pack
// status, 3 AFE status; bit 0 is the least significant.
constexpr int kStatusRows = 4;
QString StatusBitCaption(int row, int bit);
