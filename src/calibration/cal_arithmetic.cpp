/*
 * Turns the gauge's readings and the typed reference values into new calibration constants and
 * grid texts, with no bus or page access. Computations that can fail return a CalcStatus and write
 * their result through a reference only on Ok, while the range checks are separate predicates the
 * caller applies.
 */
#include "cal_arithmetic.h"

#include "numbers.h"

#include <cmath>

namespace {
constexpr double kTwoTo32 = 4294967296.0;

// Inclusive bounds checked on the double before narrowing, since converting an out-of-range double
// to an integer is undefined.
bool FitsInt16(double v) { return v >= -32768.0 && v <= 32767.0; }
bool FitsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }
} // namespace

QString CalcErrorText(CalcStatus status)
{
    switch (status) {
    case CalcStatus::Overflow:
        return QStringLiteral("Overflow 6");
    case CalcStatus::DivisionByZero:
        return QStringLiteral("Division by zero 11");
    case CalcStatus::Ok:
        break;
    }
    return QString();
}

int SignedCurrentReading(quint8 high, quint8 low)
{
    const int word = high * 256 + low;
    // 0xF8 and 0x30 give 63536, read as -2000.
    return word > 32767 ? word - 65536 : word;
}

double CurrentAverage(int first, int second, int third)
{
    return (double(first) + second + third) / 3.0;
}

CalcStatus NewCurrentGain(double oldGain, double typed, double average, double &newGain)
{
    if (average == 0.0)
        return CalcStatus::DivisionByZero;
    const double gain = oldGain * typed / average;
    // Catches an infinite or NaN product; newGain is left untouched on any failure.
    if (!std::isfinite(gain))
        return CalcStatus::Overflow;
    newGain = gain;
    return CalcStatus::Ok;
}

CalcStatus GainText(double newGain, QString &text)
{
    const double rounded = RoundHalfEven(newGain);
    if (!FitsInt32(rounded))
        return CalcStatus::Overflow;
    text = QString::number(qint64(rounded));
    return CalcStatus::Ok;
}

bool GainInRange(double gainFromText) { return gainFromText >= 1.0 && gainFromText <= 65535.0; }

bool CurrentAverageInRange(double average) { return average >= -2500.0 && average <= -1500.0; }

bool TypedCurrentInRange(double typed) { return typed >= -3000.0 && typed <= -1000.0; }

// A gain of 32767 gives 1/3600, about 0.000277778.
float CcDelta(double newGain) { return float(newGain / 32767.0 / 3600.0); }

QString CcDeltaText(float ccDelta) { return NumText(kTwoTo32 * double(ccDelta)); }

bool CcDeltaMatches(double readBack, float ccDelta)
{
    return std::fabs(readBack / kTwoTo32 - double(ccDelta)) < 0.000001;
}

QString SenseResistorCellText(double gain) { return FormatNumber(306.25 / gain, "##0.0000"); }

QString CcDeltaCellText(double readBack)
{
    return FormatNumber(readBack / kTwoTo32, "##0.0000000");
}

float VoltageAverage(quint16 first, quint16 second)
{
    return float((double(first) + second) / 2.0);
}

bool TypedVoltageInRange(float typed) { return typed >= 7500.0f && typed <= 18000.0f; }

CalcStatus NewVref(float typed, float average, double oldVref, qint16 &newVref)
{
    if (average == 0.0f)
        return CalcStatus::DivisionByZero;
    // The ratio is a single-precision quotient, then scaled in double.
    const float ratio = typed / average;
    // 12000 / 10000 as a float is 1.2000000477, times 1000 floors to 1200.
    const double v = std::floor(double(ratio) * oldVref);
    if (!FitsInt16(v))
        return CalcStatus::Overflow;
    newVref = qint16(v);
    return CalcStatus::Ok;
}

// The word 2981 gives 298.1 K, 24.95 degrees C.
float MeasuredTemperature(quint16 word) { return float(word / 10.0 - 273.15); }

bool TypedTemperatureInRange(double typed) { return typed >= 15.0 && typed <= 35.0; }

CalcStatus TemperatureOffset(double typed, float measured, qint16 &offset)
{
    // Only the 16-bit fit is checked here; the 8-bit range is TemperatureOffsetInRange's.
    const double r = RoundHalfEven((typed - double(measured)) * 10.0);
    if (!FitsInt16(r))
        return CalcStatus::Overflow;
    offset = qint16(r);
    return CalcStatus::Ok;
}

bool TemperatureOffsetInRange(int offset) { return offset >= -128 && offset <= 127; }

QString TemperatureOffsetCellText(double readBack) { return FormatNumber(readBack / 10.0, "#0.0"); }

qint32 BoardOffset(qint32 externalTotal, qint32 internalTotal, int passes)
{
    // Each total is divided by the passes before subtracting: 1000 and 400 over 4 passes give 250
    // - 100 = 150, which BoardOffsetInRange then rejects.
    return CLng(double(externalTotal) / passes - double(internalTotal) / passes);
}

bool BoardOffsetInRange(qint32 offset) { return offset >= -128 && offset <= 127; }
