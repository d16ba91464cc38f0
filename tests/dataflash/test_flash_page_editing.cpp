// Read and Write Selected through the editors and the flash-constant file
// commands, on the Data Flash page over the real serial transport to the
// simulated board and gauge.
#include "file_bytes.h"
#include "flash_editors.h"
#include "flash_file.h"
#include "flash_page_rig.h"
#include "flash_table.h"
#include "flex_grid.h"
#include "gauge_commands.h"
#include "long_operation.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// FlashPageRig plus a temporary directory for flash-constant files and a handle on the page's
// editors. editors can bind to page.editors because the base class, and with it page, is built
// before this member.
struct Rig : FlashPageRig {
    QTemporaryDir dir;
    FlashEditors &editors = *page.editors;

    // The page is shown because Qt's isVisible() is false for a child of a hidden window.
    // Otherwise the checks on whether an editor is open would mean nothing.
    Rig() { page.show(); }
    // The written addresses as a set, dropping order and repeats.
    QSet<int> written() const
    {
        const QList<int> a = writtenAddresses();
        return QSet<int>(a.begin(), a.end());
    }

    // Press right of the Name column, then the click on a Value cell.
    void open(int grid, int row)
    {
        page.gFlash[size_t(grid)]->setRow(row);
        page.gFlash[size_t(grid)]->setCol(1);
        editors.gFlash_MouseDown(grid, 1700);
        editors.gFlash_Click(grid);
    }
    void enter(QLineEdit *editor, const QString &text)
    {
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The board's request frames as hex, flash commands only.
    QStringList flashFrames() const
    {
        // Keeps frames whose third byte, the command, lies from FlashWriteByte to FlashReadByte.
        // Frames of two bytes or fewer carry no command and are dropped. Each kept frame is
        // rendered as upper-case, space-separated hex, for example "AA 60 50 04 2E 00".
        QStringList out;
        for (const QByteArray &f : board.requests())
            if (f.size() > 2 && quint8(f[2]) >= Gauge::FlashWriteByte &&
                quint8(f[2]) <= Gauge::FlashReadByte)
                out << QString::fromLatin1(f.toHex(' ').toUpper());
        return out;
    }
    // Files live in the rig's temporary directory and are removed with it.
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Width bytes from the row's address, plus the length byte just before a string and
// kBatteryLowLowAddress for a BatteryLow row. These are the addresses a write of that row touches.
QSet<int> RowAddresses(int page, int row)
{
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
} // namespace

class TestFlashPageEditing : public QObject {
    Q_OBJECT
private slots:
    void writeSelectedSendsTheRowAndShowsTheReadBack_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("shown");
        // One frame per byte, with the address and then the value: 12000 is 0x2EE0, sent as 04 2E
        // and 05 E0.
        QTest::newRow("Design Voltage 12000")
            << 0 << 4 << "12000" << QStringList{"AA 60 50 04 2E 00", "AA 60 50 05 E0 00"}
            << "12000";
        // The date packs as (year − 1980) × 512 + month × 32 + day: 30 × 512 + 3 × 32 + 15 = 15471
        // = 0x3C6F. It goes out as 3C to address 8 and 6F to address 9.
        QTest::newRow("date 2010-03-15")
            << 0 << 6 << "2010-03-15" << QStringList{"AA 60 50 08 3C 00", "AA 60 50 09 6F 00"}
            << "2010-03-15";
        // An unchanged value is still sent. 10800 is 0x2A30.
        QTest::newRow("unchanged Design Voltage")
            << 0 << 4 << "10800" << QStringList{"AA 60 50 04 2A 00", "AA 60 50 05 30 00"}
            << "10800";
    }
    // Enter in the open editor writes the row's bytes, reads them back, shows the read-back,
    // closes the editor and rereads the static data once.
    void writeSelectedSendsTheRowAndShowsTheReadBack()
    {
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QStringList, writes);
        QFETCH(QString, shown);
        Rig r;
        // The cell first gets a valid value of its kind: a date for row 6 and a number otherwise.
        r.setValue(grid, row, row == 6 ? "2009-11-20" : "10800");
        r.open(grid, row);
        QLineEdit *editor = row == 6 ? r.editors.mskDateWrite : r.editors.txtFlashWrite;
        QVERIFY(editor->isVisible());
        r.board.clearRequests();
        r.enter(editor, text);
        const QStringList frames = r.flashFrames();
        QCOMPARE(frames.size(), 6); // two writes, then 51/52 for each byte
        QCOMPARE(frames.mid(0, 2), writes);
        // After the two writes come an address frame (command 51) and a read frame (52) for the
        // first read-back byte. The second byte repeats that pair.
        QVERIFY(frames[2].startsWith("AA 60 51") && frames[3].startsWith("AA 20 52"));
        QCOMPARE(r.value(grid, row), shown);
        QCOMPARE(r.host.staticReads, 1);
        QVERIFY(!editor->isVisible());
        QVERIFY(!r.page.cmdWriteSelectedFlash->isEnabled());
        QCOMPARE(r.state.RunningOperation, Operation::None);
        QVERIFY(r.dialogs.messages.isEmpty());
        // The static data come from the same bytes.
        const quint16 word =
            row == 6 ? r.gauge.word(Gauge::ManufactureDate) : r.gauge.word(Gauge::DesignVoltage);
        // The register holds the same bytes as flash: 15471 is 2010-03-15 in the packing above,
        // and for Design Voltage the word equals the typed number.
        QCOMPARE(int(word), row == 6 ? 15471 : text.toInt());
    }

    // A text the row cannot take sends nothing and gets one message; it stays
    // in the open editor, selected, while the cell keeps what it showed.
    void writeSelectedRefusesWithOneMessage_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("cell");  // the cell's text when the editor opens
        QTest::addColumn<QString>("typed"); // empty: Enter on the cell's text
        QTest::addColumn<QString>("message");
        // Enter on "{Missing}" is refused the same way for a number row, a string row and a date
        // row.
        QTest::newRow("Enter on {Missing}")
            << 0 << 2 << "{Missing}"
            << ""
            << "Remaining Time Alarm: \"{Missing}\" is no value to write. Nothing was written.";
        QTest::newRow("Enter on a {Missing} string")
            << 0 << 9 << "{Missing}"
            << ""
            << "Manufacturer Name: \"{Missing}\" is no value to write. Nothing was written.";
        QTest::newRow("Enter on a {Missing} date")
            << 0 << 6 << "{Missing}"
            << ""
            << "MfrDate(yyyy-mm-dd): \"{Missing}\" is no value to write. Nothing was written.";
        QTest::newRow("no number")
            << 0 << 20 << "2200"
            << "abc"
            << "Design Capacity: \"abc\" is not a number. Nothing was written.";
        // A thousands separator makes the text no number.
        QTest::newRow("thousands separator")
            << 0 << 20 << "2200"
            << "4,400"
            << "Design Capacity: \"4,400\" is not a number. Nothing was written.";
        QTest::newRow("no number in a scaled row")
            << 1 << 1 << "98.05"
            << "x12"
            << "Fast Charge Term: \"x12\" is not a number. Nothing was written.";
        QTest::newRow("no date") << 0 << 6 << "2009-11-20"
                                 << "2024-13-45"
                                 << "MfrDate(yyyy-mm-dd): \"2024-13-45\" is not a date "
                                    "YYYY-MM-DD of year 1980 to 2107, month 1 to 12 and day 1 "
                                    "to 31. Nothing was written.";
        // Bad hex gets its own short message, unlike the other refusals.
        QTest::newRow("bad hex") << 0 << 5 << "0031"
                                 << "1G"
                                 << "Bad Hex Entry!";
        // The three Sense Resistor cases fall below, above and outside the sign of the 0.0047 to
        // 612 Ohm range.
        QTest::newRow("Sense Resistor 0") << 2 << 10 << "0.0200"
                                          << "0"
                                          << "Sense Resistor: \"0\" is not a resistance from "
                                             "0.0047 to 612 Ohm (a gain of 1 to 65535). Nothing "
                                             "was written.";
        QTest::newRow("Sense Resistor 1000") << 2 << 10 << "0.0200"
                                             << "1000"
                                             << "Sense Resistor: \"1000\" is not a resistance "
                                                "from 0.0047 to 612 Ohm (a gain of 1 to 65535). "
                                                "Nothing was written.";
        QTest::newRow("Sense Resistor negative")
            << 2 << 10 << "0.0200"
            << "-0.02"
            << "Sense Resistor: \"-0.02\" is not a resistance from 0.0047 to 612 Ohm (a gain "
               "of 1 to 65535). Nothing was written.";
        QTest::newRow("string beyond Latin-1")
            << 0 << 10 << "vk4410 " << QString::fromUtf8("\u65E5\u672C")
            << QString::fromUtf8("Device Name: \"\u65E5\u672C\" holds characters the gauge "
                                 "cannot store. Nothing was written.");
    }
    // On refusal nothing reaches the board, and the cell keeps its text. The editor stays open
    // with its whole text selected, so typing replaces it. Escape then closes the editor without
    // sending anything.
    void writeSelectedRefusesWithOneMessage()
    {
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Rig r;
        r.setValue(grid, row, cell);
        r.open(grid, row);
        // Only page 0 row 6 uses the date editor. Every other row, including row 6 of the other
        // grids, uses the text editor.
        QLineEdit *editor =
            grid == 0 && row == 6 ? r.editors.mskDateWrite : r.editors.txtFlashWrite;
        QVERIFY(editor->isVisible());
        r.board.clearRequests();
        // An empty typed value means Enter is pressed on the text the editor opened with.
        if (typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Return);
        else
            r.enter(editor, typed);
        QCOMPARE(r.dialogs.messageTexts(), QStringList(message));
        QVERIFY(r.flashFrames().isEmpty());
        QCOMPARE(r.value(grid, row), cell);
        QVERIFY(editor->isVisible());
        const QString kept = editor->text();
        if (!typed.isEmpty())
            QCOMPARE(kept, typed);
        // Selected text equal to the displayed text means the whole entry is selected.
        QCOMPARE(editor->selectedText(), editor->displayText()); // all of it
        // Read Selected stays available while the editor remains open.
        QVERIFY(r.page.cmdReadSelectedFlash->isEnabled());
        QCOMPARE(r.state.RunningOperation, Operation::None);
        // Esc gives the text up; the cell still shows what it showed
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(r.value(grid, row), cell);
        QVERIFY(r.flashFrames().isEmpty());
    }

    // The refused text can be corrected in place and written.
    void refusedTextCorrectedInTheEditor()
    {
        Rig r;
        r.setValue(0, 20, "2200");
        r.open(0, 20);
        QLineEdit *editor = r.editors.txtFlashWrite;
        r.enter(editor, "4,400");
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(editor->isVisible());
        QTest::keyClicks(editor, "4400"); // typed over the selection
        QVERIFY(r.page.cmdWriteSelectedFlash->isEnabled());
        QTest::keyClick(editor, Qt::Key_Return);
        // The count stays at one, so the corrected text was accepted without a new message.
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(!editor->isVisible());
        QCOMPARE(r.value(0, 20), QString("4400"));
        // The corrected 4400 reaches the gauge's DesignCapacity register.
        QCOMPARE(r.gauge.word(Gauge::DesignCapacity), quint16(4400));
    }

    // A date the gauge holds that is no calendar day, saved to a file, loads
    // and writes back in a later session (no bytes kept from a read there).
    void dateTheGaugeHoldsLoadsInALaterSession()
    {
        // The file lives in a directory outside both rigs, so it survives the first rig's
        // destruction at the end of the inner block.
        QTemporaryDir dir;
        const QString file = dir.filePath("pack.gg");
        {
            Rig r;
            // 10845 = 21 × 512 + 2 × 32 + 29, stored high byte first at 8 and 9.
            r.gauge.setFlashByte(8, 10845 >> 8); // 2001-02-29
            r.gauge.setFlashByte(9, 10845 & 0xFF);
            r.page.ReadAllFlash();
            QCOMPARE(r.value(0, 6), QString("2001-02-29"));
            r.dialogs.files << file;
            r.page.mnuFileSaveDataFlash_Click();
        }
        // A fresh rig has read nothing, so the write must encode the date from its text alone. It
        // must still give back 10845, even though 29 February 2001 is no calendar day.
        Rig r;
        r.dialogs.files << file;
        r.page.mnuFileOpenDataFlash_Click();
        QCOMPARE(r.value(0, 6), QString("2001-02-29"));
        r.page.WriteAllFlash(1);
        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.gauge.flashByte(8) << 8 | r.gauge.flashByte(9), 10845);
        QCOMPARE(r.value(0, 6), QString("2001-02-29"));
    }

    // In tester mode, Enter updates only state.FlashImage, as two-digit upper-case hex per
    // address: 12000 puts 2E at 4 and E0 at 5. No frame is sent and no static read is made.
    void productionTestWritesTheImageOnly()
    {
        Rig r;
        r.state.TesterMode = true;
        r.open(0, 4);
        r.board.clearRequests();
        r.enter(r.editors.txtFlashWrite, "12000");
        QCOMPARE(r.state.FlashImage[4], QString("2E"));
        QCOMPARE(r.state.FlashImage[5], QString("E0"));
        QVERIFY(r.board.requests().isEmpty());
        QCOMPARE(r.host.staticReads, 0);
        QCOMPARE(r.value(0, 4), QString("12000"));
    }

    // Read Selected reads only the row whose editor is open, giving 49.9 on page 1 row 5. Row 4
    // stays blank, the editor closes and Read Selected is disabled again.
    void readSelectedReadsOnlyTheEditedRow()
    {
        Rig r;
        r.open(1, 5);
        QVERIFY(r.page.cmdReadSelectedFlash->isEnabled());
        r.page.cmdReadSelectedFlash->click();
        QCOMPARE(r.value(1, 5), QString("49.9"));
        QCOMPARE(r.value(1, 4), QString());
        QVERIFY(!r.editors.txtFlashWrite->isVisible());
        QVERIFY(!r.page.cmdReadSelectedFlash->isEnabled());
        // The last scan-timer change recorded is a restart.
        QCOMPARE(r.host.scanTimer.last(), true);
    }

    void failedRowsAreReported()
    {
        Rig r;
        r.setValue(0, 4, "10800");
        // A count of -1 makes every FlashReadByte fail, so both the read and the later write's
        // read-back fail.
        r.gauge.injectError(Status::NoAcknowledge, -1, Gauge::FlashReadByte);
        r.open(0, 4);
        r.page.cmdReadSelectedFlash->click();
        QCOMPARE(r.value(0, 4), QString("{Missing}"));
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(
            r.dialogs.messages[0].text.startsWith("Data flash read failed:\nDesign Voltage - "));

        r.open(0, 4);
        r.enter(r.editors.txtFlashWrite, "12000");
        // a write whose read-back failed is not shown as taken: the cell
        // keeps what it showed
        QCOMPARE(r.value(0, 4), QString("{Missing}"));
        // The failed read-back counts as a failed write and gets a second message.
        QCOMPARE(r.dialogs.messages.size(), 2);
        QVERIFY(
            r.dialogs.messages[1].text.startsWith("Data flash write failed:\nDesign Voltage - "));
    }

    // A load moves the grids' current row; Enter must not follow it.
    void loadClosesTheEditorAndEnterKeepsToItsCell()
    {
        Rig r;
        r.setValue(1, 3, "250");
        r.open(1, 3);
        r.editors.txtFlashWrite->setText("300");
        QString error;
        // The file is built from the grids' own row list, with every row set to "1".
        QVector<FlashFileRow> rows = FlashFileRowsOf(r.page.gridAccess());
        for (FlashFileRow &row : rows)
            row.value = "1";
        QVERIFY(WriteFlashConstantFile(r.path("in.gg"), rows, error));
        r.dialogs.files << r.path("in.gg");
        r.page.mnuFileOpenDataFlash_Click();
        QVERIFY(!r.editors.txtFlashWrite->isVisible());
        // The load leaves grid 1 on its last row, 28.
        QCOMPARE(r.page.gFlash[1]->Row(), 28);
        r.gauge.clearLog();
        // 13 is the carriage-return key code. Enter must write the row the editor was opened on,
        // page 1 row 3, not the grid's current row.
        r.editors.txtFlashWrite_KeyPress(13);
        QCOMPARE(r.written(), RowAddresses(1, 3));
        // Row 28 keeps the loaded value, so it was not written over.
        QCOMPARE(r.value(1, 28), QString("1"));
    }

    void savedFileAfterReadAll()
    {
        Rig r;
        r.page.ReadAllFlash();
        r.dialogs.files << r.path("pack"); // no extension: .gg added
        r.page.mnuFileSaveDataFlash_Click();
        const QByteArray saved = readFile(r.path("pack.gg"));
        // The saved bytes must equal the reference file found under the directory in
        // VK4410_TEST_DATA.
        QCOMPARE(saved, readFile(qEnvironmentVariable("VK4410_TEST_DATA") +
                                 "/dataflash/simulated_pack.gg"));
        QCOMPARE(saved.count("\r\n"), 87 + 85); // and the rows' bytes
        QCOMPARE(r.dialogs.fileRequests[0].filter,
                 QString("Gas Gauge Flash Constant Files (*.gg *.GG);;All Files (*)"));
        QCOMPARE(r.dialogs.fileRequests[0].title, QString("Store Gas Gauge Flash Constant File"));

        // Loaded back, every Value cell reads as before, less the blanks around it.
        QStringList before;
        // Values are trimmed, because a load gives them back without surrounding blanks.
        for (int g = 0; g < 3; ++g)
            for (int row = 1; row < 29; ++row)
                before << r.value(g, row).trimmed();
        // Cells are blanked, so the load alone has to refill them.
        for (int g = 0; g < 3; ++g)
            for (int row = 1; row < 29; ++row)
                r.setValue(g, row, QString());
        r.dialogs.files << r.path("pack.gg");
        r.page.mnuFileOpenDataFlash_Click();
        QStringList after;
        for (int g = 0; g < 3; ++g)
            for (int row = 1; row < 29; ++row)
                after << r.value(g, row);
        QCOMPARE(after, before);
    }

    // A configuration saved and loaded back restores the very bytes read,
    // also where the shown text rounds them; a value changed in the file
    // changes only its row.
    void savedFileRestoresTheBytesRead()
    {
        Rig r;
        r.gauge.setFlashByte(186, 0x3A); // Sense Resistor 15000: 0.0204
        r.gauge.setFlashByte(187, 0x98);
        r.gauge.setFlashByte(191, 0x00); // CC Delta, below its seven decimals
        r.gauge.setFlashByte(227, 0x96); // Battery Low % 6550: 9.99
        r.gauge.setFlashByte(14, 3);     // Manufacturer Name "ABC", NUL padding
        // Addresses 15 to 17 take 'A', 'B' and 'C'; addresses 18 to 25 are zero.
        for (int a = 15; a < 26; ++a)
            r.gauge.setFlashByte(a, a < 18 ? quint8('A' + a - 15) : 0);
        r.gauge.setFlashByte(8, 0x3C); // MfrDate 2010-02-31, no real date
        r.gauge.setFlashByte(9, 0x5F);
        // The snapshot is taken after these edits, so the round trip must reproduce them too.
        const QByteArray before = r.gauge.flash();

        r.page.ReadAllFlash();
        QCOMPARE(r.value(2, 10), QString("0.0204"));
        QCOMPARE(r.value(0, 9), QString("ABC"));
        r.dialogs.files << r.path("pack.gg");
        r.page.mnuFileSaveDataFlash_Click();
        r.dialogs.files << r.path("pack.gg");
        r.page.mnuFileOpenDataFlash_Click();
        // Write All after the load must restore the exact bytes read. This includes the date that
        // is no real day and the values whose shown text rounds them.
        r.page.WriteAllFlash(0);
        QCOMPARE(r.gauge.flash().toHex(), before.toHex());
        QVERIFY(r.dialogs.messages.isEmpty());

        QByteArray file = readFile(r.path("pack.gg"));
        // Only Design Voltage changes in the file. With Preserve Calib., only flash bytes 4 and 5
        // may differ from the snapshot.
        file.replace("Design Voltage=10800", "Design Voltage=12000");
        writeFile(r.path("changed.gg"), file);
        r.dialogs.files << r.path("changed.gg");
        r.page.mnuFileOpenDataFlash_Click();
        r.page.WriteAllFlash(1);
        QVERIFY(r.dialogs.messages.isEmpty());
        QByteArray expected = before;
        expected[4] = char(12000 >> 8);
        expected[5] = char(12000 & 0xFF);
        QCOMPARE(r.gauge.flash().toHex(), expected.toHex());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no such file
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("staticReads");
        QTest::addColumn<bool>("loaded");
        const QByteArray ok = "[Device]\r\nName=vk4410\r\n[Gas Gauge Flash Constants]\r\n"
                              "Design Voltage=12000\r\nSerial Number=\r\n";
        // A valid file: keys left out or left empty come in as {Missing}, while Design Voltage
        // takes 12000.
        QTest::newRow("missing and empty keys") << ok << "" << 1 << true;
        // A different device name, or no [Device] section, is refused as Invalid File and leaves
        // the grids and buttons alone.
        QTest::newRow("vk4417") << QByteArray("[Device]\r\nName=vk4417\r\n") << "Invalid File" << 1
                                << false;
        QTest::newRow("no Device")
            << QByteArray("[Gas Gauge Flash Constants]\r\nX=1\r\n") << "Invalid File" << 1 << false;
        // No file at all gives File Does Not Exist, and no static read is made.
        QTest::newRow("no such file") << QByteArray() << "File Does Not Exist" << 0 << false;
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(int, staticReads);
        QFETCH(bool, loaded);
        Rig r;
        r.setValue(0, 4, "old");
        // An empty file column means the path is never created.
        if (!file.isEmpty())
            writeFile(r.path("f.gg"), file);
        r.dialogs.files << r.path("f.gg");
        r.page.mnuFileOpenDataFlash_Click();
        QCOMPARE(r.dialogs.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        // staticReads is counted by the host stub; the gauge log below must still stay empty.
        QCOMPARE(r.host.staticReads, staticReads);
        QCOMPARE(r.state.FlashDataLoaded, loaded);
        QCOMPARE(r.host.saveEnabled, loaded);
        QCOMPARE(r.page.cmdWriteAllFlash[0]->isEnabled(), loaded);
        QCOMPARE(r.page.cmdWriteAllFlash[1]->isEnabled(), loaded);
        QCOMPARE(r.value(0, 4), loaded ? QString("12000") : QString("old"));
        if (loaded) {
            QCOMPARE(r.value(0, 7), QString("{Missing}"));
            QCOMPARE(r.value(2, 28), QString("{Missing}"));
        }
        QVERIFY(r.gauge.log().isEmpty()); // a load never touches the gauge
    }

    void writeAllAfterALoadSkipsMissingRows()
    {
        Rig r;
        // Only Design Voltage and Device Name are present; every other row is missing.
        writeFile(r.path("f.gg"), "[Device]\r\nName=vk4410\r\n[Gas Gauge Flash Constants]\r\n"
                                  "Design Voltage=12000\r\nDevice Name=abc\r\n");
        r.dialogs.files << r.path("f.gg");
        r.page.mnuFileOpenDataFlash_Click();
        r.page.WriteAllFlash(0);
        // Only the rows named in the file are written. Device Name's set includes its length byte.
        QSet<int> expected = RowAddresses(0, 4) + RowAddresses(0, 10);
        QCOMPARE(r.written(), expected);
        QCOMPARE(r.value(0, 10), QString("abc"));
        // A row absent from the file shows {Missing} and is not written.
        QCOMPARE(r.value(0, 12), QString("{Missing}"));
    }

    void saveAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QList<int>>("answers"); // Dialogs::Answer
        QTest::addColumn<int>("written");        // 0 none, 1 the first name, 2 the second
        QTest::newRow("Yes") << QList<int>{Dialogs::Yes} << 1;
        // No asks for another name, which is taken from the second queued path, b.gg.
        QTest::newRow("No, then a new name") << QList<int>{Dialogs::No} << 2;
        QTest::newRow("Cancel") << QList<int>{Dialogs::Cancel} << 0;
    }
    // Saving over a.gg first asks Yes/No/Cancel with an exclamation icon. Yes saves into a.gg, No
    // saves under the next name, and Cancel writes nothing.
    void saveAsksBeforeOverwriting()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, written);
        Rig r;
        const QByteArray old = "[Other]\r\nKeep=1\r\n";
        writeFile(r.path("a.gg"), old);
        r.setValue(0, 4, "10800");
        r.dialogs.files << r.path("a.gg") << r.path("b.gg");
        for (int a : answers)
            r.dialogs.answers << Dialogs::Answer(a);
        r.page.mnuFileSaveDataFlash_Click();
        QCOMPARE(r.dialogs.messages[0].text, QString("File Exists, Overwrite?"));
        QCOMPARE(r.dialogs.messages[0].title, QString("Overwrite File"));
        QCOMPARE(r.dialogs.messages[0].buttons, Dialogs::YesNoCancel);
        QCOMPARE(r.dialogs.messages[0].icon, Dialogs::Exclamation);
        const QByteArray a = readFile(r.path("a.gg"));
        // In every case a.gg still starts with its [Other] section. With Yes the constants are
        // added after it.
        QCOMPARE(a.startsWith(old), true);
        QCOMPARE(a.contains("Design Voltage=10800\r\n"), written == 1);
        QCOMPARE(QFile::exists(r.path("b.gg")), written == 2);
    }

    // A value holding a line break makes the save fail. Two messages appear, the overwrite
    // question and then an error naming the row, and a.gg keeps its old bytes.
    void failedSaveIsReportedAndLeavesTheFile()
    {
        Rig r;
        const QByteArray old = "[Device]\r\nName=vk4410\r\n";
        writeFile(r.path("a.gg"), old);
        r.setValue(0, 9, "vk\rSemi");
        r.dialogs.files << r.path("a.gg");
        r.dialogs.answers << Dialogs::Yes;
        r.page.mnuFileSaveDataFlash_Click();
        // The first message is the overwrite question, answered Yes; the second is the error.
        QCOMPARE(r.dialogs.messages.size(), 2);
        QCOMPARE(r.dialogs.messages[1].text,
                 QString("Error Saving Gas Gauge Flash Constant File: the value of "
                         "\"Manufacturer Name\" holds a line break"));
        QCOMPARE(r.dialogs.messages[1].title, QString("vk4410 File Error"));
        QCOMPARE(r.dialogs.messages[1].icon, Dialogs::Exclamation);
        QCOMPARE(readFile(r.path("a.gg")), old);
    }

    // While other is alive, every command below is expected to refuse at once: no file dialog is
    // shown and the gauge sees no traffic.
    void nothingStartsWhileBusy()
    {
        Rig r;
        const OperationGuard other(r.state, Operation::ReadAll);
        // The queued paths are there so that a command which did start would find a file to use.
        r.dialogs.files << r.path("a.gg") << r.path("b.gg");
        r.page.mnuFileOpenDataFlash_Click();
        r.page.mnuFileSaveDataFlash_Click();
        r.editors.ReadSelectedFlash();
        r.editors.WriteSelectedFlash(false);
        QVERIFY(r.dialogs.fileRequests.isEmpty());
        QVERIFY(r.gauge.log().isEmpty());
    }
};

QTEST_MAIN(TestFlashPageEditing)
#include "test_flash_page_editing.moc"
