#pragma once

#include <QString>
#include <QtGlobal>

// Numbers in text, always in the C locale whatever the user's locale is.

// The number at the start of a text: blanks are ignored, a leading decimal
// number (sign, digits, one point, exponent) is taken up to the first character
// that cannot continue it, "&H" starts a hexadecimal number, anything else is 0.
double Val(const QString &text);

// True when Val finds a number at the start of the text (its 0 for a text
// without one is no reading).
bool StartsWithNumber(const QString &text);

// True when the whole text (blanks around it allowed) is one number.
bool IsNumeric(const QString &text);

// Nearest integer, an exact half going to the even neighbour.
double RoundHalfEven(double value);
qint32 CLng(double value); // saturates at the 32-bit limits
qint16 CInt(double value); // saturates at the 16-bit limits

// A double as text: up to 15 significant digits, "." as point, no trailing
// zeros, exponent form ("1E-05", "1.5E+15") for very small or large values.
QString NumText(double value);
// The same for a 32-bit float with 7 significant digits.
QString SngText(float value);

// A display pattern such as "##0.00", "#0.0", "0" or "####0": at least one
// integer digit and exactly the decimals that the pattern shows.
QString FormatNumber(double value, const QString &pattern);
