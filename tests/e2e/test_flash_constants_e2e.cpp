// The data-flash constants as a user meets them in the window on the
// simulated board: what a calibration stores survives Write All, Write
// Selected and a saved file byte for byte; a write the gauge acknowledges
// but does not keep is an error; a refused edit never reaches a cell or a
// saved file.
#include "file_bytes.h"
#include "support/calibration_rig.h"

#include "flash_editors.h"
#include "flash_page.h"
#include "flash_table.h"
#include "flex_grid.h"
#include "frm_calc_board_offset.h"
#include "gauge_commands.h"
#include "helpers.h"
#include "ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Run { Offset, Current, VoltageTemperature, BoardOffset };

struct Rig : CalibrationRig {
    QTemporaryDir dir;

    Rig()
        : CalibrationRig([](GaugeModel &g) {
              g.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
              g.sampler().setSamples(false, {9, 10, 9, 9}); // 37
              // current: the gauge reads 2 % low with its gain of 15000
              g.setTrueCurrent(-2040);
              g.setReferenceGain(15300);
              // voltage and temperature
              g.setTrueVoltage(16800);
              g.setReferenceVref(1230);
              g.setFlashByte(184, 1225 >> 8);
              g.setFlashByte(185, 1225 & 0xFF);
              g.setTrueTemperature(2982);
              g.setTemperatureSensorError(-11);
              g.setFlashByte(197, 7);
          })
    {
    }
    FlashPage &flash() { return *form->picFlash; }
    QString cell(int grid, int row) const
    {
        return form->picFlash->gFlash[size_t(grid)]->TextMatrix(row, 1);
    }

    // Runs one calibration as its Start does; true when it gave its tick.
    bool calibrate(Run run)
    {
        switch (run) {
        case Run::Offset:
            page().cmdOffsetCal->click();
            return !page().imgOffsetCal->isHidden();
        case Run::Current:
            page().txtCurrent->setText(QStringLiteral("-2040"));
            page().cmdCurrentCal->click();
            return !page().imgCurrentCal->isHidden();
        case Run::VoltageTemperature:
            page().txtVoltage->setText(QStringLiteral("16800"));
            page().txtTemperature->setText(QStringLiteral("25.05"));
            page().cmdVltgTempCal->click();
            return !page().imgVltgTempCal->isHidden();
        case Run::BoardOffset: {
            bool done = false;
            dialogs.dialogs << [&done](QDialog &d) {
                auto &dialog = static_cast<frmCalcBoardOffset &>(d);
                dialog.cmdCalcBoardOffset->click();
                done = !dialog.lblOffset[3]->isHidden();
                return 0;
            };
            form->mnuSpecialOptionsCalcBoardOffset->trigger();
            return done;
        }
        }
        return false;
    }

    // Press right of the Name column, then the click on a Value cell.
    QLineEdit *openEditor(int grid, int row)
    {
        FlexGrid *g = flash().gFlash[size_t(grid)];
        g->setRow(row);
        g->setCol(1);
        flash().editors->gFlash_MouseDown(grid, 1700);
        flash().editors->gFlash_Click(grid);
        return grid == 0 && row == flash().DateRow ? flash().editors->mskDateWrite
                                                   : flash().editors->txtFlashWrite;
    }

    // Every Value cell of the three pages, as shown.
    QStringList allCells() const
    {
        QStringList shown;
        for (int page = 0; page < 3; ++page)
            for (int row = 1; row <= 28; ++row)
                shown << cell(page, row);
        return shown;
    }

    // The program closed and started again on the same gauge: a new window
    // that knows nothing of what the last one read.
    void newWindow()
    {
        form.reset();
        open(board.slavePath());
        form->Form_Load();
    }
};

// Bytes put into the gauge from an address on.
struct FlashBytes {
    int address;
    QByteArray bytes;
};
using FlashPattern = QList<FlashBytes>;

void setPattern(GaugeModel &gauge, const FlashPattern &pattern, bool flipped = false)
{
    for (const FlashBytes &b : pattern)
        for (int i = 0; i < b.bytes.size(); ++i)
            gauge.setFlashByte(b.address + i, quint8(b.bytes[i]) ^ (flipped ? 0x55 : 0));
}

// A counted string: its length byte, then its characters.
FlashBytes counted(int lengthAddress, int length, const QByteArray &chars)
{
    return {lengthAddress, QByteArray(1, char(length)) + chars};
}

} // namespace

Q_DECLARE_METATYPE(FlashPattern)

class TestFlashConstantsE2e : public QObject {
    Q_OBJECT
private slots:
    // After each calibration the grids hold its results with the bytes it
    // stored: Write All, Write Selected on the unchanged cell, and a file
    // saved and opened again before Write All all write exactly those bytes.
    void writesAfterACalibrationKeepItsBytes_data()
    {
        QTest::addColumn<int>("run");
        QTest::addColumn<QList<int>>("rows");     // rows of the third grid it fills
        QTest::addColumn<QStringList>("results"); // what they show
        QTest::newRow("offset") << int(Run::Offset) << QList<int>{12, 13, 14}
                                << QStringList{"592", "5", "5"};
        QTest::newRow("current") << int(Run::Current) << QList<int>{10, 11}
                                 << QStringList{"0.0200", "0.0001297"};
        QTest::newRow("voltage and temperature")
            << int(Run::VoltageTemperature) << QList<int>{9, 15} << QStringList{"1229", "1.1"};
        QTest::newRow("board offset")
            << int(Run::BoardOffset) << QList<int>{16} << QStringList{"48"};
    }
    void writesAfterACalibrationKeepItsBytes()
    {
        QFETCH(int, run);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, results);
        Rig r;
        r.flash().ReadAllFlash();
        QVERIFY(r.dialogs.messages.isEmpty());
        QVERIFY(r.calibrate(Run(run)));
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(r.row(rows[i]), results[i]);
        const QByteArray calibrated = r.gauge.flash();

        r.form->txtPage_Click(1);
        r.flash().WriteAllFlash(0);
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flash().toHex(), calibrated.toHex());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(r.row(rows[i]), results[i]);

        // Write Selected, Enter on each result as it stands
        for (int row : rows) {
            QLineEdit *editor = r.openEditor(2, row);
            QVERIFY(!editor->isHidden());
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(editor->isHidden());
        }
        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.gauge.flash().toHex(), calibrated.toHex());

        // saved, opened again, written: on the Data Flash page, where File
        // opens the constants, in this window and in a new one on the gauge
        const QString file = r.dir.filePath("pack.gg");
        r.dialogs.files << file;
        r.form->mnuFileSaveDataFlash->trigger();
        QVERIFY(QFile::exists(file));
        for (bool fresh : {false, true}) {
            if (fresh) {
                r.newWindow();
                r.form->txtPage_Click(1);
            }
            QVERIFY(r.form->mnuFileOpenDataFlash->isEnabled());
            // the calibrated rows' bytes changed, so the write must put them back
            for (int row : rows)
                for (int a : FlashRowAddresses(*FlashConstantAt(2, row)))
                    r.gauge.setFlashByte(a, r.gauge.flashByte(a) ^ 0x55);
            r.dialogs.files << file;
            const int asked = r.dialogs.fileRequests.size();
            r.form->mnuFileOpenDataFlash->trigger();
            QCOMPARE(r.dialogs.fileRequests.size(), asked + 1);
            QVERIFY(r.dialogs.files.isEmpty());
            for (int i = 0; i < rows.size(); ++i)
                QCOMPARE(r.row(rows[i]), results[i]);
            r.flash().WriteAllFlash(0);
            QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
            QCOMPARE(r.gauge.flash().toHex(' '), calibrated.toHex(' '));
        }
    }

    // The gauge acknowledges the four CC Delta bytes and keeps the old ones:
    // with a gain changed by 0.35 % the old value lies within 0.000001 of
    // the new, but its bytes are not the bytes written.
    void ccDeltaAcknowledgedButNotKept()
    {
        Rig r;
        r.gauge.setTrueCurrent(-2000);
        r.gauge.setReferenceGain(15000); // reads true
        r.flash().ReadAllFlash();
        const QString oldDelta = r.row(11);
        const QByteArray oldBytes = r.gauge.flash().mid(188, 4);
        for (int a = 188; a <= 191; ++a)
            r.gauge.injectKeptFlashByte(a);
        r.page().txtCurrent->setText(QStringLiteral("-2007"));
        r.page().cmdCurrentCal->click();

        QCOMPARE(r.dialogs.messageTexts(), QStringList{"cc delta writing error"});
        QCOMPARE(r.gauge.flashByte(186) << 8 | r.gauge.flashByte(187), 15052);
        QCOMPARE(r.row(10), QStringLiteral("0.0203"));
        QCOMPARE(r.gauge.flash().mid(188, 4).toHex(), oldBytes.toHex());
        QCOMPARE(r.row(11), oldDelta);
        QVERIFY(!r.page().imgCurrentCal->isHidden()); // after the CC Delta step, stored or not
        r.checkRestored(CalKind::Current);
    }

    // The reset of Temperature Offset to 0 acknowledged and not kept: the
    // temperature step would measure with the old offset still applied, so
    // it is skipped; the voltage step runs.
    void offsetResetNotKept_data()
    {
        QTest::addColumn<bool>("temperatureOnly");
        QTest::newRow("voltage and temperature") << false;
        QTest::newRow("temperature only") << true;
    }
    void offsetResetNotKept()
    {
        QFETCH(bool, temperatureOnly);
        Rig r;
        r.flash().ReadAllFlash();
        QCOMPARE(r.row(15), QStringLiteral("0.7"));
        r.gauge.injectKeptFlashByte(197);
        r.page().chkTemperatureOnly->setChecked(temperatureOnly);
        r.gauge.clearLog();
        QVERIFY(!r.calibrate(Run::VoltageTemperature));

        QCOMPARE(r.dialogs.messageTexts(), QStringList{"temperature offset writing error"});
        QCOMPARE(r.gauge.flashByte(197), quint8(7));
        QCOMPARE(r.row(15), QStringLiteral("0.7"));
        QCOMPARE(r.gauge.flashByte(184) << 8 | r.gauge.flashByte(185),
                 temperatureOnly ? 1225 : 1229);
        QCOMPARE(r.row(9), temperatureOnly ? QStringLiteral("1225") : QStringLiteral("1229"));
        // no temperature read, no offset but the old one written
        for (const GaugeTransaction &t : r.gauge.log()) {
            QVERIFY(t.command != Gauge::Temperature);
            if (t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte &&
                (t.word() & 0xFF) == 197)
                QVERIFY((t.word() >> 8) == 0 || (t.word() >> 8) == 7);
        }
        r.checkRestored(CalKind::VltgTemp);
    }

    // Write Selected where the gauge does not keep what it acknowledged, or
    // refuses the first byte of a two-byte row: the row is reported failed,
    // and what the gauge holds is not mixed.
    void writeSelectedNotKept_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("failure");
        QTest::newRow("Device Name, length byte kept")
            << 10 << "abc"
            << "Data flash write failed:\nDevice Name - Read-back differs";
        QTest::newRow("Battery Low %, first byte refused")
            << 18 << "12.5"
            << "Data flash write failed:\nBattery Low % - No Acknowledge from device";
    }
    void writeSelectedNotKept()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, failure);
        Rig r;
        r.form->txtPage_Click(1);
        r.flash().ReadAllFlash();
        const QByteArray before = r.gauge.flash();
        if (row == 10)
            r.gauge.injectKeptFlashByte(26);
        else
            r.gauge.injectError(Status::NoAcknowledge, 1, Gauge::FlashWriteByte, 46);
        QLineEdit *editor = r.openEditor(0, row);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{failure});
        if (row == 10) {
            // the characters went, the old length stays: the name the gauge
            // answers is not "abc"
            QCOMPARE(r.gauge.flash().mid(27, 3), QByteArray("abc"));
            QCOMPARE(r.gauge.flashByte(26), quint8(before[26]));
        } else {
            QCOMPARE(r.gauge.flash().toHex(), before.toHex());
            QCOMPARE(r.cell(0, row), QStringLiteral("9.99"));
        }
    }

    // A refused edit stays in its editor; the cell and then the saved file
    // keep the value the gauge gave.
    void refusedEditNeverReachesASavedFile_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Design Capacity 4,400") << 20 << "4,400";
        QTest::newRow("date 2024-13-45") << 6 << "2024-13-45";
        QTest::newRow("Device Name beyond Latin-1") << 10 << QString::fromUtf8("\u65E5\u672C");
    }
    void refusedEditNeverReachesASavedFile()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        Rig r;
        r.form->txtPage_Click(1);
        r.flash().ReadAllFlash();
        const QString shown = r.cell(0, row);
        const QByteArray before = r.gauge.flash();
        QLineEdit *editor = r.openEditor(0, row);
        QVERIFY(!editor->isHidden());
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(typed); // as an input method gives it
        QTest::keyClick(editor, Qt::Key_Return);

        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(r.dialogs.messageTexts()[0].endsWith("Nothing was written."));
        QVERIFY(!editor->isHidden());
        QCOMPARE(editor->text(), typed);
        QCOMPARE(editor->selectedText(), typed);
        QCOMPARE(r.cell(0, row), shown);
        QCOMPARE(r.gauge.flash(), before);

        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isHidden());
        QCOMPARE(r.cell(0, row), shown);
        const QString file = r.dir.filePath("pack.gg");
        r.dialogs.files << file;
        r.form->mnuFileSaveDataFlash->trigger();
        const QByteArray saved = readFile(file);
        const QByteArray line = (r.flash().gFlash[0]->TextMatrix(row, 0) + "=" + shown).toLatin1();
        QVERIFY2(saved.contains("\r\n" + line + "\r\n"), line.constData());
        QVERIFY(!saved.contains(typed.toUtf8()));
    }

    // A write whose read-back fails leaves the cell its old text and the
    // bytes behind it: the next Write All puts back exactly the bytes the
    // row had, whether a read or a calibration gave them.
    void failedReadBackKeepsTheRowsBytes_data()
    {
        QTest::addColumn<bool>("calibrated"); // else read as the gauge holds it
        QTest::addColumn<int>("row");         // of the third grid
        QTest::addColumn<int>("address");     // whose first read-back fails
        QTest::addColumn<QString>("typed");   // Write Selected; empty: Write All
        const struct {
            const char *name;
            int row;
            int address;
        } rows[] = {{"Sense Resistor", 10, 186}, {"CC Delta", 11, 188}};
        for (bool calibrated : {false, true})
            for (const auto &r : rows)
                for (const QString &typed : {QString(), QStringLiteral("0.0300")}) {
                    if (!typed.isEmpty() && r.row != 10)
                        continue;
                    QTest::addRow("%s %s, %s", r.name, calibrated ? "calibrated" : "read",
                                  typed.isEmpty() ? "Write All" : "Write Selected")
                        << calibrated << r.row << r.address << typed;
                }
    }
    void failedReadBackKeepsTheRowsBytes()
    {
        QFETCH(bool, calibrated);
        QFETCH(int, row);
        QFETCH(int, address);
        QFETCH(QString, typed);
        Rig r;
        r.gauge.setFlashByte(186, 0x3B); // gain 15300, shown as 0.0200
        r.gauge.setFlashByte(187, 0xC4);
        r.form->txtPage_Click(1);
        r.flash().ReadAllFlash();
        if (calibrated) {
            r.gauge.setFlashByte(186, 0x3A); // 15000 read by the calibration
            r.gauge.setFlashByte(187, 0x98);
            QVERIFY(r.calibrate(Run::Current));
            r.form->txtPage_Click(1);
        }
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QByteArray before = r.gauge.flash();
        const QString shown = r.cell(2, row);
        QCOMPARE(r.cell(2, 10), QStringLiteral("0.0200"));

        r.gauge.injectFailingFlashRead(address);
        if (typed.isEmpty()) {
            r.flash().cmdWriteAllFlash[0]->click();
        } else {
            QLineEdit *editor = r.openEditor(2, row);
            editor->setText(typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Data flash write failed:\n" +
                                                       r.flash().gFlash[2]->TextMatrix(row, 0) +
                                                       " - No Acknowledge from device"});
        QCOMPARE(r.cell(2, row), shown);

        r.dialogs.messages.clear();
        r.flash().cmdWriteAllFlash[0]->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flash().toHex(' '), before.toHex(' '));
        QCOMPARE(r.cell(2, row), shown);
    }

    // A string whose length byte covers fewer characters than its field (as
    // another tool leaves a shorter name written over a longer one), more
    // than the field, or its trailing blanks: the cell shows what the gauge
    // reports, and every way of writing it back unchanged writes every byte
    // as read, the length byte included.
    void stringWrittenBackAsRead_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("chars");
        enum { WriteAll, PreserveCalib, WriteSelected, SavedAndOpened };
        const struct {
            const char *name;
            int length;
            const char *chars;
            const char *shown;
        } strings[] = {{"length 3", 3, "abcmi Inc. ", "abc"},
                       {"length beyond the field", 0x20, "abcmi Inc. ", "abcmi Inc. "},
                       {"length over trailing blanks", 11, "vkSemi     ", "vkSemi     "}};
        const char *actions[] = {"Write All", "Write All - Preserve Calib.", "Write Selected",
                                 "saved, opened, Write All"};
        for (const auto &s : strings)
            for (int a = WriteAll; a <= SavedAndOpened; ++a)
                QTest::addRow("%s, %s", s.name, actions[a])
                    << s.length << QString::fromLatin1(s.shown) << a << QByteArray(s.chars);
    }
    void stringWrittenBackAsRead()
    {
        QFETCH(int, length);
        QFETCH(QString, shown);
        QFETCH(int, action);
        QFETCH(QByteArray, chars);
        Rig r;
        r.gauge.setFlashByte(14, quint8(length));
        for (int i = 0; i < 11; ++i)
            r.gauge.setFlashByte(15 + i, quint8(chars[i]));
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.cell(0, 9), shown);
        const QByteArray before = r.gauge.flash();

        switch (action) {
        case 0:
        case 1:
            r.flash().cmdWriteAllFlash[size_t(action)]->click();
            break;
        case 2: {
            QLineEdit *editor = r.openEditor(0, 9);
            QCOMPARE(editor->text(), shown);
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(editor->isHidden());
            break;
        }
        default: {
            const QString file = r.dir.filePath("pack.gg");
            r.dialogs.files << file << file;
            r.form->mnuFileSaveDataFlash->trigger();
            r.form->mnuFileOpenDataFlash->trigger();
            r.flash().cmdWriteAllFlash[0]->click();
            break;
        }
        }
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flash().toHex(' '), before.toHex(' '));
        QCOMPARE(r.cell(0, 9), shown);
        QByteArray reported;
        QCOMPARE(r.gauge.readBlock(Gauge::ManufacturerName, reported), Status::Ok);
        QCOMPARE(reported, chars.left(length));
    }

    // Values the texts of a file cannot give back (a name the reader cuts at
    // ";", blanks the reader drops, a value the display rounds, bytes no
    // text stands for) go through Read All, Save, Open and Write All byte
    // for byte: in the same window, and in a new one on the same gauge
    // whose rows know nothing of the read. The gauge's bytes are changed
    // before the Open, so the Write All has to put every one back.
    void savedFileGivesBackEveryByte_data()
    {
        QTest::addColumn<FlashPattern>("pattern");
        QTest::addColumn<bool>("newWindow");
        const QByteArray ccDelta("\x94\x05\x60\xAB", 4); // 0.0001272
        const struct {
            const char *name;
            FlashPattern pattern;
        } cases[] = {
            {"names holding \";\"", {counted(14, 5, "Ac;me      "), counted(34, 4, "LI ;")}},
            {"MfrDate 0000", {{8, QByteArray(2, '\0')}}},
            {"Sense Resistor 15000", {{186, "\x3A\x98"}}},
            {"Sense Resistor 65535", {{186, "\xFF\xFF"}}},
            {"calibrated CC Delta", {{188, ccDelta}}},
            {"Battery Low 25 of 150", {{46, "\x19"}, {227, "\x96"}}},
            {"Battery Low FF FF", {{46, "\xFF"}, {227, "\xFF"}}},
            {"name with leading blanks", {counted(26, 6, "  vk44 ")}},
            {"blanks counted by the length byte", {counted(14, 6, "Acme       ")}},
            {"0xFF padding", {counted(14, 4, "Acme\xFF\xFF\xFF\xFF\xFF\xFF\xFF")}},
            {"NUL padding", {counted(26, 2, QByteArray("vk\0\0\0\0\0", 7))}},
            {"empty name", {counted(34, 0, "LION")}},
            {"NUL inside", {counted(14, 4, QByteArray("A\0BC      ", 11))}},
            {"latin1", {counted(14, 4, QByteArray("A\xE9\xFF\xBB      ", 11))}},
            {"length FF", {counted(14, 255, QByteArray("abcdefghijk", 11))}},
            {"Sense Resistor 0", {{186, QByteArray(2, '\0')}}},
            {"CC Delta FF", {{188, QByteArray(4, '\xFF')}}},
            {"Battery Low 00 00", {{46, QByteArray(1, '\0')}, {227, QByteArray(1, '\0')}}},
            {"Battery Low FF 01", {{46, "\xFF"}, {227, "\x01"}}},
            {"MfrDate FFFF", {{8, QByteArray(2, '\xFF')}}},
            {"Vref", {{184, QByteArray("\xFF\xFF", 2)}}},
            {"offsets", {{193, QByteArray("\x80\x7F\x80\x7F\x80\x7F", 6)}}},
            {"name holding a line feed", {counted(14, 5, "Ac\nme      ")}},
            {"name holding a carriage return", {counted(26, 4, "vk\r4   ")}},
            {"name ending in CR LF", {counted(34, 4, "LI\r\n")}},
            {"line breaks in every name",
             {counted(14, 11, "\n\r\n\r\n\r\n\r\n\r\n"), counted(26, 7, "\r\r\r\r\r\r\r"),
              counted(34, 4, "\n\n\n\n")}},
        };
        for (const auto &c : cases)
            for (bool fresh : {false, true})
                QTest::addRow("%s, %s", c.name, fresh ? "new window" : "same window")
                    << c.pattern << fresh;
    }
    void savedFileGivesBackEveryByte()
    {
        QFETCH(FlashPattern, pattern);
        QFETCH(bool, newWindow);
        Rig r;
        setPattern(r.gauge, pattern);
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QByteArray before = r.gauge.flash();
        const QStringList shown = r.allCells();

        const QString file = r.dir.filePath("pack.gg");
        r.dialogs.files << file;
        r.form->mnuFileSaveDataFlash->trigger();
        setPattern(r.gauge, pattern, true);
        if (newWindow) {
            r.newWindow();
            r.form->txtPage_Click(1);
        }
        r.dialogs.files << file;
        r.form->mnuFileOpenDataFlash->trigger();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QStringList opened = r.allCells();
        QCOMPARE(opened, shown);

        // Both Write All buttons; the second one leaves the calibration rows
        // alone and "Battery Low %" is not one of them.
        for (int button : {1, 0}) {
            setPattern(r.gauge, pattern, true);
            r.flash().cmdWriteAllFlash[size_t(button)]->click();
            QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
            // The calibration rows' bytes are not written: put back by hand.
            if (button == 1)
                for (const FlashBytes &b : pattern)
                    for (int i = 0; i < b.bytes.size(); ++i) {
                        const int a = b.address + i;
                        const FlashConstant *c = FlashConstantAtAddress(a);
                        if (!c || !IsCalibrationRow(c->page, c->row))
                            continue;
                        QCOMPARE(Hex2(r.gauge.flashByte(a)), Hex2(quint8(b.bytes[i]) ^ 0x55));
                        r.gauge.setFlashByte(a, quint8(b.bytes[i]));
                    }
            QCOMPARE(r.gauge.flash().toHex(' '), before.toHex(' '));
        }
    }

    // A value changed by hand in a saved file is written as typed, its
    // bytes in the file notwithstanding; the rows left alone keep theirs.
    void handEditedValueIsWrittenAsTyped_data()
    {
        QTest::addColumn<FlashPattern>("pattern");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<FlashPattern>("written");
        QTest::newRow("Sense Resistor") << FlashPattern{{186, "\x3A\x98"}} << "Sense Resistor"
                                        << "0.0300" << FlashPattern{{186, "\x27\xE0"}};
        QTest::newRow("Manufacturer Name")
            << FlashPattern{counted(14, 5, "Ac;me      ")} << "Manufacturer Name"
            << "Zeta" << FlashPattern{counted(14, 4, "Zeta       ")};
        QTest::newRow("Battery Low %")
            << FlashPattern{{46, "\x19"}, {227, "\x96"}} << "Battery Low %"
            << "12.5" << FlashPattern{{46, "\x20"}, {227, QByteArray(1, '\0')}};
    }
    void handEditedValueIsWrittenAsTyped()
    {
        QFETCH(FlashPattern, pattern);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(FlashPattern, written);
        Rig r;
        setPattern(r.gauge, pattern);
        // a value the display rounds, left alone in the file
        r.gauge.setFlashByte(188, 0x94);
        r.gauge.setFlashByte(189, 0x05);
        r.gauge.setFlashByte(190, 0x60);
        r.gauge.setFlashByte(191, 0xAB);
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QString file = r.dir.filePath("pack.gg");
        r.dialogs.files << file;
        r.form->mnuFileSaveDataFlash->trigger();
        QVERIFY(WriteProfileString("Gas Gauge Flash Constants", key, typed, file));
        QByteArray expected = r.gauge.flash();
        for (const FlashBytes &b : written)
            expected.replace(b.address, b.bytes.size(), b.bytes);

        r.newWindow();
        r.form->txtPage_Click(1);
        r.dialogs.files << file;
        r.form->mnuFileOpenDataFlash->trigger();
        r.flash().cmdWriteAllFlash[0]->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flash().toHex(' '), expected.toHex(' '));
    }

    // A file saved over one that held a row's bytes, from a window where
    // that row stands for no bytes (its value came from a file without
    // them): the old bytes do not stay behind to be taken for the text,
    // though it is what they read back as.
    void savingOverAFileLeavesNoOldBytes_data()
    {
        QTest::addColumn<FlashPattern>("pattern");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // in the file without bytes
        QTest::addColumn<FlashPattern>("written");
        QTest::newRow("name cut at ;")
            << FlashPattern{counted(14, 5, "Ac;me      ")} << "Manufacturer Name"
            << "Ac" << FlashPattern{counted(14, 2, "Ac         ")};
        QTest::newRow("Sense Resistor") << FlashPattern{{186, "\x3A\x98"}} << "Sense Resistor"
                                        << "0.0204" << FlashPattern{{186, "\x3A\xA4"}};
    }
    void savingOverAFileLeavesNoOldBytes()
    {
        QFETCH(FlashPattern, pattern);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(FlashPattern, written);
        Rig r;
        setPattern(r.gauge, pattern);
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        const QString golden = r.dir.filePath("golden.gg");
        r.dialogs.files << golden;
        r.form->mnuFileSaveDataFlash->trigger();
        QVERIFY(!GetProfileString("Gas Gauge Flash Bytes", key, "", golden).isEmpty());

        // the same constants without bytes, one of them as another file has it
        QList<ProfileEntry> entries{{"Device", "Name", "vk4410"}};
        for (const QString &k : GetProfileKeys("Gas Gauge Flash Constants", golden))
            entries.append(
                {"Gas Gauge Flash Constants", k,
                 k == key ? value : GetProfileString("Gas Gauge Flash Constants", k, "", golden)});
        const QString other = r.dir.filePath("other.gg");
        QVERIFY(WriteProfileStrings(entries, other));
        r.newWindow(); // whose rows know nothing of the read
        r.form->txtPage_Click(1);
        r.dialogs.files << other << golden;
        r.dialogs.answers << Dialogs::Yes; // File Exists, Overwrite?
        r.form->mnuFileOpenDataFlash->trigger();
        QCOMPARE(r.cell(FlashConstantNamed(key)->page, FlashConstantNamed(key)->row), value);
        r.form->mnuFileSaveDataFlash->trigger();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"File Exists, Overwrite?"});
        r.dialogs.messages.clear();

        // what the window that saved the file writes, the row as typed
        r.flash().cmdWriteAllFlash[0]->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QByteArray expected = r.gauge.flash();
        for (const FlashBytes &b : written)
            QCOMPARE(expected.mid(b.address, b.bytes.size()).toHex(' '), b.bytes.toHex(' '));
        setPattern(r.gauge, pattern);
        r.newWindow();
        r.form->txtPage_Click(1);
        r.dialogs.files << golden;
        r.form->mnuFileOpenDataFlash->trigger();
        QCOMPARE(r.cell(FlashConstantNamed(key)->page, FlashConstantNamed(key)->row), value);
        r.flash().cmdWriteAllFlash[0]->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flash().toHex(' '), expected.toHex(' '));
    }

    // A constants file an editor re-saved as UTF-8 with a byte-order mark
    // (or two) gives back every byte of names outside ASCII: Open, in this
    // window or a new one, and Write All. Save over it keeps it UTF-8 under
    // its marks, byte for byte as it was, and it still gives every byte back.
    void utf8MarkedFileGivesBackEveryByte_data()
    {
        QTest::addColumn<FlashPattern>("pattern");
        QTest::addColumn<int>("marks");
        QTest::addColumn<bool>("newWindow");
        const struct {
            const char *name;
            FlashPattern pattern;
            int marks;
        } cases[] = {
            {"M\xc3\xbcller", {counted(14, 6, "M\xFCller     ")}, 1},
            {"Latin-1 letters in every name",
             {counted(14, 4, "A\xE9\xFF\xBB       "),
              counted(26, 7,
                      "Gr\xF6\xDF"
                      "e\xB0\xB5"),
              counted(34, 4, "\xC4\xD6\xDC\xE4")},
             1},
            {"a name holding \";\"", {counted(14, 5, "\xE9;m\xE9      ")}, 1},
            {"M\xc3\xbcller under two marks", {counted(14, 6, "M\xFCller     ")}, 2},
        };
        for (const auto &c : cases)
            for (bool fresh : {false, true})
                QTest::addRow("%s, %s", c.name, fresh ? "new window" : "same window")
                    << c.pattern << c.marks << fresh;
    }
    void utf8MarkedFileGivesBackEveryByte()
    {
        QFETCH(FlashPattern, pattern);
        QFETCH(int, marks);
        QFETCH(bool, newWindow);
        Rig r;
        setPattern(r.gauge, pattern);
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        const QByteArray before = r.gauge.flash();
        const QStringList shown = r.allCells();
        const QString saved = r.dir.filePath("pack.gg");
        r.dialogs.files << saved;
        r.form->mnuFileSaveDataFlash->trigger();
        const QByteArray latin1 = readFile(saved);
        QVERIFY(latin1.startsWith("[Device]"));
        const QByteArray utf8 = QString::fromLatin1(latin1).toUtf8();
        QVERIFY(utf8 != latin1); // the names' letters are two bytes each now
        const QByteArray marked = QByteArray("\xEF\xBB\xBF").repeated(marks) + utf8;
        const QString file = r.dir.filePath("marked.gg");
        writeFile(file, marked);

        auto openAndWriteAll = [&] {
            setPattern(r.gauge, pattern, true);
            if (newWindow) {
                r.newWindow();
                r.form->txtPage_Click(1);
            }
            r.dialogs.files << file;
            r.form->mnuFileOpenDataFlash->trigger();
            QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
            const QStringList opened = r.allCells();
            QCOMPARE(opened, shown);
            r.flash().cmdWriteAllFlash[0]->click();
            QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
            QCOMPARE(r.gauge.flash().toHex(' '), before.toHex(' '));
        };
        openAndWriteAll();
        if (QTest::currentTestFailed())
            return;

        r.dialogs.files << file;
        r.dialogs.answers << Dialogs::Yes; // File Exists, Overwrite?
        r.form->mnuFileSaveDataFlash->trigger();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"File Exists, Overwrite?"});
        r.dialogs.messages.clear();
        QCOMPARE(readFile(file), marked);
        openAndWriteAll();
    }

    // A name typed into a UTF-8 file with a character the gauge cannot store
    // comes in as typed; Write All refuses that row and writes the others.
    void nameBeyondLatin1InAUtf8FileIsRefused()
    {
        Rig r;
        r.form->txtPage_Click(1);
        r.flash().cmdReadAllFlash->click();
        const QString saved = r.dir.filePath("pack.gg");
        r.dialogs.files << saved;
        r.form->mnuFileSaveDataFlash->trigger();
        const QString typed = QString::fromUtf8("M\u00fcller \u20ac");
        QString text = QString::fromLatin1(readFile(saved));
        text.replace(QRegularExpression("\r\nManufacturer Name=[^\r]*\r\n"),
                     "\r\nManufacturer Name=" + typed + "\r\n");
        text.replace(QRegularExpression("\r\nDesign Capacity=[^\r]*\r\n"),
                     "\r\nDesign Capacity=4321\r\n");
        const QString file = r.dir.filePath("typed.gg");
        writeFile(file, "\xEF\xBB\xBF" + text.toUtf8());
        const QByteArray name = r.gauge.flash().mid(14, 12);

        r.newWindow();
        r.form->txtPage_Click(1);
        r.dialogs.files << file;
        r.form->mnuFileOpenDataFlash->trigger();
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        const FlashConstant *c = FlashConstantNamed("Manufacturer Name");
        QCOMPARE(r.cell(c->page, c->row), typed);
        r.flash().cmdWriteAllFlash[0]->click();
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Data flash write failed:\nManufacturer Name - Characters the "
                             "gauge cannot store: \"" +
                             typed + "\""});
        QCOMPARE(r.gauge.flash().mid(14, 12).toHex(' '), name.toHex(' '));
        QCOMPARE(r.gauge.flashByte(FlashConstantNamed("Design Capacity")->address),
                 quint8(4321 >> 8));
    }

    // A constants file that an editor saved with a UTF-8 byte-order mark
    // first opens as it does without the mark.
    void byteOrderMarkedFileOpens()
    {
        Rig r;
        r.form->txtPage_Click(1); // the Data Flash page, where File opens constants
        r.flash().ReadAllFlash();
        const QString saved = r.dir.filePath("pack.gg");
        r.dialogs.files << saved;
        r.form->mnuFileSaveDataFlash->trigger();
        QString text = QString::fromLatin1(readFile(saved));
        QVERIFY(text.startsWith("[Device]"));
        text.replace(QRegularExpression("\r\nDesign Capacity=[^\r]*\r\n"),
                     "\r\nDesign Capacity=4321\r\n");
        const QString marked = r.dir.filePath("marked.gg");
        writeFile(marked, "\xEF\xBB\xBF" + text.toLatin1());
        r.dialogs.messages.clear();
        r.dialogs.files << marked;
        r.form->mnuFileOpenDataFlash->trigger();
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        const FlashConstant *c = FlashConstantNamed("Design Capacity");
        QVERIFY(c);
        QCOMPARE(r.cell(c->page, c->row), QStringLiteral("4321"));
        QVERIFY(r.flash().cmdWriteAllFlash[0]->isEnabled());
    }

    // An editor left open over Board Offset while Calculate Board Offset
    // stores a new one: Enter afterwards does not write the old text over
    // the result.
    void editorOverACalibratedCell()
    {
        Rig r;
        r.gauge.setFlashByte(198, 109);
        r.form->txtPage_Click(1);
        r.flash().ReadAllFlash();
        QLineEdit *editor = r.openEditor(2, 16);
        QVERIFY(!editor->isHidden());
        QCOMPARE(editor->text(), QStringLiteral("109"));

        QVERIFY(r.calibrate(Run::BoardOffset));
        QCOMPARE(r.cell(2, 16), QStringLiteral("48"));
        QCOMPARE(r.gauge.flashByte(198), quint8(48));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY2(r.dialogs.messages.isEmpty(), qPrintable(r.dialogs.messageTexts().join(';')));
        QCOMPARE(r.gauge.flashByte(198), quint8(48));
        QCOMPARE(r.cell(2, 16), QStringLiteral("48"));
        QVERIFY(editor->isHidden());
    }
};

QTEST_MAIN(TestFlashConstantsE2e)
#include "test_flash_constants_e2e.moc"
