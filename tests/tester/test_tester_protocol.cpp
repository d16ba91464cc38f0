// The tester's frames and reply texts, without a port.
#include "tester_protocol.h"

#include <QTest>

namespace {
// Builds a reply frame in the tester's layout: ESC, a two-digit hex sequence number, a three-digit
// hex length, the text, a two-digit hex checksum and CR. The checksum is the byte sum & 0xFF. For
// example, frame(7, "AOK") is ESC "07" "003" "AOK" "DB" CR, since 0x41 + 0x4F + 0x4B = 219 = 0xDB.
// A checksum or length of 0 or more overrides the computed value, to build frames the reader must
// refuse or ignore.
QByteArray frame(int seq, const QByteArray &text, int checksum = -1, int length = -1)
{
    int sum = 0;
    for (char c : text)
        sum += quint8(c);
    if (checksum < 0)
        checksum = sum & 0xFF;
    if (length < 0)
        length = int(text.size());
    return QByteArray(1, 27) + QByteArray::number(seq, 16).toUpper().rightJustified(2, '0') +
           QByteArray::number(length, 16).toUpper().rightJustified(3, '0') + text +
           QByteArray::number(checksum, 16).toUpper().rightJustified(2, '0') + '\r';
}

// A complete record reply with hex fields. SSN=1A2B is 6699, shown as "06699". LVC=0C80 is 3200,
// and CCR=0064 is 100, shown as "0100".
const QByteArray kRecord = "AOKTME=12:34:56,DAT=10/03/15,SSN=1A2B,STS=0001,BSN=0000,MOD=1,"
                           "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,LBV=2EE0,"
                           "TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,PBV=3841,CCR=0064";

// Replaces the value after the first "tag=". Tags are three letters, so the value starts four
// characters past the tag. A field with no comma after it (CCR, the last) runs to the end of the
// text.
QByteArray withField(QByteArray text, const QByteArray &tag, const QByteArray &value)
{
    const int p = text.indexOf(tag + '=');
    int end = text.indexOf(',', p);
    if (end < 0)
        end = text.size();
    return text.replace(p + 4, end - p - 4, value);
}
} // namespace

class TestTesterProtocol : public QObject {
    Q_OBJECT
private slots:
    // The checksum is the low byte of the text's byte sum. For STS it is 0x53 + 0x54 + 0x53 = 250
    // = FA. The erased data block is 501 characters long, which is 0x1F5.
    void commandFrames_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("STS seq 5")
            << QByteArray("STS") << 5 << QByteArray::fromHex("1B303530303353545346410D");
        QTest::newRow("STP") << QByteArray("STP") << 0
                             << QByteArray("\x1b"
                                           "00003STPF7\r");
        QTest::newRow("SRT") << QByteArray("SRT") << 0xFF
                             << QByteArray("\x1b"
                                           "FF003SRTF9\r");
        QTest::newRow("LOG") << QByteArray("LOG") << 0x10
                             << QByteArray("\x1b"
                                           "10003LOGE2\r");
        const QByteArray web = "WEBADD=0,BYT=240,DAT=" + QByteArray(480, 'F');
        QTest::newRow("erased data block") << web << 1
                                           << QByteArray("\x1b"
                                                         "011F5" +
                                                         web + "84\r");
    }
    void commandFrames()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, seq);
        QFETCH(QByteArray, frame);
        // The length is passed separately from the text, as a 16-bit number, as is the sequence
        // number.
        QCOMPARE(BuildTesterFrame(text, qint16(text.size()), qint16(seq)), frame);
    }

    void checksumAndHexPad()
    {
        // Only the first n characters are summed, so "STSXYZ" with n = 3 gives the STS checksum.
        QCOMPARE(TesterChecksum("STS", 3), qint16(0xFA));
        QCOMPARE(TesterChecksum("STSXYZ", 3), qint16(0xFA));
        // A long text of high characters never overflows.
        QCOMPARE(TesterChecksum(QByteArray(4095, char(0xFF)), 4095), qint16((4095 * 255) & 0xFF));
        // HexPad keeps the low digits when the value is wider than the field: 0x1234 in two digits
        // gives "34". −1 is taken as the 16-bit 0xFFFF and then zero-padded, so seven digits give
        // "000FFFF".
        QCOMPARE(HexPad(5, 2), QStringLiteral("05"));
        QCOMPARE(HexPad(0x1F5, 3), QStringLiteral("1F5"));
        QCOMPARE(HexPad(0x1234, 2), QStringLiteral("34"));
        QCOMPARE(HexPad(-1, 2), QStringLiteral("FF"));
        QCOMPARE(HexPad(-1, 7), QStringLiteral("000FFFF"));
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("collected");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("parse");
        QTest::newRow("AOK") << frame(7, "AOK") << true << 0 << true;
        QTest::newRow("???") << frame(7, "???") << true << 97 << false;
        QTest::newRow("???EMPTY") << frame(7, "???EMPTY") << true << 97 << false;
        QTest::newRow("!!!01") << frame(7, "!!!01") << true << 96 << false;
        QTest::newRow("!!!02") << frame(7, "!!!02") << true << 95 << false;
        QTest::newRow("!!!03 parsed") << frame(7, "!!!03STA=1") << true << 94 << true;
        QTest::newRow("other") << frame(7, "OK!") << true << 94 << false;
        QTest::newRow("empty text") << frame(7, "") << true << 94 << false;
        QTest::newRow("nothing") << QByteArray() << false << 94 << false;
        QTest::newRow("bad checksum") << frame(7, "AOK", 0x00) << false << 94 << false;
        QTest::newRow("no CR") << frame(7, "AOK").chopped(1) << false << 94 << false;
        // The sequence number and the length are the tester's business.
        QTest::newRow("tester's own sequence") << frame(0xC3, "AOK") << true << 0 << true;
        QTest::newRow("sequence not hex")
            << frame(7, "AOK").replace(1, 2, "zz") << true << 0 << true;
        QTest::newRow("other length") << frame(7, "AOK", -1, 4) << true << 0 << true;
        // What follows the end character is not read.
        QTest::newRow("CR LF") << frame(7, "???") + '\n' << true << 97 << false;
        QTest::newRow("LF and blanks") << frame(7, "AOK") + "\n  " << true << 0 << true;
        // Only the first whole frame counts: the "!!!01" ahead of the "AOK" decides the reply.
        QTest::newRow("two frames") << frame(6, "!!!01") + frame(7, "AOK") << true << 96 << false;
        // A frame that lost its end: the next ESC starts the reply.
        QTest::newRow("broken frame before")
            << frame(6, "AOK").left(5) + frame(7, "!!!02") << true << 95 << false;
    }
    void replies()
    {
        QFETCH(QByteArray, collected);
        QFETCH(bool, whole);
        QFETCH(int, code);
        QFETCH(bool, parse);
        // The reply is the first whole frame.
        const QList<QByteArray> texts = TesterReplyTexts(collected);
        QCOMPARE(!texts.isEmpty(), whole);
        // The fallback shows that nothing was taken when no frame is whole.
        const QByteArray text = texts.value(0, "untouched");
        // A default ReplyClass stands for a reply never received, which the rows expect to carry
        // code 94.
        const ReplyClass c = whole ? ClassifyTesterReply(text) : ReplyClass{};
        QCOMPARE(c.code, code);
        QCOMPARE(c.parse, parse);
        if (!whole)
            QCOMPARE(text, QByteArray("untouched"));
    }

    void statusLamps_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("sta");
        QTest::addColumn<bool>("testerChanges");
        QTest::addColumn<QColor>("testerFill");
        QTest::addColumn<QString>("testerCaption");
        const QColor yellow(255, 255, 0), green(0, 255, 0), white(255, 255, 255);
        const QByteArray ms = ",MS1=0,MS2=0,MS3=0,MS4=0000";
        // STA 0 gives a yellow "Idle" lamp. STA 1 and 3 give a green "Test", and STA 2 and 4 a
        // green "Verify". A missing or empty STA is read as "9" and, like 9 or other text, shows a
        // white "?". STA 7 leaves the lamp as it is.
        QTest::newRow("STA 0") << "AOKSTA=0" + ms << "0" << true << yellow << "Idle";
        QTest::newRow("STA 1") << "AOKSTA=1" + ms << "1" << true << green << "Test";
        QTest::newRow("STA 2") << "AOKSTA=2" + ms << "2" << true << green << "Verify";
        QTest::newRow("STA 3") << "AOKSTA=3" + ms << "3" << true << green << "Test";
        QTest::newRow("STA 4") << "AOKSTA=4" + ms << "4" << true << green << "Verify";
        QTest::newRow("STA 9") << "AOKSTA=9" + ms << "9" << true << white << "?";
        QTest::newRow("STA empty") << "AOKSTA=" + ms << "9" << true << white << "?";
        QTest::newRow("STA missing") << "AOK" + ms.mid(1) << "9" << true << white << "?";
        QTest::newRow("STA 7") << "AOKSTA=7" + ms << "7" << false << QColor() << QString();
        QTest::newRow("STA not a number") << "AOKSTA=X" + ms << "X" << true << white << "?";
        // STA is read as a number: blanks skipped, its leading number taken.
        QTest::newRow("STA blank, 3") << "AOKSTA= 3" + ms << " 3" << true << green << "Test";
        QTest::newRow("STA 2 and text") << "AOKSTA=2x" + ms << "2x" << true << green << "Verify";
        // The number is read leniently: "0.0" counts as 0, but 3.5 or a value beyond 32 bits
        // leaves the lamp unchanged, like 7.
        QTest::newRow("STA 0.0") << "AOKSTA=0.0" + ms << "0.0" << true << yellow << "Idle";
        QTest::newRow("STA 3.5") << "AOKSTA=3.5" + ms << "3.5" << false << QColor() << QString();
        QTest::newRow("STA beyond 32 bits")
            << "AOKSTA=4294967296" + ms << "4294967296" << false << QColor() << QString();
    }
    void statusLamps()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, sta);
        QFETCH(bool, testerChanges);
        QFETCH(QColor, testerFill);
        QFETCH(QString, testerCaption);
        const TesterStatus s = ParseTesterStatus(text);
        QCOMPARE(s.STA, sta);
        const Lamp lamp = TesterLamp(s.STA);
        QCOMPARE(lamp.changes, testerChanges);
        // Fill and caption matter only when the lamp changes.
        if (testerChanges) {
            QCOMPARE(lamp.fill, testerFill);
            QCOMPARE(lamp.caption, testerCaption);
        }
    }

    void moduleLamps_data()
    {
        QTest::addColumn<QString>("ms");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("caption");
        // A module value of 0 gives a yellow "Idle", 1 a blue "Test" and 2 a green "Done". 5 gives
        // a red "Error", and 9 or non-hex text gives a white "?".
        QTest::newRow("0") << "0000" << QColor(255, 255, 0) << "Idle";
        QTest::newRow("1") << "1" << QColor(0, 0, 255) << "Test";
        QTest::newRow("2") << "0002" << QColor(0, 255, 0) << "Done";
        QTest::newRow("9") << "9" << QColor(255, 255, 255) << "?";
        QTest::newRow("5") << "5" << QColor(255, 0, 0) << "Error";
        QTest::newRow("ZZ") << "ZZ" << QColor(255, 255, 255) << "?";
        // Hex fields are 32-bit: up to eight digits.
        QTest::newRow("eight digits") << "00000002" << QColor(0, 255, 0) << "Done";
        // 0x10002 is read whole rather than cut to its low 16 bits, which would be 2 and "Done";
        // it shows red like 5.
        QTest::newRow("beyond 16 bits") << "10002" << QColor(255, 0, 0) << "Error";
        QTest::newRow("nine digits") << "000000002" << QColor(255, 255, 255) << "?";
    }
    // Unlike the tester's STA, every module value changes its lamp.
    void moduleLamps()
    {
        QFETCH(QString, ms);
        QFETCH(QColor, fill);
        QFETCH(QString, caption);
        const Lamp lamp = ModuleLamp(ms);
        QVERIFY(lamp.changes);
        QCOMPARE(lamp.fill, fill);
        QCOMPARE(lamp.caption, caption);
    }

    void statusFields()
    {
        // MS4 is the last field: its four characters, nothing after them.
        const TesterStatus s = ParseTesterStatus(
            "AOKSTA=1,DEV=vk4410A,LGI=2,LGO=3,LOG=0003,MS1=0001,MS2=,MS3=0002,MS4=0000");
        QCOMPARE(s.DEV, QStringLiteral("vk4410A"));
        QCOMPARE(s.LGI, QStringLiteral("2"));
        QCOMPARE(s.LGO, QStringLiteral("3"));
        // LOG is hex: "0003" means three records stored on the tester.
        QCOMPARE(s.storedRecords(), 3);
        QCOMPARE(s.MS1, QStringLiteral("0001"));
        // An empty module field is read as "9", the same as a missing STA.
        QCOMPARE(s.MS2, QStringLiteral("9"));
        QCOMPARE(s.MS4, QStringLiteral("0000"));
        // A LOG that is not hex, or wider than eight digits, counts as no records. Eight F digits
        // give 4294967295.
        QCOMPARE(ParseTesterStatus("AOKLOG=XY").storedRecords(), 0);
        QCOMPARE(ParseTesterStatus("AOKLOG=FFFFFFFF").storedRecords(), 0xFFFFFFFFLL);
        QCOMPARE(ParseTesterStatus("AOKLOG=100000000").storedRecords(), 0);
        QCOMPARE(ParseTesterStatus("AOKSTA=0").storedRecords(), 0);
        // Tags are sought after the status: "!!!" replies carry fields too.
        QCOMPARE(ParseTesterStatus("!!!03STA=2").STA, QStringLiteral("2"));
    }

    // ListLine puts the fields in fixed-width columns. LogText joins TAG=value pairs with
    // apostrophes, names SSN as GSN, and converts hex fields to zero-padded decimals. A status of
    // 0xFFFE is the signed word −2, shown as "-00002", and the record fails.
    void record_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("passed");
        QTest::newRow("pass") << kRecord
                              << "12:34:56   1    06699  00000  3200   3400   00100   00200   0100"
                                 "   000001  PASS"
                              << "DAT=10/03/15'TME=12:34:56'GSN=06699'BSN=00000'MOD=1'STS=000001'"
                                 "LVC=3200'TVC=3300'MVC=3400'LIC=00100'TIC=00150'MIC=00200'"
                                 "LBV=12000'TBV=14400'MBV=16800'DCR=00500'PCR=00501'DBV=14080'"
                                 "PBV=14401'CCR=0100"
                              << true;
        QTest::newRow("fail")
            << withField(withField(kRecord, "STS", "FFFE"), "MOD", "5")
            << "12:34:56   5    06699  00000  3200   3400   00100   00200   0100   -00002  FAIL"
            << "DAT=10/03/15'TME=12:34:56'GSN=06699'BSN=00000'MOD=5'STS=-00002'"
               "LVC=3200'TVC=3300'MVC=3400'LIC=00100'TIC=00150'MIC=00200'"
               "LBV=12000'TBV=14400'MBV=16800'DCR=00500'PCR=00501'DBV=14080'PBV=14401'CCR=0100"
            << false;
    }
    void record()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        QFETCH(QString, log);
        QFETCH(bool, passed);
        const TestRecord r = ParseTestRecord(text);
        QVERIFY(r.complete());
        QCOMPARE(r.ListLine(), line);
        QCOMPARE(r.LogText(), log);
        QCOMPARE(r.passed, passed);
        // The index operator reads the same decimal values that the list and the log show.
        QCOMPARE(r[TestRecord::SSN], QStringLiteral("06699"));
        QCOMPARE(r[TestRecord::LVC], QStringLiteral("3200"));
        QCOMPARE(r[TestRecord::CCR], QStringLiteral("0100"));
    }

    void recordStatus_data()
    {
        QTest::addColumn<QByteArray>("sts");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("passed");
        // STS is a signed 16-bit word shown in six characters: 0 to 7FFF are non-negative and
        // pass, while 8000 to FFFF are negative and fail. Leading zeros up to eight digits and
        // lower-case digits are accepted.
        QTest::newRow("0") << QByteArray("0") << "000000" << true;
        QTest::newRow("0001") << QByteArray("0001") << "000001" << true;
        QTest::newRow("7FFF") << QByteArray("7FFF") << "032767" << true;
        QTest::newRow("8000") << QByteArray("8000") << "-32768" << false;
        QTest::newRow("FFFE") << QByteArray("FFFE") << "-00002" << false;
        QTest::newRow("ffff") << QByteArray("ffff") << "-00001" << false;
        QTest::newRow("eight digits") << QByteArray("0000FFFE") << "-00002" << false;
    }
    void recordStatus()
    {
        QFETCH(QByteArray, sts);
        QFETCH(QString, shown);
        QFETCH(bool, passed);
        const TestRecord r = ParseTestRecord(withField(kRecord, "STS", sts));
        QVERIFY(r.complete());
        QCOMPARE(r[TestRecord::STS], shown);
        QCOMPARE(r.passed, passed);
    }

    void wideHexFields_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("shown");
        // Record fields other than STS hold up to 32 bits and are not cut: 0x1117F gives 70015,
        // and BSN 0x101 gives 257, padded to "00257".
        QTest::newRow("SSN past 65535")
            << QByteArray("SSN") << QByteArray("1117F") << int(TestRecord::SSN) << "70015";
        QTest::newRow("SSN of 32 bits")
            << QByteArray("SSN") << QByteArray("ffffffff") << int(TestRecord::SSN) << "4294967295";
        QTest::newRow("BSN, eight digits")
            << QByteArray("BSN") << QByteArray("00000101") << int(TestRecord::BSN) << "00257";
        QTest::newRow("MOD, eight digits")
            << QByteArray("MOD") << QByteArray("00000002") << int(TestRecord::MOD) << "2";
        QTest::newRow("LVC past 65535")
            << QByteArray("LVC") << QByteArray("10000") << int(TestRecord::LVC) << "65536";
    }
    void wideHexFields()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, hex);
        QFETCH(int, field);
        QFETCH(QString, shown);
        const TestRecord r = ParseTestRecord(withField(kRecord, tag, hex));
        QVERIFY(r.complete());
        QCOMPARE(r.f[field], shown);
        // The log names SSN as GSN; every other field keeps its own tag.
        QVERIFY(r.LogText().contains(QLatin1String(tag == "SSN" ? "GSN" : tag) + '=' + shown));
    }

    // A field that cannot be read keeps the record: blank in the list, as
    // received in the log, named; the record passes only on a readable pass.
    void unreadableFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("logged"); // the pairs of the unreadable fields in the log
        QTest::addColumn<bool>("passed");
        // STS decides the verdict, so an unreadable STS fails the record, while any other
        // unreadable field leaves it passing. CCR with three digits, or a MOD with a leading
        // blank, cannot be read. An apostrophe separates log pairs, so it is written as \x27, and
        // a tab as \x09.
        QTest::newRow("STS missing")
            << QByteArray(kRecord).replace("STS=", "XYZ=") << QStringList{"STS"} << "STS=" << false;
        QTest::newRow("STS not hex")
            << withField(kRecord, "STS", "00G1") << QStringList{"STS"} << "STS=00G1" << false;
        QTest::newRow("STS empty")
            << withField(kRecord, "STS", "") << QStringList{"STS"} << "STS=" << false;
        // A status is a 16-bit word: a wider one is no status at all.
        QTest::newRow("STS beyond 16 bits")
            << withField(kRecord, "STS", "10000") << QStringList{"STS"} << "STS=10000" << false;
        QTest::newRow("SSN nine digits") << withField(kRecord, "SSN", "1A2B3C4D5")
                                         << QStringList{"SSN"} << "GSN=1A2B3C4D5" << true;
        QTest::newRow("MOD blank")
            << withField(kRecord, "MOD", " 1") << QStringList{"MOD"} << "MOD= 1" << true;
        QTest::newRow("CCR short") << kRecord.chopped(1) << QStringList{"CCR"} << "CCR=006" << true;
        QTest::newRow("CCR not hex")
            << kRecord.chopped(1) + "X" << QStringList{"CCR"} << "CCR=006X" << true;
        QTest::newRow("TME empty")
            << withField(kRecord, "TME", "") << QStringList{"TME"} << "TME=" << true;
        QTest::newRow("TME with apostrophe")
            << withField(kRecord, "TME", "12'34") << QStringList{"TME"} << "TME=12\\x2734" << true;
        QTest::newRow("DAT with control") << withField(kRecord, "DAT", "10/03\t15")
                                          << QStringList{"DAT"} << "DAT=10/03\\x0915" << true;
        QTest::newRow("DAT non-ASCII")
            << withField(kRecord, "DAT", "10/03/15\xE9") << QStringList{"DAT"}
            << QString::fromLatin1("DAT=10/03/15\xE9") << true;
        QTest::newRow("PBV missing")
            << QByteArray(kRecord).replace("PBV=3841,", "") << QStringList{"PBV"} << "PBV=" << true;
        // The tags come in record order (BSN before LVC), while the log shows them in its own
        // order (BSN, MOD, STS, LVC).
        QTest::newRow("two fields")
            << withField(withField(kRecord, "LVC", "-1"), "BSN", "") << QStringList{"BSN", "LVC"}
            << "BSN='MOD=1'STS=000001'LVC=-1" << true;
        QTest::newRow("AOK alone")
            << QByteArray("AOK")
            << QStringList{"TME", "DAT", "SSN", "STS", "BSN", "MOD", "LVC", "TVC", "MVC", "LIC",
                           "TIC", "MIC", "LBV", "TBV", "MBV", "DCR", "PCR", "DBV", "PBV", "CCR"}
            << "DAT='TME='GSN='BSN='MOD='STS='LVC='TVC='MVC='LIC='TIC='"
               "MIC='LBV='TBV='MBV='DCR='PCR='DBV='PBV='CCR="
            << false;
    }
    void unreadableFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, tags);
        QFETCH(QString, logged);
        QFETCH(bool, passed);
        const TestRecord r = ParseTestRecord(text);
        // Any unreadable field makes the record incomplete.
        QVERIFY(!r.complete());
        QCOMPARE(r.unreadableTags(), tags);
        QCOMPARE(r.passed, passed);
        QCOMPARE(r.verdict(), passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
        QVERIFY2(r.LogText().contains(logged), qPrintable(r.LogText()));
        // Every field appears in the log exactly once, even when missing or unreadable.
        QCOMPARE(r.LogText().count(u'='), int(TestRecord::Count));
        const TestRecord whole = ParseTestRecord(kRecord);
        for (int i = 0; i < TestRecord::Count; ++i) {
            // A field's value is empty exactly when it is marked unreadable.
            QCOMPARE(r.f[i].isEmpty(), r.unreadable[i]);
            if (!r.unreadable[i] && i != TestRecord::STS)
                QCOMPARE(r.f[i], whole.f[i]);
        }
        // Blank over the width of its column: the other columns stay put.
        const QString line = r.ListLine();
        const QString wholeLine = whole.ListLine();
        QCOMPARE(line.size(), wholeLine.size());
        // The last four characters hold the verdict, which changes when STS cannot be read; every
        // other character matches the whole record or is blank.
        for (int c = 0; c < line.size() - 4; ++c)
            QVERIFY(line[c] == wholeLine[c] || line[c] == u' ');
    }

    void headerMatchesLine()
    {
        // The titles are padded to the widths of the list's columns, with "P/F" last.
        const QString header = ResultsHeader();
        QCOMPARE(header, QStringLiteral("Time     ") + "Module " + "Ser#   " + "Bad#   " +
                             "LVC    " + "MVC    " + "LIC     " + "MIC     " + "CCR    " +
                             "Status  " + "P/F");
        const QString line = ParseTestRecord(kRecord).ListLine();
        // Every column of the line starts under its title.
        QCOMPARE(line.mid(header.indexOf(QLatin1String("Module")), 7), QStringLiteral("  1    "));
        for (const char *title :
             {"Ser#", "Bad#", "LVC", "MVC", "LIC", "MIC", "CCR", "Status", "P/F"}) {
            const int col = header.indexOf(QLatin1String(title));
            // Each value begins under the first letter of its title, and the character before it
            // is blank, so columns do not run together.
            QVERIFY2(line[col] != u' ' && line[col - 1] == u' ', title);
        }
        // "PASS" or "FAIL" is one character longer than "P/F".
        QCOMPARE(line.size(), header.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestTesterProtocol)
#include "test_tester_protocol.moc"
