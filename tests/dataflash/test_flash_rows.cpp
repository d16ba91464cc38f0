#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_rig.h"
#include "flash_rows.h"
#include "flash_table.h"

#include <QSet>
#include <QTest>

namespace {

struct RecordingHost : NullFlashHost {
    int syncs = 0;
    void SyncTestConfig() override { ++syncs; }
};

struct RowRig : FlashRig {
    FlashGridTexts grids;
    RecordingHost host;
    FlashRows rows{link, grids, host};

    const FlashConstant &constant(const char *name)
    {
        const FlashConstant *c = FlashConstantNamed(QString::fromUtf8(name));
        Q_ASSERT(c);
        return *c;
    }
    CommStatus write(const char *name, const QString &text, bool read = true, bool image = false)
    {
        const FlashConstant &c = constant(name);
        grids.setValueText(c.page, c.row, text);
        QString value;
        return rows.ReadWriteFlashRow(value, c.page, c.row, true, read, image);
    }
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
    void table()
    {
        const auto &t = FlashConstants();
        QSet<int> used;
        QSet<QString> names;
        int n = 0;
        for (const FlashConstant &c : t) {
            QCOMPARE(c.page, n / 28);
            QCOMPARE(c.row, n % 28 + 1);
            ++n;
            names.insert(QString::fromUtf8(c.name));
            QList<int> addresses;
            for (int i = 0; i < FlashTypeWidth(c.type); ++i)
                addresses << c.address + i;
            if (IsFlashString(c.type))
                addresses << c.address - 1;
            if (c.conversion == FlashConversion::BatteryLow)
                addresses << kBatteryLowLowAddress;
            for (int a : addresses) {
                QVERIFY2(!used.contains(a), c.name);
                used.insert(a);
            }
        }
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
        QTest::newRow("Taper 50") << "Taper Termination Min"
                                  << "50"
                                  << "77:8E"
                                  << "49.9";
        QTest::newRow("Taper 100") << "Taper Termination Min"
                                   << "100"
                                   << "77:FF"
                                   << "89.6";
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
        QTest::newRow("Deadband") << "Deadband"
                                  << "1000"
                                  << "43:03"
                                  << "870";
        QTest::newRow("Electronics Load") << "Electronics Load"
                                          << "10"
                                          << "45:03"
                                          << "9";
        QTest::newRow("Self Discharge") << "Self Discharge Rate"
                                        << "0.2"
                                        << "44:14"
                                        << "0.2";
        QTest::newRow("Sense Resistor") << "Sense Resistor"
                                        << "0.02"
                                        << "186:3BD0"
                                        << "0.0200";
        QTest::newRow("Sense Resistor empty") << "Sense Resistor"
                                              << ""
                                              << "186:0132"
                                              << "1.0008";
        QTest::newRow("MfrDate") << "MfrDate(yyyy-mm-dd)"
                                 << "2004-11-30"
                                 << "8:317E"
                                 << "2004-11-30";
        QTest::newRow("Version") << "Version"
                                 << "1.10"
                                 << "204:0110"
                                 << "01.10";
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
        QTest::newRow("Temperature Offset") << "Temperature Offset"
                                            << "-1.5"
                                            << "197:F1"
                                            << "-1.5";
        QTest::newRow("Device Name") << "Device Name"
                                     << "abc"
                                     << "26:03616263202020"
                                     << "abc    ";
    }
    void writeRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        QFETCH(QString, shown);
        RowRig r;
        QCOMPARE(r.write(name.toUtf8().constData(), text), Status::Ok);
        for (const QString &part : bytes.split(' ')) {
            const int address = part.section(':', 0, 0).toInt();
            const QByteArray expected = QByteArray::fromHex(part.section(':', 1).toLatin1());
            QCOMPARE(r.gauge.flash().mid(address, expected.size()).toHex().toUpper(),
                     expected.toHex().toUpper());
        }
        QCOMPARE(r.shown(name.toUtf8().constData()), shown);
    }

    void senseResistorZeroIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << "0";
        QTest::newRow("no number") << "abc";
    }
    void senseResistorZeroIsRefused()
    {
        QFETCH(QString, text);
        RowRig r;
        QCOMPARE(r.write("Sense Resistor", text), FlashStatus::Refused);
        QCOMPARE(r.dialogs.messageTexts(), QStringList("Sense Resistor cannot be 0"));
        QVERIFY(r.flashLog().isEmpty());
        QCOMPARE(r.shown("Sense Resistor"), text);
    }

    void senseResistorZeroReadShowsAsOne()
    {
        RowRig r;
        r.gauge.setFlashByte(186, 0);
        r.gauge.setFlashByte(187, 0);
        QCOMPARE(r.read("Sense Resistor"), Status::Ok);
        QCOMPARE(r.shown("Sense Resistor"), QString("306.2500"));
    }

    void packConfigurationSetsTheTestVoltage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("voltage");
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
        QCOMPARE(r.shown("Device Name"), QString("abc    "));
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
        QCOMPARE(r.read("Design Voltage"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Design Voltage"), MissingMarker());
        // a failed read-back after a write keeps the text that was written
        r.gauge.clearLog();
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x52);
        QCOMPARE(r.write("Design Voltage", "12000"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Design Voltage"), QString("12000"));
        QCOMPARE(r.gauge.flashByte(4) << 8 | r.gauge.flashByte(5), 12000);
        // Battery Low %: the second constant failing fails the row
        r.gauge.injectError(Status::NoAcknowledge, 1, 0x51);
        connect(&r.gauge, &GaugeModel::transactionDone, &r.gauge, [&](const GaugeTransaction &t) {
            if (t.command == 0x52 && t.status == 0 && r.gauge.flashAddress() == 46)
                r.gauge.injectError(Status::NoAcknowledge, 1, 0x51);
        });
        r.gauge.clearFaults();
        QCOMPARE(r.read("Battery Low %"), Status::NoAcknowledge);
        QCOMPARE(r.shown("Battery Low %"), MissingMarker());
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
                                     << "vk4410 ";
    }
    void lossyRowsKeepTheirBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        RowRig r;
        const QByteArray before = r.gauge.flash();
        const QByteArray n = name.toUtf8();
        QCOMPARE(r.read(n.constData()), Status::Ok);
        QCOMPARE(r.shown(n.constData()), shown);
        QCOMPARE(r.write(n.constData(), shown), Status::Ok);
        QCOMPARE(r.gauge.flash().toHex(), before.toHex());
        QCOMPARE(r.shown(n.constData()), shown);
        // a value set from outside is converted, whatever it looks like
        const FlashConstant *c = FlashConstantNamed(name);
        r.rows.SetRowValue(c->page, c->row, shown);
        QString value;
        QCOMPARE(r.rows.ReadWriteFlashRow(value, c->page, c->row, true, true, false), Status::Ok);
        if (name == "Sense Resistor")
            QCOMPARE(r.gauge.flashByte(186) << 8 | r.gauge.flashByte(187), 15012);
    }
};

QTEST_GUILESS_MAIN(TestFlashRows)
#include "test_flash_rows.moc"
