/*
 * Drives the main window's page tabs on a fixture with a simulated gauge, and checks what one tab
 * click does: which page widget shows, whether the scan timer runs, whether the seal state is read
 * into status panel 3, which Data Flash file items are enabled, and where the tab outline and tab
 * labels move. Each test builds its own MainWindowFixture and starts either the normal or the
 * tester form, so no state carries from one test to the next. Further tests cover the menu
 * patterns that enable subsets of tabs, hover highlighting of tab text, and real mouse clicks on
 * the tab labels.
 */
#include "support/main_window_fixture.h"

#include "calibration_page.h"
#include "event_label.h"
#include "flash_page.h"
#include "gauge_commands.h"
#include "pro_page.h"
#include "sbs_page.h"
#include "system_page.h"
#include "tab_shape.h"
#include "test_page.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Joins the objectName of every page that is not hidden, so a compare catches two pages shown at
// once as well as the wrong page; e.g. "picSBS,picFlash" fails against "picSBS".
QString shownPage(Form2 &f)
{
    QStringList shown;
    for (QWidget *page :
         {static_cast<QWidget *>(f.picSBS), static_cast<QWidget *>(f.picFlash),
          static_cast<QWidget *>(f.picPro), static_cast<QWidget *>(f.picCalibration),
          static_cast<QWidget *>(f.picTest), static_cast<QWidget *>(f.picSystem)})
        if (!page->isHidden())
            shown << page->objectName();
    return shown.join(QLatin1Char(','));
}

// The hover tests tell the highlighted tab (red) from the rest (grey E0E0E0) by this active
// WindowText colour.
QColor textColor(QWidget *w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }
} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    // One click on a tab, from the start-up state (the SBS or Test page),
    // with the seal bit set in the gauge.
    void pageSwitch_data()
    {
        // tester picks the tester start-up, where tabs 0, 1 and 2 lead to the Test, production
        // Data Flash and System pages; the columns after page give the expected outcome of the
        // click.
        QTest::addColumn<bool>("tester");
        QTest::addColumn<int>("scanMode");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("sealRead");
        QTest::addColumn<bool>("fileItems");
        QTest::addColumn<bool>("panel4Cleared");
        QTest::addColumn<bool>("fuelLevel");
        QTest::addColumn<bool>("calibrationActive");

        // The scanning rows expect the timer active with no toggle, so start() leaves scanning on
        // and only scanMode 0 needs the toggle.
        QTest::newRow("SBS, scanning")
            << false << 1 << 0 << "picSBS" << true << false << false << false << true << false;
        QTest::newRow("SBS, not scanning")
            << false << 0 << 0 << "picSBS" << false << false << false << false << true << false;
        QTest::newRow("Data Flash, scanning")
            << false << 1 << 1 << "picFlash" << true << true << true << true << false << false;
        QTest::newRow("Data Flash, not scanning")
            << false << 0 << 1 << "picFlash" << false << true << true << true << false << false;
        // Pro stops the timer in both rows, while both Calibration rows expect it running even
        // when scanning was off beforehand.
        QTest::newRow("Pro, scanning")
            << false << 1 << 2 << "picPro" << false << true << false << true << false << false;
        QTest::newRow("Pro, not scanning")
            << false << 0 << 2 << "picPro" << false << true << false << true << false << false;
        QTest::newRow("Calibration, scanning") << false << 1 << 3 << "picCalibration" << true
                                               << true << false << true << false << true;
        QTest::newRow("Calibration, not scanning") << false << 0 << 3 << "picCalibration" << true
                                                   << true << false << true << false << true;
        // In tester rows scanMode is ignored, and the file items are expected off whatever
        // fileItems says, because pageSwitch ands them with !tester.
        QTest::newRow("Test") << true << 0 << 0 << "picTest" << false << false << false << false
                              << false << false;
        QTest::newRow("production Data Flash")
            << true << 0 << 1 << "picFlash" << false << false << true << true << false << false;
        QTest::newRow("System") << true << 0 << 2 << "picSystem" << false << false << false << false
                                << false << false;
    }
    void pageSwitch()
    {
        QFETCH(bool, tester);
        QFETCH(int, scanMode);
        QFETCH(int, tab);
        QFETCH(QString, page);
        QFETCH(bool, scanning);
        QFETCH(bool, sealRead);
        QFETCH(bool, fileItems);
        QFETCH(bool, panel4Cleared);
        QFETCH(bool, fuelLevel);
        QFETCH(bool, calibrationActive);

        MainWindowFixture fx;
        Form2 &f = tester ? fx.startTester() : fx.start();
        if (!tester && scanMode == 0)
            f.mnuOptionsScanOnOff_Click(0);
        // Loaded flash data and a sealed gauge are set after start-up, and readsBefore is taken
        // then, so the seal check counts only reads made by the click itself.
        fx.state.FlashDataLoaded = true;
        fx.gauge.setSealed(true);
        const int readsBefore = fx.sealReads();
        // Marker texts in panels 3 and 4 show whether the click overwrote panel 3 or cleared panel
        // 4.
        f.setPanelText(3, QStringLiteral("before"));
        f.setPanelText(4, QStringLiteral("AFE"));
        // The flag is preset to the opposite of the expected value, so a match after the click
        // proves the click set it.
        f.CalibrationPageActive = !calibrationActive;

        f.txtPage_Click(tab);

        QCOMPARE(shownPage(f), page);
        QCOMPARE(f.tmrScan->isActive(), scanning);
        // A tab that reads the seal reads it exactly once; every other tab reads it zero times.
        QCOMPARE(fx.sealReads() - readsBefore, sealRead ? 1 : 0);
        if (sealRead) {
            QCOMPARE(fx.state.PartSealed, true);
            QCOMPARE(f.panelText(3), QStringLiteral("Pack is Sealed"));
        } else {
            QCOMPARE(f.panelText(3), QStringLiteral("before"));
        }
        QCOMPARE(f.mnuFileOpenDataFlash->isEnabled(), fileItems && !tester);
        QCOMPARE(f.mnuFileSaveDataFlash->isEnabled(), fileItems && !tester);
        QCOMPARE(f.panelText(4), panel4Cleared ? QString() : QStringLiteral("AFE"));
        if (!tester) {
            // The fuel-level bar, its two labels and the calibration flag are checked only on the
            // normal form.
            QCOMPARE(!f.lblGeneric[3]->isHidden(), fuelLevel);
            QCOMPARE(!f.lblGeneric[2]->isHidden(), fuelLevel);
            QCOMPARE(!f.pbRSOC->isHidden(), fuelLevel);
            QCOMPARE(f.CalibrationPageActive, calibrationActive);
        }
        // The outline and the frame of strips follow the tab.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.shpPage[i]->borderWidth(), i == tab ? 4 : 1);
        // Only the selected tab has the thick border (4 against 1), and its colour is red.
        QCOMPARE(f.shpPage[tab]->borderColor(), QColor(255, 0, 0));
        // Labels shift by 1200 units per tab, divided by 15 into pixels; e.g. tab 1 puts labels 0,
        // 2 and 3 at qRound(1710/15.0) = 114 and label 1 at qRound(2520/15.0) = 168.
        QCOMPARE(f.txtTab[0]->y(), qRound((510 + 1200 * tab) / 15.0));
        QCOMPARE(f.txtTab[2]->y(), f.txtTab[0]->y());
        QCOMPARE(f.txtTab[3]->y(), f.txtTab[0]->y());
        QCOMPARE(f.txtTab[1]->y(), qRound((1320 + 1200 * tab) / 15.0));
        // Focus moves to cmdFocus; the check only binds while the window is active.
        QVERIFY(f.focusWidget() == f.cmdFocus || !f.isActiveWindow());
    }

    // With no flash data loaded, the Data Flash tab enables Open but not Save, whereas loaded data
    // enables both.
    void saveItemFollowsLoadedFlashData()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        fx.state.FlashDataLoaded = false;
        f.txtPage_Click(1);
        QVERIFY(f.mnuFileOpenDataFlash->isEnabled());
        QVERIFY(!f.mnuFileSaveDataFlash->isEnabled());
    }

    // The gauge starts unsealed; a second click on the tab already shown reads the seal again, so
    // the panel follows the change made between the two clicks.
    void sameTabAgainReadsTheSealAgain()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.txtPage_Click(2);
        QCOMPARE(f.panelText(3), QStringLiteral("Pack is Unsealed"));
        QVERIFY(!fx.state.PartSealed);
        fx.gauge.setSealed(true);
        f.txtPage_Click(2);
        QCOMPARE(fx.sealReads(), 2);
        QVERIFY(fx.state.PartSealed);
        QCOMPARE(f.panelText(3), QStringLiteral("Pack is Sealed"));
    }

    // A silent board makes the Calibration tab's seal read fail; the earlier sealed state and
    // panel 3 are kept, and panel 1 reports the missing reply.
    void failedSealReadKeepsTheKnownState()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        fx.state.PartSealed = true;
        f.setPanelText(3, QStringLiteral("Pack is Sealed"));
        fx.board1.injectFault({BoardSimulator::Fault::Silence, 0, 0}, -1);
        f.txtPage_Click(3);
        // scan ticks may read the Calibration page's values between attempts
        QCOMPARE(fx.sealReads(), 5);
        QVERIFY(fx.state.PartSealed);
        QCOMPARE(f.panelText(3), QStringLiteral("Pack is Sealed"));
        QCOMPARE(f.panelText(1), QStringLiteral("No RS-232 Response"));
    }

    // Leaving SBS hides the fuel bar, and coming back shows the bar and both labels again, with
    // Open still disabled on SBS.
    void leavingAndReturningToSbsShowsTheFuelLevel()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.txtPage_Click(1);
        QVERIFY(f.pbRSOC->isHidden());
        f.txtPage_Click(0);
        QVERIFY(!f.pbRSOC->isHidden());
        QVERIFY(!f.lblGeneric[2]->isHidden());
        QVERIFY(!f.lblGeneric[3]->isHidden());
        QVERIFY(!f.mnuFileOpenDataFlash->isEnabled());
    }

    // Each row gives a mode and the enabled state of the four tabs after it; 100 enables all four.
    void setMenuPattern_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("0") << 0 << QList<bool>{true, false, false, false};
        QTest::newRow("1") << 1 << QList<bool>{false, true, false, false};
        QTest::newRow("3") << 3 << QList<bool>{false, false, false, true};
        QTest::newRow("100") << 100 << QList<bool>{true, true, true, true};
    }
    void setMenuPattern()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, enabled);
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // Starting from pattern 3 gives every row the same known state, so row "0" also proves
        // that tab 3 is disabled again.
        f.SetMenuPattern(3);
        f.SetMenuPattern(mode);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.txtPage[i]->isEnabled(), enabled[i]);
    }

    // With only tab 3 enabled, a click on disabled tab 0 leaves the Calibration page up; a click
    // on tab 3 switches again and restarts the timer stopped beforehand.
    void lockedTabStillSwitchesToItsOwnPage()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.txtPage_Click(3);
        f.SetMenuPattern(3);
        f.tmrScan->stop();
        QTest::mouseClick(f.txtPage[0], Qt::LeftButton);
        QCOMPARE(shownPage(f), QStringLiteral("picCalibration"));
        QTest::mouseClick(f.txtPage[3], Qt::LeftButton);
        QCOMPARE(shownPage(f), QStringLiteral("picCalibration"));
        QVERIFY(f.tmrScan->isActive());
    }

    void hoverHighlight()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // txtPage_MouseMove turns its tab red and every other tab grey.
        f.txtPage_MouseMove(2);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(textColor(f.txtPage[i]),
                     i == 2 ? QColor(255, 0, 0) : QColor(0xE0, 0xE0, 0xE0));
        f.txtPage_MouseMove(1);
        QCOMPARE(textColor(f.txtPage[2]), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(textColor(f.txtPage[1]), QColor(255, 0, 0));
        // Over a page the highlight stays; over the bare window it goes.
        f.picPro->show();
        QTest::mouseMove(f.picSBS, QPoint(20, 20));
        QCOMPARE(textColor(f.txtPage[1]), QColor(255, 0, 0));
        f.Form_MouseMove();
        QCOMPARE(textColor(f.txtPage[1]), QColor(0xE0, 0xE0, 0xE0));
    }

    void clickOnATabRunsTheSwitch()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // A real mouse click on a tab label reaches the same switch as txtPage_Click.
        QTest::mouseClick(f.txtPage[2], Qt::LeftButton);
        QCOMPARE(shownPage(f), QStringLiteral("picPro"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestPages)
#include "test_pages.moc"
