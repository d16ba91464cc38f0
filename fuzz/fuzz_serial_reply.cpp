// The serial board's replies: only a whole reply that starts with the sync
// byte and flags no error counts as success, and a failed word read leaves
// the caller's bytes as they were.
#include "fuzz_support.h"
#include "serial_reply.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr quint8 kSync = 0xAA;
constexpr quint8 kErrorFlag = 0x80;

// The board's error code of a flagged reply of at least 4 bytes.
CommStatus flaggedCode(const QByteArray &b)
{
    return CommStatus(quint8(b[2])) | CommStatus(quint8(b[3])) << 8;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const int n = reply.size();
    const bool synced = n > 0 && quint8(reply[0]) == kSync;
    const bool flagged = n > 1 && quint8(reply[1]) == kErrorFlag;

    for (int least : {4, 5}) {
        const CommStatus s = EvaluateSerialWrite(reply, least);
        if (n == 0 || n < least)
            check(s == Status::NoResponse);
        else if (least == 5 && n > 5)
            check(s == Status::LostSync);
        else if (flagged && flaggedCode(reply) != 0)
            check(s == flaggedCode(reply));
        check((s == Status::Ok) == (n >= least && (least == 4 || n == 5) && synced && !flagged));
    }

    quint8 high = 0x5A, low = 0xA5;
    const CommStatus w = EvaluateSerialWordRead(reply, high, low);
    if (w == Status::Ok) {
        check(n == 5 && synced && !flagged);
        check(high == quint8(reply[4]) && low == quint8(reply[3]));
    } else {
        check(high == 0x5A && low == 0xA5);
        check(n != 5 || !synced || flagged);
    }
    if (n == 0)
        check(w == Status::NoResponse);
    else if (n < 5)
        check(w == Status::ShortReply);

    QString text = QStringLiteral("stale");
    const CommStatus b = EvaluateSerialBlockRead(reply, text);
    if (n < 4) {
        check(b != Status::Ok && text.isEmpty());
        return 0;
    }
    // a refused or cut block is a failure with no text
    const int count = quint8(reply[3]);
    if (flagged || n - 4 < count) {
        check(b == Status::BadBlock && text.isEmpty());
        return 0;
    }
    // more than the count: more than one reply, a failure with no text
    if (n - 4 > count) {
        check(b == Status::LostSync && text.isEmpty());
        return 0;
    }
    check(b == (synced ? Status::Ok : Status::LostSync));
    // exactly the data bytes of the length byte
    check(text.size() == 2 * count);
    check(text == text.toUpper());
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        check(text.mid(2 * i, 2).toUInt(&ok, 16) == quint8(reply[4 + i]) && ok);
    }
    return 0;
}
