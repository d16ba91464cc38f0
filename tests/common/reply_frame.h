#pragma once

#include <QByteArray>

// One whole reply frame as the tester sends it: ESC, its number, the text's
// length, the text, its checksum, CR.
inline QByteArray replyFrame(int seq, const QByteArray &text)
{
    int sum = 0;
    for (char c : text)
        sum = (sum + quint8(c)) & 0xFF;
    const auto hex = [](int v, int digits) {
        return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0');
    };
    return '\x1b' + hex(seq, 2) + hex(int(text.size()), 3) + text + hex(sum, 2) + '\r';
}
