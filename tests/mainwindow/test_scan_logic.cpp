/*
 * Tests the SBS scan logic that has no widgets: the register tables and short names, unit and
 * status captions, and how each value rule turns a word into text. It also covers the round-robin
 * choice of the next entry to read, and the parsing of manufacturer data, fuel level, static words
 * and block text. The last tests run DoLogInfo against INI files in a temporary directory, with
 * Boxes keeping the Scan and Log ticks in plain arrays. They check the first-start defaults, save
 * and restore, and that only the exact word True ticks a box.
 */
#include "file_bytes.h"
#include "ini_file.h"
#include "sbs_registers.h"
#include "scan_logic.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Boxes as the page keeps them, with the box rule (a ticked Log box ticks
// its Scan box).
struct Boxes : ScanLogBoxes {
    // Both arrays start unticked, so anything ticked afterwards was ticked by DoLogInfo.
    bool scan[kSbsScanEntries] = {};
    bool log[kSbsScanEntries] = {};
    QString battery, pack;
    bool scanTicked(int i) const override { return scan[i]; }
    bool logTicked(int i) const override { return log[i]; }
    void tickScan(int i) override { scan[i] = true; }
    void tickLog(int i) override
    {
        log[i] = true;
        scan[i] = true;
    }
    // Keeps the last captions so tests can read whether the battery or pack status is marked as
    // not scanning.
    void setStatusCaptions(const QString &b, const QString &p) override
    {
        battery = b;
        pack = p;
    }
};

} // namespace

class TestScanLogic : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void scanTable()
    {
        const auto &t = SbsScanTable();
        // every command in index order as the grids show them
        const int commands[kSbsScanEntries] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                               0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                               0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                               0x2F, 0x2F, 0x3F, 0x3E, 0x3D, 0x3C, -1};
        // The last entry has command -1 rather than a register number.
        for (int i = 0; i < kSbsScanEntries; ++i) {
            QCOMPARE(t[i].command, commands[i]);
            // Entries 0 to 20 fill rows 1 to 21 of the first grid, and entries from 21 on start
            // again at row 1 of the second grid, so entry 30 is row 10.
            QCOMPARE(t[i].grid, i <= 20 ? 0 : 1);
            QCOMPARE(t[i].row, i <= 20 ? i + 1 : i - 20);
            // Only the first five entries, rows 1 to 5 of the first grid, are writable.
            QCOMPARE(t[i].writable, i <= 4);
        }
        QCOMPARE(QString::fromUtf8(t[8].unit), QString::fromUtf8("\u00b0C"));
        // The two 0x2F entries split one word: entry 24 shows its low byte and entry 25 its high
        // byte.
        QCOMPARE(t[24].rule, ValueRule::Hex2Low);
        QCOMPARE(t[25].rule, ValueRule::Hex2High);
    }

    void shortNames()
    {
        const auto &n = ShortRegisterNames();
        QCOMPARE(n[6], QString("@RateEmp "));
        QCOMPARE(n[31], QString("AFE Sts"));
        // FitText cuts long names and pads short ones to the width: the 9-character "@RateEmp "
        // loses its blank, and the 7-character "AFE Sts" gains one.
        QCOMPARE(FitText(n[6], 8), QString("@RateEmp"));
        QCOMPARE(FitText(n[31], 8), QString("AFE Sts "));
        // Every other name already fits in 8 characters with no trailing blank; index 6 is the
        // only exception.
        for (int i = 0; i < kShortNames; ++i) {
            if (i != 6)
                QVERIFY2(n[i].size() <= 8 && !n[i].endsWith(' '), qPrintable(n[i]));
        }
    }

    void units_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("mA");
        QTest::addColumn<QString>("mW");
        QTest::newRow("rem cap alarm") << 1 << "mAh"
                                       << "10mWh";
        QTest::newRow("at rate") << 4 << "mA"
                                 << "10mW";
        QTest::newRow("remaining capacity") << 15 << "mAh"
                                            << "10mWh";
        QTest::newRow("full charge capacity") << 16 << "mAh"
                                              << "10mWh";
        QTest::newRow("current stays mA") << 10 << "mA"
                                          << "mA";
        QTest::newRow("average current") << 11 << "mA"
                                         << "mA";
        QTest::newRow("charging current") << 20 << "mA"
                                          << "mA";
        QTest::newRow("cedv") << 30 << "mV"
                              << "mV";
    }
    void units()
    {
        QFETCH(int, entry);
        QFETCH(QString, mA);
        QFETCH(QString, mW);
        // The flag picks power units: capacities become 10mWh and AtRate 10mW, while currents and
        // the CEDV voltage keep theirs. For each row here, the table holds the mA form.
        QCOMPARE(EntryUnit(entry, false), mA);
        QCOMPARE(EntryUnit(entry, true), mW);
        QCOMPARE(QString::fromUtf8(SbsScanTable()[entry].unit), mA);
    }

    void statusCaptions()
    {
        // The arguments pick a group and a bit in it; an unused bit shows as a dash.
        QCOMPARE(StatusBitCaption(0, 7), QString("INIT"));
        QCOMPARE(StatusBitCaption(0, 0), QString("EC0"));
        QCOMPARE(StatusBitCaption(1, 5), QString("-"));
        QCOMPARE(StatusBitCaption(2, 5), QString("SEAL"));
        QCOMPARE(StatusBitCaption(3, 4), QString("BRWO"));
        QCOMPARE(StatusBitCaption(3, 0), QString("SCDSG"));
    }

    void valueRules_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        using R = ValueRule;
        QTest::newRow("signed min") << int(R::Signed) << 0x8000 << "-32768";
        // Signed reads the word as two's complement: 0xFF38 is 65336 - 65536 = -200.
        QTest::newRow("signed -1") << int(R::Signed) << 0xFFFF << "-1";
        QTest::newRow("signed max") << int(R::Signed) << 0x7FFF << "32767";
        QTest::newRow("signed -200") << int(R::Signed) << 0xFF38 << "-200";
        QTest::newRow("unsigned max") << int(R::Unsigned) << 0xFFFF << "65535";
        QTest::newRow("unsigned 0") << int(R::Unsigned) << 0 << "0";
        // Temperature is the word over ten, less 273.15: 2982 / 10 - 273.15 = 25.05, and a zero
        // word gives -273.15.
        QTest::newRow("temp 25.05") << int(R::Temperature) << 2982 << "25.05";
        QTest::newRow("temp 0.05") << int(R::Temperature) << 2732 << "0.05";
        QTest::newRow("temp -3.15") << int(R::Temperature) << 2700 << "-3.15";
        QTest::newRow("temp 0") << int(R::Temperature) << 0 << "-273.15";
        QTest::newRow("hex4") << int(R::Hex4) << 0x00AB << "00AB";
        QTest::newRow("hex4 high") << int(R::Hex4) << 0xE0C1 << "E0C1";
        QTest::newRow("hex2 low") << int(R::Hex2Low) << 0x1A05 << "05";
        QTest::newRow("hex2 high") << int(R::Hex2High) << 0x1A05 << "1A";
        // Cedv prints the value passed as the last argument, 4660 here, whatever the word is.
        QTest::newRow("cedv ignores word") << int(R::Cedv) << 0x1234 << "4660";
    }
    void valueRules()
    {
        QFETCH(int, rule);
        QFETCH(int, word);
        QFETCH(QString, text);
        // The word is split into its high and low byte, in the order the function takes them.
        QCOMPARE(ValueText(ValueRule(rule), quint8(word >> 8), quint8(word), 4660), text);
    }

    void nextScanEntry_data()
    {
        QTest::addColumn<int>("scanIndex");
        QTest::addColumn<int>("numSbsRegs");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("next");
        // The search starts at the entry after scanIndex, wraps at numSbsRegs and checks scanIndex
        // itself last. So from 0, with 0 ticked, the next entry is 1, and with nothing ticked the
        // result is -1.
        QTest::newRow("first start reads entry 1") << 0 << 30 << QList<int>{0, 1, 2} << 1;
        QTest::newRow("wraps to 0") << 29 << 30 << QList<int>{0, 5} << 0;
        QTest::newRow("current examined last") << 5 << 30 << QList<int>{5} << 5;
        QTest::newRow("skips unticked") << 3 << 30 << QList<int>{2, 9} << 9;
        QTest::newRow("none ticked") << 7 << 30 << QList<int>{} << -1;
        // numSbsRegs bounds the search, so the CEDV entry 30 is reached only when there are 31
        // registers.
        QTest::newRow("cedv out of range") << 29 << 30 << QList<int>{30} << -1;
        QTest::newRow("cedv in range") << 29 << 31 << QList<int>{30} << 30;
    }
    void nextScanEntry()
    {
        QFETCH(int, scanIndex);
        QFETCH(int, numSbsRegs);
        QFETCH(QList<int>, ticked);
        QFETCH(int, next);
        QCOMPARE(NextScanEntry(scanIndex, numSbsRegs, [&](int i) { return ticked.contains(i); }),
                 next);
    }

    // With k ticked entries each one is read once every k ticks, in order.
    void readOrderOverManyTicks()
    {
        // Starting from 0, which is not ticked, the four ticked entries come back in index order
        // and then repeat.
        const QList<int> ticked{2, 15, 16, 29};
        int index = 0;
        QList<int> seen;
        for (int n = 0; n < 8; ++n) {
            index = NextScanEntry(index, 30, [&](int i) { return ticked.contains(i); });
            seen << index;
        }
        QCOMPARE(seen, (QList<int>{2, 15, 16, 29, 2, 15, 16, 29}));
    }

    void manufacturerData_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("afe");
        QTest::addColumn<int>("cedv");
        // The hex is read as bytes: byte 9 is the AFE status, and bytes 10 and 11 are the CEDV low
        // and high byte, so 34 12 gives 0x1234. A missing high byte counts as 0, and with only
        // nine bytes both fields are 0.
        QTest::newRow("12 bytes") << "000102030405060708133412" << 0x13 << 0x1234;
        QTest::newRow("longer") << "00010203040506070813341299AA" << 0x13 << 0x1234;
        QTest::newRow("11 bytes: high CEDV byte 0") << "0001020304050607081334" << 0x13 << 0x34;
        QTest::newRow("9 bytes: all 0") << "000102030405060708" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void manufacturerData()
    {
        QFETCH(QString, hex);
        QFETCH(int, afe);
        QFETCH(int, cedv);
        const ManufacturerData d = ParseManufacturerData(hex);
        QCOMPARE(int(d.afeStatus), afe);
        QCOMPARE(d.cedv, cedv);
    }

    void fuelLevel_data()
    {
        QTest::addColumn<int>("remCap");
        QTest::addColumn<int>("fcc");
        QTest::addColumn<QString>("text");
        // The level is remaining capacity over full charge capacity as a percentage with two
        // decimals, capped at 100. It is 0 when full charge capacity is zero or negative; 1 of 3
        // gives 33.33 %.
        QTest::newRow("75 %") << 1500 << 2000 << "75.00 %";
        QTest::newRow("above 100") << 2500 << 2000 << "100.00 %";
        QTest::newRow("fcc 0") << 1500 << 0 << "0.00 %";
        QTest::newRow("fcc negative") << 1500 << -5 << "0.00 %";
        QTest::newRow("rem cap never seen") << 0 << 2000 << "0.00 %";
        QTest::newRow("third") << 1 << 3 << "33.33 %";
        QTest::newRow("87.5") << 1750 << 2000 << "87.50 %";
    }
    void fuelLevel()
    {
        QFETCH(int, remCap);
        QFETCH(int, fcc);
        QFETCH(QString, text);
        QCOMPARE(FuelLevelText(FuelLevel(remCap, fcc)), text);
    }

    void signedHexWord()
    {
        // Four hex digits are read as a 16-bit two's complement value, so 8000 is -32768 and FFFF
        // is -1.
        QCOMPARE(SignedHexWord("00C0"), 0xC0);
        QCOMPARE(SignedHexWord("8000"), -32768);
        QCOMPARE(SignedHexWord("FFFF"), -1);
    }

    void staticTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        using K = StaticKind;
        QTest::newRow("capacity") << int(K::Word) << 4400 << "4400";
        QTest::newRow("serial max") << int(K::Word) << 0xFFFF << "65535";
        // Hex prints without leading zeros, so 0x0031 is 31 and 0x0100 is 100.
        QTest::newRow("spec info 0x31") << int(K::Hex) << 0x0031 << "31";
        QTest::newRow("spec info 0x0100") << int(K::Hex) << 0x0100 << "100";
        // (2006 - 1980) * 512 + 7 * 32 + 14
        QTest::newRow("packed date") << int(K::Date) << (26 * 512 + 7 * 32 + 14) << "2006-07-14";
    }
    void staticTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, word);
        QFETCH(QString, text);
        QCOMPARE(StaticWordText(StaticKind(kind), quint8(word >> 8), quint8(word)), text);
    }

    void blockText()
    {
        // Each pair of hex digits becomes one character with that code, so E9 gives the single
        // character U+00E9.
        QCOMPARE(BlockText("414243"), QString("ABC"));
        // Empty hex gives a null string.
        QCOMPARE(BlockText(""), QString());
        QCOMPARE(BlockText("4C494F4E"), QString("LION"));
        QCOMPARE(BlockText("E9"), QString(QChar(0xE9)));
    }

    void staticTable()
    {
        const auto &t = StaticDataTable();
        // The eight static rows in table order; row 0 is in mAh and row 3 is the packed
        // manufacture date.
        const int commands[kStaticRows] = {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x20, 0x21, 0x22};
        for (int r = 0; r < kStaticRows; ++r)
            QCOMPARE(t[r].command, commands[r]);
        QCOMPARE(QString(t[0].unit), QString("mAh"));
        QCOMPARE(QString(t[3].name), QString("Manufacture Date"));
    }

    // A first start has no settings: every box is ticked and every key is
    // written back, "@RateEmp " with its blank.
    void firstStartTicksEveryBox()
    {
        // Each test uses its own file in the shared temporary directory, so saves from other tests
        // can't leak in.
        const QString ini = dir.filePath("first.ini");
        Boxes b;
        // false restores: with no keys in the file, every box up to the register count is ticked
        // and the ticks are then written back.
        DoLogInfo(false, b, 30, ini);
        for (int i = 0; i < 30; ++i) {
            QVERIFY(b.scan[i]);
            QVERIFY(b.log[i]);
        }
        // Entry 30 lies beyond the 30 registers, so it stays unticked and no CEDV key is written.
        QVERIFY(!b.scan[30]);
        QCOMPARE(b.battery, QString("Battery Status"));
        QCOMPARE(b.pack, QString("Pack Status"));
        const QByteArray text = readFile(ini);
        // The file uses CRLF line ends, with the Logging section first.
        QVERIFY(text.startsWith("[Logging]\r\nMfAccess=True\r\n"));
        QVERIFY(text.contains("\r\n@RateEmp =True\r\n"));
        QVERIFY(text.contains("[Scanning]\r\n"));
        QVERIFY(!text.contains("CEDV"));
        QCOMPARE(GetProfileKeys("Scanning", ini).size(), 30);
    }

    // Saved boxes come back as they were; restore never unticks.
    void saveAndRestore()
    {
        const QString ini = dir.filePath("round.ini");
        Boxes saved;
        // Every third entry starts unticked. Then 6 and 30 are ticked in both boxes, 22 is
        // unticked and 24 ticked, which leaves the battery caption at NOT SCANNING and the pack
        // caption plain.
        for (int i = 0; i < 31; ++i)
            saved.scan[i] = (i % 3 != 0);
        saved.log[6] = saved.scan[6] = true;
        saved.log[30] = saved.scan[30] = true;
        saved.scan[22] = false;
        saved.scan[24] = true;
        // true saves; with 31 registers the CEDV keys are written too.
        DoLogInfo(true, saved, 31, ini);
        QCOMPARE(saved.battery, QString("Battery Status - NOT SCANNING"));
        QCOMPARE(saved.pack, QString("Pack Status"));
        QCOMPARE(GetProfileString("Logging", "@RateEmp ", "", ini), QString("True"));
        QCOMPARE(GetProfileString("Scanning", "CEDV", "", ini), QString("True"));

        Boxes restored;
        // Restoring from the saved file reproduces every tick and the same caption.
        DoLogInfo(false, restored, 31, ini);
        for (int i = 0; i < 31; ++i) {
            QCOMPARE(restored.scan[i], saved.scan[i]);
            QCOMPARE(restored.log[i], saved.log[i]);
        }
        QCOMPARE(restored.battery, QString("Battery Status - NOT SCANNING"));

        // without CEDV the CEDV keys are neither read nor written
        const QByteArray before = readFile(ini);
        Boxes thirty;
        // An all-unticked save over 30 registers rewrites those 30 keys but leaves the CEDV key at
        // True.
        DoLogInfo(true, thirty, 30, ini);
        QCOMPARE(GetProfileString("Scanning", "CEDV", "", ini), QString("True"));
        QVERIFY(readFile(ini) != before);
        QCOMPARE(thirty.pack, QString("Pack Status - NOT SCANNING"));
        // saving again replaces the keys, the one with its blank too
        QCOMPARE(readFile(ini).count("@RateEmp =False"), 2);
        // With "@RateEmp =False" counted twice, once per section, the key ending in a blank was
        // replaced rather than added. Logging still holds 31 keys: the 30 rewritten ones plus the
        // CEDV key left as it was.
        QCOMPARE(GetProfileKeys("Logging", ini).size(), 31);
    }

    // Only the exact word "True" ticks a box.
    void restoreNeedsExactTrue()
    {
        const QString ini = dir.filePath("exact.ini");
        // Temp is entry 8 and Voltage is entry 9; entry 10 has no key at all.
        QVERIFY(WriteProfileString("Scanning", "Temp", "true", ini));
        QVERIFY(WriteProfileString("Scanning", "Voltage", "False", ini));
        QVERIFY(WriteProfileString("Logging", "Temp", "1", ini));
        QVERIFY(WriteProfileString("Logging", "Voltage", "False", ini));
        Boxes b;
        DoLogInfo(false, b, 30, ini);
        QVERIFY(!b.scan[8] && !b.log[8]);
        QVERIFY(!b.scan[9] && !b.log[9]);
        // A missing key ticks the box, as on a first start, while "true", "1" and "False" all
        // leave it unticked.
        QVERIFY(b.scan[10] && b.log[10]);
    }
};

QTEST_MAIN(TestScanLogic)
#include "test_scan_logic.moc"
