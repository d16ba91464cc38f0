/*
 * Tests how the main form starts from its settings file, in evaluation mode and in production-test
 * mode. Most tests use a MainWindowFixture: they seed or write the ini file, call start() or
 * startTester(), then inspect AppState, the form's timers, pages and menu actions, the simulated
 * serial port and USB adapter, and the scripted dialogs. The file's bytes after start-up are
 * compared with golden files or with a run that lacks a byte-order mark. The last tests cover the
 * splash and About window, and the About texts built from the program folder.
 */
#include "support/main_window_fixture.h"

#include "calibration_page.h"
#include "event_label.h"
#include "file_bytes.h"
#include "flash_page.h"
#include "frm_about.h"
#include "pro_page.h"
#include "sbs_page.h"
#include "settings_file.h"
#include "system_page.h"
#include "tab_shape.h"
#include "test_page.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

namespace {
// Golden files are looked up under the folder named by the VK4410_TEST_DATA environment variable.
QByteArray golden(const QString &name)
{
    QFile f(qEnvironmentVariable("VK4410_TEST_DATA") + QStringLiteral("/mainwindow/") + name);
    // If the file cannot be read, a marker is returned that no settings file matches, so the
    // comparison fails and shows the marker.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no golden file>");
}

// The visible items of a menu, submenus as "name/item".
QStringList visibleItems(QMenu *menu, const QString &prefix = QString())
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        // A hidden action is skipped along with its whole submenu.
        if (!a->isVisible())
            continue;
        out << prefix + a->objectName();
        if (a->menu())
            out << visibleItems(a->menu(), prefix + a->objectName() + QLatin1Char('/'));
    }
    return out;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesTheSettingsFile_data()
    {
        QTest::addColumn<bool>("tester");
        QTest::addColumn<QString>("goldenName");
        QTest::newRow("evaluation") << false << "first_start_evaluation.ini";
        QTest::newRow("production test") << true << "first_start_production.ini";
    }
    void firstStartWritesTheSettingsFile()
    {
        QFETCH(bool, tester);
        QFETCH(QString, goldenName);
        MainWindowFixture fx;
        // The tester start uses its own golden file, so the two rows also check that the files
        // written in each mode differ as expected.
        if (tester)
            fx.startTester();
        else
            fx.start();
        const QByteArray first = fx.iniBytes();
        QCOMPARE(first, golden(goldenName));

        // The form is destroyed and the state rebuilt on the same clock, so the second start reads
        // only what the first one wrote to disk.
        fx.form.reset();
        fx.state = AppState(fx.clock);
        fx.start();
        // A second start over the written file must not change a single byte.
        QCOMPARE(fx.iniBytes(), first);
    }

    // An editor's UTF-8 byte-order mark before the first section, or two
    // or three of them: the section counts, so the station starts in
    // production-test mode, and the settings written at start-up keep the
    // file as they keep one without it (the marks stay first, no second
    // System section).
    void byteOrderMarkBeforeTheFirstSection_data()
    {
        QTest::addColumn<int>("marks");
        QTest::newRow("one mark") << 1;
        QTest::newRow("two marks") << 2;
        QTest::newRow("three marks") << 3;
    }
    void byteOrderMarkBeforeTheFirstSection()
    {
        QFETCH(int, marks);
        const QByteArray mark = QByteArray("\xEF\xBB\xBF").repeated(marks);
        QByteArray unmarked;
        // The run without a mark must come first, because it records the output that the marked
        // run is compared with.
        for (const QByteArray &first : {QByteArray(), mark}) {
            MainWindowFixture fx;
            // The System section is marked true, so production-test mode starts only if the
            // section behind the marks is recognised.
            writeFile(fx.iniPath(), first + "[System]\r\nAutotest Mode=True\r\n");
            Form2 &f = fx.start();
            QVERIFY(fx.state.TesterMode);
            QVERIFY(f.tmrAutotest->isActive());
            const QByteArray after = fx.iniBytes();
            QCOMPARE(after.count("[System]"), 1);
            if (first.isEmpty())
                unmarked = after;
            else
                QCOMPARE(after, mark + unmarked);
        }
    }

    // A marked settings file joined to the end of another: the mark starts
    // the line of the System section inside the file. The section counts,
    // so the station starts in production-test mode, and the settings
    // written at start-up go where they go without the mark.
    void byteOrderMarkInsideTheFile()
    {
        const QByteArray mark("\xEF\xBB\xBF");
        QByteArray unmarked;
        for (const QByteArray &inside : {QByteArray(), mark}) {
            MainWindowFixture fx;
            // The mark sits at the start of the System section's line, after a Logging section, as
            // when two files are joined.
            writeFile(fx.iniPath(), "[Logging]\r\nLog Rate=2\r\n" + inside +
                                        "[System]\r\nAutotest Mode=True\r\n");
            Form2 &f = fx.start();
            QVERIFY(fx.state.TesterMode);
            QVERIFY(f.tmrAutotest->isActive());
            QByteArray after = fx.iniBytes();
            QCOMPARE(after.count("[System]"), 1);
            if (inside.isEmpty()) {
                unmarked = after;
            } else {
                QCOMPARE(after.count(mark), 1);
                // replace() changes after in place; once its single mark is removed, the file must
                // equal the unmarked run.
                QCOMPARE(after.replace(mark, ""), unmarked);
            }
        }
    }

    void evaluationStart()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        const AppState &s = fx.state;
        QCOMPARE(s.TesterMode, false);
        // These are the evaluation defaults when nothing is set: scan on, serial, a 0.07 s write
        // delay, and the logging and trigger values below.
        QCOMPARE(s.ScanMode, 1);
        QCOMPARE(s.bUseUSB, false);
        QCOMPARE(s.fWriteDelay, 0.07f);
        QCOMPARE(s.GridEditEnabled, true);
        QCOMPARE(s.LogInfoAutoUpdate, true);
        QCOMPARE(s.LogInterval, QStringLiteral("10"));
        QCOMPARE(s.ChgTrigCapacity, 6.0f);
        QCOMPARE(s.DsgTrigCapacity, 97.0f);
        QCOMPARE(s.ChgTrigVoltage, 12600.0f);
        QVERIFY(f.tmrScan->isActive());
        QCOMPARE(f.tmrScan->interval(), 100);
        QVERIFY(!f.tmrAutotest->isActive());
        QVERIFY(!f.tmrLogging->isActive());
        QCOMPARE(fx.serial.commPort(), 1);
        QVERIFY(fx.serial.PortOpen());
        QCOMPARE(fx.serial.inputMode(), frmRS232::comInputModeBinary);
        QCOMPARE(fx.adapterCalls(Velkor::OpOpen), 0);
        // staticReads counts the static-data reads at start-up; evaluation does one, production
        // test none.
        QCOMPARE(fx.form->staticReads, 1);
        QVERIFY(!f.picSBS->isHidden());
        // The SBS page is the only page shown at start. The other five are hidden, and QVERIFY2
        // names the page that fails.
        for (QWidget *page :
             {static_cast<QWidget *>(f.picFlash), static_cast<QWidget *>(f.picPro),
              static_cast<QWidget *>(f.picCalibration), static_cast<QWidget *>(f.picTest),
              static_cast<QWidget *>(f.picSystem)})
            QVERIFY2(page->isHidden(), qPrintable(page->objectName()));
        QCOMPARE(f.picSBS->geometry(), QRect(111, 34, 695, 567));
        QCOMPARE(f.picFlash->geometry(), f.picSBS->geometry());
        QCOMPARE(f.windowTitle(), QStringLiteral("vk4410 / vk4417 Advanced Gas Gauge IC"));
        // The option in effect is checked and disabled; the other one stays enabled so it can be
        // chosen.
        QVERIFY(f.mnuOptionsScanOnOff[1]->isChecked() && !f.mnuOptionsScanOnOff[1]->isEnabled());
        QVERIFY(!f.mnuOptionsScanOnOff[0]->isChecked() && f.mnuOptionsScanOnOff[0]->isEnabled());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(!f.mnuOptionsAutoCycleOnOff[0]->isEnabled());
        QVERIFY(f.mnuOptionsCommportSelect[1]->isChecked());
        QVERIFY(!f.mnuOptionsCommportSelect[1]->isEnabled());
        QVERIFY(!f.mnuOptionsCommportSelect[2]->isChecked());
        QVERIFY(f.mnuOptionsCommportSelect[2]->isEnabled());
        QVERIFY(!f.lblGeneric[3]->isHidden());
        QVERIFY(!f.pbRSOC->isHidden());
        QCOMPARE(f.shpPage[0]->borderWidth(), 4);
        QCOMPARE(f.ShowStaticData, true);
        QCOMPARE(f.NumSbsRegs, 30);
        QVERIFY(fx.dialogs.messages.isEmpty());
    }

    void productionTestStart()
    {
        MainWindowFixture fx;
        // The list length comes from the settings file and shows up as a qint16 in the state.
        fx.setting("system", "Autotest Log List Length", "20");
        Form2 &f = fx.startTester();
        const AppState &s = fx.state;
        QCOMPARE(s.TesterMode, true);
        QCOMPARE(s.ScanMode, 0);
        QCOMPARE(s.iAutotestListLen, qint16(20));
        // noted during the start-up, on the program's clock (which runs in real time here)
        QVERIFY(s.dtTestStart.isValid());
        // The test start time must be within a minute of the clock's current time and not later
        // than it.
        QVERIFY(qAbs(s.dtTestStart.msecsTo(fx.clock.now())) < 60000);
        QVERIFY(s.dtTestStart <= fx.clock.now());
        QVERIFY(!f.tmrScan->isActive());
        QVERIFY(f.tmrAutotest->isActive());
        QCOMPARE(f.tmrAutotest->interval(), 5000);
        QCOMPARE(fx.serial.inputMode(), frmRS232::comInputModeText);
        QVERIFY(fx.serial.PortOpen());
        QCOMPARE(fx.form->staticReads, 0);
        QVERIFY(!f.picTest->isHidden());
        QVERIFY(f.picSBS->isHidden());
        QVERIFY(f.picSystem->isHidden());
        QVERIFY(f.picCalibration->isHidden());
        QCOMPARE(f.picTest->geometry(), QRect(111, 34, 695, 567));
        QCOMPARE(f.windowTitle(), QStringLiteral("vk4410 Battery Test System"));
        QCOMPARE(f.txtPage[0]->text(), QStringLiteral("Test"));
        QCOMPARE(f.txtPage[1]->text(), QStringLiteral("Data Flash"));
        QCOMPARE(f.txtPage[2]->text(), QStringLiteral("System"));
        QVERIFY(f.txtPage[3]->isHidden());
        QVERIFY(f.shpPage[3]->isHidden());
        QVERIFY(f.lblGeneric[3]->isHidden());
        QVERIFY(f.pbRSOC->isHidden());
        // Production test starts with all five status panels empty.
        for (int panel = 1; panel <= 5; ++panel)
            QCOMPARE(f.panelText(panel), QString());
    }

    // One setting changed from its default, and what start-up makes of it.
    void settingsEdgeCases_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("tester");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("markedItem");
        QTest::addColumn<int>("serialPort");
        QTest::addColumn<float>("writeDelay");
        QTest::addColumn<int>("numSbsRegs");
        QTest::addColumn<bool>("evmMfr");

        // Only the exact spelling True turns on production test; true, TRUE and 1 leave evaluation
        // mode.
        QTest::newRow("Autotest Mode True")
            << "Autotest Mode"
            << "True" << true << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("Autotest Mode true")
            << "Autotest Mode"
            << "true" << false << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("Autotest Mode TRUE")
            << "Autotest Mode"
            << "TRUE" << false << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("Autotest Mode 1") << "Autotest Mode"
                                         << "1" << false << false << 1 << 1 << 0.07f << 30 << false;
        // Ports 1 and 2 each mark their own menu item. Ports 3 to 9 mark none but are still handed
        // to the serial port, which cannot open them.
        QTest::newRow("Comm Port 2") << "Comm Port"
                                     << "2" << false << false << 2 << 2 << 0.07f << 30 << false;
        QTest::newRow("Comm Port 3 has no item")
            << "Comm Port"
            << "3" << false << false << 0 << 3 << 0.07f << 30 << false;
        QTest::newRow("Comm Port 9") << "Comm Port"
                                     << "9" << false << false << 0 << 9 << 0.07f << 30 << false;
        // Ports 10 and 11 both select USB and mark the third item. The expected serial port is 0,
        // so the port number is not checked.
        QTest::newRow("Comm Port 10") << "Comm Port"
                                      << "10" << false << true << 3 << 0 << 0.07f << 30 << false;
        QTest::newRow("Comm Port 11") << "Comm Port"
                                      << "11" << false << true << 3 << 0 << 0.07f << 30 << false;
        // Text, 0 and negative numbers mark no item and open nothing.
        QTest::newRow("Comm Port abc") << "Comm Port"
                                       << "abc" << false << false << 0 << 0 << 0.07f << 30 << false;
        QTest::newRow("Comm Port 0") << "Comm Port"
                                     << "0" << false << false << 0 << 0 << 0.07f << 30 << false;
        QTest::newRow("Comm Port -1") << "Comm Port"
                                      << "-1" << false << false << 0 << 0 << 0.07f << 30 << false;
        // 0 and non-numeric text both keep the 0.07 s default.
        QTest::newRow("Write Delay 0") << "Write Delay"
                                       << "0" << false << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("Write Delay abc")
            << "Write Delay"
            << "abc" << false << false << 1 << 1 << 0.07f << 30 << false;
        // Text after the number is ignored, so this reads as 0.1.
        QTest::newRow("Write Delay with comment")
            << "Write Delay"
            << "0.1 ; serial wait" << false << false << 1 << 1 << 0.1f << 30 << false;
        QTest::newRow("Write Delay 0.25")
            << "Write Delay"
            << "0.25" << false << false << 1 << 1 << 0.25f << 30 << false;
        // True, true and -1 all add the CEDV entry, making 31 registers; 0 and yes leave 30.
        QTest::newRow("Scan CEDV True")
            << "Scan CEDV"
            << "True" << false << false << 1 << 1 << 0.07f << 31 << false;
        QTest::newRow("Scan CEDV true")
            << "Scan CEDV"
            << "true" << false << false << 1 << 1 << 0.07f << 31 << false;
        QTest::newRow("Scan CEDV -1") << "Scan CEDV"
                                      << "-1" << false << false << 1 << 1 << 0.07f << 31 << false;
        QTest::newRow("Scan CEDV 0") << "Scan CEDV"
                                     << "0" << false << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("Scan CEDV yes") << "Scan CEDV"
                                       << "yes" << false << false << 1 << 1 << 0.07f << 30 << false;
        // TRUE and 2 turn the flag on; False and maybe leave it off.
        QTest::newRow("EVM Mfr TRUE") << "EVM Mfr"
                                      << "TRUE" << false << false << 1 << 1 << 0.07f << 30 << true;
        QTest::newRow("EVM Mfr 2") << "EVM Mfr"
                                   << "2" << false << false << 1 << 1 << 0.07f << 30 << true;
        QTest::newRow("EVM Mfr False")
            << "EVM Mfr"
            << "False" << false << false << 1 << 1 << 0.07f << 30 << false;
        QTest::newRow("EVM Mfr maybe")
            << "EVM Mfr"
            << "maybe" << false << false << 1 << 1 << 0.07f << 30 << false;
    }
    void settingsEdgeCases()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, tester);
        QFETCH(bool, usb);
        QFETCH(int, markedItem);
        QFETCH(int, serialPort);
        QFETCH(float, writeDelay);
        QFETCH(int, numSbsRegs);
        QFETCH(bool, evmMfr);

        MainWindowFixture fx;
        fx.setting("system", key, value);
        Form2 &f = fx.start();
        QCOMPARE(fx.state.TesterMode, tester);
        QCOMPARE(fx.state.bUseUSB, usb);
        // Exactly one of items 1 to 3 may be checked, and only the one the row names.
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(f.mnuOptionsCommportSelect[i]->isChecked(), i == markedItem);
            if (f.mnuOptionsCommportSelect[i]->isVisible()) // a hidden action is disabled
                QCOMPARE(f.mnuOptionsCommportSelect[i]->isEnabled(), i != markedItem);
        }
        // Ports 1 and 2 are the simulated boards; 3 to 9 name no device.
        QCOMPARE(fx.serial.PortOpen(), serialPort == 1 || serialPort == 2);
        // 0 means the row does not check which port was handed to the serial object.
        if (serialPort != 0)
            QCOMPARE(fx.serial.commPort(), serialPort);
        QCOMPARE(fx.adapterCalls(Velkor::OpOpen), usb ? 1 : 0);
        // The auto-cycle menu is shown only in evaluation mode over serial.
        QCOMPARE(f.mnuOptionsAutoCycle->menuAction()->isVisible(), !usb && !tester);
        // USB scans every 10 ms; serial scans every 100 ms.
        QCOMPARE(f.tmrScan->interval(), usb ? 10 : 100);
        QCOMPARE(fx.state.fWriteDelay, writeDelay);
        if (!tester) {
            QCOMPARE(f.NumSbsRegs, numSbsRegs);
            QCOMPARE(fx.state.EvmMfr, evmMfr);
        }
        // A value that is present is never written back.
        QCOMPARE(fx.setting("system", key), value);
    }

    void emptyValueIsReplacedByItsDefault()
    {
        MainWindowFixture fx;
        // The key is present but has an empty value.
        writeFile(fx.iniPath(), "[system]\r\nComm Port=\r\n");
        fx.start();
        QCOMPARE(fx.state.CommPort, 1);
        // The empty value is filled in place with the default 1, and the lower-case section name
        // is kept.
        QVERIFY(fx.iniBytes().startsWith("[system]\r\nComm Port=1\r\n"));
    }

    void usbWithoutInterfaceWarnsOnce()
    {
        MainWindowFixture fx;
        // The adapter reports no interfaces, so opening USB fails.
        fx.adapter.setList(0, QString());
        fx.setting("system", "Comm Port", "11");
        Form2 &f = fx.start();
        QCOMPARE(fx.dialogs.messages.size(), 1);
        const ScriptedDialogs::Message &m = fx.dialogs.messages.first();
        QCOMPARE(m.text,
                 QStringLiteral("USB Error. Insure USB cable is connected and Driver is working"));
        QCOMPARE(m.title, QString());
        // Exactly one OK-only message with an empty title; the test expects no second warning.
        QCOMPARE(m.buttons, Dialogs::OkOnly);
        QVERIFY(fx.state.bUseUSB);
        QVERIFY(f.tmrScan->isActive());
        QCOMPARE(f.tmrScan->interval(), 10);
        // Start-up still goes on in USB mode: the scan timer runs and the static read happens
        // once.
        QCOMPARE(fx.form->staticReads, 1);
    }

    void productionTestOnUsbNeverOpensTheSerialPort()
    {
        MainWindowFixture fx;
        fx.setting("system", "Comm Port", "11");
        Form2 &f = fx.startTester();
        QVERIFY(!fx.serial.PortOpen());
        QVERIFY(fx.state.bUseUSB);
        // USB opens the adapter by the name it reports, and the serial port is never opened.
        QCOMPARE(fx.adapter.openName(), QStringLiteral("SIM-USB"));
        QVERIFY(f.mnuOptionsCommportSelect[3]->isChecked());
        // Production test hides the USB item but still checks it.
        QVERIFY(!f.mnuOptionsCommportSelect[3]->isVisible());
    }

    void backgroundColorSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("color");
        // The value is a decimal number with red in the low byte, then green, then blue. 255 is
        // pure red, 16711680 (0xFF0000) is pure blue, and 15724527 is 0xEFEFEF.
        QTest::newRow("default") << "15724527" << QColor(0xEF, 0xEF, 0xEF);
        QTest::newRow("red") << "255" << QColor(255, 0, 0);
        QTest::newRow("blue") << "16711680" << QColor(0, 0, 255);
        QTest::newRow("no number keeps the created colour") << "grey" << QColor(0xEF, 0xEF, 0xEF);
        // 16777216 is 0x1000000, one past the largest 24-bit colour, so it is rejected like text
        // and the colour set at creation stays.
        QTest::newRow("too large keeps the created colour")
            << "16777216" << QColor(0xEF, 0xEF, 0xEF);
    }
    void backgroundColorSetting()
    {
        QFETCH(QString, value);
        QFETCH(QColor, color);
        MainWindowFixture fx;
        fx.setting("system", "Background Color", value);
        Form2 &f = fx.start();
        // The raw string is kept as it is, even when it is rejected as a colour.
        QCOMPARE(f.BackColorValue, value);
        for (QWidget *w : {static_cast<QWidget *>(f.picSBS), static_cast<QWidget *>(f.picTest),
                           static_cast<QWidget *>(f.txtTab[2])})
            QCOMPARE(w->palette().color(QPalette::Window), color);
    }

    void menusPerMode_data()
    {
        QTest::addColumn<bool>("tester");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("help");
        QTest::newRow("evaluation")
            << false
            << QStringList{"mnuFileOpenDataFlash", "mnuFileSaveDataFlash", "mnuSpacer12", "mnuLog",
                           "mnuSpacer3",           "mnuFileExit"}
            << QStringList{"mnuOptionsScan",
                           "mnuOptionsScan/mnuOptionsScanOnOff(0)",
                           "mnuOptionsScan/mnuOptionsScanOnOff(1)",
                           "mnuOptionsAutoCycle",
                           "mnuOptionsAutoCycle/mnuOptionsAutoCycleOnOff(0)",
                           "mnuOptionsAutoCycle/mnuOptionsAutoCycleOnOff(1)",
                           "mnuOptionsAutoCycle/mnuSpacer4",
                           "mnuOptionsAutoCycle/mnuOptionsAutoCycleParams",
                           "mnuOptionsAutoCycle/mnuSpacer7(0)",
                           "mnuOptionsAutoCycle/mnuOptionsManualLoadOnOff(0)",
                           "mnuOptionsAutoCycle/mnuOptionsManualLoadOnOff(1)",
                           "mnuOptionsAutoCycle/mnuSpacer8",
                           "mnuOptionsLograte",
                           "mnuOptionsCommport(0)",
                           "mnuOptionsCommport(0)/mnuOptionsCommportSelect(1)",
                           "mnuOptionsCommport(0)/mnuOptionsCommportSelect(2)",
                           "mnuOptionsCommport(0)/mnuOptionsCommportSelect(3)",
                           "mnuSpacer9",
                           "mnuOptionsSeal",
                           "mnuOptionsUnseal",
                           "mnuSpacer5",
                           "mnuOptionsSetBackColor",
                           "mnuOptionsSpacer",
                           "mnuSpecialOptions",
                           "mnuSpecialOptions/mnuSpecialOptionsReset",
                           "mnuSpecialOptions/mnuSpacer6",
                           "mnuSpecialOptions/mnuSpecialOptionsCalcBoardOffset",
                           "mnuSpecialOptions/mnuSpacer10",
                           "mnuSpecialOptions/mnuRepairFlash"}
            << QStringList{"mnuHelpAbout", "mnuHelpIndex"};
        // Production test swaps the data-flash file items for test-plan items and shows a much
        // shorter Options menu.
        QTest::newRow("production test")
            << true
            << QStringList{"mnuFileOpenTestPlan", "mnuFileSaveTestPlan", "mnuSpacer12", "mnuLog",
                           "mnuSpacer3",          "mnuFileExit"}
            << QStringList{"mnuLogIn",
                           "mnuClearResults",
                           "mnuChangePassword",
                           "mnuSpacer0",
                           "mnuOptionsCommport(0)",
                           "mnuOptionsCommport(0)/mnuOptionsCommportSelect(1)",
                           "mnuOptionsCommport(0)/mnuOptionsCommportSelect(2)",
                           "mnuSpacer9",
                           "mnuOptionsSetBackColor"}
            << QStringList{"mnuHelpAbout"};
    }
    void menusPerMode()
    {
        QFETCH(bool, tester);
        QFETCH(QStringList, file);
        QFETCH(QStringList, options);
        QFETCH(QStringList, help);
        MainWindowFixture fx;
        Form2 &f = tester ? fx.startTester() : fx.start();
        // visibleItems skips hidden actions, so these lists compare only what a user can see.
        QCOMPARE(visibleItems(f.mnuFile), file);
        QCOMPARE(visibleItems(f.mnuOptions), options);
        QCOMPARE(visibleItems(f.mnuHelp), help);
        QCOMPARE(f.mnuFile->title(), QStringLiteral("&File"));
        QCOMPARE(f.mnuOptions->title(), QStringLiteral("&Options"));
        QCOMPARE(f.mnuHelp->title(), QStringLiteral("&Help"));
    }

    void captionsAndStoredStates()
    {
        MainWindowFixture fx;
        Form2 &f = fx.start();
        // Captions keep their mnemonic ampersands, including those of actions that evaluation mode
        // hides.
        const QList<QPair<QAction *, QString>> captions = {
            {f.mnuFileOpenTestPlan, "&Open Test Plan"},
            {f.mnuFileSaveTestPlan, "&Save Test Plan"},
            {f.mnuFileOpenDataFlash, "&Open Gas Gauge Flash Constants"},
            {f.mnuFileSaveDataFlash, "&Save Gas Gauge Flash Constants"},
            {f.mnuLog, "Start Data &Log"},
            {f.mnuFileExit, "E&xit"},
            {f.mnuLogIn, "&Log In"},
            {f.mnuClearResults, "Clea&r Results List"},
            {f.mnuChangePassword, "&Change Password"},
            {f.mnuOptionsScan->menuAction(), "&Scan"},
            {f.mnuOptionsScanOnOff[0], "O&ff"},
            {f.mnuOptionsScanOnOff[1], "O&n"},
            {f.mnuOptionsAutoCycle->menuAction(), "&AutoCycle"},
            {f.mnuOptionsAutoCycleOnOff[0], "&Stop AutoCycle"},
            {f.mnuOptionsAutoCycleOnOff[1], "Sta&rt AutoCycle"},
            {f.mnuOptionsAutoCycleParams, "Set AutoCycle &Params..."},
            {f.mnuOptionsManualLoadOnOff[0], "Enable &Charger (E2 VCC=0V)"},
            {f.mnuOptionsManualLoadOnOff[1], "Enable &Load (E2 VCC=5V)"},
            {f.mnuOptionsManualChgrOnOff[0], "&Disable Charger"},
            {f.mnuOptionsManualChgrOnOff[1], "&Enable Charger"},
            {f.mnuOptionsLograte, "Set &Logging Options..."},
            {f.mnuOptionsCommport[0]->menuAction(), "Comm &Port"},
            {f.mnuOptionsCommportSelect[1], "Use Comm Port &1"},
            {f.mnuOptionsCommportSelect[2], "Use Comm Port &2"},
            {f.mnuOptionsCommportSelect[3], "Use USB Port"},
            {f.mnuOptionsSeal, "Sea&l Device"},
            {f.mnuOptionsUnseal, "&Unseal Device"},
            {f.mnuOptionsSetBackColor, "Set Background &Color"},
            {f.mnuSpecialOptions->menuAction(), "Special &Options"},
            {f.mnuSpecialOptionsReset, "&Reset Device"},
            {f.mnuSpecialOptionsMonitor, "Jump to 5718 Boot &Rom Functions"},
            {f.mnuSpecialOptionsCalcBoardOffset, "Calculate Board Offset"},
            {f.mnuSpecialOptionsMeasOffset[0], "Measure &External Current Offset"},
            {f.mnuSpecialOptionsMeasOffset[1], "Measure &Internal Current and Voltage Offsets"},
            {f.mnuRepairFlash, "Repair Data Flash"},
            {f.mnuHelpAbout, "&About"},
            {f.mnuHelpIndex, "&Topics"},
            {f.mnuHelpPicVersion, "&Pic Version"},
        };
        for (const auto &c : captions)
            QCOMPARE(c.first->text(), c.second);
        // Stored states that start-up leaves alone.
        QVERIFY(!f.mnuFileSaveTestPlan->isEnabled());
        QVERIFY(!f.mnuFileOpenDataFlash->isEnabled());
        QVERIFY(!f.mnuFileSaveDataFlash->isEnabled());
        QVERIFY(!f.mnuChangePassword->isEnabled());
        QVERIFY(f.mnuOptionsManualLoadOnOff[0]->isChecked());
        // The charger item is hidden but keeps its checked state.
        QVERIFY(!f.mnuOptionsManualChgrOnOff[0]->isVisible());
        QVERIFY(f.mnuOptionsManualChgrOnOff[0]->isChecked());
        QVERIFY(!f.mnuSpecialOptionsMonitor->isVisible() &&
                !f.mnuSpecialOptionsMonitor->isEnabled());
        QVERIFY(!f.mnuHelpPicVersion->isVisible() && !f.mnuHelpPicVersion->isEnabled());
        QVERIFY(f.mnuOptionsSetBackColor->isEnabled());
        QVERIFY(f.mnuHelpAbout->isEnabled());
        QVERIFY(f.mnuHelpIndex->isEnabled());
        QVERIFY(f.mnuFileExit->isEnabled());
    }

    void splashThenAbout()
    {
        MainWindowFixture fx;
        fx.setting("system", "Autotest Mode", "True");
        // The form is built by hand rather than by the fixture's start, so the splash can be shown
        // before Form_Load runs.
        fx.form = std::make_unique<CountingForm2>(fx.state, fx.dialogs, fx.serial, fx.usb);
        CountingForm2 &f = *fx.form;
        f.setProgramFolder(fx.dir.path());
        // The splash is the About window, under its own title.
        f.ShowSplash();
        QVERIFY(f.AboutWindow());
        QCOMPARE(f.AboutWindow()->windowTitle(), QStringLiteral("About PV7Q00-51"));
        // Loading the form closes the splash and drops it.
        f.Form_Load();
        QVERIFY(!f.AboutWindow());
        f.mnuHelpAbout_Click();
        QVERIFY(f.AboutWindow());
        // Production test is on here, so the About window opened from the menu shows that title.
        QCOMPARE(f.AboutWindow()->windowTitle(), QStringLiteral("Battery Test System"));
        QVERIFY(f.AboutWindow()->isVisible());
        // OK only hides the window; the form keeps the same object.
        f.AboutWindow()->AboutOK_Click();
        QVERIFY(f.AboutWindow());
        QVERIFY(!f.AboutWindow()->isVisible());
        // A second click shows the kept window again instead of making a new one.
        f.mnuHelpAbout_Click();
        QVERIFY(f.AboutWindow()->isVisible());
        // Closed here so no window stays open after the test.
        f.AboutWindow()->close();
    }

    void aboutTexts_data()
    {
        QTest::addColumn<bool>("executablePresent");
        QTest::addColumn<QString>("updated");
        QTest::addColumn<bool>("error");
        // With the executable present, the date is its modification time, month first; without it,
        // a fixed date is shown and the test expects the error label to be filled.
        QTest::newRow("executable present") << true << "Last Updated 07/04/2021" << false;
        QTest::newRow("executable missing") << false << "Last Updated 12/30/1899" << true;
    }
    void aboutTexts()
    {
        QFETCH(bool, executablePresent);
        QFETCH(QString, updated);
        QFETCH(bool, error);
        QTemporaryDir folder;
        if (executablePresent) {
            // The file has to carry exactly this name with no suffix; its modification time is set
            // to a known day and hour.
            QFile exe(folder.filePath(QStringLiteral("vk4410EV")));
            QVERIFY(exe.open(QIODevice::WriteOnly));
            exe.write("x");
            exe.flush();
            QVERIFY(exe.setFileTime(QDateTime(QDate(2021, 7, 4), QTime(10, 0)),
                                    QFileDevice::FileModificationTime));
            exe.close();
        } else {
            // A file with an added suffix does not count as the executable.
            QFile other(folder.filePath(QStringLiteral("vk4410EV.exe")));
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        FakeClock clock;
        AppState state(clock);
        // The folder path is passed with a trailing slash.
        frmAbout about(state, folder.path() + QLatin1Char('/'));
        QCOMPARE(about.Description->text(), QStringLiteral("vk4410 Evaluation Software"));
        QCOMPARE(about.RevisionLabel->text(), QStringLiteral("Version 2.5.0"));
        QCOMPARE(about.UpdateDate->text(), updated);
        // The error label is empty exactly when the executable was found.
        QCOMPARE(about.badpathlabel->text().isEmpty(), !error);
        QCOMPARE(about.comments->text(), QString());
        QVERIFY(!about.Copyright->text().isEmpty());
        QCOMPARE(about.Description->x(), 7);
        // The description is inset 7 pixels from each side of the window.
        QCOMPARE(about.Description->width(), about.width() - 14);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
