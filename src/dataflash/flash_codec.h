#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Type codes of data-flash constants. A counted string of n characters is
// FlashString(n): its characters at A..A+n-1, its length byte at A-1.
enum FlashType : qint16 {
    FlashSigned16 = 0,
    FlashUnsigned16 = 1,
    FlashHex16 = 2,
    FlashSigned8 = 3,
    FlashUnsigned8 = 4,
    FlashHex8 = 5,
    FlashFloat = 6,
};
constexpr qint16 FlashString(int n) { return qint16(0x81 + n); }
constexpr bool IsFlashString(qint16 type) { return type > 0x81 && type <= 0x81 + 255; }

// Bytes a constant occupies from its address on (a string's characters
// only); 0 for a code that is no type.
int FlashTypeWidth(qint16 type);
// Bytes a read of the constant gives: a string's length byte follows its
// characters.
int FlashReadWidth(qint16 type);

// The gauge's 4-byte float: exponent byte biased by 128, then a 24-bit
// mantissa whose hidden top bit carries the sign.
// Eight upper-case hex digits. 0 is written as 0.00001; magnitudes past the
// exponent byte give the largest one (sign kept); those below 2^-129 and NaN
// are written as 0.
QString FloatToHex(double x);
double BytesToFloat(quint8 e, quint8 b1, quint8 b2, quint8 b3);

// Text to the bytes at A, A+1, ... (most significant first). A string text is
// cut to n characters and padded with blanks in `sValue` itself; its length
// byte counts the text without its padding. A string text holding a
// character outside the gauge's 8-bit set (Latin-1) is refused whole
// (BadCharacters), `sValue` unchanged: it would be stored as "?".
enum class FlashEncode { Ok, BadHex, BadCharacters, NotAType };
// True when every character of `text` has an 8-bit code.
bool IsFlashStringText(const QString &text);
FlashEncode EncodeFlashText(qint16 type, QString &sValue, QByteArray &data, quint8 &lengthByte);
// The length byte of a string written from these characters: trailing
// blanks, NUL and 0xFF bytes are padding and do not count.
quint8 FlashStringLength(const QByteArray &chars);
// The bytes at A, A+1, ... as text. A string's characters may be followed
// by its length byte: the text is then the characters it covers (all of
// them when it counts more than the field holds), as the gauge reports
// them; either way without trailing NUL and 0xFF bytes.
QString DecodeFlashBytes(qint16 type, const QByteArray &data);
