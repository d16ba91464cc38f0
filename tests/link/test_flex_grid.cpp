/*
 * Tests FlexGrid, a table widget addressed by row and column, header row and column included. A
 * current cell receives the cell-wise setters, and sizes are given in twips. Twips become pixels
 * at 15 per pixel, rounded to the nearest pixel. Sizes and positions read back in twips are the
 * rounded pixel values times 15.
 */
#include "flex_grid.h"
#include "twips.h"

#include <QScrollBar>
#include <QTest>

class TestFlexGrid : public QObject {
    Q_OBJECT
private slots:
    void twipsToPixels_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("px");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("one pixel") << 15 << 1;
        // 22 / 15 is about 1.47 and rounds to 1; 23 / 15 is about 1.53 and rounds to 2.
        QTest::newRow("rounds down") << 22 << 1;
        QTest::newRow("rounds up") << 23 << 2;
        QTest::newRow("grid width") << 4335 << 289;
        // 280 / 15 is about 18.67, which rounds to 19 px.
        QTest::newRow("row") << 280 << 19;
    }
    void twipsToPixels()
    {
        QFETCH(int, twips);
        QFETCH(int, px);
        QCOMPARE(TwipsToPixels(twips), px);
    }

    // Row 0 and column 0 are cells like any other, numbered as the grid's own.
    void fixedCellsAreOrdinaryCells()
    {
        FlexGrid g;
        g.setCols(3);
        g.setRows(4);
        QCOMPARE(g.Rows(), 4);
        QCOMPARE(g.Cols(), 3);
        g.setTextMatrix(0, 0, "Name");
        g.setTextMatrix(3, 2, "mV");
        QCOMPARE(g.TextMatrix(0, 0), QString("Name"));
        QCOMPARE(g.TextMatrix(3, 2), QString("mV"));
        QCOMPARE(g.TextMatrix(1, 1), QString());
        // outside the grid: nothing happens, nothing read
        g.setTextMatrix(4, 0, "x");
        QCOMPARE(g.TextMatrix(4, 0), QString());
        QCOMPARE(g.rowCount(), 4);
    }

    void currentCellDrivesCellWiseCalls()
    {
        FlexGrid g;
        g.setCols(5);
        g.setRows(3);
        // setText and the setCell* calls below act on this current cell, (2, 1).
        g.setRow(2);
        g.setCol(1);
        g.setText("12");
        g.setCellBackColor(QColor(255, 255, 0));
        g.setCellAlignment(Qt::AlignCenter);
        g.setCellFontSize(10);
        QCOMPARE(g.TextMatrix(2, 1), QString("12"));
        QCOMPARE(g.CellBackColor(2, 1), QColor(255, 255, 0));
        QCOMPARE(g.CellAlignment(2, 1), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(g.CellFontSize(2, 1), 10.0);
        // a colour set back to invalid returns to the grid's own
        g.setCellBackColor(2, 1, QColor());
        QCOMPARE(g.CellBackColor(2, 1), g.palette().color(QPalette::Base));
        // shrinking the grid keeps the current cell inside it
        g.setRows(2);
        QCOMPARE(g.Row(), 1);
    }

    void sizesInTwips()
    {
        FlexGrid g;
        g.setCols(2);
        g.setRows(3);
        g.setRowHeightTwips(0, 390);
        g.setRowHeightTwips(1, 280);
        g.setRowHeightTwips(2, 280);
        g.setColWidthTwips(0, 1860);
        // 1860 / 15 is exactly 124 px, so reading the width back in twips gives 1860 again.
        QCOMPARE(g.columnWidth(0), 124);
        QCOMPARE(g.ColWidthTwips(0), 1860);
        QCOMPARE(g.rowHeight(0), 26);
        // Row positions are sums of the rows' pixel heights times 15: row 1 starts at 26 × 15 =
        // 390, and row 2 at 390 + 19 × 15.
        QCOMPARE(g.RowPosTwips(0), 0);
        QCOMPARE(g.RowPosTwips(1), 390);
        QCOMPARE(g.RowPosTwips(2), 390 + 285); // 280 twips round to 19 px
        g.setGeometryTwips(600, 270, 4335, 6465);
        // 600, 270, 4335 and 6465 twips divide by 15 to 40, 18, 289 and 431 px.
        QCOMPARE(g.geometry(), QRect(40, 18, 289, 431));
        QCOMPARE(g.LeftTwips(), 600);
        QCOMPARE(g.TopTwips(), 270);
    }

    // A column widened to fill takes what the others leave of the grid's
    // inside, without a scroll bar, and is never narrowed.
    void columnWidenedToFill_data()
    {
        QTest::addColumn<int>("gridWidth"); // twips
        QTest::addColumn<bool>("widened");
        // 3180 twips is 212 px, a little more than the 205 px the columns need; 2400 twips is 160
        // px, less than they need.
        QTest::newRow("room to spare") << 3180 << true;
        QTest::newRow("no room to spare") << 2400 << false;
    }
    void columnWidenedToFill()
    {
        QFETCH(int, gridWidth);
        QFETCH(bool, widened);
        QWidget page;
        page.resize(800, 600);
        auto *g = new FlexGrid(&page);
        g->setGeometryTwips(240, 120, gridWidth, 1000);
        g->setCols(3);
        g->setRows(2);
        // In pixels these are 112, 60 and 33, for 205 px in all.
        const int widths[3] = {1685, 900, 500};
        for (int c = 0; c < 3; ++c)
            g->setColWidthTwips(c, widths[c]);
        g->WidenColToFill(0);
        page.show();
        // The widths are checked after exposure, when the viewport has its real width.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(g->columnWidth(1), 60);
        QCOMPARE(g->columnWidth(2), 33);
        if (widened) {
            QVERIFY(g->columnWidth(0) > 112);
            QCOMPARE(g->columnWidth(0) + 60 + 33, g->viewport()->width());
            QVERIFY(!g->horizontalScrollBar()->isVisible());
        } else {
            // With too little room, column 0 keeps its 112 px and is not shrunk to fit.
            QCOMPARE(g->columnWidth(0), 112);
        }
    }
};

QTEST_MAIN(TestFlexGrid)
#include "test_flex_grid.moc"
