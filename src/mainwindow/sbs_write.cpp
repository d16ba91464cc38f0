/*
 * Turns an editor's text into a word for one of the five writable SBS registers, writes it over
 * the bus and formats what the register reads back. The row decides the format: hex for rows 1 and
 * 4, signed decimal for row 5, unsigned for rows 2 and 3.
 */
#include "sbs_write.h"

#include "bus.h"
#include "dialogs.h"
#include "helpers.h"

namespace {

enum class Format { HexWord, Unsigned, Signed };

Format formatOf(int row)
{
    switch (row) {
    case 1:
    case 4:
        return Format::HexWord;
    case 5:
        return Format::Signed;
    default:
        return Format::Unsigned;
    }
}

} // namespace

bool IsSbsWritableRow(int row) { return row >= 1 && row <= 5; }

// Row 1 writes command 0 and row 5 command 4; callers check the row with IsSbsWritableRow first.
quint8 SbsWriteCommand(int row) { return quint8(row - 1); }

bool ParseSbsWrite(int row, const QString &text, quint8 &high, quint8 &low, QString &message)
{
    qint16 ms = 0;
    qint16 ls = 0;
    // The text helpers give 0 on success; the message is set per format and cleared only on
    // success, and high and low stay untouched on refusal.
    int result = 1;
    switch (formatOf(row)) {
    case Format::HexWord:
        result = HexTextToBytes(text, ms, ls);
        message = QStringLiteral("Please enter a valid hex word");
        break;
    case Format::Unsigned:
        result = DecTextToBytes(text, ms, ls);
        message = QStringLiteral("Please enter a valid unsigned integer");
        break;
    case Format::Signed:
        // The unsigned rows' message, as the gauge tool has always shown it.
        result = SignedDecTextToBytes(text, ms, ls);
        message = QStringLiteral("Please enter a valid unsigned integer");
        break;
    }
    if (result != 0)
        return false;
    message.clear();
    high = quint8(ms);
    low = quint8(ls);
    return true;
}

QString FormatSbsReadBack(int row, quint16 word)
{
    switch (formatOf(row)) {
    case Format::HexWord:
        return Hex4(word);
    case Format::Signed:
        // Two's complement by hand: 65535 reads back as "-1", 32768 as "-32768".
        if (word > 32767)
            return QStringLiteral("-") + QString::number(65536 - int(word));
        return QString::number(word);
    case Format::Unsigned:
        break;
    }
    return QString::number(word);
}

std::optional<QString> WriteSbsRegister(Bus &bus, Dialogs &dialogs, QWidget *parent, int row,
                                        const QString &text)
{
    if (!IsSbsWritableRow(row))
        return std::nullopt;
    quint8 high = 0;
    quint8 low = 0;
    QString message;
    if (!ParseSbsWrite(row, text, high, low, message)) {
        dialogs.tell(parent, message);
        return std::nullopt;
    }
    const quint8 command = SbsWriteCommand(row);
    const CommStatus written = bus.CommWriteWord(command, high, low);
    quint8 readHigh = 0;
    quint8 readLow = 0;
    // The read-back runs even after a refused write, so the cell can show the value the register
    // actually holds.
    const CommStatus readBack = bus.CommReadWordRetry(command, readHigh, readLow);
    // Panel 1 ends on a refused write, not on the read-back's "OK". Scanning
    // goes on right after the edit and would replace it at once, so the first
    // failure is also said in a message.
    if (written != Status::Ok)
        bus.ShowCommStatus(written);
    // A failed write is reported ahead of the read-back's status; if only the write fails, the
    // message names it and the read-back still updates the cell.
    const CommStatus failure = written != Status::Ok ? written : readBack;
    if (failure != Status::Ok)
        dialogs.tell(parent, CommStatusText(failure));
    if (readBack != Status::Ok)
        return std::nullopt;
    return FormatSbsReadBack(row, quint16(readHigh << 8 | readLow));
}
