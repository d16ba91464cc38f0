/*
 * Connects the codec's transport calls straight to the simulated gauge, and filters the gauge's
 * transaction log down to data-flash traffic for the tests. Both log helpers only read the log, so
 * each covers every transaction since the gauge's log was last cleared.
 */
#include "flash_rig.h"

#include "gauge_commands.h"

CommStatus GaugeLink::WriteSMBusWord(quint8 cmd, quint8 hi, quint8 lo)
{
    // The high byte goes above the low one: hi 0x12 and lo 0x34 become 0x1234.
    return gauge.writeWord(cmd, quint16(hi << 8 | lo));
}

CommStatus GaugeLink::ReadSMBusWord(quint8 cmd, quint8 &hi, quint8 &lo)
{
    quint16 w = 0;
    const CommStatus status = gauge.readWord(cmd, w);
    // On a failed read, hi and lo keep whatever the caller passed in.
    if (status == 0) {
        hi = quint8(w >> 8);
        lo = quint8(w);
    }
    return status;
}

CommStatus GaugeLink::ReadSMBusBlock(quint8 cmd, QString &text)
{
    QByteArray data;
    const CommStatus status = gauge.readBlock(cmd, data);
    // Block bytes come back as upper-case hex, two digits per byte. A failed read leaves the text
    // empty.
    text = status == 0 ? QString::fromLatin1(data.toHex().toUpper()) : QString();
    return status;
}

QStringList FlashRig::flashLog() const
{
    QStringList out;
    for (const GaugeTransaction &t : gauge.log()) {
        // Only commands from the flash-write code to the flash-read code pass, taken as one range.
        if (t.command < Gauge::FlashWriteByte || t.command > Gauge::FlashReadByte)
            continue;
        QString s = QString::number(t.command, 16);
        // A written word is padded to four upper-case hex digits, so data FF to address 0x40 shows
        // as 50:FF40.
        if (t.kind == GaugeTransaction::WriteWord)
            s += QStringLiteral(":%1").arg(t.word(), 4, 16, QChar('0')).toUpper();
        if (t.status != 0)
            s += QLatin1Char('!');
        out << s;
    }
    return out;
}

QList<QPair<int, int>> FlashRig::flashWrites() const
{
    QList<QPair<int, int>> out;
    // The low byte of each accepted 0x50 word is the address and the high byte is the data.
    for (const GaugeTransaction &t : gauge.log())
        if (t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte &&
            t.status == 0)
            out << qMakePair(int(t.word() & 0xFF), int(t.word() >> 8));
    return out;
}
