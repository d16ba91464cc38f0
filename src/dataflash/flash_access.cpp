/*
 * Reads and writes a gauge's data-flash constants over the bus one byte per transaction, or writes
 * them into the in-memory FlashImage instead. ReadWriteFlashConstant checks the constant's address
 * span, gets its bytes from the codec or from raw bytes the caller supplies, and sends them in the
 * order PlacementOf gives. It then reads them back through ReadFlashByte, passing each reply's
 * high byte as the carry of the next address command. The read-back is compared with what was sent
 * to detect ReadBackDiffers. FlashStatusText gives words for the FlashStatus codes and leaves
 * every other status to CommStatusText.
 */
#include "flash_access.h"

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "dialogs.h"
#include "gauge_commands.h"
#include "helpers.h"

#include <QVector>

namespace {

constexpr int kFlashSize = 256;

// Where each byte of a constant goes, in the order of the transactions.
struct Placement {
    // Writes go in ascending address order. A string's length byte comes last, after all its
    // characters have been written.
    QVector<int> writeOrder; // indexes into the bytes at A..; -1 the length byte
    QVector<int> readOrder;  // indexes into the bytes at A..
};

// Example: FlashString(3) gives writeOrder {0, 1, 2, -1} and readOrder {0, 1, 2}; the length byte
// is read separately, after the characters. A float writes 0..3 but reads in the order 1, 0, 3, 2.
Placement PlacementOf(qint16 type)
{
    Placement p;
    const int width = FlashTypeWidth(type);
    for (int i = 0; i < width; ++i)
        p.writeOrder << i;
    if (IsFlashString(type))
        p.writeOrder << -1;
    if (type == FlashFloat)
        p.readOrder = {1, 0, 3, 2};
    else
        for (int i = 0; i < width; ++i)
            p.readOrder << i;
    return p;
}

} // namespace

// The FlashStatus codes are matched first, so they never reach CommStatusText.
QString FlashStatusText(CommStatus status)
{
    switch (status) {
    case FlashStatus::ReadBackDiffers:
        return QStringLiteral("Read-back differs");
    case FlashStatus::Refused:
        return QStringLiteral("Entry refused");
    case FlashStatus::NoNumber:
        return QStringLiteral("Not a number");
    case FlashStatus::NoDate:
        return QStringLiteral(
            "Not a date YYYY-MM-DD of year 1980 to 2107, month 1 to 12 and day 1 to 31");
    case FlashStatus::NoValue:
        return QStringLiteral("No value");
    case FlashStatus::NoGain:
        return QStringLiteral("Not a resistance from 0.0047 to 612 Ohm (a gain of 1 to 65535)");
    case FlashStatus::BadCharacters:
        return QStringLiteral("Characters the gauge cannot store");
    default:
        break;
    }
    return CommStatusText(status);
}

CommStatus WriteFlashByte(Bus &bus, quint8 address, quint8 data)
{
    return bus.CommWriteWord(Gauge::FlashWriteByte, data, address);
}

CommStatus ReadFlashByte(Bus &bus, quint8 address, quint8 &data, quint8 &carry)
{
    CommStatus status = bus.CommWriteWord(Gauge::FlashSetAddress, carry, address);
    if (status != Status::Ok)
        return status;
    quint8 high = 0, low = 0;
    status = bus.CommReadWord(Gauge::FlashReadByte, high, low);
    if (status != Status::Ok)
        return status;
    // Outputs are assigned only after both transactions have succeeded.
    data = low;
    carry = high;
    return Status::Ok;
}

CommStatus ReadWriteFlashConstant(FlashLink &link, qint16 iType, int yAddr, QString &sValue,
                                  bool bWrite, bool bRead, bool bImage, FlashBytesIO *io)
{
    AppState &state = link.bus.state();
    state.clock->processPending(QEventLoop::AllEvents);
    // The outputs are reset before any early return, so a refused or empty call leaves readOk
    // false and both buffers empty.
    if (io) {
        io->readOk = false;
        io->read.clear();
        io->written.clear();
    }
    // With neither flag set, nothing is sent and sValue keeps its text.
    if (!bWrite && !bRead)
        return Status::Ok;

    const int width = FlashTypeWidth(iType);
    const bool isString = IsFlashString(iType);
    // A string starts one byte lower, at its length byte. Example: FlashString(10) at 0x30 spans
    // 0x2F to 0x39.
    const int first = isString ? yAddr - 1 : yAddr;
    const int last = yAddr + width - 1;
    // The gauge has 256 bytes; FlashImage has room for a few more.
    const bool device = bRead || (bWrite && !bImage);
    const int end = device ? kFlashSize : int(state.FlashImage.size());
    // A width of 0 means the code is no type.
    if (width == 0 || first < 0 || last >= end) {
        link.dialogs.tell(
            link.window,
            device ? QStringLiteral("6  Overflow Error in ReadWriteFlashConstant")
                   : QStringLiteral("9  Subscript out of range Error in ReadWriteFlashConstant"));
        return FlashStatus::Refused;
    }
    const Placement placement = PlacementOf(iType);

    CommStatus result = Status::Ok;
    QByteArray written;
    quint8 lengthByte = 0;
    bool wroteAll = false;
    if (bWrite) {
        // Raw bytes are used only when they are exactly FlashReadWidth long; otherwise the text is
        // converted. For a string the last raw byte is the length byte, and sValue is replaced by
        // the text those bytes decode to.
        if (io && io->useBytes && io->bytes.size() == FlashReadWidth(iType)) {
            written = io->bytes.left(width);
            if (isString) {
                lengthByte = quint8(io->bytes[width]);
                sValue = DecodeFlashBytes(iType, io->bytes);
            }
        } else {
            // The encoder works on a copy, so sValue changes only when encoding succeeds (a string
            // then comes back cut and padded).
            QString text = sValue;
            switch (EncodeFlashText(iType, text, written, lengthByte)) {
            case FlashEncode::Ok:
                break;
            case FlashEncode::BadCharacters:
                return FlashStatus::BadCharacters; // the caller names the row
            case FlashEncode::BadHex:
            case FlashEncode::NotAType:
                link.dialogs.tell(link.window, QStringLiteral("Bad Hex Entry!"));
                return FlashStatus::Refused;
            }
            sValue = text;
        }
        // The bytes are recorded in the same form a read gives, with a string's length byte after
        // its characters.
        if (io)
            io->written = isString ? written + char(lengthByte) : written;
        wroteAll = true;
        for (int index : placement.writeOrder) {
            // Index -1 stands for the length byte at A-1.
            const int address = index < 0 ? yAddr - 1 : yAddr + index;
            const quint8 data = index < 0 ? lengthByte : quint8(written[index]);
            // An image write stores two hex digits per address and sends nothing on the bus.
            if (bImage) {
                state.FlashImage[address] = Hex2(data);
                continue;
            }
            const CommStatus status = WriteFlashByte(link.bus, quint8(address), data);
            // A failed write stops the loop and clears wroteAll, so a partial write is never
            // reported as ReadBackDiffers.
            if (status != Status::Ok) {
                result = status;
                wroteAll = false;
                break;
            }
        }
    }

    if (bRead) {
        // Bytes are stored by index, so a float read out of order still lands in address order.
        QByteArray bytes(width, '\0');
        // The carry starts at 0 for the first byte of each constant and then follows the replies.
        quint8 carry = 0;
        CommStatus readStatus = Status::Ok;
        for (int index : placement.readOrder) {
            quint8 data = 0;
            readStatus = ReadFlashByte(link.bus, quint8(yAddr + index), data, carry);
            if (readStatus != Status::Ok)
                break;
            bytes[index] = char(data);
        }
        // A string's length byte says how much of it the gauge reports, and
        // is written back with it; after a write it is checked too: a gauge
        // that dropped it keeps the old length and answers another text.
        bool lengthKept = true;
        if (readStatus == Status::Ok && isString) {
            quint8 length = 0;
            readStatus = ReadFlashByte(link.bus, quint8(yAddr - 1), length, carry);
            bytes.append(char(length));
            lengthKept = length == lengthByte;
        }
        if (readStatus != Status::Ok) {
            // A write failure already recorded takes precedence over a read failure.
            if (result == Status::Ok)
                result = readStatus;
        } else {
            sValue = DecodeFlashBytes(iType, bytes);
            if (io) {
                io->readOk = true;
                io->read = bytes;
            }
            // The comparison applies only when every byte went to the gauge; an image write or a
            // failed write skips it.
            if (bWrite && !bImage && wroteAll && (bytes.left(width) != written || !lengthKept) &&
                result == Status::Ok)
                result = FlashStatus::ReadBackDiffers;
        }
    }
    return result;
}
