#pragma once

#include "comm_status.h"

#include <QString>
#include <QtGlobal>

struct CalLink;
struct CalTable;

// Writes a calibration result to its constant in data flash and reads it
// back from the gauge. True only when every transfer went through and the
// gauge gave back exactly `text`. `readBack` is the text read, empty when the
// read failed. `status`, when given, gets the transfer's status: 0, the first
// failing bus status, or FlashStatus::ReadBackDiffers when every byte was
// written and a different value came back.
bool WriteCalConstant(CalLink &link, const CalTable &table, int index, qint16 type,
                      const QString &text, QString &readBack, CommStatus *status = nullptr);

// Puts a verified result into its row of the flash grids.
void ShowCalResult(CalLink &link, const CalTable &table, int index, const QString &cellText);

// True for a value a signed 8-bit constant holds (-128..127).
bool FitsSigned8(qint64 value);
