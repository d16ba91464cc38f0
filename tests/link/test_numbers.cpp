/*
 * Table-driven Qt tests for the number helpers declared in numbers.h: Val and StartsWithNumber
 * read text, IsNumeric checks a whole string, CInt and CLng round and clamp, NumText and SngText
 * print doubles and floats, and FormatNumber applies a digit pattern. Each slot ending in _data
 * builds rows, and QTest runs the slot of the same name once per row; that slot fetches the
 * columns by name and type and compares. One slot instead switches the C library's numeric locale
 * to one with a decimal comma, repeats a few checks, and restores the locale and LOCPATH on every
 * way out.
 */
#include "numbers.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

// QTest runs each private slot as a test, and runs a slot's _data table before it.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // Blanks may sit anywhere among the digits, and a sign, a leading point, an exponent or an &H
    // hex prefix may appear. Reading stops at the first character that cannot continue the number,
    // so "1.2.3" gives 1.2, and "12e" gives 12 because the exponent has no digits.
    void val_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("starts"); // a number at the start, not Val's 0 for none
        QTest::newRow("plain") << "12" << 12.0 << true;
        QTest::newRow("blanks around") << "  12  " << 12.0 << true;
        QTest::newRow("blanks inside") << "1 2 3" << 123.0 << true;
        QTest::newRow("decimal") << "0.07" << 0.07 << true;
        QTest::newRow("leading point") << ".5" << 0.5 << true;
        QTest::newRow("negative") << "-1.5" << -1.5 << true;
        QTest::newRow("plus") << "+3" << 3.0 << true;
        QTest::newRow("exponent") << "1.5E3" << 1500.0 << true;
        QTest::newRow("exponent neg") << "2e-2" << 0.02 << true;
        QTest::newRow("exponent without digits stops") << "12e" << 12.0 << true;
        QTest::newRow("stops at letter") << "12abc" << 12.0 << true;
        QTest::newRow("second point stops") << "1.2.3" << 1.2 << true;
        QTest::newRow("comment") << "0.07 ; seconds" << 0.07 << true;
        // These rows also give 0 from Val, so only StartsWithNumber tells them apart from a real
        // "0".
        QTest::newRow("no number") << "abc" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("sign only") << "-" << 0.0 << false;
        // "&H1F" is 1×16+15 = 31; in "&H1G" only the 1 is read, since G is no hex digit.
        QTest::newRow("hex") << "&H1F" << 31.0 << true;
        QTest::newRow("hex lower") << "&hff" << 255.0 << true;
        QTest::newRow("hex stops") << "&H1G" << 1.0 << true;
        QTest::newRow("hex without digits") << "&H" << 0.0 << false;
    }
    void val()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, starts);
        // QCOMPARE on doubles compares fuzzily, so 0.07 need not match bit for bit.
        QCOMPARE(Val(text), value);
        QCOMPARE(StartsWithNumber(text), starts);
    }

    // The application object adopts the user's locale for the C library, so
    // the reader and writer must not depend on it. A locale with "," as its
    // decimal point is built on the fly when none is installed.
    void valIgnoresUserLocale()
    {
        // A null name only queries the locale, and the returned string may be overwritten by the
        // next setlocale call, so it is copied into saved at once.
        const char *old = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved(old ? old : "C");
        const QByteArray savedPath = qgetenv("LOCPATH");
        // The guard runs whenever the slot returns, including early returns from QSKIP or a failed
        // QCOMPARE, so later tests get the old locale back. A null savedPath means LOCPATH was
        // unset, which is not the same as set to empty.
        const auto restore = qScopeGuard([&] {
            std::setlocale(LC_NUMERIC, saved.constData());
            if (savedPath.isNull())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", savedPath);
        });
        QTemporaryDir dir;
        // An installed German locale is tried first; a locale is built only if it is missing.
        bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (!comma && dir.isValid()) {
            QFile src(dir.filePath("comma.src"));
            if (src.open(QIODevice::WriteOnly)) {
                // The source copies the POSIX character classes and defines only the numeric
                // rules: "," as decimal point, "." as thousands separator, groups of three.
                src.write("LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                          "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                          "grouping 3;3\nEND LC_NUMERIC\n");
                src.close();
                QProcess localedef;
                localedef.setStandardOutputFile(QProcess::nullDevice());
                localedef.setStandardErrorFile(QProcess::nullDevice());
                // -c writes the locale even when localedef warns; the output directory lives in
                // the temp dir and is found through LOCPATH. The exit status is not read, and
                // whether setlocale then accepts "xx_COMMA" decides the outcome.
                localedef.start("localedef", {"-c", "-i", src.fileName(), "-f", "ANSI_X3.4-1968",
                                              dir.filePath("xx_COMMA")});
                localedef.waitForFinished();
                qputenv("LOCPATH", dir.path().toLocal8Bit());
                comma = std::setlocale(LC_NUMERIC, "xx_COMMA") != nullptr;
            }
        }
        // The checks run only when the active locale really uses a comma, so each "." here would
        // be misread or misprinted by a locale-aware conversion.
        if (comma && *std::localeconv()->decimal_point == ',') {
            QCOMPARE(Val("2.5"), 2.5);
            QCOMPARE(Val("0.07 ; seconds"), 0.07);
            QCOMPARE(NumText(2.5), QString("2.5"));
            QCOMPARE(NumText(1.5e-7), QString("1.5E-07"));
            QCOMPARE(SngText(0.07f), QString("0.07"));
            QCOMPARE(FormatNumber(2.5, "##0.00"), QString("2.50"));
        }
        // Skip rather than pass silently when no comma locale could be set.
        if (!comma)
            QSKIP("no locale with a decimal comma can be had here");
    }

    // IsNumeric needs the whole string to be a number once tabs, CR, LF and spaces around it are
    // dropped, so "12abc" fails although Val still reads 12.
    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("int") << "65535" << true;
        QTest::newRow("blanks") << " 12 " << true;
        QTest::newRow("decimal") << "2.5" << true;
        QTest::newRow("negative") << "-1.5" << true;
        QTest::newRow("exponent") << "1e3" << true;
        QTest::newRow("trailing text") << "12abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("hex") << "&H10" << true;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("tab and line ends") << "\t12\r\n" << true;
        // white space that Val does not skip: Val reads these as 0
        QTest::newRow("no-break space") << QString::fromUtf16(u"\u00A0500") << false;
        QTest::newRow("full-width space") << QString::fromUtf16(u"\u3000500") << false;
        QTest::newRow("trailing no-break space") << QString::fromUtf16(u"500\u00A0") << false;
    }
    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumeric(text), numeric);
    }

    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2, 0.5 gives 0.
    // Values just off the half, like 2.5001, round to nearest.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-1.5") << -1.5 << -2;
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("2.5001") << 2.5001 << 3;
        QTest::newRow("-0.4") << -0.4 << 0;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(CLng(value), rounded);
    }

    // Out-of-range values clamp to the type's limits rather than wrap: 40000 becomes 32767 for the
    // 16-bit CInt, 1e20 becomes the largest qint32, and NaN gives 0.
    void saturation()
    {
        QCOMPARE(CInt(40000.0), qint16(32767));
        QCOMPARE(CInt(-40000.0), qint16(-32768));
        QCOMPARE(CLng(1e20), std::numeric_limits<qint32>::max());
        QCOMPARE(CLng(std::nan("")), 0);
    }

    // NumText keeps 15 significant digits and drops trailing zeros, so 0.1 + 0.2 prints as 0.3 and
    // 1/3 as fifteen 3s. From 1e15 up, and below 0.0001, it uses exponent form with a sign and at
    // least two exponent digits, as in 1E-05.
    void numText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("int") << 42.0 << "42";
        QTest::newRow("neg") << -3.0 << "-3";
        QTest::newRow("fraction") << 0.07 << "0.07";
        QTest::newRow("no trailing zeros") << 1.5 << "1.5";
        QTest::newRow("third") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("large") << 1e15 << "1E+15";
        QTest::newRow("large mantissa") << 1.5e20 << "1.5E+20";
        QTest::newRow("small plain") << 0.0001 << "0.0001";
        QTest::newRow("small exp") << 0.00001 << "1E-05";
        QTest::newRow("small neg") << -2.5e-7 << "-2.5E-07";
        QTest::newRow("rounds to 15") << 0.1 + 0.2 << "0.3";
    }
    void numText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumText(value), text);
    }

    // SngText follows the same rules with 7 significant digits: 1234567 stays plain, while
    // 12345678 would need eight and becomes 1.234568E+07.
    void sngText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1") << 0.1f << "0.1";
        QTest::newRow("6.1") << 6.1f << "6.1";
        QTest::newRow("7 digits") << 1234567.0f << "1234567";
        QTest::newRow("8 digits") << 12345678.0f << "1.234568E+07";
        QTest::newRow("third") << 1.0f / 3.0f << "0.3333333";
        QTest::newRow("small") << 0.00001f << "1E-05";
    }
    void sngText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(SngText(value), text);
    }

    // Digits after the point are always printed and padded with zeros, the "0" before the point
    // forces one integer digit, and the integer part is never cut, so 12345.678 gives 12345.68.
    // Rounding can carry, as 9.96 with one decimal gives 10.0, and a result that rounds to zero
    // loses its minus sign, as -0.001 gives 0.00.
    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 25.05 << "##0.00"
                                      << "25.05";
        QTest::newRow("integer digit") << 0.05 << "##0.00"
                                       << "0.05";
        QTest::newRow("pads decimals") << 75.0 << "##0.00"
                                       << "75.00";
        QTest::newRow("large") << 12345.678 << "##0.00"
                               << "12345.68";
        QTest::newRow("negative") << -3.15 << "##0.00"
                                  << "-3.15";
        QTest::newRow("negative zero") << -0.001 << "##0.00"
                                       << "0.00";
        QTest::newRow("four") << 1.23456 << "##0.0000"
                              << "1.2346";
        QTest::newRow("seven") << 0.5 << "##0.0000000"
                               << "0.5000000";
        QTest::newRow("one") << 9.96 << "#0.0"
                             << "10.0";
        QTest::newRow("none") << 7.6 << "##0"
                              << "8";
        QTest::newRow("none 5") << 12.0 << "####0"
                                << "12";
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatNumber(value, pattern), text);
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, so no display is needed. The moc include follows
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestNumbers)
#include "test_numbers.moc"
