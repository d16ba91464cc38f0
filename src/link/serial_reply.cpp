#include "serial_reply.h"

#include "helpers.h"

namespace {
constexpr quint8 kSync = 0xAA;
constexpr quint8 kErrorFlag = 0x80;

quint8 at(const QByteArray &b, int i) { return quint8(b[i]); }

// The status of a reply long enough to hold its error code: the board's
// code when it flags an error, else `status`. A flagged reply never counts as
// success, whatever its code says.
CommStatus withErrorCode(const QByteArray &b, CommStatus status)
{
    if (at(b, 1) != kErrorFlag)
        return status;
    const CommStatus code = CommStatus(at(b, 2)) | CommStatus(at(b, 3)) << 8;
    if (code != Status::Ok)
        return code;
    return status != Status::Ok ? status : Status::LostSync;
}
} // namespace

CommStatus EvaluateSerialWrite(const QByteArray &reply, int least)
{
    const int n = reply.size();
    if (n == 0)
        return Status::NoResponse;
    const CommStatus status = at(reply, 0) == kSync ? Status::Ok : Status::LostSync;
    if (n < least)
        return Status::NoResponse;
    // More than one word reply: which bytes are ours cannot be told.
    if (least == 5 && n > 5)
        return Status::LostSync;
    return withErrorCode(reply, status);
}

CommStatus EvaluateSerialWordRead(const QByteArray &reply, quint8 &high, quint8 &low)
{
    const int n = reply.size();
    if (n == 0)
        return Status::NoResponse;
    if (n < 5)
        return Status::ShortReply;
    if (n > 5)
        return Status::LostSync;
    const CommStatus status =
        withErrorCode(reply, at(reply, 0) == kSync ? Status::Ok : Status::LostSync);
    // A failed read leaves the caller's bytes alone.
    if (status == Status::Ok) {
        high = at(reply, 4);
        low = at(reply, 3);
    }
    return status;
}

CommStatus EvaluateSerialBlockRead(const QByteArray &reply, QString &text)
{
    text.clear();
    const int n = reply.size();
    if (n < 4)
        return n == 0 ? Status::NoResponse : Status::ShortReply;
    // A refused read or a cut block must not pass for a good (empty or
    // short) one.
    const int count = at(reply, 3);
    if (at(reply, 1) == kErrorFlag || n - 4 < count)
        return Status::BadBlock;
    // More bytes than the count: more than one reply came, or the count is
    // wrong; which bytes are the block's cannot be told.
    if (n - 4 > count)
        return Status::LostSync;
    const CommStatus status = at(reply, 0) == kSync ? Status::Ok : Status::LostSync;
    QString hex;
    hex.reserve(2 * count);
    for (int i = 0; i < count; ++i)
        hex += Hex2(at(reply, 4 + i));
    text = hex;
    return status;
}
