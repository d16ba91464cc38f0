// The SBS editor's parsers: for each writable row, a text taken gives the
// bytes of the value it says, and the read-back of those bytes shows that
// value; a text refused leaves the bytes alone.
#include "fuzz_support.h"
#include "numbers.h"
#include "sbs_write.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
bool isHexWord(const QString &text)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

// Every word reads back as a text that names that word again.
void checkReadBack(int row, quint16 word)
{
    const QString shown = FormatSbsReadBack(row, word);
    bool ok = false;
    if (row == 1 || row == 4) {
        check(shown.size() == 4 && shown == shown.toUpper());
        check(shown.toUInt(&ok, 16) == word && ok);
    } else if (row == 5) {
        const int v = shown.toInt(&ok);
        check(ok && v >= -32768 && v <= 32767 && quint16(v) == word);
    } else {
        check(shown.toUInt(&ok) == word && ok);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint16 anyWord = quint16(data[0] << 8 | data[1]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QString text = size % 2 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);

    for (int row = 0; row <= 6; ++row) {
        if (!IsSbsWritableRow(row)) {
            check(row == 0 || row == 6);
            continue;
        }
        check(SbsWriteCommand(row) == row - 1);
        checkReadBack(row, anyWord);

        quint8 high = 0x77, low = 0x66;
        QString message = QStringLiteral("old");
        const bool taken = ParseSbsWrite(row, text, high, low, message);
        if (!taken) {
            check(high == 0x77 && low == 0x66);
            check(!message.isEmpty());
            continue;
        }
        check(message.isEmpty());
        const quint16 word = quint16(high << 8 | low);
        checkReadBack(row, word);
        const QString shown = FormatSbsReadBack(row, word);
        if (row == 1 || row == 4) {
            check(isHexWord(text));
            check(shown == text.toUpper().rightJustified(4, u'0'));
            continue;
        }
        // a decimal row: the text is a number in the row's range
        check(IsNumeric(text));
        const double v = Val(text);
        if (row == 5) {
            check(v >= -32768 && v <= 32767);
            check(shown.toInt() == (v < 0 ? int(std::floor(v)) : int(RoundHalfEven(v))));
        } else {
            check(v >= 0 && v <= 65535);
            check(shown.toLong() == long(RoundHalfEven(v)));
        }
    }
    // a hex row takes exactly the texts of one to four hex digits
    quint8 high = 0, low = 0;
    QString message;
    check(ParseSbsWrite(1, text, high, low, message) == isHexWord(text));
    return 0;
}
