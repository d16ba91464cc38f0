// Seal, raw word writes, SBS edits and auto-cycling through the main window
// on the simulated board: what the window shows is what the gauge reported,
// a refused write stays in sight, an edit reaches the register Enter was
// pressed on, and auto-cycling sends nothing through the USB adapter.
#include "support/operation_rig.h"

#include "calibration_page.h"
#include "flex_grid.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "pro_page.h"
#include "sbs_write_editor.h"
#include "sim_velkor.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

enum class SealFrom { Menu, Button };
enum class WriteFrom { ProPage, SbsEdit };

// The main window shown on the SBS page, with scanning off so that nothing
// but the test talks to the gauge.
void QuietSbsPage(EvaluationRig &r)
{
    Form2 &f = *r.form;
    f.mnuOptionsScanOnOff[0]->trigger();
    f.show();
    f.txtPage_Click(0);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
}

QPoint ValueCell(Form2 &f, int row)
{
    FlexGrid *grid = f.gSBS[0];
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

void Press(Form2 &f, int row)
{
    QTest::mousePress(f.gSBS[0]->viewport(), Qt::LeftButton, {}, ValueCell(f, row));
}

void Release(Form2 &f, int row)
{
    QTest::mouseRelease(f.gSBS[0]->viewport(), Qt::LeftButton, {}, ValueCell(f, row));
}

// Opens the editor over a writable row's value and types `text` into it.
void OpenSbsEdit(Form2 &f, int row, const QString &text)
{
    Press(f, row);
    Release(f, row);
    QLineEdit *editor = f.sbsWriteEditor->txtSbsWrite;
    QVERIFY(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

int WritesTo(const GaugeModel &gauge, quint8 command)
{
    int n = 0;
    for (const GaugeTransaction &t : gauge.log())
        n += t.kind == GaugeTransaction::WriteWord && t.command == command;
    return n;
}

// The program on serial port 1 (the simulated board) with the simulated USB
// adapter over the same gauge behind "Use USB Port".
struct UsbRig {
    QTemporaryDir settings;
    UserClock clock;
    AppState state{clock};
    ScriptedDialogs dialogs;
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    SimVelkor adapter{gauge};
    frmRS232 rs232{state};
    frmUSB usb{adapter};
    std::unique_ptr<Form2> form;

    UsbRig()
    {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        rs232.setEndWaitOnReply(true);
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
        form->Form_Load();
        form->SetScanTimer(false);
    }
    ~UsbRig()
    {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form->tmrScan_Timer();
    }
    // A full pack on the charger, nothing else scanned, auto-cycling started
    // and the values it decides on read: a switch to the load is due.
    bool startAutoCycleWithASwitchDue()
    {
        gauge.setWord(Gauge::BatteryStatus, 0x0000);
        gauge.setWord(Gauge::RemainingCapacity, 990);
        gauge.setWord(Gauge::FullChargeCapacity, 1000);
        gauge.setTrueVoltage(12000);
        state.LogInfoAutoUpdate = false;
        for (QCheckBox *box : form->chkSbsScan)
            if (box)
                box->setChecked(false);
        state.LogInfoAutoUpdate = true;
        form->mnuOptionsAutoCycleOnOff[1]->trigger();
        if (!state.AutoCycleOn)
            return false;
        form->SetScanTimer(false);
        ticks(4);
        return true;
    }
    int lineCommandsThroughUsb() const
    {
        int n = 0;
        for (const SimVelkor::Call &c : adapter.calls())
            n += c.op == Velkor::OpFourByteWrite;
        return n;
    }
};

} // namespace

Q_DECLARE_METATYPE(SealFrom)
Q_DECLARE_METATYPE(WriteFrom)

class TestGaugeCommandsE2e : public QObject {
    Q_OBJECT
private slots:
    // Seal from the menu or the Calibration page's button: panel 3 and the
    // seal state are what the gauge reports after the seal word, also when
    // it acknowledged the word and stayed unsealed. On the Calibration page
    // no tick reads the seal state, so a wrong claim would stay there.
    void sealShowsWhatTheGaugeReports_data()
    {
        QTest::addColumn<SealFrom>("from");
        QTest::addColumn<bool>("gaugeTakesIt");
        QTest::addColumn<QString>("panel3");
        QTest::newRow("menu, sealed") << SealFrom::Menu << true << "Pack is Sealed";
        QTest::newRow("menu, word not taken") << SealFrom::Menu << false << "Pack is Unsealed";
        QTest::newRow("button, sealed") << SealFrom::Button << true << "Pack is Sealed";
        QTest::newRow("button, word not taken") << SealFrom::Button << false << "Pack is Unsealed";
    }
    void sealShowsWhatTheGaugeReports()
    {
        QFETCH(SealFrom, from);
        QFETCH(bool, gaugeTakesIt);
        QFETCH(QString, panel3);
        EvaluationRig r;
        Form2 &f = *r.form;
        r.gauge.setSealWordIgnored(!gaugeTakesIt);
        r.dialogs.answers << Dialogs::Yes;
        if (from == SealFrom::Menu) {
            f.mnuOptionsSeal->trigger();
        } else {
            f.txtPage_Click(3);
            f.picCalibration->cmdSeal->click();
        }
        QCOMPARE(WritesTo(r.gauge, Gauge::ManufacturerAccess), 1);
        QCOMPARE(r.gauge.sealed(), gaugeTakesIt);
        QCOMPARE(f.panelText(3), panel3);
        QCOMPARE(r.state.PartSealed, gaugeTakesIt);
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));

        // Scanning on; on the Calibration page the ticks leave the state.
        f.SetScanTimer(false);
        for (int i = 0; i < 20; ++i)
            f.tmrScan_Timer();
        QCOMPARE(f.panelText(3), panel3);
        QCOMPARE(r.state.PartSealed, gaugeTakesIt);
        if (!gaugeTakesIt && from == SealFrom::Button) {
            // The calibrations are not refused as if sealed.
            f.picCalibration->cmdOffsetCal->click();
            QVERIFY(!r.dialogs.messageTexts().contains("Part is sealed, cannot calibrate"));
        }
    }

    // A write the gauge refuses, from the Pro page or an SBS edit: the reads
    // that follow in the same command (the seal state, the read-back) do not
    // put "Communication Status OK" over it. An SBS edit also names it in a
    // message, since the scan it resumes would replace panel 1 at once.
    void refusedWriteStaysInSight_data()
    {
        QTest::addColumn<WriteFrom>("from");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<int>("readBackStatus");
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QStringList>("messages");
        const QString ok = QStringLiteral("Communication Status OK");
        const QString nack = QStringLiteral("No Acknowledge from device");
        const QString clock = QStringLiteral("SMBC Locked Low or clock stretch timeout");
        QTest::newRow("Pro page, written") << WriteFrom::ProPage << 0 << 0 << ok << QStringList();
        QTest::newRow("Pro page, NACK")
            << WriteFrom::ProPage << 0x0304 << 0 << nack << QStringList();
        QTest::newRow("Pro page, clock low")
            << WriteFrom::ProPage << 0x0104 << 0 << clock << QStringList();
        QTest::newRow("SBS edit, written") << WriteFrom::SbsEdit << 0 << 0 << ok << QStringList();
        QTest::newRow("SBS edit, NACK")
            << WriteFrom::SbsEdit << 0x0304 << 0 << nack << QStringList{nack};
        QTest::newRow("SBS edit, clock low")
            << WriteFrom::SbsEdit << 0x0104 << 0 << clock << QStringList{clock};
        QTest::newRow("SBS edit, read-back refused")
            << WriteFrom::SbsEdit << 0 << 0x0304 << nack << QStringList{nack};
        QTest::newRow("SBS edit, both refused")
            << WriteFrom::SbsEdit << 0x0104 << 0x0304 << clock << QStringList{clock};
    }
    void refusedWriteStaysInSight()
    {
        QFETCH(WriteFrom, from);
        QFETCH(int, writeStatus);
        QFETCH(int, readBackStatus);
        QFETCH(QString, panel1);
        QFETCH(QStringList, messages);
        EvaluationRig r;
        Form2 &f = *r.form;
        QuietSbsPage(r);
        const quint16 before = 0x0081;
        r.gauge.setWord(Gauge::BatteryMode, before);
        if (writeStatus)
            r.gauge.injectError(writeStatus, 1, Gauge::BatteryMode);
        if (readBackStatus)
            r.gauge.injectError(readBackStatus, 5, Gauge::BatteryMode, -1, writeStatus ? 0 : 1);
        r.dialogs.messages.clear();
        if (from == WriteFrom::ProPage) {
            f.txtPage_Click(2);
            f.picPro->txtWriteSMBusWordAdr->setText(QStringLiteral("03"));
            f.picPro->txtWriteSMBusWordDat->setText(QStringLiteral("4000"));
            f.picPro->cmdWriteSMBusWord->click();
            // The seal-state read after the write was made.
            QCOMPARE(f.panelText(3), QStringLiteral("Pack is Unsealed"));
        } else {
            f.gSBS[0]->setTextMatrix(4, 1, QStringLiteral("0081"));
            OpenSbsEdit(f, 4, QStringLiteral("4000"));
            QTest::keyClick(f.sbsWriteEditor->txtSbsWrite, Qt::Key_Return);
            QVERIFY(f.sbsWriteEditor->txtSbsWrite->isHidden());
            QVERIFY(!r.state.CommBusy);
            // The cell shows what the gauge holds, or stays when the read failed.
            const bool taken = writeStatus == 0;
            QCOMPARE(f.gSBS[0]->TextMatrix(4, 1), readBackStatus ? QStringLiteral("0081")
                                                  : taken        ? QStringLiteral("4000")
                                                                 : QStringLiteral("0081"));
        }
        QCOMPARE(r.gauge.word(Gauge::BatteryMode), writeStatus ? before : quint16(0x4000));
        QCOMPARE(f.panelText(1), panel1);
        QCOMPARE(r.dialogs.messageTexts(), messages);
    }

    // Enter in an SBS edit fixes the row: a press on another writable value
    // cell while the write waits, or while its read-back is retried, neither
    // takes the text elsewhere nor puts the read-back in another cell.
    void enterFixesTheEditedRow_data()
    {
        QTest::addColumn<int>("otherRow");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("duringReadBack");
        QTest::newRow("press on BatteryMode in the pause") << 4 << false << false;
        QTest::newRow("click on BatteryMode in the pause") << 4 << true << false;
        QTest::newRow("click on AtRate in the pause") << 5 << true << false;
        QTest::newRow("press on ManufacturerAccess in the pause") << 1 << false << false;
        QTest::newRow("press on BatteryMode in a read-back retry") << 4 << false << true;
        QTest::newRow("click on AtRate in a read-back retry") << 5 << true << true;
    }
    void enterFixesTheEditedRow()
    {
        QFETCH(int, otherRow);
        QFETCH(bool, released);
        QFETCH(bool, duringReadBack);
        EvaluationRig r;
        Form2 &f = *r.form;
        QuietSbsPage(r);
        const quint8 otherCommand = quint8(otherRow - 1);
        const quint16 otherWord = r.gauge.word(otherCommand);
        const QString otherCell = QStringLiteral("cell%1").arg(otherRow);
        f.gSBS[0]->setTextMatrix(otherRow, 1, otherCell);
        if (duringReadBack) // the first two read-back attempts refused
            r.gauge.injectError(0x0304, 2, Gauge::RemainingCapacityAlarm, -1, 1);
        r.gauge.clearLog();

        OpenSbsEdit(f, 2, QStringLiteral("1000"));
        bool acted = false;
        r.clock.atPause(
            [&] {
                acted = true;
                Press(f, otherRow);
                if (released)
                    Release(f, otherRow);
            },
            [&] { return !duringReadBack || WritesTo(r.gauge, Gauge::RemainingCapacityAlarm); });
        QTest::keyClick(f.sbsWriteEditor->txtSbsWrite, Qt::Key_Return);
        QVERIFY(acted);
        if (!released)
            Release(f, otherRow);

        QCOMPARE(r.gauge.word(Gauge::RemainingCapacityAlarm), quint16(1000));
        QCOMPARE(WritesTo(r.gauge, Gauge::RemainingCapacityAlarm), 1);
        QCOMPARE(WritesTo(r.gauge, otherCommand), 0);
        QCOMPARE(r.gauge.word(otherCommand), otherWord);
        QCOMPARE(f.gSBS[0]->TextMatrix(2, 1), QStringLiteral("1000"));
        QCOMPARE(f.gSBS[0]->TextMatrix(otherRow, 1), otherCell);
        QVERIFY(f.sbsWriteEditor->txtSbsWrite->isHidden());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.dialogs.messageTexts().isEmpty());
    }

    // Esc in the pause after Enter does not end the edit under its own
    // write: the scan stays held until the write and read-back are done.
    void escapeInTheWritesPauseKeepsTheHold()
    {
        EvaluationRig r;
        Form2 &f = *r.form;
        QuietSbsPage(r);
        OpenSbsEdit(f, 3, QStringLiteral("1234"));
        QLineEdit *editor = f.sbsWriteEditor->txtSbsWrite;
        bool heldAfterEsc = false;
        bool openAfterEsc = false;
        r.clock.atPause([&] {
            QTest::keyClick(editor, Qt::Key_Escape);
            heldAfterEsc = r.state.CommBusy;
            openAfterEsc = editor->isVisible();
        });
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!r.clock.armed());
        QVERIFY(heldAfterEsc);
        QVERIFY(openAfterEsc);
        QCOMPARE(r.gauge.word(Gauge::RemainingTimeAlarm), quint16(1234));
        QCOMPARE(f.gSBS[0]->TextMatrix(3, 1), QStringLiteral("1234"));
        QVERIFY(editor->isHidden());
        QVERIFY(!r.state.CommBusy);
    }

    // Auto-cycling started on the serial board ends with a switch of the
    // transport to USB, as Scan Off ends it: no decision sends the line
    // command through the adapter, whose form of it is an I2C write on the
    // pack's own bus. Back on the serial board it stays off until started.
    // Auto-cycling ended (Scan Off, a switch to USB, Stop) inside the pause
    // that follows an automatic switch's line command: panel 2 and the menus
    // say auto-cycling is off, as it is, once the switch has finished.
    void endInsideASwitchsPauseStaysOff_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("line");
        QTest::newRow("Scan Off") << 0 << 1;
        QTest::newRow("USB") << 1 << 1;
        QTest::newRow("Stop") << 2 << 0;
    }
    void endInsideASwitchsPauseStaysOff()
    {
        QFETCH(int, end);
        QFETCH(int, line);
        UsbRig r;
        Form2 &f = *r.form;
        QVERIFY(r.startAutoCycleWithASwitchDue()); // the next decision switches to the load
        QCOMPARE(r.board.loadLine(), -1);

        bool ended = false;
        r.clock.atPause(
            [&] {
                QAction *const items[] = {f.mnuOptionsScanOnOff[0], f.mnuOptionsCommportSelect[3],
                                          f.mnuOptionsAutoCycleOnOff[0]};
                items[end]->trigger();
                ended = true;
            },
            [&] { return r.board.loadLine() == 1; });
        r.ticks(2);
        QVERIFY2(ended, "no pause after the line command");
        QCOMPARE(r.board.loadLine(), line);
        QVERIFY(!r.state.AutoCycleOn);
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[1]->isChecked());
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));
    }

    void usbSwitchEndsAutoCycling_data()
    {
        QTest::addColumn<bool>("switchedBefore");
        QTest::newRow("no switch yet") << false;
        QTest::newRow("on the load") << true;
    }
    void usbSwitchEndsAutoCycling()
    {
        QFETCH(bool, switchedBefore);
        UsbRig r;
        Form2 &f = *r.form;
        QVERIFY(r.startAutoCycleWithASwitchDue());
        if (switchedBefore) {
            r.ticks(2);
            QCOMPARE(r.board.loadLine(), 1);
            QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle On - Discharging"));
            // Now a switch back to the charger is due.
            r.gauge.setWord(Gauge::BatteryStatus, 0x0040);
            r.gauge.setWord(Gauge::RemainingCapacity, 10);
        }
        const int lineBefore = r.board.loadLine();

        f.mnuOptionsCommportSelect[3]->trigger();
        QVERIFY(r.state.bUseUSB);
        QCOMPARE(r.adapter.openName(), QStringLiteral("SIM-USB"));
        f.SetScanTimer(false);
        r.ticks(24);
        QVERIFY(!r.adapter.ops().isEmpty()); // the ticks read through the adapter
        QCOMPARE(r.lineCommandsThroughUsb(), 0);
        QCOMPARE(r.board.loadLine(), lineBefore); // left where it was
        QVERIFY(!r.state.AutoCycleOn);
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[0]->isEnabled());
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[1]->isChecked());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[1]->isEnabled());
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));

        f.mnuOptionsCommportSelect[1]->trigger();
        QVERIFY(!r.state.bUseUSB);
        f.SetScanTimer(false);
        r.ticks(8);
        QVERIFY(!r.state.AutoCycleOn);
        QCOMPARE(r.board.loadLine(), lineBefore);
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));
    }
};

QTEST_MAIN(TestGaugeCommandsE2e)
#include "test_gauge_commands_e2e.moc"
