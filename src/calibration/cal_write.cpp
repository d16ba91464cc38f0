#include "cal_write.h"

#include "cal_constants.h"
#include "calibration_host.h"
#include "flash_access.h"
#include "offset_sampling.h"

bool WriteCalConstant(CalLink &link, const CalTable &table, int index, qint16 type,
                      const QString &text, QString &readBack, CommStatus *status)
{
    FlashLink flash{link.bus, link.dialogs, link.host.dialogParent()};
    QString value = text;
    FlashBytesIO io;
    const CommStatus result = ReadWriteFlashConstant(flash, type, table.CalFlashAddr[index], value,
                                                     true, true, false, &io);
    if (status)
        *status = result;
    // Never show a value the gauge did not send.
    readBack = io.readOk ? value : QString();
    return result == 0 && io.readOk && value == text;
}

void ShowCalResult(CalLink &link, const CalTable &table, int index, const QString &cellText)
{
    link.host.showFlashResult(table.CalGridIndex[index], table.CalGridRow[index], cellText);
}

bool FitsSigned8(qint64 value) { return value >= -128 && value <= 127; }
