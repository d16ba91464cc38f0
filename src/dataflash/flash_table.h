#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <array>

// How a row's Value text and the codec's text convert into each other.
enum class FlashConversion {
    AsIs,          // the text goes unchanged both ways
    Scaled,        // raw = x * mul1 / div * mul2 + add; shown by `pattern`
    Version,       // "01.10" <-> 272
    MfrDate,       // "2004-11-30" <-> packed date
    PackConfig,    // as is; sets the test voltage from bit 0
    BatteryLow,    // x * 655.36 over two bytes (46 high, 227 low)
    SenseResistor, // 306.25 / x
};

// One data-flash constant: its place on the flash grids and in data flash.
struct FlashConstant {
    int page; // grid index 0..2
    int row;  // 1..28
    const char *name;
    const char *unit;
    int address;
    qint16 type;
    FlashConversion conversion = FlashConversion::AsIs;
    // Scaled: raw = x * mul1 / div * mul2 + add, shown = (r - add) * ... as
    // the inverse, in the display pattern ("" = general text).
    double mul1 = 1, div = 1, mul2 = 1, add = 0;
    const char *pattern = "";
};

constexpr int kFlashPages = 3;
constexpr int kFlashRowsPerPage = 28;
constexpr int kFlashConstants = kFlashPages * kFlashRowsPerPage;
// Page 2, rows 9 to 16: the calibration constants.
constexpr int kCalibrationPage = 2;
constexpr int kFirstCalibrationRow = 9;
constexpr int kLastCalibrationRow = 16;
// "Battery Low %": its low byte lives apart from the high byte.
constexpr int kBatteryLowLowAddress = 227;

// The 84 constants in page and row order.
const std::array<FlashConstant, kFlashConstants> &FlashConstants();
// The constant on a page and row; nullptr when there is none.
const FlashConstant *FlashConstantAt(int page, int row);
// The constant of that name (exact); nullptr when there is none.
const FlashConstant *FlashConstantNamed(const QString &name);
// Every data-flash address a row's bytes take: a string's length byte
// included, both bytes of "Battery Low %".
QVector<int> FlashRowAddresses(const FlashConstant &c);
// The constant whose row takes `address`; nullptr when none does.
const FlashConstant *FlashConstantAtAddress(int address);
inline bool IsCalibrationRow(int page, int row)
{
    return page == kCalibrationPage && row >= kFirstCalibrationRow && row <= kLastCalibrationRow;
}

// The codec text of the constants of a row for a Value text (two for
// "Battery Low %": high, then low). False when the text cannot be written
// (a "Sense Resistor" text whose gain is not 1 to 65535).
bool FlashRawTexts(const FlashConstant &c, const QString &valueText, QString raw[2]);
// Why a Value text cannot be written to its row: a row of a number type
// takes only a text that is one number (blanks around it allowed), "Sense
// Resistor" only one whose gain 306.25 / x rounds to 1..65535, the date row
// only a date "YYYY-MM-DD" that the packed date word stores and gives back
// unchanged, a string row only characters of the gauge's 8-bit set. Hex and
// "Version" texts are left to the codec and the row's conversion.
enum class FlashTextFault { None, NoNumber, NoDate, NoGain, BadCharacters };
FlashTextFault FlashValueTextFault(const FlashConstant &c, const QString &valueText);
// A date "YYYY-MM-DD" that the packed date word holds and gives back as the
// same text: year 1980 to 2107, month 1 to 12, day 1 to 31 (not every one
// a calendar day: gauges hold such dates, and they load back from a file).
bool IsFlashDate(const QString &text);
// The gain a "Sense Resistor" text stands for: 306.25 / x rounded half to
// even (the empty text counts as 1 ohm). False when it is not 1 to 65535.
bool SenseResistorGain(const QString &valueText, double &gain);
// The Value text for the codec text(s) of a row.
QString FlashShownText(const FlashConstant &c, const QString raw[2]);
// The test voltage that a "Pack Configuration" text selects: "14.4" when
// bit 0 of the hex text is set, else "10.8".
QString TestVoltageFor(const QString &packConfiguration);
