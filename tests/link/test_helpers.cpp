/*
 * Unit tests for the text and widget helpers. They cover parsing hex and decimal text into a high
 * and a low byte, hex formatting, packing dates into one integer and back, and selecting or
 * centring widgets. Most tests are data-driven, each row giving an input and the exact output or
 * status expected.
 */
#include "helpers.h"

#include <QLineEdit>
#include <QTest>

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void hexByteValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Empty text counts as 0, and one or two hex digits in either case are accepted. A third
        // digit, a sign, a non-hex letter or a leading blank all give -1.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("7f") << "7f" << 127;
        QTest::newRow("FF") << "FF" << 255;
        QTest::newRow("one digit") << "A" << 10;
        QTest::newRow("G1") << "G1" << -1;
        QTest::newRow("100") << "100" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("blank") << " 1" << -1;
    }
    void hexByteValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(HexByteValue(text)), value);
    }

    // The text, then the bytes before the call, then result and bytes after.
    void converters_data()
    {
        QTest::addColumn<int>("kind"); // 0 hex, 1 unsigned decimal, 2 signed decimal
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("ls");
        // bytes start as 0x77 0x66 so that untouched outputs show
        QTest::newRow("hex 5") << 0 << "5" << 0 << 0x00 << 0x05;
        QTest::newRow("hex 2 digits") << 0 << "ab" << 0 << 0x00 << 0xAB;
        QTest::newRow("hex 123") << 0 << "123" << 0 << 0x01 << 0x23;
        QTest::newRow("hex 4 digits") << 0 << "7FFF" << 0 << 0x7F << 0xFF;
        QTest::newRow("hex 12345") << 0 << "12345" << 1 << 0x77 << 0x66;
        QTest::newRow("hex empty") << 0 << "" << 1 << 0x77 << 0x66;
        // A bad digit zeroes its own byte after any earlier byte was already written. A bad high
        // pair zeroes hi and leaves lo, a bad low pair writes hi and zeroes lo, and a single bad
        // digit zeroes both.
        QTest::newRow("hex 1G34 bad high") << 0 << "1G34" << 1 << 0x00 << 0x66;
        QTest::newRow("hex 12G4 bad low") << 0 << "12G4" << 1 << 0x12 << 0x00;
        QTest::newRow("hex G bad single") << 0 << "G" << 1 << 0x00 << 0x00;
        // Unsigned decimal covers 0 to 65535 and rounds halves to even, so 2.5 gives 2 and 3.5
        // gives 4. It trims ASCII blanks and tabs but not a no-break space.
        QTest::newRow("dec 65535") << 1 << "65535" << 0 << 0xFF << 0xFF;
        QTest::newRow("dec 65536") << 1 << "65536" << 1 << 0x77 << 0x66;
        QTest::newRow("dec -1") << 1 << "-1" << 1 << 0x77 << 0x66;
        QTest::newRow("dec 12abc") << 1 << "12abc" << 1 << 0x77 << 0x66;
        QTest::newRow("dec 2.5 half even") << 1 << "2.5" << 0 << 0x00 << 0x02;
        QTest::newRow("dec 3.5 half even") << 1 << "3.5" << 0 << 0x00 << 0x04;
        QTest::newRow("dec blanks") << 1 << " 4660 " << 0 << 0x12 << 0x34;
        QTest::newRow("dec empty") << 1 << "" << 1 << 0x77 << 0x66;
        QTest::newRow("dec no-break space")
            << 1 << QString::fromUtf16(u"\u00A0500") << 1 << 0x77 << 0x66;
        QTest::newRow("dec tab") << 1 << "\t500" << 0 << 0x01 << 0xF4;
        // Signed decimal covers -32768 to 32767, stored as two's complement, so -1 is 0xFF 0xFF
        // and -1.5 gives 0xFFFE, that is -2; a full-width space is not trimmed.
        QTest::newRow("signed -1") << 2 << "-1" << 0 << 0xFF << 0xFF;
        QTest::newRow("signed -32768") << 2 << "-32768" << 0 << 0x80 << 0x00;
        QTest::newRow("signed 32767") << 2 << "32767" << 0 << 0x7F << 0xFF;
        QTest::newRow("signed 32768") << 2 << "32768" << 1 << 0x77 << 0x66;
        QTest::newRow("signed -32769") << 2 << "-32769" << 1 << 0x77 << 0x66;
        QTest::newRow("signed -1.5 floor") << 2 << "-1.5" << 0 << 0xFF << 0xFE;
        QTest::newRow("signed 2.5") << 2 << "2.5" << 0 << 0x00 << 0x02;
        QTest::newRow("signed text") << 2 << "-1x" << 1 << 0x77 << 0x66;
        QTest::newRow("signed full-width space")
            << 2 << QString::fromUtf16(u"\u3000-5") << 1 << 0x77 << 0x66;
    }
    void converters()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(int, ms);
        QFETCH(int, ls);
        // All three converters share one signature and one result convention: 0 for accepted text,
        // 1 for refused text.
        qint16 hi = 0x77, lo = 0x66;
        int r = kind == 0   ? HexTextToBytes(text, hi, lo)
                : kind == 1 ? DecTextToBytes(text, hi, lo)
                            : SignedDecTextToBytes(text, hi, lo);
        QCOMPARE(r, result);
        QCOMPARE(int(hi), ms);
        QCOMPARE(int(lo), ls);
    }

    void hexFormat()
    {
        // Hex2 and Hex4 pad to two or four uppercase digits but never cut. So 300 gives three
        // digits, 0x12345 gives five, and -1 shows as a full 32-bit value; 2.5 is taken as 2.
        QCOMPARE(Hex2(10), QString("0A"));
        QCOMPARE(Hex4(10), QString("000A"));
        QCOMPARE(Hex2(300), QString("12C"));
        QCOMPARE(Hex4(0x12345), QString("12345"));
        QCOMPARE(Hex2(0), QString("00"));
        QCOMPARE(Hex2(quint8(0xff)), QString("FF"));
        QCOMPARE(Hex2(2.5), QString("02"));
        QCOMPARE(Hex4(-1), QString("FFFFFFFF"));
    }

    void decodeDate_data()
    {
        QTest::addColumn<int>("packed");
        QTest::addColumn<QString>("text");
        // A date packs as (year - 1980) × 512 + month × 32 + day, so 30 × 512 + 3 × 32 + 15 =
        // 15471 for 2010-03-15. Decoding clamps the month into 1..12 and raises a 0 day to 01, so
        // 0xFFFF shows year 2107 with month 15 shown as 12.
        QTest::newRow("2010-03-15") << 15471 << "2010-03-15";
        QTest::newRow("zero") << 0 << "1980-01-01";
        QTest::newRow("month 13") << (30 * 512 + 13 * 32 + 1) << "2010-12-01";
        QTest::newRow("month 0 day 0") << (30 * 512) << "2010-01-01";
        QTest::newRow("max year") << 0xFFFF << "2107-12-31";
        QTest::newRow("negative truncates") << -1 << "1980-01-31";
    }
    void decodeDate()
    {
        QFETCH(int, packed);
        QFETCH(QString, text);
        QCOMPARE(DecodeDate(packed), text);
    }

    void encodeDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("packed");
        // Encoding does no clamping. Years before 1980 go negative, month 16 spills into the year
        // bits, and parts that are not numbers or are missing count as 0. Numbers too large give
        // kEncodeDateOverflow.
        QTest::newRow("2010-03-15") << "2010-03-15" << 15471;
        QTest::newRow("1980-01-01") << "1980-01-01" << 33;
        QTest::newRow("before 1980") << "1979-01-01" << (-512 + 33);
        QTest::newRow("month 16 into year") << "2010-16-01" << (30 * 512 + 16 * 32 + 1);
        QTest::newRow("no numbers") << "abcd-ef-gh" << (-1980 * 512);
        QTest::newRow("short") << "2010" << (30 * 512);
        QTest::newRow("overflow exponent") << "9E99-01-01" << int(kEncodeDateOverflow);
        QTest::newRow("overflow year") << "9E15-01-01" << int(kEncodeDateOverflow);
    }
    void encodeDate()
    {
        QFETCH(QString, text);
        QFETCH(int, packed);
        QCOMPARE(EncodeDate(text), packed);
    }

    void roundTrip()
    {
        // Years step by 7, all twelve months are used, and days run 1 to 31 by 5, so dates such as
        // 02-31 appear; the round trip holds without any calendar check.
        for (int y = 1980; y < 2108; y += 7)
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= 31; d += 5) {
                    const QString text = QString("%1-%2-%3")
                                             .arg(y)
                                             .arg(m, 2, 10, QChar('0'))
                                             .arg(d, 2, 10, QChar('0'));
                    QCOMPARE(DecodeDate(EncodeDate(text)), text);
                }
    }

    void selectAll()
    {
        QLineEdit edit("abc");
        edit.setSelection(0, 0);
        SelectAllText(&edit);
        QCOMPARE(edit.selectedText(), QString("abc"));
        SelectAllText(nullptr); // harmless
    }

    void midScreen()
    {
        QWidget w;
        w.resize(200, 100);
        MidScreen(&w);
        const QRect screen = w.screen()->geometry();
        // The frame is centred, not the client area, to within 2 pixels of the screen centre on
        // each axis.
        QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 2);
        QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 2);
    }
};

// QTEST_MAIN builds a full application, which QLineEdit and QWidget need.
QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
