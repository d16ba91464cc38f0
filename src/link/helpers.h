#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

class QWidget;

// Value of a hex text of at most two digits; the empty text is 0; -1 if invalid.
qint16 HexByteValue(const QString &sHex);

// Conversions of a typed text to the two bytes of an SBS word.
// Each returns 0 on success and 1 for a rejected text.
int HexTextToBytes(const QString &sHex, qint16 &iMSData, qint16 &iLSData);
int DecTextToBytes(const QString &text, qint16 &iMSData, qint16 &iLSData);
int SignedDecTextToBytes(const QString &text, qint16 &iMSData, qint16 &iLSData);

// Upper-case hex, at least two (Hex2) or four (Hex4) digits. Negative values
// give their 32-bit two's-complement digits.
QString Hex2(qint64 vValue);
QString Hex4(qint64 vValue);
QString Hex2(double vValue);
QString Hex4(double vValue);
inline QString Hex2(int v) { return Hex2(qint64(v)); }
inline QString Hex4(int v) { return Hex4(qint64(v)); }
inline QString Hex2(quint8 v) { return Hex2(qint64(v)); }
inline QString Hex4(quint8 v) { return Hex4(qint64(v)); }
inline QString Hex2(qint16 v) { return Hex2(qint64(v)); }
inline QString Hex4(qint16 v) { return Hex4(qint64(v)); }
inline QString Hex2(quint16 v) { return Hex2(qint64(v)); }
inline QString Hex4(quint16 v) { return Hex4(qint64(v)); }

// Packed SBS date: (year - 1980) * 512 + month * 32 + day.
QString DecodeDate(qint32 lDate);
// Returned by EncodeDate when the pieces do not fit in 32 bits; it lies outside
// every range a caller accepts (a 16-bit word, a date).
constexpr qint32 kEncodeDateOverflow = std::numeric_limits<qint32>::min();
qint32 EncodeDate(const QString &sDate);

// Centres a window on its screen.
void MidScreen(QWidget *frm);
// Selects the whole text of a text control (line edit, text edit, spin box).
void SelectAllText(QWidget *ctl);

// One line on standard error when a device cannot be opened, naming the
// device and the system's reason ("serial port 1 (/dev/ttyS0): No such file
// or directory"); what the user sees on screen is unchanged.
void ReportOpenFailure(const QString &device, const QString &reason);
