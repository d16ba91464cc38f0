#pragma once

#include <QColor>
#include <QTableWidget>

class QTableWidgetItem;

// A grid of text cells addressed by the grid's own row and column numbers:
// row 0 and column 0 are ordinary cells (usually the fixed header row and the
// name column), not Qt headers. Sizes are in twips. A current row and column
// pick the cell that the cell-wise setters act on, as the grid controls of the
// program's pages expect.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // Size of the grid in rows and columns, fixed row and column included.
    int Rows() const { return rowCount(); }
    int Cols() const { return columnCount(); }
    void setRows(int rows);
    void setCols(int cols);

    // The current cell. Unlike the selection, it is only a pointer for the
    // cell-wise calls below.
    int Row() const { return row_; }
    int Col() const { return col_; }
    void setRow(int row) { row_ = row; }
    void setCol(int col) { col_ = col; }

    // Text of any cell, and of the current cell.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString &text) { setTextMatrix(row_, col_, text); }

    // Background of a cell; an invalid colour returns to the grid's default.
    QColor CellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);
    void setCellBackColor(const QColor &color) { setCellBackColor(row_, col_, color); }

    Qt::Alignment CellAlignment(int row, int col) const;
    void setCellAlignment(int row, int col, Qt::Alignment alignment);
    void setCellAlignment(Qt::Alignment alignment) { setCellAlignment(row_, col_, alignment); }

    double CellFontSize(int row, int col) const;
    void setCellFontSize(int row, int col, double points);
    void setCellFontSize(double points) { setCellFontSize(row_, col_, points); }

    bool CellFontBold(int row, int col) const;
    void setCellFontBold(int row, int col, bool bold);

    // Column widths and row heights in twips.
    int ColWidthTwips(int col) const;
    void setColWidthTwips(int col, int twips);
    // Column `col` takes what the other columns leave of the grid's inside
    // width, where that is more than it has: the room a grid's layout
    // leaves spare goes to its names.
    void WidenColToFill(int col);
    int RowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);
    // Top of a row within the grid, in twips.
    int RowPosTwips(int row) const;

    // Position and size within the parent, in twips.
    void setGeometryTwips(int left, int top, int width, int height);
    int LeftTwips() const;
    int TopTwips() const;

private:
    QTableWidgetItem *cell(int row, int col);
    const QTableWidgetItem *cellIfAny(int row, int col) const;

    int row_ = 0;
    int col_ = 0;
};
