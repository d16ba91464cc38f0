/*
 * A fake gauge that answers word and block reads from two maps and logs each read before deciding
 * whether it fails. Word failures are keyed by the command and block failures by 0x100 plus the
 * command, so a single set holds both. Writes and I2C calls succeed and are not logged.
 */
#pragma once

#include "transport.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

// A gauge that answers from tables and records each transaction.
// Blocks fail when 0x100 + command is in `failing`.
struct TableTransport : Transport {
    // A command with no entry reads as 0.
    QMap<int, quint16> words;
    QMap<int, QString> blocks;
    // For example, 0x23 makes word read 0x23 give NoAcknowledge, and 0x123 makes block read 0x23
    // give NoResponse.
    QSet<int> failing;
    QStringList log; // "w08", "b23"
    // Runs during each word read, after it is logged and before the failure check, so a test can
    // act in the middle of a read.
    std::function<void()> duringRead;

    CommStatus WriteSMBusWord(quint8, quint8, quint8) override { return 0; }
    CommStatus ReadSMBusWord(quint8 cmd, quint8 &hi, quint8 &lo) override {
        // Lowercase hex padded to two digits, so command 0x0A logs as "w0a".
        log << QStringLiteral("w%1").arg(cmd, 2, 16, QChar('0'));
        if (duringRead)
            duringRead();
        // A failing read leaves hi and lo untouched.
        if (failing.contains(cmd))
            return Status::NoAcknowledge;
        const quint16 w = words.value(cmd, 0);
        hi = quint8(w >> 8);
        lo = quint8(w);
        return 0;
    }
    CommStatus ReadSMBusBlock(quint8 cmd, QString &text) override {
        log << QStringLiteral("b%1").arg(cmd, 2, 16, QChar('0'));
        // The text is set even when the read then reports failure.
        text = blocks.value(cmd);
        return failing.contains(0x100 + cmd) ? Status::NoResponse : 0;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return 0; }
};
