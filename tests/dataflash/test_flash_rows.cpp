/*
 * Checks FlashRows, which turns the text in a grid cell into bytes in a simulated gauge's data
 * flash and reads them back into the cell, along with the constant table it works from. RowRig
 * joins FlashRig's link, gauge, state and dialogs with grid texts and a host that counts
 * SyncTestConfig calls. Its helpers look up a constant by display name, put text into its cell and
 * call ReadWriteFlashRow to write, read or only show. Each test builds its own rig, so gauge
 * bytes, injected faults and the flash image start fresh. The cases cover table layout, per-row
 * encodings and limits, refused texts, dates, padded strings, Pack Configuration and the test
 * voltage, failed transfers, and rows that keep read or calibration bytes instead of converting
 * their text.
 */
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_rig.h"
#include "flash_rows.h"
#include "flash_table.h"
#include "gauge_commands.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Counts SyncTestConfig calls. The Pack Configuration tests expect one per pass through that row,
// and none when the text is refused or the read fails.
struct RecordingHost : NullFlashHost {
    int syncs = 0;
    void SyncTestConfig() override { ++syncs; }
};

struct RowRig : FlashRig {
    FlashGridTexts grids;
    RecordingHost host;
    // Declared after grids and host because members are built in declaration order and FlashRows
    // is handed both at construction.
    FlashRows rows{link, grids, host};

    // Finds a constant by its display name. Every name the tests pass must exist in
    // FlashConstants, which Q_ASSERT checks only in debug builds.
    const FlashConstant &constant(const char *name)
    {
        const FlashConstant *c = FlashConstantNamed(QString::fromUtf8(name));
        Q_ASSERT(c);
        return *c;
    }
    // Puts the text in the constant's cell first, since ReadWriteFlashRow takes the value to write
    // from the grid. read asks for a read-back into the cell; image sends the bytes to
    // state.FlashImage instead of the gauge, as imageWriteOfAString shows.
    CommStatus write(const char *name, const QString &text, bool read = true, bool image = false)
    {
        const FlashConstant &c = constant(name);
        grids.setValueText(c.page, c.row, text);
        QString value;
        return rows.ReadWriteFlashRow(value, c.page, c.row, true, read, image);
    }
    // Same call with writing off and reading on, so the gauge's bytes replace the cell text.
    CommStatus read(const char *name)
    {
        const FlashConstant &c = constant(name);
        QString value;
        return rows.ReadWriteFlashRow(value, c.page, c.row, false, true, false);
    }
    QString shown(const char *name)
    {
        const FlashConstant &c = constant(name);
        return grids.valueText(c.page, c.row);
    }
};

} // namespace

class TestFlashRows : public QObject {
    Q_OBJECT
private slots:
    // Walks the table in order, checking its page and row layout and that no two constants share a
    // flash address.
    void table()
    {
        const auto &t = FlashConstants();
        QSet<int> used;
        QSet<QString> names;
        int n = 0;
        for (const FlashConstant &c : t) {
            // There are 28 rows per page, numbered from 1. The 30th constant (n = 29) lands on
            // page 1, row 2, which the check below finds to be Fully Charged Clear.
            QCOMPARE(c.page, n / 28);
            QCOMPARE(c.row, n % 28 + 1);
            ++n;
            names.insert(QString::fromUtf8(c.name));
            QList<int> addresses;
            for (int i = 0; i < FlashTypeWidth(c.type); ++i)
                addresses << c.address + i;
            // A string also owns the byte before its text, which holds its length; Manufacturer
            // Name has its length at 14 and its text from 15.
            if (IsFlashString(c.type))
                addresses << c.address - 1;
            // The BatteryLow conversion owns one more byte away from its address; in writeRows its
            // two bytes sit at 46 and 227.
            if (c.conversion == FlashConversion::BatteryLow)
                addresses << kBatteryLowLowAddress;
            for (int a : addresses) {
                // The constant's name is the failure message, so a clash names the constant that
                // reuses the address.
                QVERIFY2(!used.contains(a), c.name);
                used.insert(a);
            }
        }
        // The 84 names fill exactly three pages of 28, which is why page 3 has no rows.
        QCOMPARE(names.size(), 84);
        QCOMPARE(used.size(), 156);
        QCOMPARE(*std::max_element(used.begin(), used.end()), 236);
        QCOMPARE(QString(FlashConstantAt(1, 2)->name), QString("Fully Charged Clear"));
        QCOMPARE(QString(FlashConstantAt(1, 2)->unit), QString("%"));
        QCOMPARE(QString(FlashConstantAt(2, 20)->name), QString("Cell Ball Interval"));
        QCOMPARE(QString::fromUtf8(FlashConstantAt(0, 28)->unit), QString("\u00B0C"));
        QVERIFY(IsCalibrationRow(2, 9) && IsCalibrationRow(2, 16) && !IsCalibrationRow(2, 17));
    }

    // Value text in, bytes on the gauge ("address:hex ..."), text shown after
    // the read-back.
    void writeRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("shown");
        // The three Fast Charge Term cases fit a reading of (byte + 1) × 100 / 256. 0xFF shows
        // 100.00 and 0x7F shows 50.00, while 10 is stored as 0x19, which reads back as 26 × 100 /
        // 256 = 10.16.
        QTest::newRow("Fast Charge Term 100") << "Fast Charge Term"
                                              << "100"
                                              << "70:FF"
                                              << "100.00";
        QTest::newRow("Fast Charge Term 50") << "Fast Charge Term"
                                             << "50"
                                             << "70:7F"
                                             << "50.00";
        QTest::newRow("Fast Charge Term 10") << "Fast Charge Term"
                                             << "10"
                                             << "70:19"
                                             << "10.16";
        // Taper Termination Min tops out at 0xFF, shown as 89.6, about 0.351 per count. So 100 is
        // limited to 0xFF, and 50 becomes 0x8E (142), shown as 49.9.
        QTest::newRow("Taper 50") << "Taper Termination Min"
                                  << "50"
                                  << "77:8E"
                                  << "49.9";
        QTest::newRow("Taper 100") << "Taper Termination Min"
                                   << "100"
                                   << "77:FF"
                                   << "89.6";
        // Battery Low % spreads a 16-bit fraction over address 46 (high byte) and 227 (low byte).
        // 10 gives 0x199A = 6554, and 6554 / 65536 shows as 10.00; 1E30 saturates to 0xFFFF, shown
        // as 100.00.
        QTest::newRow("Battery Low 10") << "Battery Low %"
                                        << "10"
                                        << "46:19 227:9A"
                                        << "10.00";
        QTest::newRow("Battery Low 100") << "Battery Low %"
                                         << "100"
                                         << "46:FF 227:00"
                                         << "99.61";
        QTest::newRow("Battery Low saturates") << "Battery Low %"
                                               << "1E30"
                                               << "46:FF 227:FF"
                                               << "100.00";
        // Deadband counts 290 per step. 1000 / 290 ≈ 3.45 stores 3, shown as 870; 1e400, too large
        // for a double, is still limited to 0xFF, and 255 × 290 = 73950.
        QTest::newRow("Deadband") << "Deadband"
                                  << "1000"
                                  << "43:03"
                                  << "870";
        // Electronics Load counts 3 per step, so 10 stores 3, shown as 9. Self Discharge Rate
        // counts 0.01 per step, so 0.2 stores 0x14 = 20.
        QTest::newRow("Electronics Load") << "Electronics Load"
                                          << "10"
                                          << "45:03"
                                          << "9";
        QTest::newRow("Self Discharge") << "Self Discharge Rate"
                                        << "0.2"
                                        << "44:14"
                                        << "0.2";
        // Sense Resistor stores 306.25 divided by the resistance as a whole number. 0.02 gives
        // 15312.5, stored as 15312 (0x3BD0). Empty text converts as 1, giving 306 (0x0132), which
        // reads back as 306.25 / 306 = 1.0008.
        QTest::newRow("Sense Resistor") << "Sense Resistor"
                                        << "0.02"
                                        << "186:3BD0"
                                        << "0.0200";
        QTest::newRow("Sense Resistor empty") << "Sense Resistor"
                                              << ""
                                              << "186:0132"
                                              << "1.0008";
        // MfrDate packs (year − 1980) << 9 | month << 5 | day into bytes 8 and 9, so 2004-11-30 is
        // 24 × 512 + 11 × 32 + 30 = 12670 = 0x317E.
        QTest::newRow("MfrDate") << "MfrDate(yyyy-mm-dd)"
                                 << "2004-11-30"
                                 << "8:317E"
                                 << "2004-11-30";
        QTest::newRow("Version") << "Version"
                                 << "1.10"
                                 << "204:0110"
                                 << "01.10";
        // Without the dot, Version text stores 0x0000 and shows 00.00 rather than being refused.
        QTest::newRow("Version without dot") << "Version"
                                             << "110"
                                             << "204:0000"
                                             << "00.00";
        QTest::newRow("Fully Charged Clear") << "Fully Charged Clear"
                                             << "90"
                                             << "71:5A"
                                             << "90";
        QTest::newRow("CC Delta") << "CC Delta"
                                  << "0.5"
                                  << "188:A0000000"
                                  << "0.5000000";
        // 0xF1 is −15 as a signed byte, at 0.1 per count.
        QTest::newRow("Temperature Offset") << "Temperature Offset"
                                            << "-1.5"
                                            << "197:F1"
                                            << "-1.5";
        // Address 26 is the length byte and counts only the three letters; the text after it is
        // padded with blanks (0x20).
        QTest::newRow("Device Name") << "Device Name"
                                     << "abc"
                                     << "26:03616263202020"
                                     << "abc";
        // A number with blanks around it; out of range it is limited.
        QTest::newRow("blanks around") << "Design Capacity"
                                       << " 2200 "
                                       << "49:0898"
                                       << "2200";
        // Design Capacity is two unsigned bytes, so −5 is limited to 0 and 99999999 to 65535.
        QTest::newRow("below the range") << "Design Capacity"
                                         << "-5"
                                         << "49:0000"
                                         << "0";
        QTest::newRow("above the range") << "Design Capacity"
                                         << "99999999"
                                         << "49:FFFF"
                                         << "65535";
        // &H marks a hex number, so &H10 is 16.
        QTest::newRow("&H number") << "Design Capacity"
                                   << "&H10"
                                   << "49:0010"
                                   << "16";
        QTest::newRow("scaled past a double") << "Deadband"
                                              << "1e400"
                                              << "43:FF"
                                              << "73950";
        QTest::newRow("first date") << "MfrDate(yyyy-mm-dd)"
                                    << "1980-01-01"
                                    << "8:0021"
                                    << "1980-01-01";
        QTest::newRow("last date") << "MfrDate(yyyy-mm-dd)"
                                   << "2107-12-31"
                                   << "8:FF9F"
                                   << "2107-12-31";
        // (44 << 9) | (2 << 5) | 29 = 22528 + 64 + 29 = 22621 = 0x585D.
        QTest::newRow("leap day") << "MfrDate(yyyy-mm-dd)"
                                  << "2024-02-29"
                                  << "8:585D"
                                  << "2024-02-29";
    }
    void writeRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        QFETCH(QString, shown);
        RowRig r;
        // Writes with read-back, so the cell afterwards shows the converted bytes, not the typed
        // text.
        QCOMPARE(r.write(name.toUtf8().constData(), text), Status::Ok);
        // Each "address:hex" part is compared at that address for as many bytes as its hex gives,
        // leaving neighbouring bytes unchecked.
        for (const QString &part : bytes.split(' ')) {
            const int address = part.section(':', 0, 0).toInt();
            const QByteArray expected = QByteArray::fromHex(part.section(':', 1).toLatin1());
            QCOMPARE(r.gauge.flash().mid(address, expected.size()).toHex().toUpper(),
                     expected.toHex().toUpper());
        }
        QCOMPARE(r.shown(name.toUtf8().constData()), shown);
    }

    // A text the row cannot stand for is refused before anything is sent,
    // to the gauge or to the image, without a message of its own.
    void refusedTextsSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        const int noNumber = FlashStatus::NoNumber, noDate = FlashStatus::NoDate,
                  noValue = FlashStatus::NoValue, noGain = FlashStatus::NoGain,
                  badCharacters = FlashStatus::BadCharacters;
        QTest::newRow("letters") << "Design Capacity"
                                 << "abc" << noNumber;
        QTest::newRow("letter first") << "Design Capacity"
                                      << "x12" << noNumber;
        QTest::newRow("letters after") << "Design Capacity"
                                       << "12abc" << noNumber;
        QTest::newRow("blank inside") << "Design Capacity"
                                      << "1 2" << noNumber;
        QTest::newRow("empty") << "Design Capacity"
                               << "" << noNumber;
        QTest::newRow("signed") << "Fast Charging Current"
                                << "-" << noNumber;
        QTest::newRow("scaled") << "Deadband"
                                << "abc" << noNumber;
        QTest::newRow("two bytes") << "Battery Low %"
                                   << "abc" << noNumber;
        QTest::newRow("float") << "CC Delta"
                               << "abc" << noNumber;
        QTest::newRow("Sense Resistor") << "Sense Resistor"
                                        << "abc" << noNumber;
        // gains of 0 (or beyond the two bytes) would be written as such
        QTest::newRow("Sense Resistor 0") << "Sense Resistor"
                                          << "0" << noGain;
        QTest::newRow("Sense Resistor 0 with blanks") << "Sense Resistor"
                                                      << " 0.0 " << noGain;
        QTest::newRow("Sense Resistor negative") << "Sense Resistor"
                                                 << "-0.02" << noGain;
        QTest::newRow("Sense Resistor -1e-9") << "Sense Resistor"
                                              << "-1e-9" << noGain;
        // 1000 gives 306.25 / 1000 ≈ 0.31, a gain of 0, and 1e-9 gives about 3 × 10^11, beyond
        // 65535. Both are refused like 0 and negative values.
        QTest::newRow("Sense Resistor 1000") << "Sense Resistor"
                                             << "1000" << noGain;
        QTest::newRow("Sense Resistor 1e-9") << "Sense Resistor"
                                             << "1e-9" << noGain;
        // These characters fall outside Latin-1, so they cannot be stored one byte each.
        QTest::newRow("string beyond Latin-1") << "Device Name"
                                               << "日本" << badCharacters;
        QTest::newRow("no such month") << "MfrDate(yyyy-mm-dd)"
                                       << "2024-13-45" << noDate;
        QTest::newRow("day 32") << "MfrDate(yyyy-mm-dd)"
                                << "2023-02-32" << noDate;
        QTest::newRow("day 0") << "MfrDate(yyyy-mm-dd)"
                               << "2023-02-00" << noDate;
        QTest::newRow("month 0") << "MfrDate(yyyy-mm-dd)"
                                 << "2023-00-10" << noDate;
        // The year offset has seven bits (0 to 127), which bounds dates to 1980 through 2107.
        QTest::newRow("before 1980") << "MfrDate(yyyy-mm-dd)"
                                     << "1979-12-31" << noDate;
        QTest::newRow("after 2107") << "MfrDate(yyyy-mm-dd)"
                                    << "2108-01-01" << noDate;
        // A date must be exactly yyyy-mm-dd with a two-digit month; a one-digit month or trailing
        // text is refused.
        QTest::newRow("one-digit month") << "MfrDate(yyyy-mm-dd)"
                                         << "2010-3-15" << noDate;
        QTest::newRow("date and more") << "MfrDate(yyyy-mm-dd)"
                                       << "2010-03-15x" << noDate;
        QTest::newRow("no date") << "MfrDate(yyyy-mm-dd)"
                                 << "" << noDate;
        QTest::newRow("missing number") << "Remaining Time Alarm"
                                        << "{Missing}" << noValue;
        QTest::newRow("missing string") << "Manufacturer Name"
                                        << "{Missing}" << noValue;
        QTest::newRow("missing date") << "MfrDate(yyyy-mm-dd)"
                                      << "{Missing}" << noValue;
        QTest::newRow("missing hex") << "Pack Configuration"
                                     << "{Missing}" << noValue;
    }
    void refusedTextsSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, status);
        const QByteArray n = name.toUtf8();
        // Each text is tried twice: once as a gauge write with read-back and once as an image-only
        // write.
        for (bool image : {false, true}) {
            RowRig r;
            // Set to 14.4 so that any change made by the refused write would show at the end.
            r.state.TestVoltage = "14.4";
            const QVector<QString> flashImage = r.state.FlashImage;
            QCOMPARE(r.write(n.constData(), text, !image, image), status);
            QVERIFY(r.gauge.log().isEmpty());
            QCOMPARE(r.state.FlashImage, flashImage);
            QVERIFY(r.dialogs.messages.isEmpty());
            // The refused text stays in the cell as typed; it is not replaced by a read or the
            // missing marker.
            QCOMPARE(r.shown(n.constData()), text);
            QCOMPARE(r.host.syncs, 0);
            QCOMPARE(r.state.TestVoltage, QString("14.4"));
        }
    }

    // A date the gauge holds is a date the row takes, calendar day or not:
    // as read it is written back as the bytes read (day 0 shows as 01), and
    // typed (as a file in a later session gives it) as the same word.
    void datesTheGaugeHolds_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("typedWord"); // the word the shown text writes
        // The word (21 << 9) | (2 << 5) | 29 = 10845 stands for 2001-02-29, a day that year lacks,
        // yet it shows as such and, when typed, writes the same word.
        QTest::newRow("2001-02-29") << ((21 << 9) | (2 << 5) | 29) << "2001-02-29" << 10845;
        QTest::newRow("2010-02-31")
            << ((30 << 9) | (2 << 5) | 31) << "2010-02-31" << ((30 << 9) | (2 << 5) | 31);
        // Day 0 shows as day 1. Written back as read, it keeps its 0; typed, it writes day 1.
        QTest::newRow("day 0") << ((30 << 9) | (2 << 5)) << "2010-02-01"
                               << ((30 << 9) | (2 << 5) | 1);
        QTest::newRow("2107-12-31")
            << ((127 << 9) | (12 << 5) | 31) << "2107-12-31" << ((127 << 9) | (12 << 5) | 31);
    }
    void datesTheGaugeHolds()
    {
        QFETCH(int, word);
        QFETCH(QString, shown);
        QFETCH(int, typedWord);
        RowRig r;
        // The word is stored big-endian, with the high byte at address 8 and the low byte at 9.
        r.gauge.setFlashByte(8, quint8(word >> 8));
        r.gauge.setFlashByte(9, quint8(word));
        QCOMPARE(r.read("MfrDate(yyyy-mm-dd)"), Status::Ok);
        QCOMPARE(r.shown("MfrDate(yyyy-mm-dd)"), shown);
        r.gauge.clearLog();
        // Right after the read, the row still holds the bytes it read, so this write sends the
        // original word, day 0 included.
        QCOMPARE(r.write("MfrDate(yyyy-mm-dd)", shown), Status::Ok);
        QCOMPARE(r.flashWrites(), (QList<QPair<int, int>>{{8, word >> 8}, {9, word & 0xFF}}));
        // typed, the same text is a date the word holds
        r.rows.SetRowValue(0, 6, shown);
        r.gauge.clearLog();
        QCOMPARE(r.write("MfrDate(yyyy-mm-dd)", shown), Status::Ok);
        QCOMPARE(r.flashWrites(),
                 (QList<QPair<int, int>>{{8, typedWord >> 8}, {9, typedWord & 0xFF}}));
        QCOMPARE(r.shown("MfrDate(yyyy-mm-dd)"), shown);
    }

    // Blanks, NUL and 0xFF after a string are padding: the length byte does
    // not count them, and the cell shows only what it counts.
    void paddedStringsKeepTheirLength_data()
    {
        QTest::addColumn<char>("pad");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks") << ' ' << "ABC";
        QTest::newRow("NUL") << '\0' << "ABC";
        QTest::newRow("0xFF") << '\xFF' << "ABC";
    }
    void paddedStringsKeepTheirLength()
    {
        QFETCH(char, pad);
        QFETCH(QString, shown);
        RowRig r;
        // Byte 14 is the length (3), and the text with its 8 padding bytes fills addresses 15
        // through 25.
        r.gauge.setFlashByte(14, 3);
        const QByteArray chars = QByteArray("ABC") + QByteArray(8, pad);
        for (int i = 0; i < 11; ++i)
            r.gauge.setFlashByte(15 + i, quint8(chars[i]));
        const QByteArray before = r.gauge.flash();
        QCOMPARE(r.read("Manufacturer Name"), Status::Ok);
        QCOMPARE(r.shown("Manufacturer Name"), shown);
        QCOMPARE(r.write("Manufacturer Name", shown), Status::Ok);
        // Writing the shown text back leaves every flash byte as it was, padding included.
        QCOMPARE(r.gauge.flash().toHex(), before.toHex());
        QByteArray block;
        // The gauge's block read of the name also stops at the counted length.
        QCOMPARE(r.gauge.readBlock(Gauge::ManufacturerName, block), Status::Ok);
        QCOMPARE(block, QByteArray("ABC"));
        // what the codec pads itself counts the same
        QCOMPARE(r.write("Manufacturer Name", "ABD"), Status::Ok);
        QCOMPARE(int(r.gauge.flashByte(14)), 3);
        QCOMPARE(FlashStringLength(chars), quint8(3));
    }

    void failedPackConfigurationReadKeepsTheTestVoltage()
    {
        RowRig r;
        r.state.TestVoltage = "14.4";
        // 0x02 at byte 40 is the Pack Configuration the second read finds, which sets TestVoltage
        // to 10.8.
        r.gauge.setFlashByte(40, 0x02);
        // A NoAcknowledge on command 0x52 makes the first read fail, leaving the voltage and the
        // host's syncs untouched.
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x52);
        QCOMPARE(r.read("Pack Configuration"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Pack Configuration"), MissingMarker());
        QCOMPARE(r.state.TestVoltage, QString("14.4"));
        QCOMPARE(r.host.syncs, 0);
        // With no fault left, the same read succeeds and the test voltage follows the gauge's
        // byte.
        QCOMPARE(r.read("Pack Configuration"), Status::Ok);
        QCOMPARE(r.state.TestVoltage, QString("10.8"));
    }

    void senseResistorZeroReadShowsAsOne()
    {
        RowRig r;
        r.gauge.setFlashByte(186, 0);
        r.gauge.setFlashByte(187, 0);
        QCOMPARE(r.read("Sense Resistor"), Status::Ok);
        // A zero gain is read as 1, so the cell shows 306.25 / 1 = 306.2500.
        QCOMPARE(r.shown("Sense Resistor"), QString("306.2500"));
    }

    void packConfigurationSetsTheTestVoltage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("voltage");
        // 03 sets 14.4 and 02 sets 10.8; empty text also ends up at 10.8.
        QTest::newRow("03") << "03"
                            << "14.4";
        QTest::newRow("02") << "02"
                            << "10.8";
        QTest::newRow("empty") << ""
                               << "10.8";
    }
    void packConfigurationSetsTheTestVoltage()
    {
        QFETCH(QString, text);
        QFETCH(QString, voltage);
        RowRig r;
        // This is an image-only write: the gauge is not touched, yet the voltage and one sync
        // still follow from the text.
        QCOMPARE(r.write("Pack Configuration", text, false, true), Status::Ok);
        QCOMPARE(r.state.TestVoltage, voltage);
        QCOMPARE(r.host.syncs, 1);
        // a read-only pass refreshes the test page too (the gauge holds 02)
        QCOMPARE(r.read("Pack Configuration"), Status::Ok);
        QCOMPARE(r.state.TestVoltage, QString("10.8"));
        QCOMPARE(r.host.syncs, 2);
    }

    void imageWriteOfAString()
    {
        RowRig r;
        QCOMPARE(r.write("Device Name", "abc", false, true), Status::Ok);
        QCOMPARE(r.shown("Device Name"), QString("abc")); // as a read of the image shows it
        // The image keeps each byte as two-digit hex text: the length 03, then the three letters
        // and blank padding.
        QCOMPARE(r.state.FlashImage.mid(26, 8),
                 QVector<QString>({"03", "61", "62", "63", "20", "20", "20", "20"}));
        QVERIFY(r.gauge.log().isEmpty());
    }

    void rowsOutsideTheTableOnlyRewriteTheirText_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("0") << 0;
        QTest::newRow("29") << 29;
    }
    // Page 0 rows 0 and 29 lie outside rows 1–28, and page 3 lies past the 84 constants. Such rows
    // send nothing and still return Ok.
    void rowsOutsideTheTableOnlyRewriteTheirText()
    {
        QFETCH(int, row);
        RowRig r;
        r.grids.setValueText(0, row, "Value");
        QString value;
        QCOMPARE(r.rows.ReadWriteFlashRow(value, 0, row, true, true, false), Status::Ok);
        QVERIFY(r.gauge.log().isEmpty());
        QCOMPARE(r.rows.ReadWriteFlashRow(value, 3, 1, true, true, false), Status::Ok);
        QVERIFY(r.gauge.log().isEmpty());
    }

    void failedReadShowsMissing()
    {
        RowRig r;
        r.grids.setValueText(0, 4, "10800");
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x52);
        // The injected fault fails the read, so the cell shows the missing marker instead of
        // keeping 10800.
        QCOMPARE(r.read("Design Voltage"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Design Voltage"), MissingMarker());
        // a failed read-back after a write keeps the text that was written
        r.gauge.clearLog();
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x52);
        QCOMPARE(r.write("Design Voltage", "12000"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Design Voltage"), QString("12000"));
        // The write itself went through: 12000 sits big-endian at addresses 4 and 5.
        QCOMPARE(r.gauge.flashByte(4) << 8 | r.gauge.flashByte(5), 12000);
        // Battery Low %: the second constant failing fails the row
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x51);
        // After a successful 0x52 transaction at flash address 46, one more 0x51 fault is queued,
        // so the fault lands after the row's first constant has been read.
        connect(&r.gauge, &GaugeModel::transactionDone, &r.gauge, [&](const GaugeTransaction &t) {
            if (t.command == 0x52 && t.status == 0 && r.gauge.flashAddress() == 46)
                r.gauge.injectError(Status::NoAcknowledge, 1, 0x51);
        });
        r.gauge.clearFaults();
        QCOMPARE(r.read("Battery Low %"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Battery Low %"), MissingMarker());
    }

    // A row of two constants stops at its first byte that fails: Battery
    // Low % keeps its old value whole rather than a mixed one.
    void twoByteRowStopsAtItsFirstFailedByte()
    {
        RowRig r;
        // 25 at address 46 and 154 at 227 form 0x199A, which shows as 10.00.
        r.gauge.setFlashByte(46, 25); // 10.00
        r.gauge.setFlashByte(227, 154);
        // The write of address 46 is refused, so the row must stop before touching 227.
        r.gauge.injectError(Status::NoAcknowledge, 1, Gauge::FlashWriteByte, 46);
        QCOMPARE(r.write("Battery Low %", "12.5"), Status::NoAcknowledge);
        QCOMPARE(int(r.gauge.flashByte(46)), 25);
        QCOMPARE(int(r.gauge.flashByte(227)), 154);
        // 0xE3 is 227, so no write to the second byte may appear in the log.
        QVERIFY(r.flashLog().filter(QRegularExpression("^50:..E3")).isEmpty());
        // both bytes still read back: the row shows what the gauge holds
        QCOMPARE(r.shown("Battery Low %"), QString("10.00"));
    }

    // A calibration's result keeps the bytes it wrote and read back: written
    // unchanged, the row writes those, not a conversion of the rounded text.
    void calibrationResultsKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("bytes");     // what the calibration stored
        QTest::addColumn<QByteArray>("converted"); // what the text alone gives
        QTest::addColumn<QString>("readBack");     // the row's text after the write
        // 0x3BC4 is 15300, shown as 0.0200 (306.25 / 15300 ≈ 0.020016), while converting the text
        // 0.0200 would give 15312 (0x3BD0).
        QTest::newRow("Sense Resistor 15300")
            << "Sense Resistor"
            << "0.0200" << QByteArray::fromHex("3BC4") << QByteArray::fromHex("3BD0") << "0.0200";
        QTest::newRow("CC Delta of 15300") << "CC Delta"
                                           << "0.0001297" << QByteArray::fromHex("94080110")
                                           << QByteArray::fromHex("94080014") << "0.0001297";
        // written as unsigned by the offset calibration into a signed row
        QTest::newRow("CC Offset 40000")
            << "CC Offset"
            << "40000" << QByteArray::fromHex("9C40") << QByteArray::fromHex("7FFF") << "-25536";
    }
    void calibrationResultsKeepTheirBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, converted);
        QFETCH(QString, readBack);
        const QByteArray n = name.toUtf8();
        const FlashConstant *c = FlashConstantNamed(name);
        RowRig r;
        // Hands the row the calibration's bytes along with its text, so a write of that same text
        // sends those bytes.
        r.rows.SetRowValue(c->page, c->row, shown, bytes);
        QCOMPARE(r.write(n.constData(), shown), Status::Ok);
        QCOMPARE(r.gauge.flash().mid(c->address, bytes.size()).toHex(), bytes.toHex());
        QCOMPARE(r.shown(n.constData()), readBack);
        // without bytes, or with bytes the row cannot hold, the text converts
        for (const QByteArray &given : {QByteArray(), bytes + char(0)}) {
            r.rows.SetRowValue(c->page, c->row, shown, given);
            r.write(n.constData(), shown);
            QCOMPARE(r.gauge.flash().mid(c->address, bytes.size()).toHex(), converted.toHex());
        }
    }

    // What the display rounds is written back as it was read.
    void lossyRowsKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Sense Resistor") << "Sense Resistor"
                                        << "0.0204";
        QTest::newRow("Battery Low %") << "Battery Low %"
                                       << "9.99";
        QTest::newRow("CC Delta") << "CC Delta"
                                  << "0.0001272";
        QTest::newRow("Device Name") << "Device Name"
                                     << "vk4410";
    }
    void lossyRowsKeepTheirBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        RowRig r;
        // The flash as the rig starts; the shown texts are what these bytes display once rounded.
        const QByteArray before = r.gauge.flash();
        const QByteArray n = name.toUtf8();
        QCOMPARE(r.read(n.constData()), Status::Ok);
        QCOMPARE(r.shown(n.constData()), shown);
        QCOMPARE(r.write(n.constData(), shown), Status::Ok);
        // Writing back the rounded text changes no byte, because the row reuses the bytes it read.
        QCOMPARE(r.gauge.flash().toHex(), before.toHex());
        QCOMPARE(r.shown(n.constData()), shown);
        // a value set from outside is converted, whatever it looks like
        const FlashConstant *c = FlashConstantNamed(name);
        // SetRowValue without bytes makes the next write convert the text. For Sense Resistor,
        // 306.25 / 0.0204 = 15012.25 gives 15012.
        r.rows.SetRowValue(c->page, c->row, shown);
        QString value;
        QCOMPARE(r.rows.ReadWriteFlashRow(value, c->page, c->row, true, true, false), Status::Ok);
        if (name == "Sense Resistor")
            QCOMPARE(r.gauge.flashByte(186) << 8 | r.gauge.flashByte(187), 15012);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFlashRows)
#include "test_flash_rows.moc"
