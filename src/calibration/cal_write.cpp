#include "cal_write.h"

#include "cal_constants.h"
#include "calibration_host.h"
#include "flash_access.h"
#include "offset_sampling.h"

bool WriteCalConstant(CalLink &link, const CalTable &table, int index, qint16 type,
                      const QString &text, CalReadBack &back)
{
    FlashLink flash{link.bus, link.dialogs, link.host.dialogParent()};
    QString value = text;
    FlashBytesIO io;
    back.status = ReadWriteFlashConstant(flash, type, table.CalFlashAddr[index], value, true, true,
                                         false, &io);
    // Never show a value the gauge did not send.
    back.text = io.readOk ? value : QString();
    back.bytes = io.readOk ? io.read : QByteArray();
    // A float's text read back is not the text written; its bytes are
    // compared, and a status of 0 says they agree.
    return back.status == 0 && io.readOk && (type == FlashFloat || value == text);
}

void ShowCalResult(CalLink &link, const CalTable &table, int index, const QString &cellText,
                   const CalReadBack &back)
{
    link.host.showFlashResult(table.CalGridIndex[index], table.CalGridRow[index], cellText,
                              back.bytes);
}

bool FitsSigned8(qint64 value) { return value >= -128 && value <= 127; }
