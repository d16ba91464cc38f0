/*
 * Gives a QTableWidget the cell-by-cell interface of a grid sized in twips. Its headers are
 * hidden, rows and columns have fixed sizes down to one pixel, and it allows no editing, selection
 * or focus. Cell properties are read through cellIfAny, which never creates items and falls back
 * to the widget's font, the palette's Base colour or left, vertically centred alignment. They are
 * written through cell, which creates a plain item on first use. Sizes leave as pixels times 15
 * and come in through TwipsToPixels.
 */
#include "flex_grid.h"

#include "twips.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTableWidgetItem>

namespace {
// The grid control these grids stand in for padded its cells less than Qt's
// item views, which keep the focus-frame margin and one pixel either side of
// a cell's text; the cell widths were made for the narrower padding. One
// pixel is kept.
class CellPaddingStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // Only the horizontal focus-frame margin changes; every other metric comes from the base
        // style.
        if (metric == PM_FocusFrameHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum of one pixel keeps a small size set in twips from being raised to the style's
    // minimum.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // Fixed sections cannot be dragged by the user, so only code sets the sizes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    // a text too long for its cell is cut at the cell's edge
    setTextElideMode(Qt::ElideNone);
    auto *padding = new CellPaddingStyle;
    // The style is parented to the grid so it is deleted along with it, since setStyle does not
    // take ownership.
    padding->setParent(this);
    setStyle(padding);
}

void FlexGrid::setRows(int rows)
{
    setRowCount(rows);
    // Keeps row_ within the new row count; with zero rows it becomes 0. For example, rows 3 and
    // row_ 5 give 2.
    row_ = qBound(0, row_, qMax(0, rows - 1));
}

void FlexGrid::setCols(int cols)
{
    setColumnCount(cols);
    col_ = qBound(0, col_, qMax(0, cols - 1));
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    // Out-of-range cells give null, so setters do nothing and getters use their defaults.
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        // ItemIsEnabled alone leaves new cells neither selectable nor editable.
        it->setFlags(Qt::ItemIsEnabled);
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setItem(row, col, it);
    }
    return it;
}

const QTableWidgetItem *FlexGrid::cellIfAny(int row, int col) const
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    return item(row, col);
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    const QTableWidgetItem *it = cellIfAny(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (QTableWidgetItem *it = cell(row, col))
        it->setText(text);
}

QColor FlexGrid::CellBackColor(int row, int col) const
{
    const QTableWidgetItem *it = cellIfAny(row, col);
    const QBrush brush = it ? it->background() : QBrush();
    // A cell with no brush reports the palette's Base colour, the colour the view paints behind
    // it.
    return brush.style() == Qt::NoBrush ? palette().color(QPalette::Base) : brush.color();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor &color)
{
    if (QTableWidgetItem *it = cell(row, col))
        it->setBackground(color.isValid() ? QBrush(color) : QBrush());
}

Qt::Alignment FlexGrid::CellAlignment(int row, int col) const
{
    const QTableWidgetItem *it = cellIfAny(row, col);
    // The default for a missing item matches the alignment cell() gives new items.
    return it ? Qt::Alignment(it->textAlignment()) : (Qt::AlignLeft | Qt::AlignVCenter);
}

void FlexGrid::setCellAlignment(int row, int col, Qt::Alignment alignment)
{
    if (QTableWidgetItem *it = cell(row, col))
        it->setTextAlignment(alignment);
}

double FlexGrid::CellFontSize(int row, int col) const
{
    const QTableWidgetItem *it = cellIfAny(row, col);
    return (it ? it->font() : font()).pointSizeF();
}

void FlexGrid::setCellFontSize(int row, int col, double points)
{
    if (QTableWidgetItem *it = cell(row, col)) {
        // Starts from the item's own font so that its other attributes are kept.
        QFont f = it->font();
        f.setPointSizeF(points);
        it->setFont(f);
    }
}

bool FlexGrid::CellFontBold(int row, int col) const
{
    const QTableWidgetItem *it = cellIfAny(row, col);
    return (it ? it->font() : font()).bold();
}

void FlexGrid::setCellFontBold(int row, int col, bool bold)
{
    if (QTableWidgetItem *it = cell(row, col)) {
        QFont f = it->font();
        f.setBold(bold);
        it->setFont(f);
    }
}

// 15 twips per pixel, so 80 px reads as 1200.
int FlexGrid::ColWidthTwips(int col) const { return columnWidth(col) * 15; }

void FlexGrid::setColWidthTwips(int col, int twips) { setColumnWidth(col, TwipsToPixels(twips)); }

// Widens the column to fill the width the other columns leave; it never narrows it.
void FlexGrid::WidenColToFill(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    int others = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (c != col)
            others += columnWidth(c);
    int inside = contentsRect().width();
    // Rows taller than the grid bring a vertical scroll bar that takes its part.
    int rows = 0;
    for (int r = 0; r < rowCount(); ++r)
        rows += rowHeight(r);
    // The vertical bar's width is taken off only when the rows overflow and the bar is allowed.
    // The horizontal bar is not considered.
    if (rows > contentsRect().height() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        inside -= verticalScrollBar()->sizeHint().width();
    const int room = inside - others;
    // For example, 400 px inside with 250 px of others leaves 150, so a 100 px column grows to 150
    // and a 200 px column stays as it is.
    if (room > columnWidth(col))
        setColumnWidth(col, room);
}

int FlexGrid::RowHeightTwips(int row) const { return rowHeight(row) * 15; }

void FlexGrid::setRowHeightTwips(int row, int twips) { setRowHeight(row, TwipsToPixels(twips)); }

// The top of `row` is the sum of the heights above it, with no scroll offset. Row 0 gives 0, and
// rows past the end stop at the total height.
int FlexGrid::RowPosTwips(int row) const
{
    int px = 0;
    for (int r = 0; r < row && r < rowCount(); ++r)
        px += rowHeight(r);
    return px * 15;
}

void FlexGrid::setGeometryTwips(int left, int top, int width, int height)
{
    setGeometry(TwipsRect(left, top, width, height));
}

// The position is relative to the parent, in twips.
int FlexGrid::LeftTwips() const { return x() * 15; }

int FlexGrid::TopTwips() const { return y() * 15; }
