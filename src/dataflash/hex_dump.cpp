/*
 * Builds the hex-dump window's data: cells from the image, the clipboard text, the unread-bytes
 * line and which grid cells are shaded.
 */
#include "hex_dump.h"

HexDumpCells HexDumpFromImage(const QVector<QString> &flashImage)
{
    HexDumpCells dump;
    dump.cells.reserve(kHexDumpBytes);
    for (int a = 0; a < kHexDumpBytes; ++a)
        dump.cells << (a < flashImage.size() ? flashImage[a] : QString());
    return dump;
}

QString HexDumpText(const QStringList &cells)
{
    QString text;
    text.reserve(kHexDumpBytes * 3 + 16);
    for (int a = 0; a < kHexDumpBytes; ++a) {
        text += cells.value(a);
        // Addresses 15, 31 and so on end a line, so 256 cells give 16 lines.
        text += a % 16 == 15 ? QStringLiteral("\r\n") : QStringLiteral("\t");
    }
    return text;
}

QString UnreadBytesText(int unread)
{
    if (unread <= 0)
        return QString();
    if (unread == 1)
        return QStringLiteral("1 byte could not be read; it shows --.");
    return QStringLiteral("%1 bytes could not be read; they show --.").arg(unread);
}

bool HexDumpShaded(int row, int col, int grayFromCol15, int grayFromCol16)
{
    // Header row and column 0 are never shaded.
    if (col < 1 || col > 16)
        return false;
    if (row == 15)
        return col >= grayFromCol15;
    if (row == 16)
        return col >= grayFromCol16;
    return false;
}
