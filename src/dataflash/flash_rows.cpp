#include "flash_rows.h"

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "dialogs.h"
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_table.h"

FlashRows::FlashRows(FlashLink link, FlashGridAccess &grids, FlashHost &host)
    : link_(link), grids_(grids), host_(host)
{
}

void FlashRows::SetRowValue(int page, int row, const QString &text)
{
    kept_.remove(page * 100 + row);
    grids_.setValueText(page, row, text);
}

void FlashRows::LoadRowValue(int page, int row, const QString &text)
{
    grids_.setValueText(page, row, text);
}

CommStatus FlashRows::ReadWriteFlashRow(QString &sValue, int iPage, int vRow, bool bWrite,
                                        bool bRead, bool bImage)
{
    link_.bus.state().clock->processPending(QEventLoop::AllEvents);
    if (iPage < 0 || iPage > 2)
        return Status::Ok;
    const QString cellText = grids_.valueText(iPage, vRow);
    sValue = cellText;
    if (!bImage)
        grids_.focusGrid(iPage);
    const FlashConstant *c = FlashConstantAt(iPage, vRow);
    if (!c) {
        if (vRow >= 0 && vRow < grids_.rowCount(iPage))
            grids_.setValueText(iPage, vRow, sValue);
        return Status::Ok;
    }

    const int parts = c->conversion == FlashConversion::BatteryLow ? 2 : 1;
    const int addresses[2] = {c->address, kBatteryLowLowAddress};
    const int key = iPage * 100 + vRow;
    const auto kept = kept_.constFind(key);
    const bool useKept = bWrite && kept != kept_.constEnd() && kept->text == cellText;

    QString raw[2];
    if (bWrite) {
        // Refused texts send nothing; the cell keeps them.
        if (cellText.contains(MissingMarker()))
            return FlashStatus::NoValue;
        // A text as it was read stands for the bytes read, whatever it looks like.
        if (!useKept) {
            switch (FlashValueTextFault(*c, cellText)) {
            case FlashTextFault::NoNumber:
                return FlashStatus::NoNumber;
            case FlashTextFault::NoDate:
                return FlashStatus::NoDate;
            case FlashTextFault::None:
                break;
            }
        }
        QString error;
        if (!FlashRawTexts(*c, cellText, raw, &error)) {
            link_.dialogs.tell(link_.window, error);
            return FlashStatus::Refused;
        }
    } else {
        FlashRawTexts(*c, cellText, raw);
    }

    CommStatus result = Status::Ok;
    bool readOk = bRead;
    QByteArray readBytes[2];
    for (int i = 0; i < parts; ++i) {
        FlashBytesIO io;
        if (useKept) {
            io.useBytes = true;
            io.bytes = kept->bytes[i];
        }
        const CommStatus status = ReadWriteFlashConstant(link_, c->type, addresses[i], raw[i],
                                                         bWrite, bRead, bImage, &io);
        if (status == FlashStatus::Refused)
            return status; // the codec said why; the cell keeps its text
        if (result == Status::Ok)
            result = status;
        if (bRead && !io.readOk)
            readOk = false;
        readBytes[i] = io.read;
    }

    bool known = true; // the row's text stands for what the gauge or image holds
    if (bRead && !readOk) {
        kept_.remove(key);
        sValue = bWrite ? cellText : MissingMarker();
        known = false;
    } else if (useKept && !bRead) {
        sValue = cellText; // the kept bytes are what this text stands for
    } else {
        sValue = FlashShownText(*c, raw);
        if (bRead) {
            Kept k;
            k.text = sValue;
            k.bytes[0] = readBytes[0];
            k.bytes[1] = readBytes[1];
            kept_.insert(key, k);
        }
    }
    grids_.setValueText(iPage, vRow, sValue);

    if (c->conversion == FlashConversion::PackConfig && known) {
        link_.bus.state().TestVoltage = TestVoltageFor(sValue);
        host_.SyncTestConfig();
    }
    return result;
}
