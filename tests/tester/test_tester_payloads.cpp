/*
 * Checks the text sent to the tester to set up a test (the CTE command), the data blocks that load
 * an image (WEB commands), and the checks made before a start. typical() gives a configuration
 * whose limits all parse as plain decimals. Each test changes one thing and reads the command
 * either whole or one comma-separated pair at a time through field(). A FakeClock fixes the date
 * and time the command carries. StartCheckFailure and StartingSerialQuestion return an empty
 * string when all is well; otherwise they return text naming the offending value. BuildCteCommand
 * and StartCheckFailure write "0" back into any empty limit.
 */
#include "clock.h"
#include "tester_payloads.h"

#include <QtTest>

// The configuration and data-block payloads, and what Start refuses to send.
class TestTesterPayloads : public QObject {
    Q_OBJECT

    static TestConfiguration typical()
    {
        // Every value here is text as typed, and each must pass the start checks, so a test that
        // breaks one field sees only that field's failure.
        TestConfiguration c;
        c.TestMode = QStringLiteral("1");
        c.MinBatteryVoltage = QStringLiteral("9");
        c.MaxBatteryVoltage = QStringLiteral("12.6");
        c.MaxChargeCurrent = QStringLiteral("1.1");
        c.MaxDischargeCurrent = QStringLiteral("2");
        c.MinVccPassVoltage = QStringLiteral("3.2");
        c.MaxVccPassVoltage = QStringLiteral("3.4");
        c.MinIccPassCurrent = QStringLiteral("10");
        c.MaxIccPassCurrent = QStringLiteral("250");
        c.TestVoltage = QStringLiteral("14.4");
        c.StartingSerialNumber = QStringLiteral("1000");
        return c;
    }

    static QString field(const QString &cte, const QString &key)
    {
        // Drops the leading "CTE" and splits the rest on commas. Because the key includes '=',
        // "LBV=" matches only that pair. For example, "CTEDEV=vk4410A,LBV=9000" with key "LBV="
        // gives "9000".
        for (const QString &f : cte.mid(3).split(u','))
            if (f.startsWith(key))
                return f.mid(key.size());
        // A distinct marker, so a missing pair fails the comparison visibly instead of matching an
        // expected empty value.
        return QStringLiteral("<missing>");
    }

private slots:
    // ScaleLimit multiplies a decimal by a factor. "0.0005" × 1000 keeps its fraction as "0.5",
    // and "1.1" × 100 must give exactly "110". An empty string counts as 0, but a lone blank is
    // refused. "1e308" parses, but × 1000 it goes past the largest double, so it fails.
    void scaleLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("scaled");
        QTest::newRow("volts") << "3.7" << 1000 << true << "3700";
        QTest::newRow("fraction left") << "0.0005" << 1000 << true << "0.5";
        QTest::newRow("no float noise") << "1.1" << 100 << true << "110";
        QTest::newRow("blanks around") << "  14.4 " << 1000 << true << "14400";
        QTest::newRow("negative") << "-0.25" << 100 << true << "-25";
        QTest::newRow("empty") << "" << 1000 << true << "0";
        QTest::newRow("unit typed") << "3.7V" << 1000 << false << "";
        QTest::newRow("overflows") << "1e999" << 1000 << false << "";
        QTest::newRow("product too big") << "1e308" << 1000 << false << "";
        QTest::newRow("hex form") << "&H10" << 1000 << false << "";
        QTest::newRow("two numbers") << "3 7" << 1000 << false << "";
        QTest::newRow("blank only") << " " << 1000 << false << "";
    }
    void scaleLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, factor);
        QFETCH(bool, ok);
        QFETCH(QString, scaled);
        // The input is a copy so the test can see ScaleLimit rewrite it: an empty string becomes
        // "0", and any other text is left unchanged, even on failure.
        QString value = text;
        // Preset so that a failing call is seen to leave the output alone.
        QString out = QStringLiteral("untouched");
        QCOMPARE(ScaleLimit(value, qint16(factor), out), ok);
        QCOMPARE(out, ok ? scaled : QStringLiteral("untouched"));
        QCOMPARE(value, text.isEmpty() ? QStringLiteral("0") : text);
    }

    void wholeConfigurationText()
    {
        // 2009-07-04 08:05:09 must come out as DTE=09/07/04 (yy/mm/dd) and TME=08:05:09.
        FakeClock clock(QDateTime(QDate(2009, 7, 4), QTime(8, 5, 9)));
        TestConfiguration c = typical();
        c.ModuleEnable = {true, false, true, false, true, true}; // 4 and 5 carry nothing
        c.SerialSkipOnError = true;
        c.KatEnable = true;
        c.IccTestEnable = true;
        QString text;
        // Worked through the expected text: a limit of 9 V × 1000 gives LBV=9000, and 1.1 × 100
        // gives MCC=110. SSN and the Icc limits go out unscaled. PEM=5 is modules 1 and 3 as bits
        // 0 and 2 (1 + 4). TEN=2 is the Icc bit alone, because typical() leaves Vcc off.
        QVERIFY(BuildCteCommand(c, clock, text));
        QCOMPARE(text, QStringLiteral("CTEDEV=vk4410A,LBV=9000,NBV=14400,MBV=12600,MCC=110,MDC=200,"
                                      "SSN=1000,LVC=3200,MVC=3400,LIC=10,MIC=250,KTO=,SSE=1,TMO=1,"
                                      "KAT=1,DTE=09/07/04,TME=08:05:09,PDC=0,PEM=5,TEN=2,LED=0"));
    }

    void emptyLimitIsSentAndKeptAsZero()
    {
        FakeClock clock;
        TestConfiguration c = typical();
        c.MinBatteryVoltage.clear();
        QString text;
        QVERIFY(BuildCteCommand(c, clock, text));
        // An empty limit goes out as 0, not as an empty pair.
        QCOMPARE(field(text, "LBV="), QStringLiteral("0"));
        // The configuration is passed by reference, and its emptied limit now holds "0".
        QCOMPARE(c.MinBatteryVoltage, QStringLiteral("0"));
    }

    void masks_data()
    {
        QTest::addColumn<QList<bool>>("modules");
        QTest::addColumn<bool>("vcc");
        QTest::addColumn<bool>("icc");
        QTest::addColumn<bool>("led");
        QTest::addColumn<QString>("pem");
        QTest::addColumn<QString>("ten");
        // PEM is a bit mask of the first four modules: module 3 alone gives bit 2, which is 4, and
        // all four give 15. TEN has Vcc as bit 0 and Icc as bit 1, so both give 3.
        QTest::newRow("none") << QList<bool>{false, false, false, false} << false << false << false
                              << "0"
                              << "0";
        QTest::newRow("module 3") << QList<bool>{false, false, true, false} << true << false << true
                                  << "4"
                                  << "1";
        QTest::newRow("all") << QList<bool>{true, true, true, true} << true << true << false << "15"
                             << "3";
    }
    void masks()
    {
        QFETCH(QList<bool>, modules);
        QFETCH(bool, vcc);
        QFETCH(bool, icc);
        QFETCH(bool, led);
        QFETCH(QString, pem);
        QFETCH(QString, ten);
        FakeClock clock;
        TestConfiguration c = typical();
        // Only the first four entries are set; the rest keep what typical() gives them.
        for (int i = 0; i < 4; ++i)
            c.ModuleEnable[i] = modules[i];
        c.VccTestEnable = vcc;
        c.IccTestEnable = icc;
        c.LedTestEnable = led;
        QString text;
        QVERIFY(BuildCteCommand(c, clock, text));
        QCOMPARE(field(text, "PEM="), pem);
        QCOMPARE(field(text, "TEN="), ten);
        // These pairs do not depend on the masks and keep their places: KTO is empty before SSE,
        // PDC is 0, and LED is last.
        QVERIFY(text.contains(QStringLiteral(",KTO=,SSE=")));
        QVERIFY(text.contains(QStringLiteral(",PDC=0,")));
        QVERIFY(text.endsWith(QStringLiteral(",LED=") + (led ? u'1' : u'0')));
    }

    void dateAndTimeIgnoreTheLocale()
    {
        // The default locale is saved because German writes decimals with a comma. Reading "0.5"
        // or formatting the date through the locale would then give a different command.
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FakeClock clock(QDateTime(QDate(2012, 12, 31), QTime(23, 59, 58)));
        TestConfiguration c = typical();
        c.MaxChargeCurrent = QStringLiteral("0.5");
        QString text;
        const bool ok = BuildCteCommand(c, clock, text);
        // The locale is restored before QVERIFY, which returns early on failure and would
        // otherwise leave German as the default for the tests that follow.
        QLocale::setDefault(old);
        QVERIFY(ok);
        QCOMPARE(field(text, "DTE="), QStringLiteral("12/12/31"));
        QCOMPARE(field(text, "TME="), QStringLiteral("23:59:58"));
        // 0.5 × 100 gives 50, read with a point whatever the locale.
        QCOMPARE(field(text, "MCC="), QStringLiteral("50"));
    }

    void limitThatIsNoNumberBuildsNothing()
    {
        FakeClock clock;
        TestConfiguration c = typical();
        c.MaxVccPassVoltage = QStringLiteral("3.4 V");
        QString text = QStringLiteral("old");
        QString name;
        // The optional fourth argument receives the human-readable name of the limit that failed
        // to parse, so it can be reported.
        QVERIFY(!BuildCteCommand(c, clock, text, &name));
        // On failure the output string is left as it was.
        QCOMPARE(text, QStringLiteral("old"));
        QCOMPARE(name, QStringLiteral("Maximum Vcc Pass Voltage"));
    }

    void webBlockOfAnErasedImage()
    {
        // The image has 513 entries, but one block takes only the first kWebByteCount of them,
        // which is 240 according to the BYT pair.
        const QVector<QString> image(513, QStringLiteral("FF"));
        const QString web = BuildWebCommand(image, 0, kWebByteCount);
        // The "WEBADD=0,BYT=240,DAT=" header is 21 characters, plus 480 hex digits for 240 bytes,
        // which makes 501.
        QCOMPARE(web.size(), 501);
        QVERIFY(web.startsWith(QStringLiteral("WEBADD=0,BYT=240,DAT=FFFF")));
        int sum = 0;
        for (QChar ch : web)
            sum += ch.unicode();
        // The low byte of the character sum is 34948 & 0xFF = 0x84. This is the same checksum that
        // the erased data block frame carries in TestTesterProtocol::commandFrames_data.
        QCOMPARE(sum, 34948);
        QCOMPARE(sum & 0xFF, 0x84);
    }

    void webBlockTakesEntriesInOrder()
    {
        QVector<QString> image(513);
        // Each entry holds its own index as two upper-case hex digits, so the DAT text shows which
        // entries were taken.
        for (int a = 0; a < 256; ++a)
            image[a] = QStringLiteral("%1").arg(a, 2, 16, QChar(u'0')).toUpper();
        // The address goes out in decimal and the entries in order: entries 16, 17 and 18 give
        // "101112".
        QCOMPARE(BuildWebCommand(image, 16, 3), QStringLiteral("WEBADD=16,BYT=3,DAT=101112"));
    }

    void startChecks_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("unit typed") << "MinBatteryVoltage"
                                    << "3.7V"
                                    << "Minimum Battery Voltage";
        QTest::newRow("infinite") << "MaxChargeCurrent"
                                  << "1e999"
                                  << "Maximum Charge Current";
        QTest::newRow("test voltage") << "TestVoltage"
                                      << "x"
                                      << "Test Voltage";
        // The starting serial number is a decimal number of 32 bits.
        for (const char *serial : {"", "abc", "-5", "1e3", "99999999999", "4294967296", "12 "})
            QTest::addRow("serial \"%s\"", serial)
                << "StartingSerialNumber" << QString::fromLatin1(serial)
                << QStringLiteral("\"%1\"").arg(QString::fromLatin1(serial));
        // A comma in a value would add a pair of its own to the comma-separated command, so it is
        // refused.
        QTest::newRow("comma adds a field") << "StartingSerialNumber"
                                            << "12,TMO=4"
                                            << "Starting Serial Number";
        QTest::newRow("tab") << "MinIccPassCurrent"
                             << "1\t0"
                             << "Minimum Icc Pass Current";
        QTest::newRow("carriage return") << "MaxIccPassCurrent"
                                         << "9\r"
                                         << "Maximum Icc Pass Current";
        QTest::newRow("not ascii")
            << "StartingSerialNumber" << QString::fromUtf8("12\u00e9") << "Starting Serial Number";
        // The test mode goes out as stored: only "1" to "4".
        QTest::newRow("test mode adds fields") << "TestMode"
                                               << "1,SSN=99999,PEM=0"
                                               << "\"1,SSN=99999,PEM=0\"";
        QTest::newRow("test mode 5") << "TestMode"
                                     << "5"
                                     << "not \"5\"";
        QTest::newRow("test mode with decimals") << "TestMode"
                                                 << "2.6"
                                                 << "not \"2.6\"";
        QTest::newRow("test mode blank after") << "TestMode"
                                               << "1 "
                                               << "not \"1 \"";
        QTest::newRow("test mode empty") << "TestMode"
                                         << ""
                                         << "not \"\"";
        // Only entry 17 is changed, and the message must name its address.
        QTest::newRow("image entry half blank") << "image"
                                                << "A "
                                                << "address 17";
        QTest::newRow("image entry empty") << "image"
                                           << ""
                                           << "address 17";
        QTest::newRow("image entry not hex") << "image"
                                             << "G0"
                                             << "address 17";
    }
    void startChecks()
    {
        QFETCH(QString, what);
        QFETCH(QString, value);
        QFETCH(QString, named);
        TestConfiguration c = typical();
        // Every other entry is a valid "00", so only the row's change can fail the check.
        QVector<QString> image(513, QStringLiteral("00"));
        if (what == u"image")
            image[17] = value;
        else if (what == u"MinBatteryVoltage")
            c.MinBatteryVoltage = value;
        else if (what == u"MaxChargeCurrent")
            c.MaxChargeCurrent = value;
        else if (what == u"TestVoltage")
            c.TestVoltage = value;
        else if (what == u"StartingSerialNumber")
            c.StartingSerialNumber = value;
        else if (what == u"MinIccPassCurrent")
            c.MinIccPassCurrent = value;
        else if (what == u"MaxIccPassCurrent")
            c.MaxIccPassCurrent = value;
        else if (what == u"TestMode")
            c.TestMode = value;
        // An empty string means the start may go ahead; anything else is shown to the user.
        const QString message = StartCheckFailure(c, image);
        // On failure the whole message is printed.
        QVERIFY2(message.contains(named), qPrintable(message));
    }

    void startChecksPass()
    {
        // Each allowed test mode passes the mode check on its own.
        for (const char *mode : {"1", "2", "3", "4"}) {
            TestConfiguration c = typical();
            c.TestMode = QLatin1String(mode);
            QCOMPARE(TestModeCheckFailure(c), QString());
        }
        TestConfiguration c = typical();
        // An empty limit passes and, as in BuildCteCommand, is stored back as "0".
        c.MaxBatteryVoltage.clear();
        c.StartingSerialNumber = QStringLiteral("0001000"); // leading zeros are fine
        // Lower-case hex digits pass, and the entries from 240 on stay empty QStrings without
        // failing the check.
        QVector<QString> image(513);
        for (int a = 0; a < 240; ++a)
            image[a] = QStringLiteral("a0"); // entries 240 on are not sent
        QCOMPARE(StartCheckFailure(c, image), QString());
        QCOMPARE(c.MaxBatteryVoltage, QStringLiteral("0"));
    }

    void startingSerialQuestion_data()
    {
        QTest::addColumn<QString>("starting");
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<bool>("asked");
        // A highest serial of −1 means no record yet, so there is nothing to ask. The question
        // comes only when the starting number is at or below the highest serial seen. Starting
        // numbers are compared as numbers: "1002.5" is above 1002, and 65536 is compared in full
        // against 70000. Text that is no number reads as 0.
        QTest::newRow("no record yet") << "1000" << qint64(-1) << false;
        QTest::newRow("above the highest") << "1003" << qint64(1002) << false;
        QTest::newRow("the highest itself") << "1002" << qint64(1002) << true;
        QTest::newRow("below") << "1000" << qint64(1002) << true;
        QTest::newRow("decimals above") << "1002.5" << qint64(1002) << false;
        QTest::newRow("past 65535, below") << "65536" << qint64(70000) << true;
        QTest::newRow("32-bit highest") << "4294967295" << qint64(4294967295) << true;
        QTest::newRow("no number reads as 0") << "abc" << qint64(0) << true;
        QTest::newRow("empty, after serial 0") << "" << qint64(0) << true;
        QTest::newRow("empty, after serial 7") << "" << qint64(7) << true;
    }
    void startingSerialQuestion()
    {
        QFETCH(QString, starting);
        QFETCH(qint64, highest);
        QFETCH(bool, asked);
        TestConfiguration c = typical();
        c.StartingSerialNumber = starting;
        // An empty string means no question is put to the user.
        const QString question = StartingSerialQuestion(c, highest);
        QCOMPARE(!question.isEmpty(), asked);
        if (asked) {
            // Both numbers named.
            QVERIFY2(question.contains(starting) && question.contains(QString::number(highest)),
                     qPrintable(question));
        }
    }
};

QTEST_GUILESS_MAIN(TestTesterPayloads)
#include "test_tester_payloads.moc"
