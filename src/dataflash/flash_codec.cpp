/*
 * Converts between the text shown for a data-flash constant and its bytes in flash, according to
 * the type code. Integers are clamped, rounded and stored most significant byte first, with
 * negatives wrapped into the unsigned range. Hex types take their bytes from digit pairs, and the
 * float uses the gauge's 4-byte format. Strings are Latin-1 text padded to the field's width, plus
 * a separate length byte. EncodeFlashText serves writes and DecodeFlashBytes serves reads.
 * FlashTypeWidth and FlashReadWidth tell callers how many bytes each transfer covers.
 */
#include "flash_codec.h"

#include "helpers.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The number in a text, limited and rounded for an integer constant; a
// negative value is stored as floor(v) + 2^bits.
quint32 IntegerBytes(const QString &text, double low, double high, double wrap)
{
    // Text without a number gives NaN, which is written as 0.
    double v = Val(text);
    if (std::isnan(v))
        v = 0;
    v = std::clamp(v, low, high);
    // Example: "-1.5" as Signed16 gives floor -2, plus 65536, which is 65534 (FF FE). "40000" as
    // Unsigned16 is clamped to 65535.
    if (v < 0)
        v = std::floor(v) + wrap;
    return quint32(RoundHalfEven(v));
}

} // namespace

int FlashTypeWidth(qint16 type)
{
    switch (type) {
    case FlashSigned16:
    case FlashUnsigned16:
    case FlashHex16:
        return 2;
    case FlashSigned8:
    case FlashUnsigned8:
    case FlashHex8:
        return 1;
    case FlashFloat:
        return 4;
    default:
        break;
    }
    // FlashString(n) is 0x81 + n, so subtracting 0x81 gives n, which ranges from 1 to 255.
    return IsFlashString(type) ? type - 0x81 : 0;
}

int FlashReadWidth(qint16 type) { return FlashTypeWidth(type) + (IsFlashString(type) ? 1 : 0); }

QString FloatToHex(double x)
{
    if (std::isnan(x))
        x = 0;
    if (x == 0)
        x = 0.00001;
    const bool negative = x < 0;
    x = std::fabs(x);
    int e = 0;
    qint64 m = 0;
    if (std::isinf(x)) {
        e = 256;
    } else {
        // frexp gives a fraction in [0.5, 1), so the mantissa's top bit is always set; that bit is
        // then replaced by the sign.
        int k = 0;
        const double fraction = std::frexp(x, &k); // x = fraction * 2^k, fraction in [0.5, 1)
        e = k + 128;
        m = qint64(RoundHalfEven(std::ldexp(fraction, 24)));
        // A fraction that rounds up to 2^24 is renormalised to 2^23 with the exponent one higher.
        if (m == (qint64(1) << 24)) {
            m = qint64(1) << 23;
            ++e;
        }
    }
    if (e > 255) {
        e = 255;
        m = 0xFFFFFF;
    } else if (e < 0) {
        // A too-small value becomes 0, which in turn is written as 0.00001.
        return FloatToHex(0);
    }
    quint8 high = quint8(m >> 16);
    if (!negative)
        high &= 0x7F;
    else
        high |= 0x80;
    // Example: 1.0 gives frexp 0.5 with k 1, so e is 129 and m is 0x800000; the sign bit is
    // cleared, giving "81000000". -1.0 gives "81800000".
    return Hex2(e) + Hex2(high) + Hex2(quint8(m >> 8)) + Hex2(quint8(m));
}

double BytesToFloat(quint8 e, quint8 b1, quint8 b2, quint8 b3)
{
    // OR-ing in 0x80 restores the hidden top bit. Example: 81 00 00 00 gives 2^23 × 2^(129-152),
    // which is 1.
    const double mantissa = double((quint32(b1 | 0x80) << 16) | (quint32(b2) << 8) | b3);
    const double magnitude = std::ldexp(mantissa, int(e) - 128 - 24);
    return (b1 & 0x80) ? -magnitude : magnitude;
}

namespace {
// Gauges pad their strings with blanks, NUL or 0xFF bytes.
bool IsStringPadding(char c) { return c == ' ' || c == '\0' || c == '\xFF'; }
} // namespace

// Example: "AB  " gives 2, and an all-padding field gives 0.
quint8 FlashStringLength(const QByteArray &chars)
{
    int n = chars.size();
    while (n > 0 && IsStringPadding(chars[n - 1]))
        --n;
    return quint8(n);
}

bool IsFlashStringText(const QString &text)
{
    // Empty text passes.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

FlashEncode EncodeFlashText(qint16 type, QString &sValue, QByteArray &data, quint8 &lengthByte)
{
    data.clear();
    lengthByte = 0;
    // Words are stored most significant byte first.
    auto word = [&data](quint32 w) {
        data.append(char(w >> 8));
        data.append(char(w & 0xFF));
    };
    switch (type) {
    case FlashSigned16:
        word(IntegerBytes(sValue, -32768, 32767, 65536));
        return FlashEncode::Ok;
    case FlashUnsigned16:
        word(IntegerBytes(sValue, 0, 65535, 0));
        return FlashEncode::Ok;
    case FlashSigned8:
        data.append(char(IntegerBytes(sValue, -128, 127, 256)));
        return FlashEncode::Ok;
    case FlashUnsigned8:
        data.append(char(IntegerBytes(sValue, 0, 255, 0)));
        return FlashEncode::Ok;
    case FlashHex16: {
        // The first two characters make the high byte and the next two the low byte. A pair that
        // is not hex gives a negative value and refuses the text.
        const qint16 high = HexByteValue(sValue.mid(0, 2));
        const qint16 low = HexByteValue(sValue.mid(2, 2));
        if (high < 0 || low < 0)
            return FlashEncode::BadHex;
        data.append(char(high));
        data.append(char(low));
        return FlashEncode::Ok;
    }
    case FlashHex8: {
        const qint16 b = HexByteValue(sValue);
        if (b < 0)
            return FlashEncode::BadHex;
        data.append(char(b));
        return FlashEncode::Ok;
    }
    case FlashFloat: {
        // The float goes through FloatToHex's eight digits, one byte per pair.
        const QString h = FloatToHex(Val(sValue));
        for (int i = 0; i < 4; ++i)
            data.append(char(HexByteValue(h.mid(2 * i, 2))));
        return FlashEncode::Ok;
    }
    default:
        break;
    }
    if (!IsFlashString(type))
        return FlashEncode::NotAType;
    if (!IsFlashStringText(sValue))
        return FlashEncode::BadCharacters;
    const int n = FlashTypeWidth(type);
    // Example: "vk" in a 4-character field becomes "vk  " with length byte 2, and "vk44100"
    // becomes "vk44".
    sValue = sValue.left(n).leftJustified(n, QLatin1Char(' '));
    data = sValue.toLatin1();
    lengthByte = FlashStringLength(data);
    return FlashEncode::Ok;
}

QString DecodeFlashBytes(qint16 type, const QByteArray &data)
{
    // Bytes missing from data read as 0.
    auto b = [&data](int i) { return i < data.size() ? quint8(data[i]) : quint8(0); };
    const quint32 w = quint32(b(0)) << 8 | b(1);
    switch (type) {
    case FlashSigned16:
        // Example: FF FE gives w 65534, so the text is "-2".
        return w <= 32767 ? QString::number(w) : QStringLiteral("-") + QString::number(65536 - w);
    case FlashUnsigned16:
        return QString::number(w);
    case FlashHex16:
        return Hex2(b(0)) + Hex2(b(1));
    case FlashSigned8:
        return b(0) <= 127 ? QString::number(b(0))
                           : QStringLiteral("-") + QString::number(256 - b(0));
    case FlashUnsigned8:
        return QString::number(b(0));
    case FlashHex8:
        return Hex2(b(0));
    case FlashFloat:
        return NumText(BytesToFloat(b(0), b(1), b(2), b(3)));
    default:
        break;
    }
    if (!IsFlashString(type))
        return QString();
    // Trailing blanks stay, as the gauge holds them; NUL and 0xFF padding is
    // no text.
    const int n = FlashTypeWidth(type);
    QByteArray text = data.left(n);
    // A length byte larger than the field leaves every character, as truncate keeps them all.
    // Example: "ABC " with length 3 gives "ABC", and with length 4 gives "ABC ".
    if (data.size() > n)
        text.truncate(quint8(data[n]));
    while (!text.isEmpty() && (text.back() == '\0' || text.back() == '\xFF'))
        text.chop(1);
    return QString::fromLatin1(text);
}
