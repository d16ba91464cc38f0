// The in-place editor over the first SBS grid, driven by mouse and keys,
// against the simulated gauge.
#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flex_grid.h"
#include "gauge_model.h"
#include "sbs_write_editor.h"
#include "scripted_dialogs.h"
#include "support/gauge_transport.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// Builds a live page holding the SBS grid and its editor over a simulated gauge. Members are built
// in declaration order, so the clock exists before the state and gauge that take it, and the link
// exists before the bus whose lambda returns it.
struct Rig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    GaugeTransport link{gauge};
    Bus bus{state, [this] { return &link; }, nullptr};
    ScriptedDialogs dialogs;
    QWidget page;
    // The page is the grid's Qt parent, so the grid is deleted with the page.
    FlexGrid *grid = new FlexGrid(&page);
    QTimer tmrScan;
    // The last argument lets the editor stop the scan timer while it holds the bus and start it
    // again afterwards.
    SbsWriteEditor editor{state, bus,   dialogs,
                          grid,  &page, [this](bool on) { on ? tmrScan.start() : tmrScan.stop(); }};

    Rig()
    {
        gauge.loadDefaults();
        page.resize(700, 500);
        grid->setGeometryTwips(600, 270, 4335, 6465);
        grid->setCols(5);
        grid->setRows(8);
        grid->setRowHeightTwips(0, 390);
        for (int r = 1; r < 8; ++r)
            grid->setRowHeightTwips(r, 280);
        const int widths[5] = {1860, 810, 630, 400, 530};
        for (int c = 0; c < 5; ++c)
            grid->setColWidthTwips(c, widths[c]);
        // Each value cell starts as oldN, so a test can tell a kept cell from one rewritten with
        // the read-back.
        for (int r = 1; r < 8; ++r)
            grid->setTextMatrix(r, 1, QStringLiteral("old%1").arg(r));
        tmrScan.setInterval(500);
        // The timer runs from the start so tests can see the editor stop it and restart it.
        tmrScan.start();
        page.show();
        page.activateWindow();
        // Focus-dependent behaviour needs the page to be the active window; the result is only
        // stored here, and only editorOutlivesAPageSwitch asserts it.
        active = QTest::qWaitForWindowActive(&page);
    }
    bool active = false;
    QPoint cellCentre(int row, int col) const
    {
        // The point is in viewport coordinates, which is where the mouse events are sent.
        return grid->visualRect(grid->model()->index(row, col)).center();
    }
    void press(int row, int col)
    {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(row, col));
    }
    void release(int row, int col)
    {
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(row, col));
    }
    void click(int row, int col)
    {
        press(row, col);
        release(row, col);
    }
    QLineEdit *box() { return editor.txtSbsWrite; }
    void type(const QString &text, Qt::Key end)
    {
        // Selecting everything first makes the typed text replace the old value, whatever the
        // focus left selected.
        box()->selectAll();
        QTest::keyClicks(box(), text);
        QTest::keyClick(box(), end);
    }
};
} // namespace

class TestSbsWriteEditor : public QObject {
    Q_OBJECT
private slots:
    void enterWritesAndShowsTheReadBack_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("written"); // -1: nothing written
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("message");
        QTest::newRow("BatteryMode 7FFF") << 4 << "7FFF" << 0x7FFF << "7FFF"
                                          << "";
        QTest::newRow("AtRate -1") << 5 << "-1" << 0xFFFF << "-1"
                                   << "";
        QTest::newRow("CapacityAlarm 0") << 2 << "0" << 0 << "0"
                                         << "";
        QTest::newRow("ManufacturerAccess five digits") << 1 << "12345" << -1 << "old1"
                                                        << "Please enter a valid hex word";
        QTest::newRow("AtRate 32768") << 5 << "32768" << -1 << "old5"
                                      << "Please enter a valid unsigned integer";
        QTest::newRow("CapacityAlarm 65536") << 2 << "65536" << -1 << "old2"
                                             << "Please enter a valid unsigned integer";
    }
    void enterWritesAndShowsTheReadBack()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, written);
        QFETCH(QString, cell);
        QFETCH(QString, message);
        Rig r;
        // Clearing the log drops traffic from setup, so the counts below cover only this edit.
        r.gauge.clearLog();
        // The press alone claims the bus and stops scanning, before any box appears.
        r.press(row, 1);
        QVERIFY(r.state.CommBusy);
        QVERIFY(!r.tmrScan.isActive());
        r.release(row, 1);
        QVERIFY(r.box()->isVisible());
        QCOMPARE(r.box()->text(), QStringLiteral("old%1").arg(row));
        // The box sits exactly on the cell: its top-left is the cell's corner mapped from the
        // viewport to the page.
        QCOMPARE(r.box()->geometry().topLeft(),
                 r.grid->viewport()->mapTo(
                     &r.page, r.grid->visualRect(r.grid->model()->index(row, 1)).topLeft()));
        // Taken on the fake clock so the write's time can be measured from here.
        const qint64 before = r.clock.monotonicMs();
        r.type(text, Qt::Key_Return);
        QCOMPARE(r.grid->TextMatrix(row, 1), cell);
        QCOMPARE(r.dialogs.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!r.box()->isVisible());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tmrScan.isActive());
        // Refused text shows its dialog and keeps oldN without touching the gauge, yet the bus is
        // still handed back and the timer restarted.
        if (written < 0) {
            QVERIFY(r.gauge.log().isEmpty());
            return;
        }
        QCOMPARE(r.gauge.log().size(), 2);
        QCOMPARE(r.gauge.log()[0].command, quint8(row - 1));
        QCOMPARE(int(r.gauge.log()[0].word()), written);
        // The write lands exactly 70 ms after the key press on the fake clock.
        QCOMPARE(r.gauge.log()[0].timeMs - before, qint64(70));
        QCOMPARE(r.gauge.log()[1].kind, GaugeTransaction::ReadWord);
    }

    void cellShowsWhatTheGaugeKept()
    {
        Rig r;
        // Only bits set in the mask take the written value: 0x7FFF & 0xE300 = 0x6300, and with the
        // old 0x0081 outside the mask this gives 0x6381.
        r.gauge.setWord(0x03, 0x0081);
        r.gauge.setWriteMask(0x03, 0xE300);
        r.click(4, 1);
        r.type("7FFF", Qt::Key_Enter);
        QCOMPARE(r.grid->TextMatrix(4, 1), QString("6381"));
    }

    void failedReadBackKeepsTheCell()
    {
        Rig r;
        // The injected error makes the read-back fail, so the cell keeps old2 even though the bus
        // is released.
        r.gauge.injectError(0x0304, -1, 0x01);
        r.click(2, 1);
        r.type("500", Qt::Key_Return);
        QCOMPARE(r.grid->TextMatrix(2, 1), QString("old2"));
        QVERIFY(!r.state.CommBusy);
    }

    void escapeKeepsTheCell()
    {
        Rig r;
        // With ScanMode 0 and the timer stopped, leaving the editor must not start scanning again.
        r.state.ScanMode = 0;
        r.tmrScan.stop();
        r.click(3, 1);
        QVERIFY(r.box()->isVisible());
        r.type("99", Qt::Key_Escape);
        QVERIFY(!r.box()->isVisible());
        QCOMPARE(r.grid->TextMatrix(3, 1), QString("old3"));
        QVERIFY(!r.state.CommBusy);
        QVERIFY(!r.tmrScan.isActive()); // ScanMode 0
        QVERIFY(r.gauge.log().isEmpty());
    }

    void pressesOutsideTheWritableValuesDoNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // Row 4 column 1 is writable, so these rows pick the name and unit cells beside it, the
        // header row, and row 6, which has no write.
        QTest::newRow("name cell") << 4 << 0;
        QTest::newRow("unit cell") << 4 << 2;
        QTest::newRow("header") << 0 << 1;
        QTest::newRow("read-only register") << 6 << 1;
    }
    void pressesOutsideTheWritableValuesDoNothing()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        Rig r;
        r.click(row, col);
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tmrScan.isActive());
        QVERIFY(!r.box()->isVisible());
    }

    void editingDisabledGivesTheBusBack()
    {
        Rig r;
        // The press still claims the bus; with editing off, the release must hand it back and
        // restart scanning instead of opening the box.
        r.state.GridEditEnabled = false;
        r.press(4, 1);
        QVERIFY(r.state.CommBusy);
        r.release(4, 1);
        QVERIFY(!r.box()->isVisible());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tmrScan.isActive());
    }

    void editorOutlivesAPageSwitch()
    {
        Rig r;
        // Focus, and with it the select-all on focus, needs the page to be the active window.
        QVERIFY(r.active);
        r.click(2, 1);
        // Focus selects the whole old value, so typing replaces it.
        QTRY_COMPARE(r.box()->selectedText(), QString("old2"));
        QTest::keyClicks(r.box(), "12");
        // Hiding the page neither closes the box nor frees the bus, and the typed 12 survives
        // until Return writes it.
        r.page.hide();
        QVERIFY(r.state.CommBusy);
        r.page.show();
        QVERIFY(r.box()->isVisible());
        QCOMPARE(r.box()->text(), QString("12"));
        QTest::keyClick(r.box(), Qt::Key_Return);
        QCOMPARE(r.grid->TextMatrix(2, 1), QString("12"));
        QVERIFY(!r.state.CommBusy);
    }
};

QTEST_MAIN(TestSbsWriteEditor)
#include "test_sbs_write_editor.moc"
