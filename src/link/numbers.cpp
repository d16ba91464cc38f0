/*
 * Converts between numbers and text in the C locale, whatever locale the process uses. Val,
 * StartsWithNumber and IsNumeric scan a text with the same prefix readers: hexPrefix for "&H"
 * numbers, and decimalPrefix for sign, digits, point and exponent. parseDecimal then hands the
 * measured prefix to strtod. NumText and SngText share shortText, which picks fixed or exponent
 * form from the exponent after rounding, and FormatNumber prints the count of decimals that a
 * pattern shows. Every C-library conversion runs while a CNumbers object is alive, so the thread's
 * locale is switched for just that call and restored after it.
 */
#include "numbers.h"

#include <QByteArray>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The application object hands the user's locale to the C library, where a
// German desktop would read "0.07" as 0 and write "2,5". Every conversion
// here runs in the C locale instead, for this thread only.
class CNumbers {
public:
    // Installs the C locale for this thread and keeps the previous one; the destructor puts it
    // back, and copying is deleted so it is restored only once.
    CNumbers() : old_(uselocale(c())) {}
    ~CNumbers() { uselocale(old_); }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    static locale_t c()
    {
        // Created once on first use and then shared; if newlocale fails, the global locale is used
        // instead.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return locale ? locale : LC_GLOBAL_LOCALE;
    }
    locale_t old_;
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Text without blanks, as the reader sees it.
QString squeezeBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out.append(c);
    return out;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Length of the decimal number at the start of s (0 when none).
int decimalPrefix(const QString &s)
{
    // A sign is optional, then digits, then at most one point with more digits; "-.5" gives 3,
    // while "." alone gives 0 because digits counts both sides of the point.
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent marker counts only with at least one digit after it: for "1.5e" the length stays
    // 3, and for "1d3" it becomes 3.
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        int expDigits = 0;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            i = j;
    }
    return i;
}

double parseDecimal(const QString &s, int len)
{
    // The prefix holds only ASCII characters, so Latin-1 keeps it intact; strtod knows no "d"
    // exponent, so "1d3" is passed as "1E3" and gives 1000.
    QByteArray bytes = s.left(len).toLatin1();
    for (char &c : bytes)
        if (c == 'd' || c == 'D')
            c = 'E';
    const CNumbers c;
    return std::strtod(bytes.constData(), nullptr);
}

// Length of the "&H..." hexadecimal number at the start (0 when none).
int hexPrefix(const QString &s, double *value)
{
    // "&H1F" gives 31 and length 4; "&H" with no hex digit after it is no number, so 0 comes back
    // and value is left untouched.
    if (s.size() < 3 || s[0] != u'&' || (s[1] != u'H' && s[1] != u'h'))
        return 0;
    double v = 0;
    int i = 2;
    while (i < s.size() && hexDigit(s[i]) >= 0) {
        v = v * 16 + hexDigit(s[i]);
        ++i;
    }
    if (i == 2)
        return 0;
    *value = v;
    return i;
}

QString trimZeros(QString mantissa)
{
    if (mantissa.contains(u'.')) {
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
    }
    return mantissa;
}

QString shortText(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    if (value == 0)
        return QStringLiteral("0");
    const CNumbers c;
    char buf[64];
    // Printing in exponent form first yields the exponent after rounding: 999999.96 at 7 digits
    // prints as 1.000000e+06, so exponent 6 and 0 decimals give "1000000".
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    // buf: [-]d.ddddde[+-]xx ; the exponent after rounding to `digits` digits
    QString e = QString::fromLatin1(buf);
    const int ePos = e.indexOf(u'e');
    const int exponent = e.mid(ePos + 1).toInt();
    // Exponents below -4, or at least the digit count, use exponent form: 0.00001 gives "1E-05"
    // and 1.5e15 at 15 digits gives "1.5E+15", while 0.0001 stays fixed.
    if (exponent < -5 + 1 || exponent >= digits) {
        QString mant = trimZeros(e.left(ePos));
        const QString sign = exponent < 0 ? QStringLiteral("-") : QStringLiteral("+");
        return mant + u'E' + sign + QString::number(std::abs(exponent)).rightJustified(2, u'0');
    }
    // The decimals bring the total to `digits` significant digits: 0.0001 at 15 digits has
    // exponent -4, so 18 decimals print "0.000100000000000000", which trimZeros cuts to "0.0001".
    const int decimals = std::max(0, digits - 1 - exponent);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return trimZeros(QString::fromLatin1(buf));
}

} // namespace

double Val(const QString &text)
{
    // Blanks are dropped everywhere, not only in front, so "1 2" reads as 12; a hex prefix wins,
    // and a text with neither kind of number gives 0.
    const QString s = squeezeBlanks(text);
    double hex = 0;
    if (hexPrefix(s, &hex) > 0)
        return hex;
    const int len = decimalPrefix(s);
    return len > 0 ? parseDecimal(s, len) : 0.0;
}

bool StartsWithNumber(const QString &text)
{
    const QString s = squeezeBlanks(text);
    double hex = 0;
    return hexPrefix(s, &hex) > 0 || decimalPrefix(s) > 0;
}

bool IsNumeric(const QString &text)
{
    // The same blanks that Val skips, and no other white space: a number
    // behind a no-break space reads as 0 there, so it is no number here.
    qsizetype first = 0, last = text.size();
    // Only the outer blanks are cut here, so "1 2" is not numeric even though Val reads it as 12.
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    const QString s = text.mid(first, last - first);
    if (s.isEmpty())
        return false;
    double hex = 0;
    // The whole text must be one number: "12abc" and "1.5e" have a prefix shorter than the text
    // and fail.
    if (hexPrefix(s, &hex) == s.size())
        return true;
    return decimalPrefix(s) == s.size();
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double r = std::round(value);
    // Only an exact half takes the even neighbour: 2.5 becomes 2*round(1.25) = 2, 3.5 becomes 4
    // and -2.5 becomes -2; every other value keeps std::round.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return r;
}

qint32 CLng(double value)
{
    const double r = RoundHalfEven(value);
    if (std::isnan(r))
        return 0;
    // Rounded values at or beyond the limits saturate instead of overflowing the cast, and NaN
    // gives 0 above.
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(r);
}

qint16 CInt(double value)
{
    const qint32 v = CLng(value);
    // The 32-bit result is clamped to the 16-bit range, so 40000.4 gives 32767.
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return qint16(v);
}

QString NumText(double value) { return shortText(value, 15); }

QString SngText(float value) { return shortText(double(value), 7); }

QString FormatNumber(double value, const QString &pattern)
{
    // The decimals are the "0" or "#" characters right after the point: "##0.00" gives 2, and a
    // pattern with no point gives 0.
    const int point = pattern.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#');
             ++i)
            ++decimals;
    // Non-finite values take NumText's "NaN", "Inf" or "-Inf".
    if (!std::isfinite(value))
        return NumText(value);
    const CNumbers c;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    QString out = QString::fromLatin1(buf);
    // "-0.00" reads as zero
    if (out.startsWith(u'-')) {
        bool allZero = true;
        for (QChar c : out)
            if (c.isDigit() && c != u'0')
                allZero = false;
        if (allZero)
            out.remove(0, 1);
    }
    return out;
}
