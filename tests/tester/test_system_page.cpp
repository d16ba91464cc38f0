/*
 * Drives a SystemPage built on an AppState and a FakeClock, checking the page's layout and the
 * copying of the test configuration in both directions. Editing a control writes the matching
 * field of the state and emits resultsHeaderRequested, which the Rig records with a QSignalSpy.
 * SyncTestConfig(true) goes the other way: it fills the controls from the state, and the controls'
 * changes are not written back. The Rig builds the clock, state, page and spy in declaration
 * order, since each takes the one before it. It fills the limit labels before any test reads them.
 */
#include "app_state.h"
#include "clock.h"
#include "system_page.h"
#include "tester_payloads.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// The System page: its controls and the two-way copy of the test
// configuration.
class TestSystemPage : public QObject {
    Q_OBJECT

    struct Rig {
        FakeClock clock;
        AppState state{clock};
        SystemPage page{state};
        QSignalSpy headers{&page, &SystemPage::resultsHeaderRequested};
        // The limit names and units are set here; layout compares the label texts this call fills
        // in.
        Rig() { page.SetLimitLabels(); }
    };

private slots:
    void layout()
    {
        Rig r;
        QCOMPARE(r.page.objectName(), QStringLiteral("picSystem"));
        // Frame 0 holds the configuration and frame 3 the mode buttons.
        QCOMPARE(r.page.fraSystem[0]->title(), QStringLiteral("TEST CONFIGURATION"));
        QCOMPARE(r.page.fraSystem[3]->title(), QStringLiteral("TEST MODE"));
        // Child names follow the name(index) pattern, so findChild returns the same box the array
        // holds.
        QCOMPARE(r.page.findChild<QLineEdit *>("txtLimit(8)"), r.page.txtLimit[8]);
        QCOMPARE(r.page.lblLimitName[8]->text(), QStringLiteral("Test Voltage"));
        QCOMPARE(r.page.lblLimitUnit[6]->text(), QStringLiteral("uV"));
        QCOMPARE(r.page.lblLimitName[3]->text(), QStringLiteral("Maximum Discharge Current"));
        // the test-voltage row on top, then rows 0 to 7 downwards
        QVERIFY(r.page.txtLimit[8]->y() < r.page.txtLimit[0]->y());
        // Rows 0 to 7 run strictly downwards.
        for (int i = 0; i < 7; ++i)
            QVERIFY(r.page.txtLimit[i]->y() < r.page.txtLimit[i + 1]->y());
        // The test-voltage box cannot be typed into and is shown grey.
        QVERIFY(r.page.txtLimit[8]->isReadOnly());
        QCOMPARE(r.page.txtLimit[8]->palette().color(QPalette::Base), QColor(224, 224, 224));
        // The four mode buttons sit left to right in index order.
        for (int i = 0; i < 3; ++i)
            QVERIFY(r.page.optTestMode[i]->x() < r.page.optTestMode[i + 1]->x());
    }

    // Ticking the module checkbox at index 2 sets ModuleEnable[2], and the CTE command built from
    // the state then carries PEM=4.
    void tickingModule3SendsPem4()
    {
        Rig r;
        r.page.chkModuleEnab[2]->setChecked(true);
        QVERIFY(r.state.ModuleEnable[2]);
        QVERIFY(!r.state.ModuleEnable[0]);
        r.state.TestVoltage = QStringLiteral("10.8");
        QString cte;
        QVERIFY(BuildCteCommand(r.state, r.clock, cte));
        QVERIFY(cte.contains(QStringLiteral(",PEM=4,")));
    }

    void controlsIntoTheConfiguration()
    {
        Rig r;
        // Button index 1 stands for mode "2": the mode text is the index plus one.
        r.page.optTestMode[1]->setChecked(true);
        r.page.txtLimit[5]->setText(QStringLiteral("3.45"));
        r.page.txtStartingSN->setText(QStringLiteral("77"));
        r.page.chkSSE->setChecked(true);
        r.page.chkIccEnab->setChecked(true);
        QCOMPARE(r.state.TestMode, QStringLiteral("2"));
        QCOMPARE(r.state.MaxVccPassVoltage, QStringLiteral("3.45"));
        QCOMPARE(r.state.StartingSerialNumber, QStringLiteral("77"));
        QVERIFY(r.state.SerialSkipOnError && r.state.IccTestEnable && !r.state.VccTestEnable);
        // The last header request carries the new mode as a number.
        QCOMPARE(r.headers.last().first().toInt(), 2);
    }

    // The limit boxes and the LED box are set first. If SyncTestConfig let control changes write
    // back, these old values would reach the state.
    void copyingIntoTheControlsCopiesNothingBack()
    {
        Rig r;
        for (QLineEdit *box : r.page.txtLimit)
            box->setText(QStringLiteral("old"));
        r.page.chkLEDenab->setChecked(true);
        TestConfiguration next;
        next.TestMode = QStringLiteral("3");
        next.MinBatteryVoltage = QStringLiteral("9");
        next.MaxBatteryVoltage = QStringLiteral("12.6");
        next.MaxIccPassCurrent = QStringLiteral("250");
        next.TestVoltage = QStringLiteral("14.4");
        next.ModuleEnable[3] = true;
        next.StartingSerialNumber = QStringLiteral("5");
        // Only the TestConfiguration part of the state is replaced; the rest of AppState stays as
        // it was.
        static_cast<TestConfiguration &>(r.state) = next;
        // Cleared, so the count below holds only the requests made by the sync.
        r.headers.clear();

        r.page.SyncTestConfig(true);
        // The guard flag is down again once the sync returns.
        QVERIFY(!r.state.UpdatingTestControls);
        QCOMPARE(r.state.MaxBatteryVoltage, QStringLiteral("12.6"));
        QCOMPARE(r.state.MaxIccPassCurrent, QStringLiteral("250"));
        // MaxChargeCurrent was empty in next, and it stays empty even though its box held old.
        QCOMPARE(r.state.MaxChargeCurrent, QString());
        QVERIFY(!r.state.LedTestEnable);
        QVERIFY(r.state.ModuleEnable[3]);
        QCOMPARE(r.page.txtLimit[1]->text(), QStringLiteral("12.6"));
        QCOMPARE(r.page.txtLimit[8]->text(), QStringLiteral("14.4"));
        QVERIFY(r.page.optTestMode[2]->isChecked());
        QVERIFY(!r.page.chkLEDenab->isChecked());
        // The sync makes exactly one header request, carrying mode 3.
        QCOMPARE(r.headers.size(), 1);
        QCOMPARE(r.headers.first().first().toInt(), 3);
    }

    // These modes have no button: 5 asks for header 5, and an empty mode asks for header 0.
    void testModeOutsideTheButtons_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("header");
        QTest::newRow("5") << "5" << 5;
        QTest::newRow("empty") << "" << 0;
    }
    void testModeOutsideTheButtons()
    {
        QFETCH(QString, mode);
        QFETCH(int, header);
        Rig r;
        // A button is checked first, so the sync has one to clear.
        r.page.optTestMode[0]->setChecked(true);
        r.state.TestMode = mode;
        r.headers.clear();
        r.page.SyncTestConfig(true);
        // No button stands for these modes, so all are left unchecked and the mode text is kept as
        // it was.
        for (QRadioButton *o : r.page.optTestMode)
            QVERIFY(!o->isChecked());
        QCOMPARE(r.state.TestMode, mode);
        QCOMPARE(r.headers.size(), 1);
        QCOMPARE(r.headers.first().first().toInt(), header);
        // the buttons still exclude each other afterwards
        r.page.optTestMode[0]->setChecked(true);
        r.page.optTestMode[3]->setChecked(true);
        QVERIFY(!r.page.optTestMode[0]->isChecked());
        // Checking button 3 writes mode "4" into the state, so copying back still works after the
        // sync.
        QCOMPARE(r.state.TestMode, QStringLiteral("4"));
    }

    // Return moves focus to the next limit box: 0 to 1 and 6 to 7 step down, 7 wraps to 0, and the
    // test-voltage box 8 also goes to 0.
    void enterCyclesThroughTheLimits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("0 to 1") << 0 << 1;
        QTest::newRow("6 to 7") << 6 << 7;
        QTest::newRow("bottom to first") << 7 << 0;
        QTest::newRow("test voltage to first") << 8 << 0;
    }
    void enterCyclesThroughTheLimits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Rig r;
        // Focus only moves inside an active window, so the page is shown and the test waits for
        // it.
        r.page.show();
        QApplication::setActiveWindow(&r.page);
        QVERIFY(QTest::qWaitForWindowActive(&r.page));
        // The target gets text, so the selection check has something to compare.
        r.page.txtLimit[to]->setText(QStringLiteral("12.5"));
        r.page.txtLimit[from]->setFocus();
        QTRY_VERIFY(r.page.txtLimit[from]->hasFocus());
        QTest::keyClick(r.page.txtLimit[from], Qt::Key_Return);
        QTRY_VERIFY(r.page.txtLimit[to]->hasFocus());
        // the whole text is selected, so typing replaces it
        QTRY_COMPARE(r.page.txtLimit[to]->selectedText(), QStringLiteral("12.5"));
    }

    // TestModeNumber reads a leading number. Blanks are trimmed, trailing text is dropped and no
    // number gives 0. Decimals round half to even, so 2.5 gives 2 and 2.6 gives 3. Values past
    // 32767 give 32767.
    void testModeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("blanks") << " 4 " << 4;
        QTest::newRow("trailing text") << "2x" << 2;
        QTest::newRow("none") << "x" << 0;
        QTest::newRow("decimals round") << "2.6" << 3;
        QTest::newRow("half to even") << "2.5" << 2;
        QTest::newRow("too large") << "99999999999" << 32767;
    }
    void testModeNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(SystemPage::TestModeNumber(text), number);
    }
};

// QTEST_MAIN creates a QApplication, which the page's widgets need.
QTEST_MAIN(TestSystemPage)
#include "test_system_page.moc"
