// The number and text helpers: the reader, the numeric test, the writers and
// the conversions of typed text to the two bytes of an SBS word.
#include "fuzz_support.h"
#include "helpers.h"
#include "numbers.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Half the inputs as Latin-1, half as UTF-8, so that other white space
    // and digits of other scripts come up.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = size % 2 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);

    const double v = Val(text);
    const bool numeric = IsNumeric(text);
    NumText(v);
    SngText(float(v));
    FormatNumber(v, QStringLiteral("##0.00"));
    CLng(v);
    CInt(v);
    HexByteValue(text);
    EncodeDate(text);
    DecodeDate(CLng(v));

    // A text taken for the gauge is a number whose value is what is sent.
    qint16 hi = 0x77, lo = 0x66;
    if (DecTextToBytes(text, hi, lo) == 0) {
        check(numeric);
        check(v >= 0 && v <= 65535);
        check((hi << 8 | lo) == qint32(RoundHalfEven(v)));
    } else {
        check(hi == 0x77 && lo == 0x66);
    }
    hi = 0x77, lo = 0x66;
    if (SignedDecTextToBytes(text, hi, lo) == 0) {
        check(numeric);
        check(v >= -32768 && v <= 32767);
        const int word = hi << 8 | lo;
        check(word == (v < 0 ? int(std::floor(v)) + 65536 : int(RoundHalfEven(v))));
    }
    hi = 0, lo = 0;
    if (HexTextToBytes(text, hi, lo) == 0)
        check(text.size() >= 1 && text.size() <= 4 && hi >= 0 && hi <= 255 && lo >= 0 && lo <= 255);
    return 0;
}
