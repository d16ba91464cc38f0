#pragma once

#include "gauge_model.h"
#include "transport.h"

#include <QStringList>

// The simulated gauge straight behind the transport interface, without the
// board and its port: fast, and every transaction lands in the gauge's log.
struct GaugeTransport : Transport {
    explicit GaugeTransport(GaugeModel &g) : gauge(g) {}
    GaugeModel &gauge;

    CommStatus WriteSMBusWord(quint8 cmd, quint8 hi, quint8 lo) override
    {
        return gauge.writeWord(cmd, quint16(hi << 8 | lo));
    }
    CommStatus ReadSMBusWord(quint8 cmd, quint8 &hi, quint8 &lo) override
    {
        quint16 w = 0;
        const CommStatus status = gauge.readWord(cmd, w);
        if (status == 0) {
            hi = quint8(w >> 8);
            lo = quint8(w);
        }
        return status;
    }
    CommStatus ReadSMBusBlock(quint8 cmd, QString &text) override
    {
        QByteArray data;
        const CommStatus status = gauge.readBlock(cmd, data);
        text = status == 0 ? QString::fromLatin1(data.toHex().toUpper()) : QString();
        return status;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return 0; }

    // The reads so far as "w0a" (word 0x0A) and "b23" (block 0x23).
    QStringList reads() const
    {
        QStringList out;
        for (const GaugeTransaction &t : gauge.log()) {
            if (t.kind == GaugeTransaction::WriteWord)
                continue;
            out << QStringLiteral("%1%2")
                       .arg(t.kind == GaugeTransaction::ReadBlock ? 'b' : 'w')
                       .arg(t.command, 2, 16, QChar('0'));
        }
        return out;
    }
    void setBlockHex(quint8 cmd, const char *hex) { gauge.setBlock(cmd, QByteArray::fromHex(hex)); }
    // Every later read of `cmd` is not acknowledged.
    void fail(quint8 cmd) { gauge.injectError(Status::NoAcknowledge, -1, cmd); }
};
