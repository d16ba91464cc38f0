/*
 * Hands each bus request straight to the simulated gauge, joining or splitting a word's high and
 * low bytes.
 */
#include "gauge_transport.h"

#include "gauge_model.h"

CommStatus GaugeTransport::WriteSMBusWord(quint8 command, quint8 high, quint8 low) {
    return gauge_.writeWord(command, quint16(high << 8 | low));
}

CommStatus GaugeTransport::ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) {
    quint16 word = 0;
    const CommStatus status = gauge_.readWord(command, word);
    // A failed read leaves the caller's bytes as they were; a read word 0x1234 gives high 0x12 and
    // low 0x34.
    if (status == 0) {
        high = quint8(word >> 8);
        low = quint8(word & 0xFF);
    }
    return status;
}

CommStatus GaugeTransport::ReadSMBusBlock(quint8 command, QString &text) {
    QByteArray data;
    const CommStatus status = gauge_.readBlock(command, data);
    text = status == 0 ? QString::fromLatin1(data.toHex().toUpper()) : QString();
    return status;
}
