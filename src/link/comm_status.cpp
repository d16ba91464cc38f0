/*
 * Maps a status code to the words for status-bar panel 1. Codes with no case of their own get the
 * default text, among them Busy (2), ShortReply (5), BadBlock (6) and any unknown value.
 */
#include "comm_status.h"

QString CommStatusText(CommStatus status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Communication Status OK");
    case 1:
        return QStringLiteral("Lost Sync Byte");
    case 3:
        return QStringLiteral("No RS-232 Response");
    case 7:
        return QStringLiteral("USB Incorrect Parameter");
    case 8:
        return QStringLiteral("USB Timeout");
    case 9:
        return QStringLiteral("USB Invalid data");
    case 13:
        return QStringLiteral("Check Comm Port");
    case 0x6C:
        return QStringLiteral("USB Unsolicited Packet");
    // The bus-fault codes all have low byte 4 and differ only in their high byte.
    case 0x0104:
        return QStringLiteral("SMBC Locked Low or clock stretch timeout");
    case 0x0204:
        return QStringLiteral("SMBD Locked Low by device");
    case 0x0304:
        return QStringLiteral("No Acknowledge from device");
    case 0x0404:
        return QStringLiteral("SMBD not released for master to gen STOP bit");
    case 0x0504:
        return QStringLiteral("Bus locked before trying to transmit");
    default:
        return QStringLiteral("Target Board Not Responding ");
    }
}
