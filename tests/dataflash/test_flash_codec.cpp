/*
 * Tests the conversion between row texts and the gauge's data-flash bytes. First the float byte
 * format is checked on its own. Then ReadWriteFlashConstant runs end to end on a FlashRig, where
 * its 0x50 writes, 0x51 address selects and 0x52 reads reach the simulated gauge and are recorded
 * in its log. Each slot makes a fresh rig, so the gauge starts from its default flash with an
 * empty log. Each case checks the bytes the gauge holds, the text handed back and any dialogs
 * raised. Failures are injected into the gauge, often from its transactionDone signal, so that a
 * chosen command fails.
 */
#include "flash_access.h"
#include "flash_codec.h"
#include "flash_rig.h"
#include "flash_table.h"
#include "gauge_commands.h"
#include "numbers.h"

#include <QTest>
#include <cmath>
#include <limits>

// Lets QList<int> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<int>)

namespace {
// Bytes at A.. of the gauge's flash as hex, e.g. "FFFF".
QString FlashHex(const GaugeModel &g, int address, int count)
{
    // QByteArray::mid clips at the end of the flash, so a count that runs past the end gives fewer
    // digits instead of an error.
    return QString::fromLatin1(g.flash().mid(address, count).toHex().toUpper());
}
} // namespace

class TestFlashCodec : public QObject {
    Q_OBJECT
private slots:
    void floatToHex_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("hex");
        // Zero, anything below the least encodable value and NaN all give the same bytes as
        // 0.00001, so the format has no exact zero. Values too large, infinity included, saturate
        // at FF7FFFFF, and their negatives at FFFFFFFF.
        QTest::newRow("zero as 0.00001") << 0.0 << "7027C5AC";
        QTest::newRow("0.00001") << 0.00001 << "7027C5AC";
        QTest::newRow("one") << 1.0 << "81000000";
        QTest::newRow("-2.5") << -2.5 << "82A00000";
        QTest::newRow("1000") << 1000.0 << "8A7A0000";
        QTest::newRow("0.1") << 0.1 << "7D4CCCCD";
        QTest::newRow("2^10") << 1024.0 << "8B000000";
        QTest::newRow("2^-20") << std::ldexp(1.0, -20) << "6D000000";
        // A value within 2^-26 below 1024 has its mantissa rounded up into the next exponent,
        // giving the same bytes as 1024 itself.
        QTest::newRow("just below 2^10 rounds up")
            << 1024.0 * (1 - std::ldexp(1.0, -26)) << "8B000000";
        QTest::newRow("largest") << std::ldexp(1.0, 127) * (1 - std::ldexp(1.0, -25)) << "FF7FFFFF";
        QTest::newRow("past the exponent") << 1e300 << "FF7FFFFF";
        QTest::newRow("negative past the exponent") << -1e300 << "FFFFFFFF";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "FF7FFFFF";
        // 2^-129 still encodes, as all zeros, while 2^-131 drops to the 0.00001 pattern, so the
        // lower limit is tested from both sides.
        QTest::newRow("2^-129 is the least") << std::ldexp(1.0, -129) << "00000000";
        QTest::newRow("below 2^-129 as zero") << std::ldexp(1.0, -131) << "7027C5AC";
        QTest::newRow("NaN as zero") << std::numeric_limits<double>::quiet_NaN() << "7027C5AC";
    }
    void floatToHex()
    {
        QFETCH(double, value);
        QFETCH(QString, hex);
        QCOMPARE(FloatToHex(value), hex);
    }

    void bytesToFloat_data()
    {
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<double>("value");
        QTest::newRow("one") << QList<int>{0x81, 0x00, 0x00, 0x00} << 1.0;
        QTest::newRow("-2.5") << QList<int>{0x82, 0xA0, 0x00, 0x00} << -2.5;
        QTest::newRow("1000") << QList<int>{0x8A, 0x7A, 0x00, 0x00} << 1000.0;
        // The expected pack value is written as an integer expression, so it is exact and not
        // parsed from decimal text.
        QTest::newRow("CC Delta of the pack")
            << QList<int>{0x9A, 0x5B, 0x8C, 0x00} << double(0xDB8C00) * 4.0;
    }
    void bytesToFloat()
    {
        QFETCH(QList<int>, bytes);
        QFETCH(double, value);
        // QCOMPARE compares doubles with Qt's fuzzy comparison, so very small rounding differences
        // still pass.
        QCOMPARE(
            BytesToFloat(quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3])),
            value);
    }

    // Text in, bytes on the gauge, text read back.
    void writeAndReadBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("readBack");
        // Each row traces text through a type's limits. Out-of-range integers clamp: 40000 as s16
        // stores 7FFF and reads back 32767. Fractions round half to even: 2.5 gives 2 and 3.5
        // gives 4. Text with no number stores zero, and a leading &H marks hex. For h16, "1"
        // stores 0100, and digits past four are dropped. Float 0 stores the 0.00001 pattern, so it
        // reads back as 9.99999974737875E-06, not 0.
        QTest::newRow("s16 -1") << int(FlashSigned16) << "-1"
                                << "FFFF"
                                << "-1";
        QTest::newRow("s16 above") << int(FlashSigned16) << "40000"
                                   << "7FFF"
                                   << "32767";
        QTest::newRow("s16 below") << int(FlashSigned16) << "-40000"
                                   << "8000"
                                   << "-32768";
        QTest::newRow("s16 -0.4") << int(FlashSigned16) << "-0.4"
                                  << "FFFF"
                                  << "-1";
        QTest::newRow("u16 negative") << int(FlashUnsigned16) << "-5"
                                      << "0000"
                                      << "0";
        QTest::newRow("u16 hex text") << int(FlashUnsigned16) << "&H1234"
                                      << "1234"
                                      << "4660";
        QTest::newRow("u16 no number") << int(FlashUnsigned16) << "abc"
                                       << "0000"
                                       << "0";
        QTest::newRow("h16 one digit") << int(FlashHex16) << "1"
                                       << "0100"
                                       << "0100";
        QTest::newRow("h16 0A05") << int(FlashHex16) << "0a05"
                                  << "0A05"
                                  << "0A05";
        QTest::newRow("h16 extra ignored") << int(FlashHex16) << "12345"
                                           << "1234"
                                           << "1234";
        QTest::newRow("u8 2.5 to even") << int(FlashUnsigned8) << "2.5"
                                        << "02"
                                        << "2";
        QTest::newRow("u8 3.5 to even") << int(FlashUnsigned8) << "3.5"
                                        << "04"
                                        << "4";
        QTest::newRow("u8 negative") << int(FlashUnsigned8) << "-3"
                                     << "00"
                                     << "0";
        QTest::newRow("u8 above") << int(FlashUnsigned8) << "300"
                                  << "FF"
                                  << "255";
        QTest::newRow("s8 -0.4") << int(FlashSigned8) << "-0.4"
                                 << "FF"
                                 << "-1";
        QTest::newRow("s8 below") << int(FlashSigned8) << "-200"
                                  << "80"
                                  << "-128";
        QTest::newRow("h8 empty") << int(FlashHex8) << ""
                                  << "00"
                                  << "00";
        QTest::newRow("h8 lower case") << int(FlashHex8) << "ab"
                                       << "AB"
                                       << "AB";
        QTest::newRow("float 0") << int(FlashFloat) << "0"
                                 << "7027C5AC"
                                 << "9.99999974737875E-06";
        QTest::newRow("float -2.5") << int(FlashFloat) << "-2.5"
                                    << "82A00000"
                                    << "-2.5";
        QTest::newRow("float 1000") << int(FlashFloat) << "1000"
                                    << "8A7A0000"
                                    << "1000";
    }
    void writeAndReadBack()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        QFETCH(QString, readBack);
        FlashRig r;
        // Every type is written at address 100, and bytes.size()/2 gives how many bytes that type
        // takes from there.
        const int address = 100;
        QString value = text;
        // The flags true, true, false write to the gauge and then read back, so value ends as the
        // gauge's text, not the one typed.
        QCOMPARE(ReadWriteFlashConstant(r.link, qint16(type), address, value, true, true, false),
                 Status::Ok);
        QCOMPARE(FlashHex(r.gauge, address, bytes.size() / 2), bytes);
        QCOMPARE(value, readBack);
        // Clamping, rounding and dropped digits all happen silently: no row raises a dialog.
        QVERIFY(r.dialogs.messages.isEmpty());
    }

    void signedWriteSendsHighByteFirst()
    {
        FlashRig r;
        QString value = QStringLiteral("-1");
        ReadWriteFlashConstant(r.link, FlashSigned16, 0x40, value, true, false, false);
        // -1 as s16 is FFFF, sent as one byte per address: FF to 0x40, then FF to 0x41.
        QCOMPARE(r.flashLog(), QStringList({"50:FF40", "50:FF41"}));
    }

    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("read"); // the characters the length byte covers
        // An 11-character field at 15 keeps its length byte one address earlier, at 14. Longer
        // text is cut, shorter text is blank-padded, and the length leaves out trailing blanks, so
        // "vk4410" plus five blanks counts 6.
        QTest::newRow("cut to 11") << "ABCDEFGHIJKL"
                                   << "ABCDEFGHIJK" << 11 << "ABCDEFGHIJK";
        QTest::newRow("padded") << "abc"
                                << "abc        " << 3 << "abc";
        QTest::newRow("trailing blanks not counted") << "vk4410     "
                                                     << "vk4410     " << 6 << "vk4410";
        QTest::newRow("empty") << ""
                               << "           " << 0 << "";
    }
    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(int, length);
        QFETCH(QString, read);
        FlashRig r;
        QString value = text;
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashString(11), 15, value, true, false, false),
                 Status::Ok);
        // value is rewritten to the 11 characters actually stored, padding included.
        QCOMPARE(value, stored);
        QCOMPARE(QString::fromLatin1(r.gauge.flash().mid(15, 11)), stored);
        QCOMPARE(int(r.gauge.flashByte(14)), length);
        // the length byte goes last
        QCOMPARE(r.flashWrites().last(), qMakePair(14, length));
        // Twelve writes: the 11 characters plus the length byte.
        QCOMPARE(r.flashWrites().size(), 12);
        // the read takes the 11 characters, then the length byte, and gives
        // the characters it covers; the bytes read are all 12
        QString back;
        // Clearing the log makes the select and read counts below cover only this read.
        r.gauge.clearLog();
        FlashBytesIO io;
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashString(11), 15, back, false, true, false, &io),
                 Status::Ok);
        QCOMPARE(back, read);
        // io.read holds the characters first and the length byte last, in the same order as the
        // 0x51 selects.
        QCOMPARE(io.read, stored.toLatin1() + char(length));
        const QStringList selects = r.flashLog().filter(QStringLiteral("51:"));
        QCOMPARE(selects.size(), 12);
        QVERIFY(selects.last().endsWith(QStringLiteral("0E")));
        QCOMPARE(r.flashLog().filter(QStringLiteral("52")).size(), 12);
    }

    // What a row of Sense Resistor or string texts takes and the bytes it
    // stores; the others are refused whole, before a byte is sent.
    void senseResistorAndStringTexts_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("bytes"); // stored at A.. when taken
        // Faults are compared as ints because the data column holds an int.
        const int none = int(FlashTextFault::None), noGain = int(FlashTextFault::NoGain),
                  noNumber = int(FlashTextFault::NoNumber),
                  badCharacters = int(FlashTextFault::BadCharacters);
        const QString sense = QStringLiteral("Sense Resistor");
        // Sense Resistor rows store a 16-bit gain. 0.02 gives a quotient of 15312.5, which
        // half-to-even makes 15312 (3BD0). Empty text is taken as 1 ohm and stores 0132.
        QTest::newRow("0.02") << sense << "0.02" << none << "3BD0"; // 15312.5, half to even
        QTest::newRow("0.0204") << sense << "0.0204" << none << "3AA4";
        QTest::newRow("empty as 1 ohm") << sense << "" << none << "0132";
        QTest::newRow("612: gain 1") << sense << "612" << none << "0001";
        QTest::newRow("0.0047: gain 65160") << sense << "0.0047" << none << "FE88";
        // a quotient just past a half, written as the gain that was checked
        // (shown to 15 digits it would round to the even gain below)
        QTest::newRow("612.4999999999995: gain 1")
            << sense << "612.4999999999995" << none << "0001";
        QTest::newRow("24.499999999999904: gain 13")
            << sense << "24.499999999999904" << none << "000D";
        QTest::newRow("0.019999999999999997: gain 15313")
            << sense << "0.019999999999999997" << none << "3BD1";
        QTest::newRow("0.004673111109415648: gain 65535")
            << sense << "0.004673111109415648" << none << "FFFF";
        // 612.5 gives a quotient of exactly one half, which rounds to even 0 and is refused.
        // 0.004673 gives 65536, one past 16 bits. Zero, negative zero and negative resistances are
        // refused as well. A comma decimal is not read as a number at all.
        QTest::newRow("612.5: gain 0.5 to 0") << sense << "612.5" << noGain << "";
        QTest::newRow("1000: gain 0") << sense << "1000" << noGain << "";
        QTest::newRow("0") << sense << "0" << noGain << "";
        QTest::newRow("-0") << sense << "-0" << noGain << "";
        QTest::newRow("-0.02") << sense << "-0.02" << noGain << "";
        QTest::newRow("-1e-9") << sense << "-1e-9" << noGain << "";
        QTest::newRow("0.004673: gain 65536") << sense << "0.004673" << noGain << "";
        QTest::newRow("1e-9") << sense << "1e-9" << noGain << "";
        QTest::newRow("not a number") << sense << "0,02" << noNumber << "";
        const QString name = QStringLiteral("Device Name");
        // Device Name is 7 bytes, padded with blanks (20). A Latin-1 letter such as é takes one
        // byte (E9). Any character outside Latin-1 refuses the whole text, even one past the 7
        // characters kept.
        QTest::newRow("abc") << name << "abc" << none << "61626320202020";
        QTest::newRow("Latin-1 letter") << name << "caf\u00E9" << none << "636166E9202020";
        QTest::newRow("cut to 7") << name << "vk4410 rev B" << none << "766B3434313020";
        QTest::newRow("CJK") << name << "\u65E5\u672C" << badCharacters << "";
        QTest::newRow("euro sign") << name << "abc\u20AC" << badCharacters << "";
        QTest::newRow("beyond the 7 kept") << name << "abcdefg\u65E5" << badCharacters << "";
        QTest::newRow("empty string") << name << "" << none << "20202020202020";
    }
    void senseResistorAndStringTexts()
    {
        QFETCH(QString, row);
        QFETCH(QString, text);
        QFETCH(int, fault);
        QFETCH(QString, bytes);
        // Looks up the row by its shown name. An unknown name fails the test here.
        const FlashConstant *c = FlashConstantNamed(row);
        QVERIFY(c);
        // The fault is judged from the row and the text alone, with no gauge involved.
        QCOMPARE(int(FlashValueTextFault(*c, text)), fault);
        QString raw[2];
        const bool rawOk = FlashRawTexts(*c, text, raw);
        QByteArray data;
        quint8 length = 0;
        // NoNumber rows match none of the branches below, so for them only the fault value is
        // checked.
        if (fault == int(FlashTextFault::NoGain)) {
            QVERIFY(!rawOk);
            double gain = 0;
            QVERIFY(!SenseResistorGain(text, gain));
        } else if (fault == int(FlashTextFault::BadCharacters)) {
            QString value = raw[0];
            QCOMPARE(EncodeFlashText(c->type, value, data, length), FlashEncode::BadCharacters);
            QCOMPARE(value, text); // left as it was
            // and through the codec to the gauge: nothing sent, no message
            FlashRig r;
            // The refusal happens before any transaction, so the gauge's log stays empty.
            QCOMPARE(ReadWriteFlashConstant(r.link, c->type, c->address, value, true, true, false),
                     FlashStatus::BadCharacters);
            QVERIFY(r.gauge.log().isEmpty());
            QVERIFY(r.dialogs.messages.isEmpty());
        } else if (fault == int(FlashTextFault::None)) {
            QVERIFY(rawOk);
            QCOMPARE(EncodeFlashText(c->type, raw[0], data, length), FlashEncode::Ok);
            // For accepted rows only the encoder's bytes are compared; these rows never reach a
            // gauge.
            QCOMPARE(QString::fromLatin1(data.toHex().toUpper()), bytes);
        }
    }

    // After a string is written its length byte is read back with its
    // characters: a gauge that keeps the old length fails the write.
    void stringLengthByteIsReadBack_data()
    {
        QTest::addColumn<bool>("lengthKept");
        QTest::newRow("length byte taken") << true;
        QTest::newRow("length byte acknowledged, old one kept") << false;
    }
    void stringLengthByteIsReadBack()
    {
        QFETCH(bool, lengthKept);
        FlashRig r;
        // Byte 26 starts at 0, so a length byte the gauge keeps stays visibly 0.
        r.gauge.setFlashByte(26, 0);
        // The gauge will acknowledge a write to 26 but keep its old byte there.
        if (!lengthKept)
            r.gauge.injectKeptFlashByte(26);
        QString value = QStringLiteral("abc");
        // A 7-character field at 27 puts its length byte at 26. Only the read-back of that byte
        // can turn an acknowledged write into ReadBackDiffers.
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashString(7), 27, value, true, true, false),
                 lengthKept ? Status::Ok : FlashStatus::ReadBackDiffers);
        QCOMPARE(int(r.gauge.flashByte(26)), lengthKept ? 3 : 0);
        // what the gauge reports: the characters its length byte covers
        QCOMPARE(value, lengthKept ? QString("abc") : QString());
        // the characters 27..33, then the length byte 26
        const QStringList selects = r.flashLog().filter(QStringLiteral("51:"));
        QCOMPARE(selects.size(), 8);
        QVERIFY(selects.last().endsWith(QStringLiteral("1A")));
    }

    void floatReadOrderCarriesHighBytes()
    {
        FlashRig r;
        QString value;
        // Nothing is written, so the read returns the gauge's default bytes at 188..191.
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashFloat, 188, value, false, true, false),
                 Status::Ok);
        // addresses 189, 188, 191, 190; each 0x51 after the first carries the
        // high byte of the reply before it (the gauge's counter 1, 2, 3)
        QCOMPARE(r.flashLog(),
                 QStringList({"51:00BD", "52", "51:01BC", "52", "51:02BF", "52", "51:03BE", "52"}));
        // The bytes are read out of order, yet they are decoded in address order 188..191.
        QCOMPARE(value, NumText(BytesToFloat(0x94, 0x05, 0x56, 0x60)));
        // the carry starts at 0 in every call
        r.gauge.clearLog();
        ReadWriteFlashConstant(r.link, FlashUnsigned8, 43, value, false, true, false);
        QCOMPARE(r.flashLog().first(), QString("51:002B"));
    }

    void badHexSendsNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // Bad hex is refused before anything is sent. h8 refuses three digits, while h16 simply
        // drops digits past four.
        QTest::newRow("h16 1G") << int(FlashHex16) << "1G";
        QTest::newRow("h8 three digits") << int(FlashHex8) << "123";
        QTest::newRow("h8 not hex") << int(FlashHex8) << "x";
    }
    void badHexSendsNothing()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        FlashRig r;
        QString value = text;
        QCOMPARE(ReadWriteFlashConstant(r.link, qint16(type), 100, value, true, true, false),
                 FlashStatus::Refused);
        // The refusal raises "Bad Hex Entry!" once and leaves value as typed.
        QCOMPARE(r.dialogs.messageTexts(), QStringList("Bad Hex Entry!"));
        QVERIFY(r.flashLog().isEmpty());
        QCOMPARE(value, text);
    }

    void addressOutsideTheFlash_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("image");
        // Each case needs a byte outside 0..255. A float at 253 needs 253..256, a word at 255
        // needs 256, and a string at 0 needs its length byte at -1.
        QTest::newRow("float at 253") << int(FlashFloat) << 253 << false;
        QTest::newRow("word at 255") << int(FlashUnsigned16) << 255 << false;
        QTest::newRow("string at 0") << int(FlashString(4)) << 0 << false;
        QTest::newRow("string at 0 in the image") << int(FlashString(4)) << 0 << true;
        QTest::newRow("negative") << int(FlashUnsigned8) << -1 << false;
    }
    void addressOutsideTheFlash()
    {
        QFETCH(int, type);
        QFETCH(int, address);
        QFETCH(bool, image);
        FlashRig r;
        QString value = QStringLiteral("1");
        // The image row writes in image mode and does not read. It must leave every FlashImage
        // entry empty, the same as the gauge rows.
        QCOMPARE(ReadWriteFlashConstant(r.link, qint16(type), address, value, true, !image, image),
                 FlashStatus::Refused);
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(r.dialogs.messages[0].text.endsWith(" Error in ReadWriteFlashConstant"));
        QVERIFY(r.flashLog().isEmpty());
        for (const QString &e : r.state.FlashImage)
            QVERIFY(e.isEmpty());
    }

    void imageModeWritesTheImageAndReadsTheGauge()
    {
        FlashRig r;
        // The state's image has 513 entries, all empty at the start, which the refusal test above
        // relies on.
        QCOMPARE(r.state.FlashImage.size(), 513);
        QString value = QStringLiteral("abc");
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashString(4), 35, value, true, false, true),
                 Status::Ok);
        // In image mode the text goes into FlashImage as upper-case hex, with the length byte at
        // 34 and blank padding to 4 characters. With read off, the gauge sees no transaction.
        QCOMPARE(r.state.FlashImage.mid(34, 5), QVector<QString>({"03", "61", "62", "63", "20"}));
        QVERIFY(r.flashLog().isEmpty());
        value = QStringLiteral("-2.5");
        // Write and read in image mode: the write goes only to the image, while the read still
        // comes from the gauge.
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashFloat, 188, value, true, true, true),
                 Status::Ok);
        QCOMPARE(r.state.FlashImage.mid(188, 4), QVector<QString>({"82", "A0", "00", "00"}));
        // the gauge kept its own bytes and the read shows them
        QCOMPARE(value, NumText(BytesToFloat(0x94, 0x05, 0x56, 0x60)));
        QVERIFY(r.flashWrites().isEmpty());
    }

    void neitherFlagDoesNothing()
    {
        FlashRig r;
        QString value = QStringLiteral("5");
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashUnsigned8, 43, value, false, false, false),
                 Status::Ok);
        // With both flags off the call returns Ok, touches neither the gauge nor value, and raises
        // nothing.
        QVERIFY(r.gauge.log().isEmpty());
        QCOMPARE(value, QString("5"));
    }

    // A byte counts only when both its 0x51 and its 0x52 returned 0.
    void failedReadsKeepTheText_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("log");
        // The first command of the kind passes, and the injection made after it fails the second.
        // After a failed select, no 0x52 follows and the read stops.
        QTest::newRow("0x51 fails: no 0x52")
            << int(Gauge::FlashSetAddress) << QStringList({"51:0064", "52", "51:0165!"});
        QTest::newRow("0x52 fails")
            << int(Gauge::FlashReadByte) << QStringList({"51:0064", "52", "51:0165", "52!"});
    }
    void failedReadsKeepTheText()
    {
        QFETCH(int, command);
        QFETCH(QStringList, log);
        FlashRig r;
        // the second of its kind fails
        int seen = 0;
        // transactionDone fires after each transaction, so injecting on the first match arms a
        // failure for the next one of that command.
        connect(&r.gauge, &GaugeModel::transactionDone, &r.gauge, [&](const GaugeTransaction &t) {
            if (t.command == command && ++seen == 1)
                r.gauge.injectError(Status::NoAcknowledge, 1, command);
        });
        QString value = QStringLiteral("old");
        // A u16 at 100 selects 100 and then 101. The failure status comes back unchanged, and
        // value keeps its old text.
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashUnsigned16, 100, value, false, true, false),
                 Status::NoAcknowledge);
        QCOMPARE(value, QString("old"));
        QCOMPARE(r.flashLog(), log);
    }

    void failedWriteStopsButReadBackRuns()
    {
        FlashRig r;
        int writes = 0;
        connect(&r.gauge, &GaugeModel::transactionDone, &r.gauge, [&](const GaugeTransaction &t) {
            // The injected status is returned as is by ReadWriteFlashConstant.
            if (t.command == Gauge::FlashWriteByte && ++writes == 1)
                r.gauge.injectError(0x0104, 1, Gauge::FlashWriteByte);
        });
        QString value = QStringLiteral("1000");
        // 1000 encodes as 8A7A0000. 8A reaches 188, the write to 189 fails, and 189..191 keep
        // their earlier 05 56 60.
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashFloat, 188, value, true, true, false),
                 CommStatus(0x0104));
        // one byte written, the second failed, none after it
        QCOMPARE(r.flashLog().filter(QStringLiteral("50:")).size(), 2);
        QCOMPARE(FlashHex(r.gauge, 188, 4), QString("8A055660"));
        // the read-back shows what the gauge now holds
        QCOMPARE(value, NumText(BytesToFloat(0x8A, 0x05, 0x56, 0x60)));
    }

    void lostWriteIsCaughtByTheReadBack()
    {
        FlashRig r;
        // One 0x50 is acknowledged but not stored. The read-back keeps the high byte of the
        // gauge's earlier 10800 and takes its low byte from 1234, so the mismatch becomes
        // ReadBackDiffers.
        r.gauge.injectFailingWrite(1, Gauge::FlashWriteByte);
        QString value = QStringLiteral("1234");
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashUnsigned16, 4, value, true, true, false),
                 FlashStatus::ReadBackDiffers);
        QCOMPARE(value, QString::number((10800 & 0xFF00) | (1234 & 0xFF)));
        // FlashStatusText turns both the codec's own statuses and the bus statuses into text.
        QCOMPARE(FlashStatusText(FlashStatus::ReadBackDiffers), QString("Read-back differs"));
        QCOMPARE(FlashStatusText(Status::NoAcknowledge), QString("No Acknowledge from device"));
    }

    void sealedGaugeRefusesFlashAccess()
    {
        FlashRig r;
        // Sealed, the gauge does not acknowledge flash commands. Byte 43 keeps its 3, and value is
        // not replaced by a read.
        r.gauge.setSealed(true);
        QString value = QStringLiteral("1");
        QCOMPARE(ReadWriteFlashConstant(r.link, FlashUnsigned8, 43, value, true, true, false),
                 Status::NoAcknowledge);
        QCOMPARE(r.gauge.flashByte(43), quint8(3));
        QCOMPARE(value, QString("1"));
    }

    void writtenBytesCanBeGiven()
    {
        FlashRig r;
        FlashBytesIO io;
        // useBytes makes the codec write io.bytes as given and ignore the text. The read-back
        // still decodes the u16: 0x3A99 is 15001.
        io.useBytes = true;
        io.bytes = QByteArray::fromHex("3A99");
        QString value = QStringLiteral("ignored");
        QCOMPARE(
            ReadWriteFlashConstant(r.link, FlashUnsigned16, 186, value, true, true, false, &io),
            Status::Ok);
        QCOMPARE(FlashHex(r.gauge, 186, 2), QString("3A99"));
        QVERIFY(io.readOk);
        QCOMPARE(io.read, QByteArray::fromHex("3A99"));
        QCOMPARE(value, QString("15001"));
    }
};

// Runs under a core application with no widgets.
QTEST_GUILESS_MAIN(TestFlashCodec)
#include "test_flash_codec.moc"
