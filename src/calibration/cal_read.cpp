/*
 * Reads one calibration constant from data flash at its CalTable address and returns its text.
 */
#include "cal_read.h"

#include "cal_constants.h"
#include "calibration_host.h"
#include "flash_access.h"
#include "offset_sampling.h"

bool ReadCalConstant(CalLink &link, const CalTable &table, int index, qint16 type, QString &text)
{
    FlashLink flash{link.bus, link.dialogs, link.host.dialogParent()};
    QString value;
    FlashBytesIO io;
    const CommStatus status = ReadWriteFlashConstant(flash, type, table.CalFlashAddr[index], value,
                                                     false, true, false, &io);
    // Zero status alone is not enough: readOk must confirm the bytes came back.
    if (status != 0 || !io.readOk)
        return false;
    text = value;
    return true;
}
