// The seal, unseal, reset, log-in menu items and the Pro page, wired into the
// main window, against the simulated gauge.
#include "support/main_window_fixture.h"

#include "app_state.h"
#include "clock.h"
#include "flex_grid.h"
#include "form2.h"
#include "frm_change_password.h"
#include "frm_login.h"
#include "gauge_model.h"
#include "passwords.h"
#include "pro_page.h"
#include "sbs_write_editor.h"
#include "scripted_dialogs.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Rig starts the main window through the fixture, in production-test mode when tester is true. It
// then stops the scan timer and clears PartSealed, so each test begins unsealed with no scan
// running. The references only shorten access to the fixture's members.
struct Rig {
    MainWindowFixture fx;
    GaugeModel &gauge = fx.gauge;
    AppState &state = fx.state;
    ScriptedDialogs &dialogs = fx.dialogs;
    // Declared after fx because members initialise in declaration order, so the fixture exists
    // before start() or startTester() runs to bind this reference.
    Form2 &form;
    explicit Rig(bool tester = false) : form(tester ? fx.startTester() : fx.start())
    {
        // With the timer off at the start, a test can check whether an action restarts it: seal
        // does, while unseal and reset do not.
        form.SetScanTimer(false);
        state.PartSealed = false;
    }
};
} // namespace

class TestForm2DeviceMenus : public QObject {
    Q_OBJECT
private slots:
    void sealUnsealReset()
    {
        Rig r;
        QVERIFY(r.form.mnuOptionsSeal->isEnabled());
        QVERIFY(r.form.mnuOptionsUnseal->isEnabled());
        QVERIFY(r.form.mnuSpecialOptionsReset->isEnabled());
        // The boot-ROM jump stays in the menu, hidden and disabled.
        QVERIFY(!r.form.mnuSpecialOptionsMonitor->isVisible());
        QVERIFY(!r.form.mnuSpecialOptionsMonitor->isEnabled());
        QVERIFY(r.form.mnuSpecialOptions->actions().contains(r.form.mnuSpecialOptionsMonitor));

        // Seal asks for confirmation, and the queued Yes answers it. A sealed pack is reported in
        // status panel 3, and the paused scan is running again afterwards.
        r.dialogs.answers << Dialogs::Yes;
        r.form.mnuOptionsSeal->trigger();
        QVERIFY(r.gauge.sealed());
        QVERIFY(r.state.PartSealed);
        QCOMPARE(r.form.panelText(3), QString("Pack is Sealed"));
        QVERIFY(r.form.tmrScan->isActive());

        r.form.tmrScan->stop();
        // Unseal opens the log-in dialog. The scripted handler fills in the ID and password and
        // presses OK, then returns the dialog's result as if an operator had done so.
        r.dialogs.dialogs << [](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtUID->setText("0414");
            l.txtPW->setText("3672");
            l.cmdOK_Click(0);
            return l.result();
        };
        r.form.mnuOptionsUnseal->trigger();
        QVERIFY(!r.gauge.sealed());
        QVERIFY(!r.state.PartSealed);
        QCOMPARE(r.form.panelText(3), QString("Pack is Unsealed"));
        QVERIFY(!r.form.tmrScan->isActive()); // Unseal does not resume

        // With ScanMode 0, reset must not restart the scan. The gauge counts exactly one reset.
        r.state.ScanMode = 0;
        r.form.mnuSpecialOptionsReset->trigger();
        QCOMPARE(r.gauge.resetCount(), 1);
        QVERIFY(!r.form.tmrScan->isActive());
    }

    void logInAndChangePassword()
    {
        Rig r(true); // the log-in items exist in production-test mode
        // No master plan in the working folder: start-up says so.
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Invalid Data File. Please insure vk4410EV.tst is installed in the "
                             "application directory."});
        // The start-up message is cleared so that the later check sees only the change-password
        // message.
        r.dialogs.messages.clear();
        QCOMPARE(r.form.mnuLogIn->text(), QString("&Log In"));
        QVERIFY(!r.form.mnuChangePassword->isEnabled());
        // A good log-in sets LoggedIn, flips the same item's caption to Log Off and enables Change
        // Password.
        r.dialogs.dialogs << [](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtUID->setText("op");
            l.txtPW->setText("kwoz");
            l.cmdOK_Click(0);
            return l.result();
        };
        r.form.mnuLogIn->trigger();
        QVERIFY(r.state.LoggedIn);
        QCOMPARE(r.form.mnuLogIn->text(), QString("&Log Off"));
        QVERIFY(r.form.mnuChangePassword->isEnabled());

        // Both password boxes carry the same new text. The form accepts it and stores it where
        // CheckLoginPassword finds it through the ini file.
        r.dialogs.dialogs << [](QDialog &d) {
            auto &c = static_cast<frmChangePassword &>(d);
            c.txtPW[0]->setText("line 4");
            c.txtPW[1]->setText("line 4");
            c.cmdOK_Click(0);
            return c.result();
        };
        r.form.mnuChangePassword->trigger();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"New Password Accepted"});
        QVERIFY(CheckLoginPassword("line 4", r.state.IniFileName));

        // The same item now logs off, which undoes all three effects of logging in.
        r.form.mnuLogIn->trigger();
        QVERIFY(!r.state.LoggedIn);
        QCOMPARE(r.form.mnuLogIn->text(), QString("&Log In"));
        QVERIFY(!r.form.mnuChangePassword->isEnabled());
    }

    void proPage()
    {
        Rig r;
        ProPage &pro = *r.form.picPro;
        // The read-address box takes two hex digits and the write-data box four, one byte of
        // address and one 16-bit word of data.
        QCOMPARE(pro.txtReadSMBusWordAdr->maxLength(), 2);
        QCOMPARE(pro.txtWriteSMBusWordDat->maxLength(), 4);
        QCOMPARE(pro.fraReadSMBusWord->title(), QString("Read SMBus Word"));
        QCOMPARE(pro.fraReadSMBusBlock->title(), QString("Read SMBus Block"));
        QCOMPARE(pro.fraWriteSMBusWord->title(), QString("Write SMBus Word"));

        // Word 0x0D holds 0xFFFE, which comes back as FFFE in hex and 65534 in decimal.
        r.gauge.setWord(0x0D, 0xFFFE);
        pro.txtReadSMBusWordAdr->setText("0D");
        pro.cmdReadSMBusWord->click();
        QCOMPARE(pro.txtReadSMBusWordHex->text(), QString("FFFE"));
        QCOMPARE(pro.txtReadSMBusWordDec->text(), QString("65534"));

        // Each block byte is shown as two hex digits: "AB" is 0x41 then 0x42, giving 4142.
        r.gauge.setBlock(0x20, "AB");
        pro.txtReadSMBusBlockAdr->setText("20");
        pro.cmdReadSMBusBlock->click();
        QCOMPARE(pro.txtReadSMBusBlock->text(), QString("4142"));

        // A read the gauge does not answer leaves the boxes empty.
        r.gauge.injectError(0x0304, -1, 0x0D);
        pro.cmdReadSMBusWord->click();
        QCOMPARE(pro.txtReadSMBusWordHex->text(), QString());
        QCOMPARE(pro.txtReadSMBusWordDec->text(), QString());
        // The fault is cleared so that the writes below reach the gauge.
        r.gauge.clearFaults();

        // With the address box empty, writing 062B leaves the gauge sealed, and the status panel
        // follows at once.
        pro.txtWriteSMBusWordAdr->setText("");
        pro.txtWriteSMBusWordDat->setText("062B");
        pro.cmdWriteSMBusWord->click();
        QVERIFY(r.gauge.sealed());
        QCOMPARE(r.form.panelText(3), QString("Pack is Sealed"));

        // G1 is not hex, so the write stops at a message and never reaches the gauge.
        pro.txtWriteSMBusWordAdr->setText("G1");
        pro.cmdWriteSMBusWord->click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Please enter a valid hex address"});
    }

    void sbsValueCellEditsTheGauge()
    {
        Rig r;
        r.form.show();
        r.form.txtPage_Click(0);
        FlexGrid *grid = r.form.gSBS[0];
        QLineEdit *editor = r.form.sbsWriteEditor->txtSbsWrite;
        // This is row 4, column 1 of the first SBS grid, which the test expects to map to gauge
        // word 0x03. Clicking it opens the write editor and sets CommBusy while the editor is
        // open.
        const QPoint cell = grid->visualRect(grid->model()->index(4, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(editor->isVisible());
        QVERIFY(r.state.CommBusy);
        editor->setText("7fff");
        // Return writes 0x7FFF to word 0x03, shows it upper-case in the cell, clears CommBusy and
        // hides the editor.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(r.gauge.word(0x03), quint16(0x7FFF));
        QCOMPARE(grid->TextMatrix(4, 1), QString("7FFF"));
        QVERIFY(!r.state.CommBusy);
        QVERIFY(!editor->isVisible());
    }

    void proPageBoxesSelectAllOnFocus()
    {
        Rig r;
        r.form.show();
        r.form.picPro->show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.form));
        QLineEdit *box = r.form.picPro->txtWriteSMBusWordDat;
        box->setText("1234");
        // The cursor is placed mid-text with nothing selected, so any selection after the click
        // comes from the box's own focus handling.
        box->setCursorPosition(2);
        box->deselect();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        // QTRY_COMPARE waits, because the selection need not be in place when the click returns.
        QTRY_COMPARE(box->selectedText(), QString("1234"));
        // Typing replaces the whole selected text, so the box holds only the new digit.
        QTest::keyClicks(box, "5");
        QCOMPARE(box->text(), QString("5"));
    }
};

QTEST_MAIN(TestForm2DeviceMenus)
#include "test_form2_device_menus.moc"
