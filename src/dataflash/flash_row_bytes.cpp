/*
 * Converts one row's bytes between the sizes its constant needs, the text a read would show, and
 * the blank-separated hex a file holds; Battery Low rows carry two parts of equal width.
 */
#include "flash_row_bytes.h"

#include "flash_codec.h"
#include "flash_table.h"
#include "helpers.h"

#include <QStringList>

namespace {
int parts(const FlashConstant &c) { return c.conversion == FlashConversion::BatteryLow ? 2 : 1; }
} // namespace

bool FlashRowBytesFit(const FlashConstant &c, const FlashRowBytes &bytes)
{
    const int width = FlashReadWidth(c.type);
    if (width == 0 || bytes.part[0].size() != width)
        return false;
    // A row of one constant must leave its second part empty.
    return parts(c) == 2 ? bytes.part[1].size() == width : bytes.part[1].isEmpty();
}

QString FlashRowBytesShown(const FlashConstant &c, const FlashRowBytes &bytes)
{
    QString raw[2];
    for (int i = 0; i < parts(c); ++i)
        raw[i] = DecodeFlashBytes(c.type, bytes.part[i]);
    return FlashShownText(c, raw);
}

QString FlashRowBytesText(const FlashConstant &c, const FlashRowBytes &bytes)
{
    if (!FlashRowBytesFit(c, bytes))
        return QString();
    QStringList out;
    for (int i = 0; i < parts(c); ++i) {
        QByteArray b = bytes.part[i];
        // Bytes kept as c1 c2 L come out as "L c1 c2"; ParseFlashRowBytes turns them back.
        if (IsFlashString(c.type)) // the length byte sits before the characters
            b = b.right(1) + b.chopped(1);
        for (char x : b)
            out << Hex2(quint8(x));
    }
    return out.join(QLatin1Char(' '));
}

bool ParseFlashRowBytes(const FlashConstant &c, const QString &text, FlashRowBytes &bytes)
{
    bytes = FlashRowBytes();
    const QStringList hex = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int width = FlashReadWidth(c.type);
    // A row of width w needs exactly w tokens, or 2w for Battery Low; bytes stays empty on every
    // false return.
    if (width == 0 || hex.size() != width * parts(c))
        return false;
    FlashRowBytes parsed;
    for (int i = 0; i < hex.size(); ++i) {
        // Each token must be exactly two hex digits; the first w tokens fill part 0 and the rest
        // part 1.
        const qint16 b = hex[i].size() == 2 ? HexByteValue(hex[i]) : qint16(-1);
        if (b < 0)
            return false;
        parsed.part[i / width].append(char(b));
    }
    if (IsFlashString(c.type)) {
        const QByteArray s = parsed.part[0];
        parsed.part[0] = s.mid(1) + s.left(1);
    }
    bytes = parsed;
    return true;
}
