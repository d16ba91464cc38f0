// The in-place editors over the flash grids, driven by presses, clicks and
// keys, without a gauge: Enter hands over to Write Selected.
#include "flash_editors.h"
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_rig.h"
#include "flash_rows.h"
#include "flex_grid.h"
#include "long_operation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {
// Turns the editors' scan on/off requests into start and stop of a real QTimer, so a test can read
// tmrScan.isActive() after the editors close.
struct ScanHost : NullFlashHost {
    explicit ScanHost(QTimer &t) : tmrScan(t) {}
    QTimer &tmrScan;
    void SetScanTimer(bool on) override { on ? tmrScan.start() : tmrScan.stop(); }
};

// Builds a shown page with three FlexGrids, each a header row plus 28 rows, and Read and Write
// buttons, then wires FlashEditors to them. Write Selected is replaced by a lambda that only
// records its date flag.
struct Rig {
    FlashRig flash;
    AppState &state = flash.state;
    ScriptedDialogs &dialogs = flash.dialogs;
    QTimer tmrScan;
    ScanHost host{tmrScan};
    FlashGridTexts texts;
    FlashRows rows{flash.link, texts, host};
    QWidget page;
    std::array<FlexGrid *, 3> grids{};
    QPushButton *read = new QPushButton(&page);
    QPushButton *write = new QPushButton(&page);
    std::unique_ptr<FlashEditors> editors;
    QList<bool> writes; // date flag of every Write Selected
    // Tests that send real mouse clicks check this first, since cell focus and text selection need
    // an active window.
    bool active = false;

    Rig()
    {
        page.resize(700, 560);
        // Left edges are in twips. Grid 0 sits at top 120, and the other two at 150.
        const int lefts[3] = {240, 3570, 6930};
        for (int g = 0; g < 3; ++g) {
            grids[g] = new FlexGrid(&page);
            grids[g]->setGeometryTwips(lefts[g], g == 0 ? 120 : 150, 3180, 7065);
            grids[g]->setCols(3);
            grids[g]->setRows(29);
            // Name is 1685 twips wide, so x 1680 lies just left of the Value column and x 1700
            // just inside it. The press data rows use exactly that pair.
            const int widths[3] = {1685, 900, 500};
            for (int c = 0; c < 3; ++c)
                grids[g]->setColWidthTwips(c, widths[c]);
            grids[g]->setRowHeightTwips(0, 250);
            for (int r = 1; r < 29; ++r) {
                grids[g]->setRowHeightTwips(r, 240);
                // The Value text encodes the grid and row, so grid 1 row 3 reads "v1.3". Tests can
                // then tell which cell an editor copied.
                grids[g]->setTextMatrix(r, 0, QStringLiteral("name %1").arg(r));
                grids[g]->setTextMatrix(r, 1, QStringLiteral("v%1.%2").arg(g).arg(r));
            }
        }
        // Row 6 of grid 0 holds a date, matching DateRow set below. Row 6 of the other grids keeps
        // its plain text.
        grids[0]->setTextMatrix(6, 1, "2009-11-20");
        // Both buttons start disabled, which is the state closed() expects the editors to restore.
        read->setEnabled(false);
        write->setEnabled(false);
        // The editors are made only after the grids and buttons exist, because Controls hands them
        // over as pointers.
        editors = std::make_unique<FlashEditors>(state, dialogs, host, rows,
                                                 FlashEditors::Controls{&page, grids, read, write});
        editors->DateRow = 6;
        editors->setWriteSelected([this](bool bDate) { writes << bDate; });
        // Rig never starts this timer itself, so isActive() reflects only SetScanTimer calls made
        // by the editors.
        tmrScan.setInterval(500);
        page.show();
        page.activateWindow();
        active = QTest::qWaitForWindowActive(&page);
    }
    QPoint cellCentre(int g, int row, int col) const
    {
        return grids[g]->visualRect(grids[g]->model()->index(row, col)).center();
    }
    void click(int g, int row, int col)
    {
        // A real click goes through the grid's own mouse handling, unlike pressAt, which calls the
        // editors' handlers directly.
        QTest::mouseClick(grids[g]->viewport(), Qt::LeftButton, {}, cellCentre(g, row, col));
    }
    // A press at x twips, then the click with (row, col) current.
    void pressAt(int g, int x, int row, int col)
    {
        // The current cell is set before the handlers run, because the click acts on the grid's
        // current row and column.
        grids[g]->setRow(row);
        grids[g]->setCol(col);
        editors->gFlash_MouseDown(g, x);
        editors->gFlash_Click(g);
    }
    QLineEdit *box() const { return editors->txtFlashWrite; }
    QLineEdit *date() const { return editors->mskDateWrite; }
    // Counts as closed only when both editors are hidden and both buttons are disabled.
    bool closed() const
    {
        return !box()->isVisible() && !date()->isVisible() && !read->isEnabled() &&
               !write->isEnabled();
    }
};
} // namespace

class TestFlashEditors : public QObject {
    Q_OBJECT
private slots:
    void pressAndClickOpenOnlyValueCells_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("opens");
        // A press 5 twips left of the Value column does not open it, even with column 1 current.
        QTest::newRow("x 1680 on Value") << 1680 << 1 << false << false;
        QTest::newRow("x 1700 on Value") << 1700 << 1 << false << true;
        QTest::newRow("x 1700 on Unit") << 1700 << 2 << false << false;
        QTest::newRow("x 1700 on Name") << 1700 << 0 << false << false;
        // A sealed part still opens the editor; only the buttons differ, as checked below.
        QTest::newRow("sealed") << 1700 << 1 << true << true;
    }
    void pressAndClickOpenOnlyValueCells()
    {
        QFETCH(int, x);
        QFETCH(int, col);
        QFETCH(bool, sealed);
        QFETCH(bool, opens);
        Rig r;
        r.state.PartSealed = sealed;
        r.pressAt(1, x, 3, col);
        // The pressed grid becomes the edit grid whether or not an editor opens.
        QCOMPARE(r.state.EditGridIndex, 1);
        QVERIFY(!r.editors->FlashEditPending);
        if (!opens) {
            QVERIFY(r.closed());
            return;
        }
        QVERIFY(r.box()->isVisible());
        QCOMPARE(r.box()->text(), QString("v1.3"));
        QCOMPARE(r.state.EditFlashRow, 3);
        // Read comes on at opening unless sealed. Write waits until the text changes.
        QCOMPARE(r.read->isEnabled(), !sealed);
        QVERIFY(!r.write->isEnabled());
        QTest::keyClicks(r.box(), "5");
        QCOMPARE(r.write->isEnabled(), !sealed);
        QCOMPARE(r.grids[1]->TextMatrix(3, 1), QString("v1.3")); // typing leaves the cell
    }

    void mouseClickLaysTheEditorOverTheCell()
    {
        Rig r;
        // The geometry and selection checks below depend on a real click reaching an active
        // window.
        QVERIFY(r.active);
        r.click(1, 3, 1);
        QVERIFY(r.box()->isVisible());
        const QRect cell = r.grids[1]->visualRect(r.grids[1]->model()->index(3, 1));
        QCOMPARE(r.box()->pos(), r.grids[1]->viewport()->mapTo(&r.page, cell.topLeft()));
        QCOMPARE(r.box()->width(), 63); // 940 twips
        // The selection is polled because it is applied after the click returns.
        QTRY_COMPARE(r.box()->selectedText(), QString("v1.3"));
        // An unarmed click on the Name column closes it.
        r.click(1, 4, 0);
        QVERIFY(r.closed());
        // The closing click still moves the grid's current column to Name.
        QCOMPARE(r.grids[1]->Col(), 0);
    }

    void dateRowOpensTheDateEditor()
    {
        Rig r;
        QVERIFY(r.active);
        r.click(0, 6, 1);
        QVERIFY(!r.box()->isVisible());
        QVERIFY(r.date()->isVisible());
        QCOMPARE(r.date()->text(), QString("2009-11-20"));
        QVERIFY(r.read->isEnabled());
        // Home puts the cursor at the start of the masked field, so the 8 digits fill it from the
        // first position and the mask adds the separators.
        QTest::keyClick(r.date(), Qt::Key_Home);
        QTest::keyClicks(r.date(), "20100315");
        QCOMPARE(r.date()->text(), QString("2010-03-15"));
        QVERIFY(r.write->isEnabled());
        // Return in the date editor runs Write Selected with the date flag true.
        QTest::keyClick(r.date(), Qt::Key_Return);
        QCOMPARE(r.writes, QList<bool>{true});
        // The same row of another grid takes the text editor.
        r.click(1, 6, 1);
        QVERIFY(r.box()->isVisible());
        QVERIFY(!r.date()->isVisible());
        // Key_Enter works like Return and gives the flag false for the text editor.
        QTest::keyClick(r.box(), Qt::Key_Enter);
        QCOMPARE(r.writes, (QList<bool>{true, false}));
    }

    void escapeAfterTypingLeavesTheCell_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("scanMode");
        // Covers both editors and both scan modes: a text row while scanning and the date row
        // while not.
        QTest::newRow("text, scanning") << 2 << 10 << 1;
        QTest::newRow("date, not scanning") << 0 << 6 << 0;
    }
    void escapeAfterTypingLeavesTheCell()
    {
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(int, scanMode);
        Rig r;
        r.state.ScanMode = scanMode;
        r.click(grid, row, 1);
        // Types into whichever editor the click opened.
        QLineEdit *editor = r.date()->isVisible() ? r.date() : r.box();
        QTest::keyClicks(editor, "1234");
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(r.closed());
        QVERIFY(r.writes.isEmpty());
        // After Escape, the scan timer runs exactly when ScanMode is 1.
        QCOMPARE(r.tmrScan.isActive(), scanMode == 1);
        QCOMPARE(r.grids[grid]->TextMatrix(row, 1),
                 grid == 0 ? QString("2009-11-20") : QString("v2.10"));
        // A cleared date editor shows only its mask's separators.
        if (editor == r.date())
            QCOMPARE(r.date()->text(), QString("--"));
    }

    void enterWhileSealedRefuses_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("scanMode");
        QTest::newRow("text, scanning") << 1 << 3 << 1;
        QTest::newRow("date, scanning") << 0 << 6 << 1;
        QTest::newRow("text, not scanning") << 1 << 3 << 0;
    }
    void enterWhileSealedRefuses()
    {
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(int, scanMode);
        Rig r;
        r.state.ScanMode = scanMode;
        r.click(grid, row, 1);
        // Sealing after opening shows that Enter checks the seal at the moment of the key, not
        // only when opening.
        r.state.PartSealed = true; // sealed after opening
        QLineEdit *editor = r.date()->isVisible() ? r.date() : r.box();
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Part is sealed, cannot access data flash"});
        QVERIFY(r.writes.isEmpty());
        // Refusing also closes the editors and restores scanning by ScanMode.
        QVERIFY(r.closed());
        QCOMPARE(r.tmrScan.isActive(), scanMode == 1);
    }

    void nothingOpensWhileEditingIsOff_data()
    {
        QTest::addColumn<bool>("gridEdit");
        QTest::addColumn<bool>("busy");
        // Grid editing switched off keeps editors shut.
        QTest::newRow("Read All running") << false << false;
        // Grid editing on but another operation running also keeps them shut.
        QTest::newRow("a Selected command running") << true << true;
    }
    void nothingOpensWhileEditingIsOff()
    {
        QFETCH(bool, gridEdit);
        QFETCH(bool, busy);
        Rig r;
        r.state.GridEditEnabled = gridEdit;
        // The guard exists only in the busy row and lasts to the end of the test, so the click
        // happens while it is held.
        std::optional<OperationGuard> other;
        if (busy)
            other.emplace(r.state, Operation::ReadSelected);
        // Unlike a press, a refused click leaves the edit grid index as it was.
        r.state.EditGridIndex = 2;
        r.click(1, 3, 1);
        QVERIFY(r.closed());
        QCOMPARE(r.state.EditGridIndex, 2);
    }

    void secondEnterWhileWritingIsIgnored()
    {
        Rig r;
        r.click(1, 3, 1);
        // The replacement holds a WriteSelected guard and sends a second Return from inside the
        // write. That Return must not start another write, so writes ends with one entry.
        r.editors->setWriteSelected([&r](bool bDate) {
            r.writes << bDate;
            const OperationGuard writing(r.state, Operation::WriteSelected);
            QTest::keyClick(r.box(), Qt::Key_Return); // arrives during the write
        });
        QTest::keyClick(r.box(), Qt::Key_Return);
        QCOMPARE(r.writes, QList<bool>{false});
    }

    void closeHidesBothAndDisablesTheButtons()
    {
        Rig r;
        r.click(1, 3, 1);
        QTest::keyClicks(r.box(), "7");
        QVERIFY(r.read->isEnabled() && r.write->isEnabled());
        // Closing from code discards the typed text, as Escape does.
        r.editors->CloseFlashEditing();
        QVERIFY(r.closed());
        QCOMPARE(r.grids[1]->TextMatrix(3, 1), QString("v1.3"));
    }
};

// QTEST_MAIN gives the test a full QApplication, which the widgets need.
QTEST_MAIN(TestFlashEditors)
#include "test_flash_editors.moc"
