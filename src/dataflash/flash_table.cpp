/*
 * Holds the fixed table of 84 data-flash constants, each with its grid page and row, data-flash
 * address, codec type and the conversion between the Value text a user edits and the codec text.
 * BuildTable fills the table once, and FlashConstantAt, FlashConstantNamed and
 * FlashConstantAtAddress find entries by position, name or covered byte. FlashRawTexts turns a
 * Value text into one or two codec texts, and FlashShownText turns them back; both switch on the
 * row's conversion. FlashValueTextFault checks a text before it is written.
 */
#include "flash_table.h"

#include "flash_codec.h"
#include "helpers.h"
#include "numbers.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using C = FlashConversion;
// 2 to the 32nd as a double, the multiplier of "CC Delta", so its raw value is the shown value
// times 4294967296.
constexpr double k2p32 = 4294967296.0;

// A row whose text passes unchanged; the conversion and scale fields keep their defaults (AsIs,
// factors 1, add 0, empty pattern).
FlashConstant AsIs(int page, int row, const char *name, const char *unit, int address, qint16 type)
{
    return {page, row, name, unit, address, type};
}

// A row converted by raw = x * mul1 / div * mul2 + add and shown back through `pattern`; an empty
// pattern shows the number as general text.
FlashConstant Scaled(int page, int row, const char *name, const char *unit, int address,
                     qint16 type, double mul1, double div, double mul2, double add,
                     const char *pattern)
{
    return {page, row, name, unit, address, type, C::Scaled, mul1, div, mul2, add, pattern};
}

// A row with one of the dedicated conversions; its scale fields keep their defaults.
FlashConstant Special(int page, int row, const char *name, const char *unit, int address,
                      qint16 type, FlashConversion conversion)
{
    return {page, row, name, unit, address, type, conversion};
}

// The entries must stay in page then row order with exactly 28 per page, because FlashConstantAt
// finds a row by its position in the array, not by the page and row fields.
std::array<FlashConstant, kFlashConstants> BuildTable()
{
    const qint16 U16 = FlashUnsigned16, S16 = FlashSigned16, H16 = FlashHex16;
    const qint16 U8 = FlashUnsigned8, S8 = FlashSigned8, H8 = FlashHex8;
    return {{
        Special(0, 1, "Version", "", 204, U16, C::Version),
        AsIs(0, 2, "Remaining Time Alarm", "min", 0, U16),
        AsIs(0, 3, "Remaining Cap Alarm", "mAh", 2, U16),
        AsIs(0, 4, "Design Voltage", "mV", 4, U16),
        AsIs(0, 5, "Specification Info", "hex", 6, H16),
        Special(0, 6, "MfrDate(yyyy-mm-dd)", "", 8, U16, C::MfrDate),
        AsIs(0, 7, "Serial Number", "", 10, U16),
        AsIs(0, 8, "Cycle Count", "", 12, U16),
        AsIs(0, 9, "Manufacturer Name", "", 15, FlashString(11)),
        AsIs(0, 10, "Device Name", "", 27, FlashString(7)),
        AsIs(0, 11, "Device Chemistry", "", 35, FlashString(4)),
        Special(0, 12, "Pack Configuration", "hex", 40, H8, C::PackConfig),
        AsIs(0, 13, "Gauge Configuration", "hex", 41, H8),
        AsIs(0, 14, "Misc Configuration", "hex", 42, H8),
        Scaled(0, 15, "Deadband", "nV", 43, U8, 1, 290, 1, 0, ""),
        Scaled(0, 16, "Self Discharge Rate", "%/dy", 44, U8, 100, 1, 1, 0, ""),
        Scaled(0, 17, "Electronics Load", "uA", 45, U8, 1, 3, 1, 0, ""),
        Special(0, 18, "Battery Low %", "%", 46, U8, C::BatteryLow),
        AsIs(0, 19, "Near Full", "mAh", 47, U16),
        AsIs(0, 20, "Design Capacity", "mAh", 49, U16),
        AsIs(0, 21, "Full Charge Capacity", "mAh", 53, U16),
        AsIs(0, 22, "Cycle Count Thresh", "mAh", 55, U16),
        AsIs(0, 23, "Charging Voltage", "mV", 57, U16),
        AsIs(0, 24, "Pre-charge Voltage", "mV", 59, U16),
        AsIs(0, 25, "Fast Charging Current", "mA", 61, S16),
        AsIs(0, 26, "Maint Charging Curr", "mA", 63, S16),
        AsIs(0, 27, "Pre-charge Current", "mA", 65, S16),
        Scaled(0, 28, "Pre-charge Temp", "\u00B0C", 67, U8, 10, 1, 1, 0, "##0.0"),

        Scaled(1, 1, "Fast Charge Term", "%", 70, U8, 2.56, 1, 1, -1, "##0.00"),
        AsIs(1, 2, "Fully Charged Clear", "%", 71, U8),
        AsIs(1, 3, "Current Taper Thresh", "mA", 72, S16),
        AsIs(1, 4, "Current Taper Vltg", "mV", 74, U16),
        Scaled(1, 5, "Taper Termination Min", "mA", 77, U8, 40, 3600, 256, 0, "##0.0"),
        AsIs(1, 6, "Maximum Over Chg", "mAh", 78, U16),
        Scaled(1, 7, "Charge Efficiency", "%", 81, U8, 2.56, 1, 1, -1, "##0.00"),
        Scaled(1, 8, "Maximum Temp", "\u00B0C", 83, U16, 10, 1, 1, 0, "##0.0"),
        Scaled(1, 9, "Temp Hysteresis", "\u00B0C", 85, U8, 10, 1, 1, 0, "##0.0"),
        AsIs(1, 10, "Overload Current", "mA", 88, U16),
        AsIs(1, 11, "Overvoltage Margin", "mV", 90, U16),
        AsIs(1, 12, "Overcurrent Margin", "mA", 92, S16),
        AsIs(1, 13, "Cell OV Set", "mV", 96, U16),
        AsIs(1, 14, "Cell OV Reset", "mV", 207, U16),
        AsIs(1, 15, "Cell UV Set", "mV", 98, U16),
        AsIs(1, 16, "Cell UV Reset", "mV", 209, U16),
        AsIs(1, 17, "Terminate Voltage", "mV", 100, U16),
        AsIs(1, 18, "Safety Voltage", "mV", 104, U16),
        Scaled(1, 19, "Safety Temperature", "\u00B0C", 106, U16, 10, 1, 1, 0, "##0.0"),
        AsIs(1, 20, "VOC 75", "mV", 110, U16),
        AsIs(1, 21, "VOC 50", "mV", 115, U16),
        AsIs(1, 22, "VOC 25", "mV", 120, U16),
        AsIs(1, 23, "Emf (EDV0)", "mV", 132, U16),
        AsIs(1, 24, "EDV C0 (EDV1)", "(mV)", 134, U16),
        AsIs(1, 25, "EDV R0 (EDV2)", "(mV)", 136, U16),
        AsIs(1, 26, "EDV T0", "", 138, U16),
        AsIs(1, 27, "EDV R1", "", 140, U16),
        AsIs(1, 28, "EDV TC", "", 142, U8),

        AsIs(2, 1, "EDV C1", "", 143, U8),
        Scaled(2, 2, "Learning Low Temp", "\u00B0C", 155, U8, 10, 1, 1, 0, "##0.0"),
        AsIs(2, 3, "AFE Brnout/Shutdn V", "hex", 177, H8),
        AsIs(2, 4, "AFE Over Curr Dsg", "hex", 178, H8),
        AsIs(2, 5, "AFE Over Curr Chg", "hex", 179, H8),
        AsIs(2, 6, "AFE Over Curr Delay", "hex", 180, H8),
        AsIs(2, 7, "AFE Short Circ Thrsh", "hex", 182, H8),
        AsIs(2, 8, "AFE Short Circ Delay", "hex", 183, H8),
        AsIs(2, 9, "AFE Vref", "mV", 184, U16),
        Special(2, 10, "Sense Resistor", "Ohm", 186, U16, C::SenseResistor),
        Scaled(2, 11, "CC Delta", "mAh", 188, FlashFloat, k2p32, 1, 1, 0, "##0.0000000"),
        AsIs(2, 12, "CC Offset", "", 193, S16),
        AsIs(2, 13, "DSC Offset", "", 195, S8),
        AsIs(2, 14, "ADC Offset", "", 196, S8),
        Scaled(2, 15, "Temperature Offset", "\u00B0C", 197, S8, 10, 1, 1, 0, "##0.0"),
        AsIs(2, 16, "Board Offset", "", 198, S8),
        AsIs(2, 17, "Cell Bal Thresh", "mV", 215, S16),
        AsIs(2, 18, "Cell Bal Window", "mV", 217, S16),
        AsIs(2, 19, "Cell Bal Minimum", "mV", 219, U8),
        AsIs(2, 20, "Cell Ball Interval", "sec", 220, U8),
        AsIs(2, 21, "AFE Check Time", "sec", 228, U8),
        AsIs(2, 22, "AFE Fail Limit", "", 211, S16),
        Scaled(2, 23, "Sleep Current Thresh", "mA", 229, U8, 2, 1, 1, 0, "##0.0"),
        AsIs(2, 24, "Sleep Time", "sec", 231, U8),
        AsIs(2, 25, "Shutdown Timer", "sec", 232, U8),
        AsIs(2, 26, "Chrgr Detect Curr", "mA", 233, U8),
        AsIs(2, 27, "Autocal/Sleep", "", 234, U16),
        AsIs(2, 28, "SOV Time", "sec", 236, U8),
    }};
}

// The hexadecimal number at the start of a text; no digit gives 0.
qint64 LeadingHex(const QString &text)
{
    qint64 value = 0;
    // Example: "1F:x" gives 31, stopping at the colon. The loop also stops once the value passes
    // 0xFFFFFFFF, so the digit that crosses it is still added but no later one.
    for (QChar c : text) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        // Any non-ASCII character ends the number, whatever its upper case is.
        if (d < 0 || c.unicode() > 127)
            break;
        value = value * 16 + d;
        if (value > 0xFFFFFFFFLL)
            break;
    }
    return value;
}

// Formats with the row's display pattern, or with NumText when the pattern is empty.
QString Shown(double value, const char *pattern)
{
    return *pattern ? FormatNumber(value, QString::fromLatin1(pattern)) : NumText(value);
}

} // namespace

// Built on the first call and kept for the program's life; C++ runs that first initialization once
// even with concurrent callers.
const std::array<FlashConstant, kFlashConstants> &FlashConstants()
{
    static const std::array<FlashConstant, kFlashConstants> table = BuildTable();
    return table;
}

// Pages are 0-based and rows 1-based: page 2, row 10 gives index 2 * 28 + 10 - 1 = 65, "Sense
// Resistor". Out-of-range input gives nullptr instead of an index past the array.
const FlashConstant *FlashConstantAt(int page, int row)
{
    if (page < 0 || page >= kFlashPages || row < 1 || row > kFlashRowsPerPage)
        return nullptr;
    return &FlashConstants()[size_t(page * kFlashRowsPerPage + row - 1)];
}

// Addresses come in this order: a string's length byte at address - 1 first, then
// FlashTypeWidth(type) bytes from address, then for "Battery Low %" its separate low byte at 227.
QVector<int> FlashRowAddresses(const FlashConstant &c)
{
    QVector<int> addresses;
    if (IsFlashString(c.type))
        addresses << c.address - 1;
    for (int i = 0; i < FlashTypeWidth(c.type); ++i)
        addresses << c.address + i;
    if (c.conversion == FlashConversion::BatteryLow)
        addresses << kBatteryLowLowAddress;
    return addresses;
}

// Linear search in table order that builds each row's address list; the first row covering the
// address wins, and an address no row covers gives nullptr.
const FlashConstant *FlashConstantAtAddress(int address)
{
    for (const FlashConstant &c : FlashConstants())
        if (FlashRowAddresses(c).contains(address))
            return &c;
    return nullptr;
}

const FlashConstant *FlashConstantNamed(const QString &name)
{
    // Looked up for every row of every file read or written: no text is
    // built per constant.
    static const QHash<QString, const FlashConstant *> byName = [] {
        // When two constants share a name, the first in table order is kept, so a lookup returns
        // it.
        QHash<QString, const FlashConstant *> names;
        for (const FlashConstant &c : FlashConstants())
            if (!names.contains(QString::fromUtf8(c.name)))
                names.insert(QString::fromUtf8(c.name), &c);
        return names;
    }();
    // An unknown name, or one with different case or blanks, gives nullptr.
    return byName.value(name, nullptr);
}

// Always sets raw[0] and clears raw[1] first, so only "Battery Low %" leaves a second text. For
// AsIs and PackConfig the Value text itself is the codec text.
bool FlashRawTexts(const FlashConstant &c, const QString &valueText, QString raw[2])
{
    raw[0] = valueText;
    raw[1].clear();
    // x is used only by the Scaled and BatteryLow cases.
    const double x = Val(valueText);
    switch (c.conversion) {
    case C::AsIs:
    case C::PackConfig:
        return true;
    case C::Scaled: {
        // A number too large for a double is still limited by the codec, not
        // turned into a text that reads as 0.
        const double r = x * c.mul1 / c.div * c.mul2 + c.add;
        raw[0] = NumText(
            std::clamp(r, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
        return true;
    }
    case C::Version: {
        const int dot = valueText.indexOf(QLatin1Char('.'));
        // A text without a dot gives an empty codec text, not a number.
        if (dot < 0) {
            raw[0].clear();
            return true;
        }
        // The part before the dot is the high byte and the part after it the low byte, each read
        // as hex: "01.10" gives 1 * 256 + 16 = 272.
        raw[0] = QString::number(LeadingHex(valueText.left(dot).trimmed()) * 256 +
                                 LeadingHex(valueText.mid(dot + 1)));
        return true;
    }
    case C::MfrDate: {
        const qint32 date = EncodeDate(valueText);
        // A date that EncodeDate reports as overflowing is written as 0.
        raw[0] = QString::number(date == kEncodeDateOverflow ? 0 : date);
        return true;
    }
    case C::BatteryLow: {
        // Example: 10 gives 6553.6; if CLng makes that 6554, the high text is 6554 >> 8 = 25 and
        // the low text 6554 & 255 = 154.
        const qint32 v = CLng(x * 655.36);
        raw[0] = QString::number(v >> 8);
        raw[1] = QString::number(v & 255);
        return true;
    }
    case C::SenseResistor: {
        // A gain the constant cannot hold would be limited, and one of 0
        // measures no current at all. The gain checked is the gain written: a
        // quotient just past a half could round the other way once shown to
        // 15 digits.
        double gain = 0;
        if (!SenseResistorGain(valueText, gain))
            return false;
        // gain is already whole from RoundHalfEven, so the cast drops no fraction.
        raw[0] = QString::number(qint64(gain));
        return true;
    }
    }
    // Reached only for a conversion value outside the listed cases.
    return true;
}

FlashTextFault FlashValueTextFault(const FlashConstant &c, const QString &valueText)
{
    switch (c.conversion) {
    case C::PackConfig:
    case C::Version:
        return FlashTextFault::None;
    case C::MfrDate:
        return IsFlashDate(valueText) ? FlashTextFault::None : FlashTextFault::NoDate;
    case C::SenseResistor: {
        if (valueText.isEmpty())
            return FlashTextFault::None; // taken as 1
        if (!IsNumeric(valueText))
            return FlashTextFault::NoNumber;
        double gain = 0;
        return SenseResistorGain(valueText, gain) ? FlashTextFault::None : FlashTextFault::NoGain;
    }
    case C::AsIs:
        if (IsFlashString(c.type))
            return IsFlashStringText(valueText) ? FlashTextFault::None
                                                : FlashTextFault::BadCharacters;
        if (c.type == FlashHex16 || c.type == FlashHex8)
            return FlashTextFault::None;
        break;
    case C::Scaled:
    case C::BatteryLow:
        break;
    }
    // Reached by Scaled and BatteryLow rows and by AsIs rows that are neither strings nor hex.
    return IsNumeric(valueText) ? FlashTextFault::None : FlashTextFault::NoNumber;
}

bool IsFlashDate(const QString &text)
{
    // Anchored, so the whole text must be the date: "2004-11-30 " with a trailing blank fails.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    // Each field is checked on its own: "2005-02-31" passes, while "1979-06-01" and "2004-13-01"
    // fail.
    return year >= 1980 && year <= 2107 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool SenseResistorGain(const QString &valueText, double &gain)
{
    // Example: the empty text gives 306.25, rounded to 306. A text whose Val is 0 gives an
    // infinite quotient and a negative one a negative gain, and both are refused. A resistance
    // large enough that the quotient rounds to 0 is refused too.
    const double ohms = valueText.isEmpty() ? 1.0 : Val(valueText);
    gain = RoundHalfEven(306.25 / ohms);
    return std::isfinite(gain) && gain >= 1 && gain <= 65535;
}

// Inverse of FlashRawTexts for each conversion, reading raw[0], plus raw[1] for "Battery Low %".
QString FlashShownText(const FlashConstant &c, const QString raw[2])
{
    const double r = Val(raw[0]);
    switch (c.conversion) {
    case C::AsIs:
    case C::PackConfig:
        return raw[0];
    case C::Scaled:
        // Example: raw 455 for "Pre-charge Temp" gives (455 - 0) / 1 * 1 / 10 = 45.5, shown "45.5"
        // by "##0.0".
        return Shown((r - c.add) / c.mul2 * c.div / c.mul1, c.pattern);
    case C::Version: {
        // The raw value is rounded and held to 0..65535. The first two and last two characters of
        // its Hex4 text are joined by a dot, which pairs 272 with "01.10".
        const QString h = Hex4(qint64(std::clamp(RoundHalfEven(r), 0.0, 65535.0)));
        return h.left(2) + QLatin1Char('.') + h.right(2);
    }
    case C::MfrDate:
        return DecodeDate(CLng(r));
    case C::BatteryLow:
        // Example: high 25 and low 154 give (25 * 256 + 154) / 655.36 = 6554 / 655.36, shown
        // "10.00".
        return FormatNumber((r * 256 + Val(raw[1])) / 655.36, QStringLiteral("##0.00"));
    case C::SenseResistor:
        // A raw 0 is taken as 1, so it shows "306.2500" instead of dividing by zero; raw 306 shows
        // 306.25 / 306 as "1.0008".
        return FormatNumber(306.25 / (r == 0 ? 1.0 : r), QStringLiteral("##0.0000"));
    }
    return raw[0];
}

QString TestVoltageFor(const QString &packConfiguration)
{
    // Example: "0D" has bit 0 set and selects "14.4", while "0C" selects "10.8". A text with no
    // leading hex digit counts as 0.
    return (LeadingHex(packConfiguration.trimmed()) & 1) ? QStringLiteral("14.4")
                                                         : QStringLiteral("10.8");
}
