// Reading and writing flash-constant files as plain functions.
#include "file_bytes.h"
#include "flash_file.h"
#include "flash_grid_access.h"
#include "flash_table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Each row gets one name and the same fill value, with its bytes left empty.
QVector<FlashFileRow> rows(const QStringList &names, const QString &fill = QString())
{
    QVector<FlashFileRow> out;
    for (const QString &n : names)
        out.append({n, fill});
    return out;
}

// Pulls the value column out in row order so a whole load can be compared in one QCOMPARE.
QStringList values(const QVector<FlashFileRow> &rows)
{
    QStringList out;
    for (const FlashFileRow &r : rows)
        out << r.value;
    return out;
}

// Four constants, the last being the date row. Kept in this order so expected value lists line up
// by index.
const QStringList kNames = {"Design Voltage", "Manufacturer Name", "Battery Low %",
                            "MfrDate(yyyy-mm-dd)"};
} // namespace

// One temporary directory serves every slot, so each test uses its own file names to stay
// independent.
class TestFlashFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // A new file gets the Device section with the program's own device name first, then the
    // constants in row order. Lines end in CRLF and trailing blanks in values are kept.
    void writesDeviceThenConstantsWithTheirBlanks()
    {
        QVector<FlashFileRow> r = rows(kNames);
        r[0].value = "10800";
        r[1].value = "vkSemi     ";
        r[2].value = "10.00";
        r[3].value = "2009-11-20";
        QString error;
        QVERIFY(WriteFlashConstantFile(path("new.gg"), r, error));
        QCOMPARE(readFile(path("new.gg")), QByteArray("[Device]\r\n"
                                                      "Name=vk4410\r\n"
                                                      "[Gas Gauge Flash Constants]\r\n"
                                                      "Design Voltage=10800\r\n"
                                                      "Manufacturer Name=vkSemi     \r\n"
                                                      "Battery Low %=10.00\r\n"
                                                      "MfrDate(yyyy-mm-dd)=2009-11-20\r\n"));
    }

    // Saving over a file keeps unknown sections and keys where they were and updates an existing
    // key in place. Keys the file lacked are added at the end of the constants section in row
    // order, and the device name is overwritten.
    void savingOverAFileKeepsItsOtherSections()
    {
        writeFile(path("old.gg"), "[Notes]\r\nWho=me\r\n[Gas Gauge Flash Constants]\r\n"
                                  "Battery Low %=1.00\r\nExtra=7\r\n[Device]\r\nName=old\r\n");
        QVector<FlashFileRow> r = rows(kNames, "5");
        QString error;
        QVERIFY(WriteFlashConstantFile(path("old.gg"), r, error));
        QCOMPARE(readFile(path("old.gg")), QByteArray("[Notes]\r\nWho=me\r\n"
                                                      "[Gas Gauge Flash Constants]\r\n"
                                                      "Battery Low %=5\r\nExtra=7\r\n"
                                                      "Design Voltage=5\r\n"
                                                      "Manufacturer Name=5\r\n"
                                                      "MfrDate(yyyy-mm-dd)=5\r\n"
                                                      "[Device]\r\nName=vk4410\r\n"));
    }

    // A value the file cannot hold fails the whole save and leaves the file.
    void lineBreakInAValueFailsAndLeavesTheFile_data()
    {
        QTest::addColumn<QString>("value");
        // Either line-break character alone is enough to fail.
        QTest::newRow("CR") << "vk\rSemi";
        QTest::newRow("LF") << "vk\nSemi";
    }
    void lineBreakInAValueFailsAndLeavesTheFile()
    {
        QFETCH(QString, value);
        const QByteArray before = "[Device]\r\nName=vk4410\r\n";
        writeFile(path("keep.gg"), before);
        QVector<FlashFileRow> r = rows(kNames, "1");
        r[1].value = value;
        QString error;
        // The error names the row whose value holds the break.
        QVERIFY(!WriteFlashConstantFile(path("keep.gg"), r, error));
        QCOMPARE(error, QString("the value of \"Manufacturer Name\" holds a line break"));
        // A failed save leaves an existing file byte for byte as it was.
        QCOMPARE(readFile(path("keep.gg")), before);
        // The same failure against a path that does not exist creates no file.
        QVERIFY(!WriteFlashConstantFile(path("none.gg"), r, error));
        QVERIFY(!QFile::exists(path("none.gg")));
    }

    void unwritablePlaceGivesTheReason()
    {
        QString error;
        // A directory cannot be written as a file. The call fails and explains why in the error
        // text.
        QVERIFY(!WriteFlashConstantFile(dir.path(), rows(kNames, "1"), error));
        QVERIFY(!error.isEmpty());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("expected");
        const QByteArray device = "[Device]\r\nName=vk4410\r\n";
        const QByteArray all = "[Gas Gauge Flash Constants]\r\nDesign Voltage=10800\r\n"
                               "manufacturer name=vkSemi     \r\nBattery Low %=10.00\r\n"
                               "MfrDate(yyyy-mm-dd)=2009-11-20\r\n";
        // Key names match regardless of letter case, and trailing blanks in a value are dropped.
        const QStringList allValues = {"10800", "vkSemi", "10.00", "2009-11-20"};
        // When a load is refused, every row keeps the value it had before.
        const QStringList old = {"a", "b", "c", "d"};
        QTest::newRow("every key") << device + all << true << allValues;
        // A key absent from the file leaves its row reading "{Missing}".
        QTest::newRow("one missing")
            << device + "[Gas Gauge Flash Constants]\r\nDesign Voltage=1\r\n"
                        "Manufacturer Name=x\r\nMfrDate(yyyy-mm-dd)=2010-03-15\r\n"
            << true << QStringList{"1", "x", "{Missing}", "2010-03-15"};
        // An empty value is treated like an absent key.
        QTest::newRow("one empty")
            << device + "[Gas Gauge Flash Constants]\r\nDesign Voltage=\r\n"
                        "Manufacturer Name=x\r\nBattery Low %=2\r\nMfrDate(yyyy-mm-dd)=d\r\n"
            << true << QStringList{"{Missing}", "x", "2", "d"};
        // A ';' starts a comment. The text before it is kept without its trailing blank, and a
        // value that is only a comment counts as missing.
        QTest::newRow("comment cut")
            << device + "[Gas Gauge Flash Constants]\r\n"
                        "Design Voltage=12000 ; mV\r\n"
                        "Manufacturer Name=;x\r\n"
            << true << QStringList{"12000", "{Missing}", "{Missing}", "{Missing}"};
        // A value longer than 59 characters is cut to 59. Here 80 digits with no line ending give
        // 59.
        QTest::newRow("59 characters")
            << device +
                   "[Gas Gauge Flash Constants]\r\n"
                   "Design Voltage=" +
                   QByteArray(80, '7')
            << true << QStringList{QString(59, '7'), "{Missing}", "{Missing}", "{Missing}"};
        // The device name must match the one the caller passes, or nothing is loaded.
        QTest::newRow("another device") << "[Device]\r\nName=vk4417\r\n" + all << false << old;
        // The device name comparison is case sensitive.
        QTest::newRow("letter case of the name")
            << "[Device]\r\nName=VK4410\r\n" + all << false << old;
        // A file without a Device section is refused.
        QTest::newRow("no Device section") << all << false << old;
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, loaded);
        QFETCH(QStringList, expected);
        writeFile(path("in.gg"), file);
        QVector<FlashFileRow> r = rows(kNames);
        const QStringList old = {"a", "b", "c", "d"};
        for (int i = 0; i < r.size(); ++i)
            r[i].value = old[i];
        // The caller supplies the device name that the file's Device section must carry.
        QCOMPARE(ReadFlashConstantFile(path("in.gg"), "vk4410", r), loaded);
        QCOMPARE(values(r), expected);
        QCOMPARE(readFile(path("in.gg")), file); // nothing written back
        // the file's text in memory reads the same
        for (int i = 0; i < r.size(); ++i)
            r[i].value = old[i];
        // The in-memory reader must agree with the file reader on both the result and the values.
        QCOMPARE(ReadFlashConstantText(file, "vk4410", r), loaded);
        QCOMPARE(values(r), expected);
    }

    void saveThenLoadGivesTheSameTexts()
    {
        QVector<FlashFileRow> r = rows(kNames);
        r[0].value = "-1";
        r[1].value = "  padded  ";
        r[2].value = "99.61";
        // Two characters outside ASCII but inside Latin-1 must survive a save and a load.
        r[3].value = QString::fromLatin1("\xb0\xff");
        QString error;
        QVERIFY(WriteFlashConstantFile(path("round.gg"), r, error));
        QVector<FlashFileRow> back = rows(kNames, "old");
        QVERIFY(ReadFlashConstantFile(path("round.gg"), "vk4410", back));
        // The profile reader drops the blanks around a value.
        QCOMPARE(values(back), (QStringList{"-1", "padded", "99.61", r[3].value}));
        // the same through a text in memory
        QByteArray text;
        // Writing into an empty array gives the same bytes as writing a new file.
        QVERIFY(WriteFlashConstantText(text, r, error));
        QCOMPARE(text, readFile(path("round.gg")));
        QVector<FlashFileRow> fromText = rows(kNames, "old");
        QVERIFY(ReadFlashConstantText(text, "vk4410", fromText));
        QCOMPARE(values(fromText), values(back));
    }

    // The grids' 84 rows, in grid order, through a file and back.
    // The bytes section: each row's bytes in address order, a name's length
    // byte first; a text that is not exactly the row's bytes gives none, and
    // the row's text then counts.
    void rowBytesInAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // in the file
        QTest::addColumn<QByteArray>("first");
        // Every constant's bytes go into part[0], and Battery Low % uses part[1] as well.
        QTest::addColumn<QByteArray>("second"); // Battery Low's byte at 227
        QTest::addColumn<bool>("taken");
        QTest::newRow("name") << "Device Chemistry"
                              << "02 4C 49 20 3B" << QByteArray("LI ;\x02") << QByteArray() << true;
        QTest::newRow("word") << "Sense Resistor"
                              << "FF FF" << QByteArray("\xFF\xFF") << QByteArray() << true;
        QTest::newRow("float") << "CC Delta"
                               << "94 05 60 AB" << QByteArray("\x94\x05\x60\xAB") << QByteArray()
                               << true;
        // The two bytes land one in each part, because the constant spans two separate places.
        QTest::newRow("Battery Low %")
            << "Battery Low %"
            << "19 96" << QByteArray("\x19") << QByteArray("\x96") << true;
        // Lower-case hex is accepted, but the text is rebuilt in upper case.
        QTest::newRow("lower case") << "Sense Resistor"
                                    << "3a 98" << QByteArray("\x3A\x98") << QByteArray() << true;
        // A byte count other than the constant's width is refused, and both parts stay empty.
        QTest::newRow("a byte short") << "Sense Resistor"
                                      << "3A" << QByteArray() << QByteArray() << false;
        QTest::newRow("a byte over") << "Sense Resistor"
                                     << "3A 98 00" << QByteArray() << QByteArray() << false;
        // Non-hex digits are refused.
        QTest::newRow("no hex") << "Sense Resistor"
                                << "3A 9G" << QByteArray() << QByteArray() << false;
        // Pairs must be separated by a blank.
        QTest::newRow("run together") << "Sense Resistor"
                                      << "3A98" << QByteArray() << QByteArray() << false;
    }
    void rowBytesInAFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, taken);
        // The constant's definition sets how many bytes its text must hold.
        const FlashConstant *c = FlashConstantNamed(name);
        QVERIFY(c);
        FlashRowBytes bytes;
        QCOMPARE(ParseFlashRowBytes(*c, text, bytes), taken);
        // Hex with blanks makes a mismatch readable in the test output.
        QCOMPARE(bytes.part[0].toHex(' '), first.toHex(' '));
        QCOMPARE(bytes.part[1].toHex(' '), second.toHex(' '));
        if (taken)
            QCOMPARE(FlashRowBytesText(*c, bytes), text.toUpper());
    }

    // A row whose text is what its bytes read back as, after the reader's
    // own rules, takes the bytes and shows their text; any other text wins.
    void valueWithItsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // in the file
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("taken");
        // The reader cuts the file value at ';', and the bytes' text cut the same way matches. So
        // the bytes are taken and the row shows their full text.
        QTest::newRow("cut at ;") << "Manufacturer Name"
                                  << "Ac;me"
                                  << "05 41 63 3B 6D 65 20 20 20 20 20 20"
                                  << "Ac;me" << true;
        // A value already cut at ';' matches the same way.
        QTest::newRow("cut at ; by hand") << "Manufacturer Name"
                                          << "Ac"
                                          << "05 41 63 3B 6D 65 20 20 20 20 20 20"
                                          << "Ac;me" << true;
        // Trimmed, the file value and the bytes' text agree, so the row shows the bytes' text with
        // its leading blanks.
        QTest::newRow("blanks around it") << "Device Name"
                                          << "  vk44  "
                                          << "06 20 20 76 6B 34 34 20"
                                          << "  vk44" << true;
        // A number matches when its bytes read back as the same text.
        QTest::newRow("rounded") << "Sense Resistor"
                                 << "0.0047"
                                 << "FF FF"
                                 << "0.0047" << true;
        // A file value that differs from the bytes' text wins, and the bytes are dropped.
        QTest::newRow("edited") << "Sense Resistor"
                                << "0.0300"
                                << "3A 98"
                                << "0.0300" << false;
        QTest::newRow("edited name") << "Manufacturer Name"
                                     << "Acme"
                                     << "05 41 63 3B 6D 65 20 20 20 20 20 20"
                                     << "Acme" << false;
        // A zero-length name with an empty value still takes its bytes.
        QTest::newRow("empty name") << "Device Chemistry"
                                    << ""
                                    << "00 4C 49 4F 4E"
                                    << "" << true;
        // An empty value does not match bytes holding a non-empty name, so the row is missing and
        // has no bytes.
        QTest::newRow("empty, with a name's bytes") << "Device Chemistry"
                                                    << ""
                                                    << "04 4C 49 4F 4E"
                                                    << "{Missing}" << false;
        // Bytes of the wrong width are refused, and the file value stays.
        QTest::newRow("bytes of another width") << "Sense Resistor"
                                                << "0.0047"
                                                << "FF FF FF"
                                                << "0.0047" << false;
        // a line break, which no file holds, is written as a blank
        QTest::newRow("line feed in a name") << "Manufacturer Name"
                                             << "A B"
                                             << "03 41 0A 42 20 20 20 20 20 20 20 20"
                                             << "A\nB" << true;
        QTest::newRow("carriage return in a name") << "Manufacturer Name"
                                                   << "A B"
                                                   << "03 41 0D 42 20 20 20 20 20 20 20 20"
                                                   << "A\rB" << true;
        // The CR LF ending read back through the reader's rules still matches "LI".
        QTest::newRow("CR LF ending a name") << "Device Chemistry"
                                             << "LI"
                                             << "04 4C 49 0D 0A"
                                             << "LI\r\n"
                                             << true;
        // Any other spacing does not match the line break written as a blank, so the bytes are
        // dropped.
        QTest::newRow("line feed in a name, edited") << "Manufacturer Name"
                                                     << "A  B"
                                                     << "03 41 0A 42 20 20 20 20 20 20 20 20"
                                                     << "A  B" << false;
    }
    void valueWithItsBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, bytes);
        QFETCH(QString, loaded);
        QFETCH(bool, taken);
        // Builds one file holding the row in both the constants section and the bytes section.
        const QByteArray file = "[Device]\r\nName=vk4410\r\n[Gas Gauge Flash Constants]\r\n" +
                                (name + "=" + value).toLatin1() +
                                "\r\n[Gas Gauge Flash Bytes]\r\n" +
                                (name + "=" + bytes).toLatin1() + "\r\n";
        QVector<FlashFileRow> r = rows({name});
        QVERIFY(ReadFlashConstantText(file, "vk4410", r));
        QCOMPARE(r[0].value, loaded);
        // Taken means the row now carries bytes. A value that is not taken leaves them empty.
        QCOMPARE(!r[0].bytes.isEmpty(), taken);
        if (taken)
            QCOMPARE(FlashRowBytesText(*FlashConstantNamed(name), r[0].bytes), bytes);

        // written back as it came: the same bytes, the same value
        QByteArray again;
        QString error;
        QVERIFY(WriteFlashConstantText(again, r, error));
        QVector<FlashFileRow> back = rows({name});
        QVERIFY(ReadFlashConstantText(again, "vk4410", back));
        QCOMPARE(back[0].value, r[0].value);
        QVERIFY(back[0].bytes == r[0].bytes);
    }

    // A file an editor saved as UTF-8 with a byte-order mark gives back the
    // names' Latin-1 bytes as a Latin-1 file does; a save over it stays
    // UTF-8 with its mark. A character the gauge cannot store comes in as
    // the text it is, for Write All to refuse; a new file (Latin-1) refuses it.
    void utf8FileWithItsBytes()
    {
        const QString name = QStringLiteral("Manufacturer Name");
        const QString mueller = QString::fromUtf8("M\u00fcller");
        const QString euro = QString::fromUtf8("M\u00fcller \u20ac");
        // The file starts with a UTF-8 byte-order mark. Only Manufacturer Name has a bytes line.
        const QByteArray file = "\xEF\xBB\xBF[Device]\r\nName=vk4410\r\n"
                                "[Gas Gauge Flash Constants]\r\nManufacturer Name=M\xC3\xBCller\r\n"
                                "Device Name=M\xC3\xBCller \xE2\x82\xAC\r\n"
                                "[Gas Gauge Flash Bytes]\r\n"
                                "Manufacturer Name=06 4D FC 6C 6C 65 72 20 20 20 20 20\r\n";
        QVector<FlashFileRow> r = rows({name, "Device Name"});
        // Values in a UTF-8 file are decoded as UTF-8.
        QVERIFY(ReadFlashConstantText(file, "vk4410", r));
        QCOMPARE(r[0].value, mueller);
        // The bytes line gives the name in Latin-1, independent of the file's own encoding.
        QCOMPARE(FlashRowBytesText(*FlashConstantNamed(name), r[0].bytes),
                 QString("06 4D FC 6C 6C 65 72 20 20 20 20 20"));
        // A character outside Latin-1 is read as is and gets no bytes.
        QCOMPARE(r[1].value, euro);
        QVERIFY(r[1].bytes.isEmpty());

        // Writing over a copy of the file keeps its mark and its UTF-8 encoding.
        QByteArray again = file;
        QString error;
        QVERIFY(WriteFlashConstantText(again, r, error));
        QVERIFY(again.startsWith("\xEF\xBB\xBF[Device]\r\n"));
        QVERIFY(again.contains("\r\nManufacturer Name=M\xC3\xBCller\r\n"));
        QVERIFY(again.contains("\r\nDevice Name=M\xC3\xBCller \xE2\x82\xAC\r\n"));
        QVector<FlashFileRow> back = rows({name, "Device Name"});
        QVERIFY(ReadFlashConstantText(again, "vk4410", back));
        QCOMPARE(values(back), values(r));
        QVERIFY(back[0].bytes == r[0].bytes);

        QByteArray fresh;
        // An empty target is a new file, written in Latin-1. It refuses the character and is left
        // empty.
        QVERIFY(!WriteFlashConstantText(fresh, r, error));
        QCOMPARE(error, QString("the value of \"Device Name\" holds U+20AC, a character a "
                                "Latin-1 file cannot hold"));
        QVERIFY(fresh.isEmpty());
    }

    void everyConstantThroughAFile()
    {
        // Three pages of 28 value rows, the same shape as the grids.
        FlashGridTexts grids;
        for (int page = 0; page < 3; ++page)
            for (int row = 1; row < 29; ++row)
                grids.setValueText(page, row, QStringLiteral("%1-%2").arg(page).arg(row));
        // Rows come out in grid order: page 0 rows 1 to 28, then page 1. So index 28 is page 1 row
        // 1.
        const QVector<FlashFileRow> out = FlashFileRowsOf(grids);
        QCOMPARE(out.size(), 84);
        QCOMPARE(out.first().name, QString("Version"));
        QCOMPARE(out[27].name, QString("Pre-charge Temp"));
        QCOMPARE(out[28].value, QString("1-1"));
        QCOMPARE(out.last().name, QString("SOV Time"));
        QString error;
        QVERIFY(WriteFlashConstantFile(path("all.gg"), out, error));
        // 87 lines are the Device header and its Name line, the constants header and 84 constants.
        // With no bytes, no bytes section is written.
        QCOMPARE(readFile(path("all.gg")).count("\r\n"), 87);

        FlashGridTexts back;
        // Rows named like the grids but holding no values yet, for the reader to fill.
        QVector<FlashFileRow> in = FlashFileRowsOf(back);
        QVERIFY(ReadFlashConstantFile(path("all.gg"), "vk4410", in));
        // Each row is handed back with its page and row, so the texts return to the cells they
        // came from.
        PutFlashFileRows(in,
                         [&back](int page, int row, const QString &text, const FlashRowBytes &) {
                             back.setValueText(page, row, text);
                         });
        for (int page = 0; page < 3; ++page)
            for (int row = 1; row < 29; ++row)
                QCOMPARE(back.valueText(page, row), grids.valueText(page, row));
    }
};

// No widgets are used, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TestFlashFile)
#include "test_flash_file.moc"
