#pragma once

#include "comm_status.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct CalLink;
struct CalTable;

// What the write of a calibration result read back from the gauge.
struct CalReadBack {
    // The text read; empty when the read failed.
    QString text;
    // The bytes read, as the constant's row keeps them after a read.
    QByteArray bytes;
    // 0, the first failing bus status, or FlashStatus::ReadBackDiffers when
    // every byte was written and different bytes came back.
    CommStatus status = 0;
};

// Writes a calibration result to its constant in data flash and reads it
// back from the gauge. True only when every byte was written and came back
// as written and, for an integer constant, the text read back is `text`
// itself (a value the constant cannot hold is limited by the codec).
bool WriteCalConstant(CalLink &link, const CalTable &table, int index, qint16 type,
                      const QString &text, CalReadBack &back);

// Puts a verified result into its row of the flash grids, with the bytes
// behind it: the row writes those again for as long as it shows `cellText`.
void ShowCalResult(CalLink &link, const CalTable &table, int index, const QString &cellText,
                   const CalReadBack &back);

// True for a value a signed 8-bit constant holds (-128..127).
bool FitsSigned8(qint64 value);
