// The "Hex Dump" button of the Data Flash page: its pause and hold around the
// window's dump, its place in production-test mode, and its refusal while
// another data-flash pass runs.
#include "flash_page_rig.h"
#include "flex_grid.h"
#include "frm_hex_dump.h"

#include <QPushButton>
#include <QTest>

// Each test builds a fresh FlashPageRig and works through the page's button.
class TestHexDumpButton : public QObject {
    Q_OBJECT
private slots:
    void buttonRunsOneDumpUnderTheScanPause()
    {
        FlashPageRig r;
        QPushButton *b = r.page.cmdDataFlashHexDump;
        QCOMPARE(b->text(), QString("Hex Dump"));
        bool heldDuring = false;
        QObject::connect(&r.board, &BoardSimulator::requestReceived, [&](const QByteArray &) {
            heldDuring = r.state.CommBusy && r.state.RunningOperation == Operation::HexDump &&
                         !b->isEnabled();
        });
        const qint64 start = r.clock.monotonicMs();
        b->click();
        // The rig clock must advance at least 500 ms across the click.
        QVERIFY(r.clock.monotonicMs() - start >= 500);
        frmHexDump *w = r.page.hexDumpWindow();
        QVERIFY(w && w->isVisible());
        // The 512 transactions are one full dump of two per byte.
        QCOMPARE(r.flashTransactions(), 512);
        QVERIFY(heldDuring);
        // The host records each scan-timer change: stopped first, running again last.
        QCOMPARE(r.host.scanTimer.first(), false);
        QCOMPARE(r.host.scanTimer.last(), true); // ScanMode 1
        QVERIFY(!r.state.CommBusy);
        QCOMPARE(r.state.RunningOperation, Operation::None);
        QVERIFY(b->isEnabled());
        // Grid cell (16, 16) is address 0xFF.
        QCOMPARE(w->gHexDump->TextMatrix(16, 16),
                 QString::asprintf("%02X", r.gauge.flashByte(0xFF)));

        // A second press dumps again in the same window.
        b->click();
        QCOMPARE(r.page.hexDumpWindow(), w);
        // A second click adds another 512 transactions, 1024 in total, in the same window.
        QCOMPARE(r.flashTransactions(), 1024);
    }

    void noDumpWhileAFlashPassRuns()
    {
        FlashPageRig r;
        const OperationGuard other(r.state, Operation::ReadAll);
        r.page.cmdDataFlashHexDump->click();
        QVERIFY(!r.page.hexDumpWindow());
        QCOMPARE(r.flashTransactions(), 0);
        // No scan-timer change was recorded, so the refused click never paused the scan.
        QVERIFY(r.host.scanTimer.isEmpty());
    }

    void productionTestLayoutMovesItToTheFirstGrid()
    {
        FlashPageRig r;
        r.page.InitFlashGrids();
        QVERIFY(r.page.cmdDataFlashHexDump->x() != r.page.gFlash[0]->x());
        r.page.SetTestModeLayout();
        // After SetTestModeLayout, the button shares its x with the first grid, stays visible, and
        // Read All is hidden.
        QCOMPARE(r.page.cmdDataFlashHexDump->x(), r.page.gFlash[0]->x());
        QVERIFY(!r.page.cmdDataFlashHexDump->isHidden());
        QVERIFY(r.page.cmdReadAllFlash->isHidden());
    }
};

QTEST_MAIN(TestHexDumpButton)
#include "test_hex_dump_button.moc"
