/*
 * Drives the Data Flash page through a FlashPageRig, which holds the page, a simulated gauge and
 * board, scripted dialogs and a host stub, and checks the grids, buttons, flash bytes and messages
 * after Read All, Write All and Cancel. Each slot builds its own rig, so no state carries over
 * from one case to the next. kGolden gives the 28 Value texts per page that Read All must show,
 * indexed as [page][row - 1] because grid row 0 is the header. RowAddresses and AllRowAddresses
 * turn the flash table into byte addresses, so written addresses can be compared as sets.
 * StaticData captures the gauge's static registers, so a write can be shown to leave them as they
 * were.
 */
#include "flash_page_rig.h"
#include "flash_passes.h"
#include "flash_table.h"
#include "flex_grid.h"
#include "gauge_commands.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// What Read All shows for the simulated pack, page by page.
const QStringList kGolden[3] = {
    {"01.10", "10",   "440",   "10800", "0031", "2009-11-20", "291", "27",   "vkSemi", "vk4410",
     "LION",  "02",   "20",    "00",    "870",  "0.2",        "9",   "9.99", "200",    "4400",
     "4300",  "3500", "12600", "9000",  "2200", "100",        "250", "3.0"},
    {"98.05", "90",    "250",  "12300", "49.9", "300",  "100.00", "60.0",  "5.0",  "6000",
     "300",   "500",   "4300", "4150",  "2700", "3000", "9000",   "13000", "70.0", "11850",
     "11400", "11100", "3743", "149",   "867",  "4965", "410",    "11"},
    {"0",         "7.0", "5A",  "28", "14",  "0F", "31",   "70", "1230", "0.0204",
     "0.0001272", "0",   "0",   "0",  "0.0", "0",  "3900", "40", "40",   "20",
     "5",         "100", "5.0", "20", "10",  "5",  "256",  "2"},
};

// Addresses of a row's bytes.
QSet<int> RowAddresses(int page, int row)
{
    // A row owns its type's width in bytes from its address. A string row also owns the length
    // byte just before it, and a BatteryLow row owns a second byte at kBatteryLowLowAddress. Write
    // All touches exactly these addresses.
    const FlashConstant *c = FlashConstantAt(page, row);
    QSet<int> out;
    for (int i = 0; i < FlashTypeWidth(c->type); ++i)
        out << c->address + i;
    if (IsFlashString(c->type))
        out << c->address - 1;
    if (c->conversion == FlashConversion::BatteryLow)
        out << kBatteryLowLowAddress;
    return out;
}

// Unions the rows of every flash constant. Because the result is a set, an address claimed by more
// than one row counts once.
QSet<int> AllRowAddresses()
{
    QSet<int> out;
    for (const FlashConstant &c : FlashConstants())
        out += RowAddresses(c.page, c.row);
    return out;
}

// The static data as the gauge answers them.
QStringList StaticData(GaugeModel &g)
{
    QStringList out;
    // Loops by numeric command value, so every command number from DesignCapacity to SerialNumber
    // is read. The block loop below does the same from ManufacturerName to DeviceChemistry.
    for (quint8 cmd = Gauge::DesignCapacity; cmd <= Gauge::SerialNumber; ++cmd) {
        quint16 w = 0;
        g.readWord(cmd, w);
        out << QString::number(w);
    }
    for (quint8 cmd = Gauge::ManufacturerName; cmd <= Gauge::DeviceChemistry; ++cmd) {
        QByteArray b;
        g.readBlock(cmd, b);
        out << QString::fromLatin1(b);
    }
    quint16 w = 0;
    g.readWord(Gauge::PackStatus, w);
    // Only the high byte of PackStatus takes part in the comparison.
    out << QString::number(w >> 8);
    return out;
}

} // namespace

class TestFlashPage : public QObject {
    Q_OBJECT
private slots:
    // Each of the three grids has a header row plus 28 constant rows and Name/Value/Unit columns.
    // Before any read every Value cell is blank, and only Read All is enabled.
    void gridsAfterStartUp()
    {
        FlashPageRig r;
        for (int p = 0; p < 3; ++p) {
            FlexGrid *g = r.page.gFlash[size_t(p)];
            QCOMPARE(g->objectName(), QStringLiteral("gFlash(%1)").arg(p));
            QCOMPARE(g->Rows(), 29);
            QCOMPARE(g->Cols(), 3);
            QCOMPARE(g->TextMatrix(0, 0), QString("Name"));
            QCOMPARE(g->TextMatrix(0, 1), QString("Value"));
            QCOMPARE(g->TextMatrix(0, 2), QString("Unit"));
            for (int row = 1; row < 29; ++row)
                QVERIFY(g->TextMatrix(row, 1).isEmpty());
        }
        QCOMPARE(r.page.gFlash[1]->TextMatrix(2, 0), QString("Fully Charged Clear"));
        QCOMPARE(r.page.gFlash[1]->TextMatrix(2, 2), QString("%"));
        QCOMPARE(r.page.gFlash[0]->TextMatrix(1, 2), QString());
        QCOMPARE(r.page.gFlash[0]->CellFontSize(6, 1), 7.0);
        QCOMPARE(r.page.gFlash[0]->CellFontSize(9, 1), 7.0);
        // DateRow must point at page 0 row 6, the row the write messages call MfrDate(yyyy-mm-dd).
        QCOMPARE(r.page.DateRow, 6);
        QVERIFY(r.page.cmdReadAllFlash->isEnabled());
        for (QPushButton *b : {r.page.cmdWriteAllFlash[0], r.page.cmdWriteAllFlash[1],
                               r.page.cmdReadSelectedFlash, r.page.cmdWriteSelectedFlash})
            QVERIFY(!b->isEnabled());
        // Cancel appears only while an operation runs.
        QVERIFY(r.page.cmdCancel->isHidden());
        QCOMPARE(r.page.cmdWriteAllFlash[1]->text(), QString("Write All - Preserve Calib."));
    }

    void readAllShowsTheImage()
    {
        FlashPageRig r;
        // With ScanMode 1, the host sees its scan timer stopped for the read and restarted after
        // it, recorded as false then true.
        r.state.ScanMode = 1;
        r.page.cmdReadAllFlash->click();
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                QCOMPARE(r.value(p, row), kGolden[p][row - 1]);
        QVERIFY(r.dialogs.messages.isEmpty());
        // 156 bytes, each string's length byte included, two transactions each
        QCOMPARE(r.flashTransactions(), 312);
        QVERIFY(r.page.cmdWriteAllFlash[0]->isEnabled());
        QVERIFY(r.page.cmdWriteAllFlash[1]->isEnabled());
        QVERIFY(r.page.cmdCancel->isHidden());
        // A complete read sets FlashDataLoaded, enables Save and grid editing, and returns
        // RunningOperation to None.
        QVERIFY(r.state.FlashDataLoaded);
        QVERIFY(r.host.saveEnabled);
        QVERIFY(r.state.GridEditEnabled);
        QCOMPARE(r.state.RunningOperation, Operation::None);
        QCOMPARE(r.host.menuPatterns, QList<int>({1, 100}));
        QCOMPARE(r.host.scanTimer, QList<bool>({false, true}));
        // 10.8 is the Design Voltage row's 10800 divided by 1000.
        QCOMPARE(r.state.TestVoltage, QString("10.8"));
        // No override cursor may be left set once the read has finished.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void readAllThenWriteAllChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Write All") << 0;
        QTest::newRow("Preserve Calib.") << 1;
    }
    // Writing back exactly what was read must leave both flash and the static registers unchanged,
    // with one static reread after the write.
    void readAllThenWriteAllChangesNothing()
    {
        QFETCH(int, index);
        FlashPageRig r;
        const QByteArray before = r.gauge.flash();
        const QStringList staticBefore = StaticData(r.gauge);
        r.page.ReadAllFlash();
        // Clearing the log after the read makes flashTransactions count only the write's traffic.
        r.gauge.clearLog();
        // Write All costs three transactions per byte: the write, then set-address and read for
        // the read-back, so 156 bytes give 468. Preserve Calib. gives 426 = 3 × 142, leaving out
        // the 14 bytes of the calibration rows.
        r.page.cmdWriteAllFlash[size_t(index)]->click();
        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.gauge.flash().toHex(), before.toHex());
        QCOMPARE(StaticData(r.gauge), staticBefore);
        QCOMPARE(r.host.staticReads, 1);
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                QCOMPARE(r.value(p, row), kGolden[p][row - 1]);
        // each string's length byte is read back too
        QCOMPARE(r.flashTransactions(), index == 0 ? 468 : 426);
    }

    // Only Design Voltage's bytes at 4 and 5 may change. 12000 is 0x2EE0, stored high byte first
    // as 0x2E then 0xE0, and the DesignVoltage register then reports 12000.
    void editedDesignVoltageChangesOnlyItsBytes()
    {
        FlashPageRig r;
        const QByteArray before = r.gauge.flash();
        r.page.ReadAllFlash();
        r.setValue(0, 4, "12000");
        r.page.WriteAllFlash(0);
        QByteArray expected = before;
        expected[4] = char(12000 >> 8);
        expected[5] = char(12000 & 0xFF);
        QCOMPARE(r.gauge.flash().toHex(), expected.toHex());
        QCOMPARE(r.value(0, 4), QString("12000"));
        quint16 w = 0;
        r.gauge.readWord(Gauge::DesignVoltage, w);
        QCOMPARE(w, quint16(12000));
    }

    // Cancel pressed during page 1 row 2 lets that row finish, then stops. Page 0 and page 1 rows
    // 1 and 2 hold read values, while every later row keeps the "old" text.
    void cancelWhileReadingPage1Row2()
    {
        FlashPageRig r;
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                r.setValue(p, row, "old");
        // "Fully Charged Clear" lives at 71
        connect(&r.gauge, &GaugeModel::transactionDone, &r.page, [&](const GaugeTransaction &t) {
            // The lambda sees every finished transaction. The low byte of the set-address word is
            // the flash address, here compared with 71.
            if (t.command == Gauge::FlashSetAddress && (t.word() & 0xFF) == 71)
                r.page.cmdCancel->click();
        });
        r.page.ReadAllFlash();
        for (int row = 1; row <= 28; ++row)
            QCOMPARE(r.value(0, row), kGolden[0][row - 1]);
        QCOMPARE(r.value(1, 1), kGolden[1][0]);
        QCOMPARE(r.value(1, 2), kGolden[1][1]);
        for (int row = 3; row <= 28; ++row)
            QCOMPARE(r.value(1, row), QString("old"));
        QCOMPARE(r.value(2, 1), QString("old"));
        // After a cancel, Write All stays disabled, while FlashDataLoaded and Save stay set and
        // CancelRequest is cleared.
        QVERIFY(!r.page.cmdWriteAllFlash[0]->isEnabled());
        QVERIFY(!r.page.cmdWriteAllFlash[1]->isEnabled());
        QVERIFY(r.host.saveEnabled);
        QVERIFY(r.state.FlashDataLoaded);
        QVERIFY(!r.state.CancelRequest);
        QVERIFY(r.page.cmdCancel->isHidden());
    }

    void sealedRefusesAndSendsNothing_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("Read All") << -1;
        QTest::newRow("Write All") << 0;
        QTest::newRow("Preserve Calib.") << 1;
    }
    // With the part sealed, each entry point refuses before sending anything. The result is one
    // message, no request frames, no menu or scan-timer change, and the buttons as they were.
    void sealedRefusesAndSendsNothing()
    {
        QFETCH(int, action);
        FlashPageRig r;
        r.state.PartSealed = true;
        // Enabled by hand, so the check below shows that the refusal does not disable it.
        r.page.cmdWriteAllFlash[0]->setEnabled(true);
        if (action < 0)
            r.page.ReadAllFlash();
        else
            r.page.WriteAllFlash(action);
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList("The part is sealed. Flash access not permitted"));
        QVERIFY(r.board.requests().isEmpty());
        QVERIFY(r.host.menuPatterns.isEmpty());
        QVERIFY(r.host.scanTimer.isEmpty());
        QVERIFY(r.page.cmdReadAllFlash->isEnabled());
        QVERIFY(r.page.cmdWriteAllFlash[0]->isEnabled());
        QVERIFY(r.page.cmdCancel->isHidden());
    }

    // "{Missing}" rows and the calibration rows are skipped, byte for byte.
    void skippedRowsKeepTheirBytes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("missing"); // page * 100 + row
        QTest::addColumn<QList<int>>("skipped");
        // Codes are page * 100 + row, so 212 is page 2 row 12 and 12 is page 0 row 12.
        QTest::newRow("missing rows") << 0 << QList<int>{12, 212} << QList<int>{12, 212};
        // Preserve Calib. skips all of page 2 rows 9 to 16, whether or not one of them is also
        // missing.
        QTest::newRow("preserve calib.")
            << 1 << QList<int>{210} << QList<int>{209, 210, 211, 212, 213, 214, 215, 216};
        QTest::newRow("preserve calib. and missing")
            << 1 << QList<int>{5, 220}
            << QList<int>{5, 209, 210, 211, 212, 213, 214, 215, 216, 220};
    }
    // Rows set to "{Missing}", and with index 1 the calibration rows too, are left out of Write
    // All. Every other row's addresses are written, and the missing cells keep their text.
    void skippedRowsKeepTheirBytes()
    {
        QFETCH(int, index);
        QFETCH(QList<int>, missing);
        QFETCH(QList<int>, skipped);
        FlashPageRig r;
        r.page.ReadAllFlash();
        for (int m : missing)
            r.setValue(m / 100, m % 100, "{Missing}");
        r.gauge.clearLog();
        r.page.WriteAllFlash(index);
        QSet<int> expected = AllRowAddresses();
        for (int s : skipped)
            expected -= RowAddresses(s / 100, s % 100);
        const QList<int> written = r.writtenAddresses();
        QCOMPARE(QSet<int>(written.begin(), written.end()), expected);
        // Equal sizes on top of equal sets show that no address is written twice.
        QCOMPARE(written.size(), expected.size());
        for (int m : missing)
            QCOMPARE(r.value(m / 100, m % 100), QString("{Missing}"));
        QVERIFY(r.dialogs.messages.isEmpty());
    }

    // Texts that are no number or no date are named once at the end with
    // their text; every other row is written.
    void writeAllNamesRefusedTextsAndWritesTheRest()
    {
        FlashPageRig r;
        r.page.ReadAllFlash();
        const QByteArray before = r.gauge.flash();
        r.setValue(0, 6, "2024-13-45");
        r.setValue(0, 10, QString::fromUtf8("\u65E5\u672C")); // Device Name
        r.setValue(0, 20, "abc");                             // Design Capacity
        r.setValue(0, 4, "12000");
        r.gauge.clearLog();
        // Index 1 is Preserve Calib., so page 2 rows 9 to 16 are also taken out of the expected
        // addresses below.
        r.page.WriteAllFlash(1);
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList("Data flash write failed:\n"
                             "MfrDate(yyyy-mm-dd) - Not a date YYYY-MM-DD of year 1980 to 2107, "
                             "month 1 to 12 and day 1 to 31: \"2024-13-45\"\n"
                             "Device Name - Characters the gauge cannot store: \"" +
                             QString::fromUtf8("\u65E5\u672C") +
                             "\"\n"
                             "Design Capacity - Not a number: \"abc\""));
        QSet<int> expected =
            AllRowAddresses() - RowAddresses(0, 6) - RowAddresses(0, 10) - RowAddresses(0, 20);
        for (int row = 9; row <= 16; ++row)
            expected -= RowAddresses(2, row);
        const QList<int> written = r.writtenAddresses();
        QCOMPARE(QSet<int>(written.begin(), written.end()), expected);
        QByteArray after = before;
        after[4] = char(12000 >> 8);
        after[5] = char(12000 & 0xFF);
        // Refused rows are not written, and the others are rewritten with what was read, so only
        // Design Voltage's bytes differ from the snapshot.
        QCOMPARE(r.gauge.flash().toHex(), after.toHex());
        // Refused cells keep the text that was entered, not the value read before.
        QCOMPARE(r.value(0, 20), QString("abc"));
        QCOMPARE(r.value(0, 6), QString("2024-13-45"));
    }

    // At most ten rows in the text, then how many more; all of them in the
    // details.
    void failureMessageNamesAtMostTenRows_data()
    {
        QTest::addColumn<int>("failed");
        QTest::newRow("1") << 1;
        QTest::newRow("10") << 10;
        QTest::newRow("11") << 11;
        QTest::newRow("84") << 84;
    }
    // Builds N failures named after the first N flash constants. The text holds the header and at
    // most ten rows, plus a count line beyond ten. Details list every row, but only when there are
    // more than ten. For example, 84 failures give 1 + 10 + 1 lines and "74 more".
    void failureMessageNamesAtMostTenRows()
    {
        QFETCH(int, failed);
        QList<FlashRowFailure> failures;
        QStringList all;
        for (int i = 0; i < failed; ++i) {
            const QString name = QString::fromUtf8(FlashConstants()[size_t(i)].name);
            failures.append({name, Status::NoResponse});
            all << name + " - " + CommStatusText(Status::NoResponse);
        }
        // Passing false selects the "read" wording of the header.
        const FlashFailureReport report = FlashFailureMessage(false, failures);
        QStringList expected = QStringList("Data flash read failed:") + all.mid(0, 10);
        if (failed > 10)
            expected << QString("... and %1 more; Show Details lists them all.").arg(failed - 10);
        QCOMPARE(report.text.split('\n'), expected);
        QCOMPARE(report.details, failed > 10 ? all.join('\n') : QString());
    }

    // The gauge gone: the one message stays on a 768-line screen, with every
    // row behind Show Details.
    void readAllWithoutAGaugeFitsOnTheScreen()
    {
        FlashPageRig r;
        // A count of -1 makes every FlashSetAddress fail, so all 84 rows (3 pages × 28) are
        // reported.
        r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::FlashSetAddress);
        r.page.ReadAllFlash();
        QCOMPARE(r.dialogs.messages.size(), 1);
        const ScriptedDialogs::Message m = r.dialogs.messages[0];
        // Eleven line breaks join twelve lines: the header, ten rows and the "... and 74 more"
        // line.
        QCOMPARE(m.text.count('\n'), 11);
        QVERIFY(m.text.endsWith("... and 74 more; Show Details lists them all."));
        QCOMPARE(m.details.split('\n').size(), 84);
        QCOMPARE(m.details.split('\n').last(),
                 "SOV Time - " + CommStatusText(Status::NoAcknowledge));

        // The real message box with that text and details.
        QtDialogs real;
        int height = -1;
        QString shownDetails;
        // The zero-delay timer fires once the modal box's event loop runs. It measures the box as
        // shown, then accepts it so that tellDetails returns.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            height = box->frameGeometry().height();
            shownDetails = box->detailedText();
            box->accept();
        });
        real.tellDetails(nullptr, m.text, m.details);
        // The box must fit a screen 768 pixels high. On failure the measured height is printed.
        QVERIFY2(height > 0 && height < 768, qPrintable(QString::number(height)));
        QCOMPARE(shownDetails, m.details);
    }

    void failedRowsAreNamedOnce()
    {
        FlashPageRig r;
        // Design Voltage (4) and CC Offset (193) do not answer their reads
        connect(&r.gauge, &GaugeModel::transactionDone, &r.page, [&](const GaugeTransaction &t) {
            // Once the address command for 5 (Design Voltage's second byte) or 193 (CC Offset)
            // succeeds, the next FlashReadByte fails once. Each of those rows is then reported a
            // single time.
            if (t.command == Gauge::FlashSetAddress && t.status == 0 &&
                ((t.word() & 0xFF) == 5 || (t.word() & 0xFF) == 193))
                r.gauge.injectError(Status::NoAcknowledge, 1, Gauge::FlashReadByte);
        });
        r.page.ReadAllFlash();
        QCOMPARE(r.value(0, 4), QString("{Missing}"));
        QCOMPARE(r.value(2, 12), QString("{Missing}"));
        // The neighbouring row still reads normally, so a failure does not spill into other rows.
        QCOMPARE(r.value(0, 5), QString("0031"));
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList("Data flash read failed:\n"
                             "Design Voltage - No Acknowledge from device\n"
                             "CC Offset - No Acknowledge from device"));
        // Write All skips them; a lost write is named by its read-back
        r.dialogs.messages.clear();
        // the write of address 1 (after that of 0) is lost
        connect(&r.gauge, &GaugeModel::transactionDone, &r.page, [&](const GaugeTransaction &t) {
            // After the write to address 0 succeeds, the next FlashWriteByte, the one for address
            // 1, is lost. The read-back then finds 10 instead of the 11 entered and reports
            // "Read-back differs".
            if (t.command == Gauge::FlashWriteByte && t.status == 0 && (t.word() & 0xFF) == 0)
                r.gauge.injectFailingWrite(1, Gauge::FlashWriteByte);
        });
        r.setValue(0, 2, "11");
        r.page.WriteAllFlash(0);
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList("Data flash write failed:\nRemaining Time Alarm - Read-back differs"));
        // The cell shows the value read back, not the text that was entered.
        QCOMPARE(r.value(0, 2), QString("10"));
        // A row still {Missing} is skipped by Write All and keeps that text.
        QCOMPARE(r.value(0, 4), QString("{Missing}"));
    }
};

QTEST_MAIN(TestFlashPage)
#include "test_flash_page.moc"
