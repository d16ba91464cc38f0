#pragma once

#include "comm_status.h"

#include <QList>
#include <QString>

// Which rows a Write All writes. `iIndex` 0 writes every row, 1 preserves the
// calibration rows (page 2, rows 9 to 16), any other value writes pages 0
// and 1 only; a Value text holding "{Missing}" is never written.
bool WriteAllWritesRow(int page, int row, int iIndex, const QString &valueText);

// A row that failed in a Read All or Write All pass.
struct FlashRowFailure {
    QString name;
    CommStatus status;
};
// The one message after a pass with failures ("Data flash read failed:" or
// "Data flash write failed:", then a line per row); empty when none failed.
QString FlashFailureMessage(bool write, const QList<FlashRowFailure> &failures);
