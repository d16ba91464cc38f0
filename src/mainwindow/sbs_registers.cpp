/*
 * Holds the fixed tables behind the SBS page: the 31 scan entries with their grid cells, units and
 * value rules, the short register names, the eight static-data rows and the status-bit captions.
 * Each table is a function-local static built on first call and handed out by reference. Small
 * helpers fit a name to a width and pick capacity and rate units from the capacity mode.
 */
#include "sbs_registers.h"

#include "gauge_commands.h"

const std::array<SbsScanEntry, kSbsScanEntries> &SbsScanTable()
{
    using U = UnitKind;
    using R = ValueRule;
    // The array index is the scan entry number that SbsEntry names and ShortRegisterNames follows:
    // entries 0..20 fill rows 1..21 of grid 0, entries 21..30 fill rows 1..10 of grid 1. Only
    // entries 0..4 are marked writable, the cells of rows 1..5 that IsSbsWritableRow accepts.
    // PackStatus is read for two entries, 24 taking its low byte and 25 its high byte.
    static const std::array<SbsScanEntry, kSbsScanEntries> table = {{
        {Gauge::ManufacturerAccess, 0, 1, "Manufacturer Access", "hex", U::Fixed, R::Hex4, true},
        {Gauge::RemainingCapacityAlarm, 0, 2, "Remaining Cap. Alarm", "mAh", U::Capacity,
         R::Unsigned, true},
        {Gauge::RemainingTimeAlarm, 0, 3, "Remaining Time Alarm", "min", U::Fixed, R::Unsigned,
         true},
        {Gauge::BatteryMode, 0, 4, "Battery Mode", "hex", U::Fixed, R::Hex4, true},
        {Gauge::AtRate, 0, 5, "At Rate", "mA", U::Rate, R::Signed, true},
        {Gauge::AtRateTimeToFull, 0, 6, "At Rate Time To Full", "min", U::Fixed, R::Unsigned,
         false},
        {Gauge::AtRateTimeToEmpty, 0, 7, "At Rate Time To Empty", "min", U::Fixed, R::Unsigned,
         false},
        {Gauge::AtRateOK, 0, 8, "At Rate OK", "", U::Fixed, R::Unsigned, false},
        {Gauge::Temperature, 0, 9, "Temperature", "\u00b0C", U::Fixed, R::Temperature, false},
        {Gauge::Voltage, 0, 10, "Voltage", "mV", U::Fixed, R::Unsigned, false},
        {Gauge::Current, 0, 11, "Current", "mA", U::Fixed, R::Signed, false},
        {Gauge::AverageCurrent, 0, 12, "Average Current", "mA", U::Fixed, R::Signed, false},
        {Gauge::MaxError, 0, 13, "Max Error", "%", U::Fixed, R::Unsigned, false},
        {Gauge::RelativeStateOfCharge, 0, 14, "Relative State of Charge", "%", U::Fixed,
         R::Unsigned, false},
        {Gauge::AbsoluteStateOfCharge, 0, 15, "Absolute State of Charge", "%", U::Fixed,
         R::Unsigned, false},
        {Gauge::RemainingCapacity, 0, 16, "Remaining Capacity", "mAh", U::Capacity, R::Unsigned,
         false},
        {Gauge::FullChargeCapacity, 0, 17, "Full Charge Capacity", "mAh", U::Capacity, R::Unsigned,
         false},
        {Gauge::RunTimeToEmpty, 0, 18, "Run Time to Empty", "min", U::Fixed, R::Unsigned, false},
        {Gauge::AverageTimeToEmpty, 0, 19, "Average Time to Empty", "min", U::Fixed, R::Unsigned,
         false},
        {Gauge::AverageTimeToFull, 0, 20, "Average Time to Full", "min", U::Fixed, R::Unsigned,
         false},
        {Gauge::ChargingCurrent, 0, 21, "Charging Current", "mA", U::Fixed, R::Unsigned, false},
        {Gauge::ChargingVoltage, 1, 1, "Charging Voltage", "mV", U::Fixed, R::Unsigned, false},
        {Gauge::BatteryStatus, 1, 2, "Battery Status", "hex", U::Fixed, R::Hex4, false},
        {Gauge::CycleCount, 1, 3, "Cycle Count", "", U::Fixed, R::Unsigned, false},
        {Gauge::PackStatus, 1, 4, "Pack Status", "hex", U::Fixed, R::Hex2Low, false},
        {Gauge::PackStatus, 1, 5, "Pack Config", "hex", U::Fixed, R::Hex2High, false},
        {Gauge::CellVoltage1, 1, 6, "Cell Voltage 1", "mV", U::Fixed, R::Unsigned, false},
        {Gauge::CellVoltage2, 1, 7, "Cell Voltage 2", "mV", U::Fixed, R::Unsigned, false},
        {Gauge::CellVoltage3, 1, 8, "Cell Voltage 3", "mV", U::Fixed, R::Unsigned, false},
        {Gauge::CellVoltage4, 1, 9, "Cell Voltage 4", "mV", U::Fixed, R::Unsigned, false},
        {-1, 1, 10, "CEDV", "mV", U::Fixed, R::Cedv, false},
    }};
    return table;
}

const std::array<QString, kShortNames> &ShortRegisterNames()
{
    // Parallel to the scan table by index, with one extra name at 31 for the AFE status byte; a
    // changed string changes the settings key that DoLogInfo reads and writes.
    static const std::array<QString, kShortNames> names = {
        QStringLiteral("MfAccess"),  QStringLiteral("RmCapAlm"), QStringLiteral("RmTmeAlm"),
        QStringLiteral("BattMode"),  QStringLiteral("@Rate"),    QStringLiteral("@RateFul"),
        QStringLiteral("@RateEmp "), QStringLiteral("@RateOK"),  QStringLiteral("Temp"),
        QStringLiteral("Voltage"),   QStringLiteral("Current"),  QStringLiteral("AvgCurr"),
        QStringLiteral("MaxError"),  QStringLiteral("RSOC"),     QStringLiteral("ASOC"),
        QStringLiteral("RemCap"),    QStringLiteral("FCC"),      QStringLiteral("RT-Empty"),
        QStringLiteral("AvTm2Emp"),  QStringLiteral("AvTm2Ful"), QStringLiteral("ChgCurr"),
        QStringLiteral("ChgVltg"),   QStringLiteral("BattStat"), QStringLiteral("CycleCnt"),
        QStringLiteral("PackStat"),  QStringLiteral("PackConf"), QStringLiteral("Cell_V_1"),
        QStringLiteral("Cell_V_2"),  QStringLiteral("Cell_V_3"), QStringLiteral("Cell_V_4"),
        QStringLiteral("CEDV"),      QStringLiteral("AFE Sts"),
    };
    return names;
}

QString FitText(const QString &text, int width)
{
    // Cuts first, then pads: FitText("Voltage", 8) gives "Voltage " and FitText("@RateEmp ", 8)
    // drops the trailing blank to give "@RateEmp".
    return text.left(width).leftJustified(width, u' ');
}

QString CapacityUnit(bool capacityModeMw)
{
    return capacityModeMw ? QStringLiteral("10mWh") : QStringLiteral("mAh");
}

QString RateUnit(bool capacityModeMw)
{
    return capacityModeMw ? QStringLiteral("10mW") : QStringLiteral("mA");
}

QString EntryUnit(int entry, bool capacityModeMw)
{
    // std::array::at throws std::out_of_range for an entry outside 0..30. Entry 1 (Capacity) gives
    // "10mWh" in mW mode and "mAh" otherwise; entry 4 (Rate) gives "10mW" or "mA".
    const SbsScanEntry &e = SbsScanTable().at(entry);
    switch (e.unitKind) {
    case UnitKind::Capacity:
        return CapacityUnit(capacityModeMw);
    case UnitKind::Rate:
        return RateUnit(capacityModeMw);
    case UnitKind::Fixed:
        break;
    }
    // Fixed entries keep the unit text written in the table.
    return QString::fromUtf8(e.unit);
}

const std::array<StaticRow, kStaticRows> &StaticDataTable()
{
    using K = StaticKind;
    // Row r of gSBS(2) is index r - 1, so the order here is the grid's order.
    static const std::array<StaticRow, kStaticRows> rows = {{
        {Gauge::DesignCapacity, "Design Capacity", "mAh", K::Word},
        {Gauge::DesignVoltage, "Design Voltage", "mV", K::Word},
        {Gauge::SpecificationInfo, "Specification Info", "", K::Hex},
        {Gauge::ManufactureDate, "Manufacture Date", "", K::Date},
        {Gauge::SerialNumber, "Serial Number", "", K::Word},
        {Gauge::ManufacturerName, "Manufacturer Name", "", K::Block},
        {Gauge::DeviceName, "Device Name", "", K::Block},
        {Gauge::DeviceChemistry, "Device Chemistry", "", K::Block},
    }};
    return rows;
}

QString StatusBitCaption(int row, int bit)
{
    // bit 7 first
    static const char *const captions[kStatusRows][8] = {
        {"INIT", "DSG", "FC", "FD", "EC3", "EC2", "EC1", "EC0"},
        {"OCA", "TCA", "-", "OTA", "TDA", "-", "RCA", "RTA"},
        {"AFE", "EDV2", "SEAL", "VDQ", "-", "SOV", "CVOV", "CVUV"},
        {"-", "-", "-", "BRWO", "OCCHG", "OCDSG", "SCCHG", "SCDSG"},
    };
    // Rows outside 0..3 or bits outside 0..7 give an empty string. Captions are listed from bit 7,
    // hence index 7 - bit: row 0, bit 0 is EC0 and bit 7 is INIT.
    if (row < 0 || row >= kStatusRows || bit < 0 || bit > 7)
        return QString();
    return QString::fromLatin1(captions[row][7 - bit]);
}
