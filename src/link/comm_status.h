#pragma once

#include <QString>
#include <QtGlobal>

// Outcome of every transport and bus operation; 0 is success.
using CommStatus = qint32;

namespace Status {
constexpr CommStatus Ok = 0;
constexpr CommStatus LostSync = 1;
constexpr CommStatus NoResponse = 3;
constexpr CommStatus ShortReply = 5;
constexpr CommStatus UsbIncorrectParameter = 7;
constexpr CommStatus UsbTimeout = 8;
constexpr CommStatus UsbInvalidData = 9;
constexpr CommStatus CheckCommPort = 13;
constexpr CommStatus UsbUnsolicitedPacket = 0x6C;
constexpr CommStatus ClockLockedLow = 0x0104;
constexpr CommStatus DataLockedLow = 0x0204;
constexpr CommStatus NoAcknowledge = 0x0304;
constexpr CommStatus DataNotReleased = 0x0404;
constexpr CommStatus BusLocked = 0x0504;
// A bus operation started while another one waits for its reply: refused
// without touching the port. Shows as "Target Board Not Responding ".
constexpr CommStatus Busy = 2;
// A block read the interface board flagged as failed (0x80), or whose reply
// brought fewer data bytes than its count. Shows as "Target Board Not
// Responding ".
constexpr CommStatus BadBlock = 6;
} // namespace Status

// The words shown in status-bar panel 1 for a status code.
QString CommStatusText(CommStatus status);
