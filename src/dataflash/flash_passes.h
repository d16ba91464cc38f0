#pragma once

#include "comm_status.h"

#include <QList>
#include <QString>

// Which rows a Write All writes. `iIndex` 0 writes every row, 1 preserves the
// calibration rows (page 2, rows 9 to 16), any other value writes pages 0
// and 1 only; a Value text holding "{Missing}" is never written.
bool WriteAllWritesRow(int page, int row, int iIndex, const QString &valueText);

// A row that failed in a pass over the rows.
struct FlashRowFailure {
    QString name;
    CommStatus status;
    QString text = QString(); // the Value text; named when it was refused as no number or date
};

// The one message after a pass with failures: its heading and a line per
// row, at most ten of them, then how many more; the whole list then goes in
// `details`, so that the box fits on the screen.
struct FlashFailureReport {
    QString text;
    QString details;
    bool isEmpty() const { return text.isEmpty(); }
};
constexpr int kFailuresNamed = 10;
FlashFailureReport FlashFailureList(const QString &heading, const QList<FlashRowFailure> &failures);
// After Read All ("Data flash read failed:") or Write All ("Data flash write
// failed:"); empty when none failed.
FlashFailureReport FlashFailureMessage(bool write, const QList<FlashRowFailure> &failures);

// A text the row operation refused without a message of its own (no number,
// no date, no gain, characters the gauge cannot store, "{Missing}").
bool IsFlashTextRefusal(CommStatus status);
// The message for such a refusal of one row, naming the row and the text.
QString FlashRefusalMessage(const QString &name, CommStatus status, const QString &text);
