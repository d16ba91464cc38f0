/*
 * Plays a bus for tests. Each call is logged with the clock's time (0 without a clock) and takes
 * its status from a queue. Stored words and blocks are changed or read only on status 0.
 */
#include "scripted_transport.h"

#include "clock.h"

// An empty queue means success, so a test scripts only the failures it wants, in call order.
CommStatus ScriptedTransport::next() { return statuses.isEmpty() ? 0 : statuses.takeFirst(); }

qint64 ScriptedTransport::now() const { return clock_ ? clock_->monotonicMs() : 0; }

CommStatus ScriptedTransport::WriteSMBusWord(quint8 command, quint8 high, quint8 low)
{
    calls.append({WriteWord, command, high, low, now()});
    const CommStatus status = next();
    if (status == 0) {
        // Only the mask's bits take the written value: with mask 0x00FF, stored 0x1234 and a write
        // of 0xABCD, the result is 0x12CD.
        const quint16 mask = writeMasks.value(command, 0xFFFF);
        words[command] = quint16((words.value(command) & ~mask) | ((high << 8 | low) & mask));
    }
    return status;
}

CommStatus ScriptedTransport::ReadSMBusWord(quint8 command, quint8 &high, quint8 &low)
{
    calls.append({ReadWord, command, 0, 0, now()});
    const CommStatus status = next();
    if (status == 0) {
        const quint16 w = words.value(command);
        high = quint8(w >> 8);
        low = quint8(w & 0xFF);
    }
    return status;
}

CommStatus ScriptedTransport::ReadSMBusBlock(quint8 command, QString &text)
{
    calls.append({ReadBlock, command, 0, 0, now()});
    const CommStatus status = next();
    text = status == 0 ? blocks.value(command) : QString();
    return status;
}

CommStatus ScriptedTransport::I2CWrite(qint16 b2, qint16 b3, qint16 b4, qint16)
{
    calls.append({I2C, quint8(b2), quint8(b3), quint8(b4), now()});
    return next();
}

QList<ScriptedTransport::Call> ScriptedTransport::writes() const
{
    QList<Call> out;
    for (const Call &c : calls)
        if (c.kind == WriteWord)
            out << c;
    return out;
}
