// The dump's text form and its shading rule, apart from any window or bus.
#include "hex_dump.h"

#include <QTest>

class TestHexDumpText : public QObject {
    Q_OBJECT
private slots:
    void textIsSixteenLinesOfSixteenValues()
    {
        QStringList cells;
        for (int a = 0; a < 256; ++a)
            cells << QString::asprintf("%02X", a);
        const QString text = HexDumpText(cells);
        QVERIFY(text.endsWith("\r\n"));
        const QStringList lines = text.split("\r\n");
        QCOMPARE(lines.size(), 17); // the text ends with CR LF
        QVERIFY(lines.last().isEmpty());
        for (int r = 0; r < 16; ++r) {
            const QStringList values = lines[r].split('\t');
            QCOMPARE(values.size(), 16);
            QCOMPARE(values.first(), QString::asprintf("%X0", r));
            QCOMPARE(values.last(), QString::asprintf("%XF", r));
        }
        QCOMPARE(text.count('\t'), 16 * 15);
        QCOMPARE(text.count('\r'), 16);
        QCOMPARE(text.count('\n'), 16);
    }

    // Only entries 0 to 255 of the image become cells, unchanged and unpadded; empty entries give
    // empty fields, which is why "\t\t" follows AB.
    void imageEntriesAsStored()
    {
        QVector<QString> image(513);
        image[0] = "7";
        image[1] = "AB";
        image[255] = "zz";
        image[256] = "99"; // beyond the dump
        const HexDumpCells dump = HexDumpFromImage(image);
        QCOMPARE(dump.cells.size(), 256);
        // Image entries are taken as they are, so none count as unread.
        QCOMPARE(dump.unread, 0);
        const QString text = HexDumpText(dump.cells);
        QVERIFY(text.startsWith("7\tAB\t\t"));
        QVERIFY(text.endsWith("\t\tzz\r\n"));
        QVERIFY(!text.contains("99"));
    }

    void unreadLine_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QString("1 byte could not be read; it shows --.");
        // For more than one byte, the wording changes to "bytes" and "they show".
        QTest::newRow("all") << 256 << QString("256 bytes could not be read; they show --.");
    }

    void unreadLine()
    {
        QFETCH(int, unread);
        QFETCH(QString, text);
        QCOMPARE(UnreadBytesText(unread), text);
    }

    void shadingWithTheMainWindowsArguments()
    {
        QList<int> shaded;
        // Rows and columns 1 to 16 map to address (r-1)*16+(c-1); with 11 and 1, the first shaded
        // cell is row 15, column 11, which is 0xEA.
        for (int r = 1; r <= 16; ++r)
            for (int c = 1; c <= 16; ++c)
                if (HexDumpShaded(r, c, 11, 1))
                    shaded << (r - 1) * 16 + (c - 1);
        QList<int> expected;
        for (int a = 0xEA; a <= 0xFF; ++a)
            expected << a;
        QCOMPARE(shaded, expected);
        // Column 0 holds the row headers and is not shaded even on a shaded row.
        QVERIFY(!HexDumpShaded(15, 0, 11, 1)); // the header column never
    }
};

QTEST_GUILESS_MAIN(TestHexDumpText)
#include "test_hex_dump_text.moc"
