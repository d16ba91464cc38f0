#pragma once

#include <QByteArray>
#include <QString>

struct FlashConstant;

// The exact bytes behind one flash grid row, as a read gives them: the
// constant's bytes at A, A+1, ... (a string's characters, then its length
// byte), and for "Battery Low %" its low byte (at 227) as a second part.
struct FlashRowBytes {
    QByteArray part[2];
    bool isEmpty() const { return part[0].isEmpty(); }
    bool operator==(const FlashRowBytes &o) const
    {
        return part[0] == o.part[0] && part[1] == o.part[1];
    }
};

// Whether the bytes have the sizes the row's constant(s) take.
bool FlashRowBytesFit(const FlashConstant &c, const FlashRowBytes &bytes);
// The row's text for these bytes, as a read of them shows it.
QString FlashRowBytesShown(const FlashConstant &c, const FlashRowBytes &bytes);
// The bytes as a file holds them: two upper-case hex digits a byte, in
// address order (a string's length byte first), separated by blanks.
QString FlashRowBytesText(const FlashConstant &c, const FlashRowBytes &bytes);
// The bytes of such a text; false (and no bytes) unless it gives exactly the
// bytes the row takes.
bool ParseFlashRowBytes(const FlashConstant &c, const QString &text, FlashRowBytes &bytes);
