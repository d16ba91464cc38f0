/*
 * Reads and writes single settings in the INI file that AppState names, and turns setting texts
 * into flags, 16-bit integers, floats and colour values. Each conversion returns false and leaves
 * its output alone when the text is not a number or falls outside the target's range. Write
 * refuses once the program is ending.
 */
#include "settings_file.h"

#include "app_state.h"
#include "ini_file.h"
#include "numbers.h"
#include "read_ini.h"

#include <cmath>
#include <limits>

namespace Settings {

QString Read(const AppState &state, const QString &section, const QString &key,
             const QString &defaultValue)
{
    return ReadINI(section, key, defaultValue, state.IniFileName);
}

bool Write(const AppState &state, const QString &section, const QString &key, const QString &value)
{
    // Nothing is saved once the program is ending.
    if (state.ending())
        return false;
    return WriteProfileString(section, key, value, state.IniFileName);
}

QString FlagText(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

bool IsTrueWord(const QString &text) { return text == QLatin1String("True"); }

bool ToBoolean(const QString &text, bool &flag)
{
    const QString t = text.trimmed();
    // The words are tried before IsNumeric so "true" and "FALSE" are accepted. Numbers come after:
    // "2" or "-1" are true and "0" is false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        flag = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        flag = false;
        return true;
    }
    if (!IsNumeric(t))
        return false;
    flag = Val(t) != 0.0;
    return true;
}

bool ToInt16(const QString &text, qint16 &value)
{
    if (!IsNumeric(text))
        return false;
    // Rounding comes before the range check: "32767.4" rounds to 32767 and passes, while "32767.6"
    // rounds to 32768 and fails. Halves go to even, so "2.5" gives 2.
    const double v = RoundHalfEven(Val(text));
    if (!std::isfinite(v) || v < -32768.0 || v > 32767.0)
        return false;
    value = qint16(v);
    return true;
}

bool ToSingle(const QString &text, float &value)
{
    if (!IsNumeric(text))
        return false;
    const double v = Val(text);
    // Values beyond float's largest finite magnitude are refused rather than turned into infinity.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return false;
    value = float(v);
    return true;
}

bool ToColorValue(const QString &text, quint32 &value)
{
    if (!IsNumeric(text))
        return false;
    const double v = RoundHalfEven(Val(text));
    if (!std::isfinite(v) || v < 0.0 || v > double(0xFFFFFF))
        return false;
    value = quint32(v);
    return true;
}

QColor ColorFromValue(quint32 value)
{
    // Red is the low byte: 15724527 (0xEFEFEF) gives 239,239,239 and 255 gives pure red.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 ValueFromColor(const QColor &color)
{
    // toRgb converts colours held in other specs first, so the channel reads are RGB.
    const QColor c = color.toRgb();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

bool IsUsbPort(qint16 commPort) { return commPort >= 10; }

int CommPortMenuIndex(qint16 commPort)
{
    // Example: 12 gives 3 (USB), 2 gives 2 and 5 gives 0.
    if (IsUsbPort(commPort))
        return 3;
    if (commPort == 1 || commPort == 2)
        return commPort;
    return 0;
}

} // namespace Settings
