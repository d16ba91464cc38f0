/*
 * Checks the main window's menu items and mouse handlers against the simulated hardware. The
 * recurring rule is the scan timer: opening a menu pauses it and leaves ScanMode at 1. A paused
 * scan resumes only through the items in resumingItems, through a chosen colour, or through
 * pointer movement over the SBS page, and only while ScanMode is 1. Production-test mode never
 * resumes it. Other tests follow the comm-port choice between serial ports and USB into the bus,
 * the timer interval and the saved settings. The rest cover the background colour, help display
 * and program exit, each test building a fresh fixture and form.
 */
#include "support/main_window_fixture.h"

#include "calibration_page.h"
#include "event_label.h"
#include "flash_page.h"
#include "form_surface.h"
#include "frm_about.h"
#include "pro_page.h"
#include "sbs_page.h"
#include "system_page.h"
#include "test_page.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPlainTextEdit>

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>

namespace {
using Handler = std::function<void(Form2 &)>;

// The menu items and what each does with a paused scan.
const std::map<QString, Handler> &items()
{
    // Keys are names used for data rows. A number in brackets is the index passed to that item's
    // handler, and the "cancelled" entry runs with no colour queued, so the colour dialog gives
    // nothing back. std::map keeps the rows in key order.
    static const std::map<QString, Handler> table = {
        {"mnuFileOpenTestPlan", [](Form2 &f) { f.mnuFileOpenTestPlan_Click(); }},
        {"mnuFileSaveTestPlan", [](Form2 &f) { f.mnuFileSaveTestPlan_Click(); }},
        {"mnuFileOpenDataFlash", [](Form2 &f) { f.mnuFileOpenDataFlash_Click(); }},
        {"mnuFileSaveDataFlash", [](Form2 &f) { f.mnuFileSaveDataFlash_Click(); }},
        {"mnuLog", [](Form2 &f) { f.mnuLog_Click(); }},
        {"mnuLogIn", [](Form2 &f) { f.mnuLogIn_Click(); }},
        {"mnuClearResults", [](Form2 &f) { f.mnuClearResults_Click(); }},
        {"mnuChangePassword", [](Form2 &f) { f.mnuChangePassword_Click(); }},
        {"mnuOptionsAutoCycleOnOff(0)", [](Form2 &f) { f.mnuOptionsAutoCycleOnOff_Click(0); }},
        {"mnuOptionsAutoCycleParams", [](Form2 &f) { f.mnuOptionsAutoCycleParams_Click(); }},
        {"mnuOptionsManualLoadOnOff(1)", [](Form2 &f) { f.mnuOptionsManualLoadOnOff_Click(1); }},
        {"mnuOptionsLograte", [](Form2 &f) { f.mnuOptionsLograte_Click(); }},
        {"mnuOptionsCommportSelect(2)", [](Form2 &f) { f.mnuOptionsCommportSelect_Click(2); }},
        {"mnuOptionsSeal", [](Form2 &f) { f.mnuOptionsSeal_Click(); }},
        {"mnuOptionsUnseal", [](Form2 &f) { f.mnuOptionsUnseal_Click(); }},
        {"mnuOptionsSetBackColor cancelled", [](Form2 &f) { f.mnuOptionsSetBackColor_Click(); }},
        {"mnuSpecialOptionsReset", [](Form2 &f) { f.mnuSpecialOptionsReset_Click(); }},
        {"mnuSpecialOptionsCalcBoardOffset",
         [](Form2 &f) { f.mnuSpecialOptionsCalcBoardOffset_Click(); }},
        {"mnuRepairFlash", [](Form2 &f) { f.mnuRepairFlash_Click(); }},
        {"mnuHelpAbout", [](Form2 &f) { f.mnuHelpAbout_Click(); }},
        {"mnuHelpIndex", [](Form2 &f) { f.mnuHelpIndex_Click(); }},
    };
    // A function-local static is built once, on first call, and shared by every test.
    return table;
}

// These items restart a paused scan when ScanMode is 1. Any item not named here leaves the timer
// stopped. Each name must match an items() key exactly, or that item is silently checked as
// non-resuming.
const QStringList resumingItems = {"mnuFileOpenDataFlash",
                                   "mnuFileSaveDataFlash",
                                   "mnuLog",
                                   "mnuOptionsAutoCycleOnOff(0)",
                                   "mnuOptionsManualLoadOnOff(1)",
                                   "mnuOptionsLograte",
                                   "mnuOptionsCommportSelect(2)",
                                   "mnuOptionsSeal",
                                   "mnuSpecialOptionsReset",
                                   "mnuSpecialOptionsCalcBoardOffset",
                                   "mnuRepairFlash",
                                   "mnuHelpAbout",
                                   "mnuHelpIndex"};
} // namespace

class TestMenus : public QObject {
    Q_OBJECT

private slots:
    // Each row opens a different menu on a different page, so the pause does not depend on the
    // page.
    void openingAMenuPausesTheScan_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("tab");
        QTest::newRow("File on SBS") << "mnuFile" << 0;
        QTest::newRow("Options on Data Flash") << "mnuOptions" << 1;
        QTest::newRow("Help on Calibration") << "mnuHelp" << 3;
    }
    void openingAMenuPausesTheScan()
    {
        QFETCH(QString, menu);
        QFETCH(int, tab);
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.txtPage_Click(tab);
        QVERIFY(f.tmrScan->isActive());
        // aboutToShow is emitted directly, so no real popup has to open. The scan stops, and
        // ScanMode stays at 1 for the item chosen next.
        emit f.findChild<QMenu *>(menu)->aboutToShow();
        QVERIFY(!f.tmrScan->isActive());
        QCOMPARE(fx.state.ScanMode, 1);
    }

    // Every item with ScanMode 1 and 0, on the SBS page with the scan paused.
    void resumeByMenuItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("scanMode");
        QTest::addColumn<bool>("resumes");
        // Every item gets two rows. With ScanMode 0, none of them resumes, whatever the list says.
        for (const auto &entry : items()) {
            const bool resumes = resumingItems.contains(entry.first);
            QTest::addRow("%s, scanning", qPrintable(entry.first)) << entry.first << 1 << resumes;
            QTest::addRow("%s, not scanning", qPrintable(entry.first)) << entry.first << 0 << false;
        }
    }
    void resumeByMenuItem()
    {
        QFETCH(QString, item);
        QFETCH(int, scanMode);
        QFETCH(bool, resumes);
        MainWindowFixture fx;
        Form2 &f = fx.start();
        fx.state.ScanMode = scanMode;
        // Opening Options pauses the scan first, so the item under test is the only thing that
        // could restart it.
        f.mnuOptions_Click();
        // at() throws on a name missing from the table rather than adding an empty handler.
        items().at(item)(f);
        QCOMPARE(f.tmrScan->isActive(), resumes);
        // The About item opens a window, which is closed here when present.
        if (f.AboutWindow())
            f.AboutWindow()->close();
    }

    void chosenBackgroundColourResumes()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // With red queued, the dialog returns a colour, and a chosen colour resumes the scan. Only
        // the cancelled case is in items().
        fx.dialogs.colors << QColor(Qt::red);
        f.mnuOptions_Click();
        f.mnuOptionsSetBackColor_Click();
        QVERIFY(f.tmrScan->isActive());
    }

    void productionTestNeverResumes()
    {
        MainWindowFixture fx;
        // In production-test mode every item, the colour choice, every mouse handler and pages 0
        // to 2 run in turn. The scan never starts, and staticReads stays 0.
        Form2 &f = fx.startTester();
        for (const auto &entry : items())
            entry.second(f);
        fx.dialogs.colors << QColor(Qt::red);
        f.mnuOptionsSetBackColor_Click();
        f.Form_MouseMove();
        f.Image1_MouseMove();
        f.Image1_Click();
        f.picSBS_MouseMove();
        f.txtTab_MouseMove(0);
        f.txtTab_Click(0);
        for (int tab : {0, 1, 2})
            f.txtPage_Click(tab);
        QVERIFY(!f.tmrScan->isActive());
        QCOMPARE(fx.form->staticReads, 0);
        if (f.AboutWindow())
            f.AboutWindow()->close();
    }

    // Pointer movement resumes only on the SBS page with ScanMode 1.
    void resumeByMouse_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("scanMode");
        QTest::addColumn<bool>("resumes");
        for (const char *source :
             {"window", "banner", "banner click", "SBS page", "strip", "strip click"}) {
            // Each pointer source is tried three ways. Only the SBS page with ScanMode 1 resumes.
            QTest::addRow("%s, SBS", source) << source << 0 << 1 << true;
            QTest::addRow("%s, SBS, not scanning", source) << source << 0 << 0 << false;
            QTest::addRow("%s, Data Flash", source) << source << 1 << 1 << false;
        }
        // Pointer movement over a page tab never resumes, even on the SBS page with scanning on.
        QTest::newRow("tab, SBS") << "tab" << 0 << 1 << false;
    }
    void resumeByMouse()
    {
        QFETCH(QString, source);
        QFETCH(int, tab);
        QFETCH(int, scanMode);
        QFETCH(bool, resumes);
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.txtPage_Click(tab);
        fx.state.ScanMode = scanMode;
        // Opening File pauses the scan before the pointer event.
        f.mnuFile_Click();
        if (source == "window")
            emit f.surface->mouseMoved();
        else if (source == "banner")
            emit f.Image1->mouseMoved();
        else if (source == "banner click")
            emit f.Image1->clicked();
        else if (source == "SBS page")
            emit f.picSBS->mouseMoved();
        else if (source == "strip")
            emit f.txtTab[2]->mouseMoved();
        else if (source == "strip click")
            emit f.txtTab[1]->clicked();
        else if (source == "tab")
            emit f.txtPage[0]->mouseMoved();
        QCOMPARE(f.tmrScan->isActive(), resumes);
    }

    // Page 3 runs the scan even after Scan Off. A menu pauses it, pointer movement does not bring
    // it back because that needs the SBS page and ScanMode 1, and clicking page 3 again restarts
    // it.
    void calibrationPageScansWithoutScanMode()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.mnuOptionsScanOnOff_Click(0);
        f.txtPage_Click(3);
        QVERIFY(f.tmrScan->isActive());
        f.mnuHelp_Click();
        QVERIFY(!f.tmrScan->isActive());
        f.Form_MouseMove();
        f.Image1_MouseMove();
        f.picSBS_MouseMove();
        QVERIFY(!f.tmrScan->isActive());
        f.txtPage_Click(3);
        QVERIFY(f.tmrScan->isActive());
    }

    void scanOffAndOn()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // AutoCycle is on with its item 0 unchecked, and manual load item 1 is checked, so the
        // test can show what Scan Off changes.
        fx.state.AutoCycleOn = true;
        f.mnuOptionsAutoCycleOnOff[0]->setChecked(false);
        f.mnuOptionsManualLoadOnOff[1]->setChecked(true);
        // Scan Off sets ScanMode 0 and checks and disables item 0 as the current choice. It turns
        // auto-cycle off, checks its Off item and shows AutoCycle Off in panel 2.
        f.mnuOptionsScanOnOff_Click(0);
        QVERIFY(!f.tmrScan->isActive());
        QCOMPARE(fx.state.ScanMode, 0);
        QVERIFY(f.mnuOptionsScanOnOff[0]->isChecked() && !f.mnuOptionsScanOnOff[0]->isEnabled());
        QVERIFY(!f.mnuOptionsScanOnOff[1]->isChecked() && f.mnuOptionsScanOnOff[1]->isEnabled());
        QCOMPARE(fx.state.AutoCycleOn, false);
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[1]->isChecked());
        QCOMPARE(f.panelText(2), QStringLiteral("AutoCycle Off"));
        QVERIFY(f.mnuOptionsManualLoadOnOff[1]->isChecked()); // the line is left alone

        // On from the Pro page runs the scan there and clears a stale busy flag.
        f.txtPage_Click(2);
        fx.state.CommBusy = true;
        // Scan On swaps which item is checked and disabled.
        f.mnuOptionsScanOnOff_Click(1);
        QVERIFY(f.tmrScan->isActive());
        QCOMPARE(fx.state.ScanMode, 1);
        QCOMPARE(fx.state.CommBusy, false);
        QVERIFY(!f.mnuOptionsScanOnOff[0]->isChecked() && f.mnuOptionsScanOnOff[0]->isEnabled());
        QVERIFY(f.mnuOptionsScanOnOff[1]->isChecked() && !f.mnuOptionsScanOnOff[1]->isEnabled());
    }

    void scanOffOnUsbLeavesPanel2()
    {
        MainWindowFixture fx;
        // Comm Port 11 selects USB, as commPortToUsbAndBack shows. Scan Off then leaves panel 2
        // untouched, unlike the serial case in scanOffAndOn.
        fx.setting("system", "Comm Port", "11");
        Form2 &f = fx.start();
        f.setPanelText(2, QStringLiteral("x"));
        f.mnuOptionsScanOnOff_Click(0);
        QCOMPARE(f.panelText(2), QStringLiteral("x"));
    }

    void commPortToUsbAndBack()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // Start-up reads the static data once. Each port selection below adds one read.
        QCOMPARE(fx.form->staticReads, 1);
        const qint64 before = fx.clock.monotonicMs();

        // Item 3 is USB. The switch waits at least 1000 ms on the fixture clock, closes the serial
        // port and opens the adapter once. It drops the scan interval to 10 ms, hides auto-cycle
        // and saves the port as 11.
        f.mnuOptionsCommportSelect_Click(3);
        QVERIFY(fx.clock.monotonicMs() - before >= 1000);
        QVERIFY(!fx.serial.PortOpen());
        QCOMPARE(fx.adapterCalls(Velkor::OpOpen), 1);
        QVERIFY(fx.state.bUseUSB);
        QCOMPARE(f.tmrScan->interval(), 10);
        QVERIFY(f.tmrScan->isActive());
        QVERIFY(!f.mnuOptionsAutoCycle->menuAction()->isVisible());
        QVERIFY(f.mnuOptionsCommportSelect[3]->isChecked());
        QVERIFY(!f.mnuOptionsCommportSelect[3]->isEnabled());
        QVERIFY(!f.mnuOptionsCommportSelect[1]->isChecked());
        QVERIFY(f.mnuOptionsCommportSelect[1]->isEnabled());
        // The section is named "System" here and "system" elsewhere, and both reads give the same
        // stored value.
        QCOMPARE(fx.setting("System", "Comm Port"), QStringLiteral("11"));
        QCOMPARE(fx.form->staticReads, 2);
        // The file keeps CRLF line ends, and Write Delay stays ahead of the rewritten Comm Port
        // line.
        QVERIFY(fx.iniBytes().startsWith("[system]\r\nWrite Delay=0.07\r\nComm Port=11\r\n"));

        // Back to serial port 2, the adapter is left open and the interval returns to 100 ms.
        // Auto-cycle shows again, and this is the third static read.
        f.mnuOptionsCommportSelect_Click(2);
        QCOMPARE(fx.adapterCalls(Velkor::OpClose), 0); // the USB interface stays open
        QCOMPARE(fx.adapter.openName(), QStringLiteral("SIM-USB"));
        QCOMPARE(fx.serial.commPort(), 2);
        QVERIFY(fx.serial.PortOpen());
        QVERIFY(!fx.state.bUseUSB);
        QCOMPARE(f.tmrScan->interval(), 100);
        QVERIFY(f.mnuOptionsAutoCycle->menuAction()->isVisible());
        QVERIFY(f.mnuOptionsCommportSelect[2]->isChecked());
        QVERIFY(!f.mnuOptionsCommportSelect[3]->isChecked());
        QCOMPARE(fx.setting("system", "Comm Port"), QStringLiteral("2"));
        QCOMPARE(fx.form->staticReads, 3);

        // The bus follows the choice at once.
        fx.board1.clearRequests();
        fx.adapter.clearCalls();
        quint8 h = 0, l = 0;
        QCOMPARE(f.bus().CommReadWord(0x09, h, l), Status::Ok);
        QCOMPARE(fx.board2.requests().size(), 1);
        QVERIFY(fx.board1.requests().isEmpty());
        QVERIFY(fx.adapter.calls().isEmpty());
    }

    // A port in use that is not open (no device at start, or one that did
    // not open when chosen) stays ticked but can be chosen again; once open,
    // its item is disabled as usual.
    void closedPortInUseCanBeChosenAgain()
    {
        MainWindowFixture fx;
        // The real path is saved for later, and port 1 is pointed at a missing file so it fails to
        // open. ignoreMessage expects the warning that follows.
        const QByteArray board1 = qgetenv("VK4410_COM1");
        qputenv("VK4410_COM1", fx.dir.filePath("absent").toLocal8Bit());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("serial port 1 .*absent"));
        Form2 &f = fx.start();
        QAction *port1 = f.mnuOptionsCommportSelect[1];
        QVERIFY(!fx.serial.PortOpen());
        QVERIFY(port1->isChecked());
        QVERIFY(port1->isEnabled());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("serial port 1 .*absent"));
        port1->trigger();
        QVERIFY(!fx.serial.PortOpen());
        QVERIFY(port1->isChecked());
        QVERIFY(port1->isEnabled());

        // Once the path is restored, the same item opens the port and becomes disabled. Three
        // static reads means start-up plus both selections, the failed one included.
        qputenv("VK4410_COM1", board1);
        port1->trigger();
        QVERIFY(fx.serial.PortOpen());
        QVERIFY(port1->isChecked());
        QVERIFY(!port1->isEnabled());
        QVERIFY(f.mnuOptionsCommportSelect[2]->isEnabled());
        QCOMPARE(fx.form->staticReads, 3);
    }

    // With the scan off, a port choice still reads the static data and saves the port, but leaves
    // the timer stopped.
    void commPortWithoutScanningStillReadsStaticData()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.mnuOptionsScanOnOff_Click(0);
        f.mnuOptionsCommportSelect_Click(1);
        QVERIFY(!f.tmrScan->isActive());
        QCOMPARE(fx.form->staticReads, 2);
        QCOMPARE(fx.setting("system", "Comm Port"), QStringLiteral("1"));
    }

    // In production-test mode, port 2 opens in text input mode. The autotest timer runs instead of
    // the scan, and no static data is read.
    void commPortInProductionTest()
    {
        MainWindowFixture fx;
        Form2 &f = fx.startTester();
        f.mnuOptionsCommportSelect_Click(2);
        QVERIFY(!f.tmrScan->isActive());
        QVERIFY(f.tmrAutotest->isActive());
        QCOMPARE(fx.form->staticReads, 0);
        QCOMPARE(fx.serial.commPort(), 2);
        QVERIFY(fx.serial.PortOpen());
        QCOMPARE(fx.serial.inputMode(), frmRS232::comInputModeText);
        // Auto-cycling is no production-test item, whatever the port.
        QVERIFY(!f.mnuOptionsAutoCycle->menuAction()->isVisible());
        f.mnuOptionsCommportSelect_Click(1);
        QVERIFY(!f.mnuOptionsAutoCycle->menuAction()->isVisible());
    }

    void usbSwitchWithoutInterface()
    {
        MainWindowFixture fx;
        // No adapter is listed. Choosing USB shows the cable message but still sets bUseUSB and
        // saves 11.
        fx.adapter.setList(0, QString());
        Form2 &f = fx.start();
        f.mnuOptionsCommportSelect_Click(3);
        QCOMPARE(fx.dialogs.messageTexts(),
                 QStringList{"USB Error. Insure USB cable is connected and Driver is working"});
        QVERIFY(fx.state.bUseUSB);
        QCOMPARE(fx.setting("system", "Comm Port"), QStringLiteral("11"));
    }

    void backgroundColour()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // Red is saved as 255, both in the setting and in BackColorValue. The six pages and tab
        // strips 0 and 3 take the colour.
        fx.dialogs.colors << QColor(255, 0, 0);
        f.mnuOptionsSetBackColor_Click();
        QCOMPARE(fx.setting("system", "Background Color"), QStringLiteral("255"));
        QCOMPARE(f.BackColorValue, QStringLiteral("255"));
        for (QWidget *w :
             {static_cast<QWidget *>(f.picSBS), static_cast<QWidget *>(f.picFlash),
              static_cast<QWidget *>(f.picPro), static_cast<QWidget *>(f.picCalibration),
              static_cast<QWidget *>(f.picTest), static_cast<QWidget *>(f.picSystem),
              static_cast<QWidget *>(f.txtTab[0]), static_cast<QWidget *>(f.txtTab[3])})
            QCOMPARE(w->palette().color(QPalette::Window), QColor(255, 0, 0));
        // Page tabs keep their own black background.
        QCOMPARE(f.txtPage[0]->palette().color(QPalette::Window), QColor(Qt::black));

        // The next start shows the same colour.
        fx.form.reset();
        fx.state = AppState(fx.clock);
        Form2 &again = fx.start();
        QCOMPARE(again.picFlash->palette().color(QPalette::Window), QColor(255, 0, 0));
    }

    // No colour is queued, so the dialog is cancelled. The ini bytes and the default grey are
    // unchanged, and the scan stays paused until pointer movement over the SBS page.
    void cancelledColourChangesNothing()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        const QByteArray before = fx.iniBytes();
        f.mnuOptions_Click();
        f.mnuOptionsSetBackColor_Click();
        QCOMPARE(fx.iniBytes(), before);
        QCOMPARE(f.picSBS->palette().color(QPalette::Window), QColor(0xEF, 0xEF, 0xEF));
        QVERIFY(!f.tmrScan->isActive());
        f.picSBS_MouseMove();
        QVERIFY(f.tmrScan->isActive());
    }

    // With a desktop viewer, the help file is handed to it and no window of the program's own
    // opens. PIC version shows a message titled PIC VERSION with empty text.
    void helpTopicsAndPicVersion()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.setProgramFolder(fx.dir.path());
        const QString help = fx.dir.filePath("vk4410help.txt");
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Help text\r\n");
        file.close();
        f.mnuHelpIndex_Click();
        QCOMPARE(fx.dialogs.shownTextFiles, QStringList{help});
        QCOMPARE(f.findChildren<QPlainTextEdit *>("TextFileWindow").size(), 0);
        f.mnuHelpPicVersion_Click();
        QCOMPARE(fx.dialogs.messages.size(), 1);
        QCOMPARE(fx.dialogs.messages[0].title, QStringLiteral("PIC VERSION"));
        QCOMPARE(fx.dialogs.messages[0].text, QString());
    }

    // No viewer on the desktop: the program's own read-only window, in a
    // fixed-pitch font, titled with the file's name. No file: a message.
    void helpTopicsWithoutADesktopViewer()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.setProgramFolder(fx.dir.path());
        // Without a viewer and without a file, a message names the missing path and nothing is
        // shown.
        fx.dialogs.desktopViewer = false;
        f.mnuHelpIndex_Click();
        QCOMPARE(fx.dialogs.messages.size(), 1);
        QVERIFY(fx.dialogs.messages[0].text.contains(fx.dir.filePath("vk4410help.txt")));
        QVERIFY(fx.dialogs.messages[0].text.contains("cannot be found"));
        QVERIFY(fx.dialogs.shownTextFiles.isEmpty());

        QFile file(fx.dir.filePath("vk4410help.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Byte 0xB5 and CRLF line ends are written. The window shows the text decoded as Latin-1,
        // with the carriage returns dropped.
        file.write("vk4410EV help\r\nTopics \xB5\r\n");
        file.close();
        f.mnuHelpIndex_Click();
        QCOMPARE(fx.dialogs.messages.size(), 1);
        const auto windows = f.findChildren<QPlainTextEdit *>("TextFileWindow");
        QCOMPARE(windows.size(), 1);
        QPlainTextEdit *w = windows[0];
        QVERIFY(w->isWindow());
        QVERIFY(w->isVisible());
        QVERIFY(w->isReadOnly());
        QCOMPARE(w->windowTitle(), QString("vk4410help.txt"));
        // Columns line up: narrow and wide letters take one width.
        const QFontMetricsF fm(w->font());
        // Equal widths for five i and five W prove a fixed-pitch font.
        QCOMPARE(fm.horizontalAdvance("iiiii"), fm.horizontalAdvance("WWWWW"));
        QCOMPARE(w->toPlainText(), QString::fromLatin1("vk4410EV help\nTopics \xB5\n"));
        w->close();
    }

    // Exit ends the program once and leaves the adapter open. Closing the window ends it again and
    // closes the adapter.
    void exitAndClose()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.mnuFileExit->trigger();
        QCOMPARE(fx.programEnds, 1);
        QCOMPARE(fx.adapterCalls(Velkor::OpClose), 0);
        f.show();
        QVERIFY(f.close());
        QCOMPARE(fx.programEnds, 2);
        QCOMPARE(fx.adapterCalls(Velkor::OpClose), 1); // also on the serial transport
    }

    // The real end of the program: File > Exit ends the application without
    // the close handler (the USB interface stays open); closing the window
    // closes it and ends the application.
    void exitAndCloseEndTheApplication_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("File > Exit") << true;
        QTest::newRow("window closed") << false;
    }
    void exitAndCloseEndTheApplication()
    {
        QFETCH(bool, byExit);
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // The program end is wired to quit, so that exec returns. The single-shot timer acts only
        // once the event loop is running.
        f.setEndProgram([] { QCoreApplication::quit(); });
        f.show();
        QTimer::singleShot(0, &f, [&] {
            if (byExit)
                f.mnuFileExit->trigger();
            else
                f.close();
        });
        QCoreApplication::exec();
        QVERIFY(fx.state.ending());
        QVERIFY(!f.isVisible());
        // Only closing the window closes the adapter.
        QCOMPARE(fx.adapterCalls(Velkor::OpClose), byExit ? 0 : 1);
    }

    // Closing the main window ends the program once, even with the About window still open.
    void closeEndsEvenWithTheAboutWindowOpen()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        f.mnuHelpAbout_Click();
        QVERIFY(f.AboutWindow()->isVisible());
        f.show();
        f.close();
        QCOMPARE(fx.programEnds, 1);
    }

    // Each of these items does something when triggered, so each must be enabled right after
    // start-up.
    void servedItemsAreEnabled()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        for (QAction *a :
             {f.mnuOptionsSetBackColor, f.mnuHelpAbout, f.mnuHelpIndex,
              f.mnuOptionsCommportSelect[2], f.mnuOptionsScanOnOff[0], f.mnuOptionsSeal,
              f.mnuOptionsUnseal, f.mnuSpecialOptionsReset, f.mnuLog, f.mnuOptionsLograte,
              f.mnuOptionsAutoCycleOnOff[1], f.mnuOptionsAutoCycleParams,
              f.mnuOptionsManualLoadOnOff[1], f.mnuRepairFlash, f.mnuSpecialOptionsCalcBoardOffset})
            QVERIFY(a->isEnabled());
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
