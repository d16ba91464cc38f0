#pragma once

#include "comm_status.h"
#include "flash_codec.h"

#include <QByteArray>
#include <QString>

class Bus;
class Dialogs;
class QWidget;

// Outcomes of data-flash operations besides the bus statuses.
namespace FlashStatus {
// Every byte went and came back, but the gauge holds other bytes.
constexpr CommStatus ReadBackDiffers = 0x7F01;
// The text or the address was refused with a message; nothing was sent.
constexpr CommStatus Refused = 0x7F02;
// Refused without a message, nothing sent: the caller names the row.
// A number row's text is no number.
constexpr CommStatus NoNumber = 0x7F03;
// The date row's text is no real date the gauge can hold.
constexpr CommStatus NoDate = 0x7F04;
// The text holds the "{Missing}" marker: the row has no value to write.
constexpr CommStatus NoValue = 0x7F05;
// A Sense Resistor text that gives no gain from 1 to 65535.
constexpr CommStatus NoGain = 0x7F06;
// A string text holding characters outside the gauge's 8-bit set.
constexpr CommStatus BadCharacters = 0x7F07;
} // namespace FlashStatus

// Words for a data-flash outcome: ours, or the bus's status text.
QString FlashStatusText(CommStatus status);

// What the data-flash operations need: the bus (and through it the program
// state with FlashImage), and where their messages go.
struct FlashLink {
    Bus &bus;
    Dialogs &dialogs;
    QWidget *window = nullptr;
};

// One data-flash byte: 0x50 with the data as high byte and the address as low.
CommStatus WriteFlashByte(Bus &bus, quint8 address, quint8 data);
// One data-flash byte: 0x51 (low = address, high = `carry`) then 0x52, with
// nothing dispatched between them. The byte counts only when both return 0;
// the reply's high byte then becomes `carry` for the next read of the same
// constant. On failure `data` and `carry` are left as they were.
CommStatus ReadFlashByte(Bus &bus, quint8 address, quint8 &data, quint8 &carry);

// Raw bytes of one transfer, for callers that keep what they read: the
// bytes at A, A+1, ..., and for a string its length byte after them
// (FlashReadWidth bytes).
struct FlashBytesIO {
    // In: write these bytes instead of converting the text.
    bool useBytes = false;
    QByteArray bytes;
    // Out: the bytes read, when the whole read succeeded.
    bool readOk = false;
    QByteArray read;
    // Out: the bytes a write sent (or put into FlashImage), in the same form.
    QByteArray written;
};

// One constant by type code and address: with `bWrite` the text is
// converted and written to the gauge (into FlashImage with `bImage`), then
// with `bRead` the constant is read from the gauge and `sValue` becomes its
// text. Writes stop at the first failed one; the read-back still runs and a
// read stops at its first failure, leaving `sValue` as it was. A string's
// length byte is read after its characters, and the text read is what it
// covers. Returns 0, the first failing bus status,
// FlashStatus::ReadBackDiffers when a complete write to the gauge came back
// different (any byte, a string's length byte included),
// FlashStatus::BadCharacters for a string text the gauge cannot store
// (nothing sent, no message), or FlashStatus::Refused after a message (bad
// hex text, an address outside the flash).
CommStatus ReadWriteFlashConstant(FlashLink &link, qint16 iType, int yAddr, QString &sValue,
                                  bool bWrite, bool bRead, bool bImage, FlashBytesIO *io = nullptr);
