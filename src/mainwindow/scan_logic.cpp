/*
 * Helpers behind the scan loop and the SBS page: choosing the next ticked entry, turning register
 * words into cell text, parsing the manufacturer data block, working out the fuel level and
 * decoding static data. DoLogInfo alone has side effects, moving the Scan and Log boxes to or from
 * the settings file through ScanLogBoxes and then setting the status captions.
 */
#include "scan_logic.h"

#include "helpers.h"
#include "ini_file.h"
#include "numbers.h"
#include "read_ini.h"

int NextScanEntry(int scanIndex, int numSbsRegs, const std::function<bool(int)> &ticked)
{
    if (numSbsRegs <= 0)
        return -1;
    // Steps forward from scanIndex with wrap-around and tests each entry once, scanIndex itself
    // last. With 31 registers, scanIndex 29 and only entry 2 ticked, it tries 30, 0, 1, 2 and
    // returns 2; nothing ticked gives -1.
    int i = scanIndex;
    for (int n = 0; n < numSbsRegs; ++n) {
        i = (i + 1) % numSbsRegs;
        // Needed when scanIndex is below -1, since % keeps the sign: -3 gives -2, then 29.
        if (i < 0)
            i += numSbsRegs;
        if (ticked(i))
            return i;
    }
    return -1;
}

QString UnsignedText(quint16 w) { return QString::number(w); }

QString SignedText(quint16 w)
{
    if (w > 32767)
        return QStringLiteral("-") + QString::number(65536 - int(w));
    return QString::number(w);
}

QString TemperatureText(quint16 w)
{
    // The word is tenths of a kelvin: 2982 gives 298.2 - 273.15, shown as 25.05.
    return FormatNumber(w / 10.0 - 273.15, QStringLiteral("##0.00"));
}

QString ValueText(ValueRule rule, quint8 high, quint8 low, qint32 cedvValue)
{
    const quint16 w = Word(high, low);
    switch (rule) {
    case ValueRule::Hex4:
        return Hex4(w);
    case ValueRule::Hex2Low:
        return Hex2(low);
    case ValueRule::Hex2High:
        return Hex2(high);
    case ValueRule::Unsigned:
        return UnsignedText(w);
    case ValueRule::Signed:
        return SignedText(w);
    case ValueRule::Temperature:
        return TemperatureText(w);
    case ValueRule::Cedv:
        return QString::number(cedvValue);
    }
    return QString();
}

qint32 SignedHexWord(const QString &hex)
{
    const qint64 v = qint64(Val(QStringLiteral("&H") + hex.trimmed()));
    // Only the low 16 bits are kept and read as a signed word, so a parsed 0xFFFE gives -2.
    return qint16(quint16(v & 0xFFFF));
}

namespace {
// Data byte n (counted from 1) of a block's hex text; 0 beyond its end.
quint8 blockByte(const QString &hex, int n)
{
    const qint16 v = HexByteValue(hex.mid(2 * (n - 1), 2));
    return v < 0 ? 0 : quint8(v);
}
} // namespace

ManufacturerData ParseManufacturerData(const QString &hex)
{
    ManufacturerData d;
    d.afeStatus = blockByte(hex, 10);
    // CEDV is little-endian over data bytes 11 and 12: 0x10 then 0x0E give 0x0E10, 3600.
    d.cedv = blockByte(hex, 12) * 256 + blockByte(hex, 11);
    return d;
}

float FuelLevel(qint32 lastRemCap, qint32 lastFcc)
{
    float level = 0;
    // An FCC of zero or less gives 0; the ratio is clamped to 0..100, so RemCap 1500 over FCC 2000
    // gives 75.
    if (lastFcc > 0)
        level = float(double(lastRemCap) / double(lastFcc) * 100.0);
    if (level > 100)
        level = 100;
    if (level < 0)
        level = 0;
    return level;
}

QString FuelLevelText(float fuelLevel)
{
    return FormatNumber(fuelLevel, QStringLiteral("##0.00")) + QStringLiteral(" %");
}

QString StaticWordText(StaticKind kind, quint8 high, quint8 low)
{
    const quint16 w = Word(high, low);
    switch (kind) {
    case StaticKind::Word:
        return UnsignedText(w);
    case StaticKind::Hex:
        return Hex2(w);
    case StaticKind::Date:
        return DecodeDate(w);
    case StaticKind::Block:
        break;
    }
    return QString();
}

QString BlockText(const QString &hex)
{
    QString text;
    for (int i = 0; i < hex.size(); i += 2) {
        const qint16 v = HexByteValue(hex.mid(i, 2));
        // Each two hex digits become one character; a pair that HexByteValue rejects becomes a NUL
        // character.
        text += QChar(v < 0 ? 0 : v);
    }
    return text;
}

void DoLogInfo(bool bIsWrite, ScanLogBoxes &boxes, int numSbsRegs, const QString &iniFileName)
{
    const auto &names = ShortRegisterNames();
    // Clamped to 0..31 so names[i] stays in range.
    const int n = qBound(0, numSbsRegs, kSbsScanEntries);
    const QString t = QStringLiteral("True");
    const QString f = QStringLiteral("False");
    // All boxes go to the file in one write: a click must not cost sixty.
    QList<ProfileEntry> entries;
    for (int i = 0; i < n; ++i) {
        if (bIsWrite) {
            entries.append({QStringLiteral("Logging"), names[i], boxes.logTicked(i) ? t : f});
            entries.append({QStringLiteral("Scanning"), names[i], boxes.scanTicked(i) ? t : f});
        } else {
            // ReadINI gets "True" as its default; a read only ticks boxes and never clears one.
            if (ReadINI(QStringLiteral("Logging"), names[i], t, iniFileName) == t)
                boxes.tickLog(i);
            if (ReadINI(QStringLiteral("Scanning"), names[i], t, iniFileName) == t)
                boxes.tickScan(i);
        }
    }
    if (bIsWrite)
        WriteProfileStrings(entries, iniFileName);
    // The captions follow the boxes as they stand after either a read or a write.
    const QString notScanning = QStringLiteral(" - NOT SCANNING");
    QString battery = QStringLiteral("Battery Status");
    QString pack = QStringLiteral("Pack Status");
    if (!boxes.scanTicked(SbsEntry::BatteryStatus))
        battery += notScanning;
    if (!boxes.scanTicked(SbsEntry::PackStatus))
        pack += notScanning;
    boxes.setStatusCaptions(battery, pack);
}
