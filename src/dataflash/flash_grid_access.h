#pragma once

#include <QString>
#include <QVector>

// The Value cells of the three flash grids as the row operation sees them.
class FlashGridAccess {
public:
    virtual ~FlashGridAccess() = default;
    // Rows of a page, header row included (29).
    virtual int rowCount(int page) const = 0;
    virtual QString valueText(int page, int row) const = 0;
    // Also makes (row, Value) the grid's current cell.
    virtual void setValueText(int page, int row, const QString &text) = 0;
    // Gives the grid of a page the keyboard focus.
    virtual void focusGrid(int) {}
};

// Value cells without a window: 3 pages of 29 rows.
class FlashGridTexts : public FlashGridAccess {
public:
    FlashGridTexts() : cells_(3, QVector<QString>(29)) {}
    int rowCount(int page) const override { return page >= 0 && page < 3 ? 29 : 0; }
    QString valueText(int page, int row) const override
    {
        return valid(page, row) ? cells_[page][row] : QString();
    }
    void setValueText(int page, int row, const QString &text) override
    {
        if (valid(page, row))
            cells_[page][row] = text;
    }

private:
    bool valid(int page, int row) const { return page >= 0 && page < 3 && row >= 0 && row < 29; }
    QVector<QVector<QString>> cells_;
};
