#pragma once

#include "offset_sampling.h"

#include <QString>
#include <functional>

struct CalTable;
class QProgressBar;

// The Special Options items of the offsets: the board-offset dialog and the
// two hidden offset measurements.
class OffsetMenus {
public:
    // prgOffset: the main window's bar for the hidden measurements;
    // dynamicCaption: sets the caption lblGeneric(0).
    OffsetMenus(CalLink link, const CalTable &table, QProgressBar *prgOffset,
                std::function<void(const QString &)> dynamicCaption);

    void mnuSpecialOptionsCalcBoardOffset_Click();
    void mnuSpecialOptionsMeasOffset_Click(int Index);

private:
    void resumeScan();

    CalLink link_;
    const CalTable &table_;
    QProgressBar *prgOffset_;
    std::function<void(const QString &)> dynamicCaption_;
};

// The result messages of the hidden measurements.
QString InternalOffsetText(qint32 sum, qint32 adOffset);
QString ExternalOffsetText(qint32 sum);
