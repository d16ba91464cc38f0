#pragma once

#include "transport.h"

#include <QList>
#include <QMap>
#include <QString>

class FakeClock;

// A transport for tests: records every call (with the fake clock's time when
// one is given), answers word reads from `words` (which writes
// change, through `writeMasks` where one is given), block reads from `blocks`,
// and takes the status of each call from `statuses` (0 once it is empty).
class ScriptedTransport : public Transport {
public:
    enum Kind { WriteWord, ReadWord, ReadBlock, I2C };
    struct Call {
        Kind kind;
        quint8 command;
        quint8 high;
        quint8 low;
        qint64 atMs;
    };

    explicit ScriptedTransport(const FakeClock *clock = nullptr) : clock_(clock) {}

    QMap<quint8, quint16> words;
    QMap<quint8, quint16> writeMasks; // bits a write can change, per command
    QMap<quint8, QString> blocks;
    QList<CommStatus> statuses;
    QList<Call> calls;

    CommStatus WriteSMBusWord(quint8 command, quint8 high, quint8 low) override;
    CommStatus ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) override;
    CommStatus ReadSMBusBlock(quint8 command, QString &text) override;
    CommStatus I2CWrite(qint16 b2, qint16 b3, qint16 b4, qint16 b5) override;

    QList<Call> writes() const;

private:
    CommStatus next();
    qint64 now() const;
    const FakeClock *clock_;
};
