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

void FlashRows::SetRowValue(int page, int row, const QString &text, const QByteArray &bytes)
{
    const int key = page * 100 + row;
    const FlashConstant *c = FlashConstantAt(page, row);
    if (c && c->conversion != FlashConversion::BatteryLow && !bytes.isEmpty() &&
        bytes.size() == FlashReadWidth(c->type)) {
        Kept k;
        k.text = text;
        k.bytes.part[0] = bytes;
        kept_.insert(key, k);
    } else {
        kept_.remove(key);
    }
    grids_.setValueText(page, row, text);
}

void FlashRows::LoadRowValue(int page, int row, const QString &text, const FlashRowBytes &bytes)
{
    const FlashConstant *c = FlashConstantAt(page, row);
    if (c && FlashRowBytesFit(*c, bytes)) {
        kept_.insert(page * 100 + row, Kept{text, bytes});
        grids_.setValueText(page, row, text);
        return;
    }
    // A file keeps no blanks around a value: a name read with blanks its
    // length byte covers comes back without them, and still stands for the
    // bytes read.
    const auto kept = kept_.constFind(page * 100 + row);
    if (c && IsFlashString(c->type) && kept != kept_.constEnd() && !text.isEmpty() &&
        kept->text.trimmed() == text) {
        grids_.setValueText(page, row, kept->text);
        return;
    }
    grids_.setValueText(page, row, text);
}

FlashRowBytes FlashRows::RowBytes(int page, int row) const
{
    const auto kept = kept_.constFind(page * 100 + row);
    if (kept == kept_.constEnd() || kept->text != grids_.valueText(page, row))
        return {};
    return kept->bytes;
}

QVector<FlashFileRow> FlashRows::FileRows() const
{
    QVector<FlashFileRow> out = FlashFileRowsOf(grids_);
    for (FlashFileRow &row : out)
        if (const FlashConstant *c = FlashConstantNamed(row.name))
            row.bytes = RowBytes(c->page, c->row);
    return out;
}

CommStatus FlashRows::refusal(const FlashConstant &c, const QString &text, bool useKept,
                              QString raw[2])
{
    if (text.contains(MissingMarker()))
        return FlashStatus::NoValue;
    // A text as it was read stands for the bytes read, whatever it looks like.
    if (useKept) {
        FlashRawTexts(c, text, raw);
        return Status::Ok;
    }
    switch (FlashValueTextFault(c, text)) {
    case FlashTextFault::NoNumber:
        return FlashStatus::NoNumber;
    case FlashTextFault::NoDate:
        return FlashStatus::NoDate;
    case FlashTextFault::NoGain:
        return FlashStatus::NoGain;
    case FlashTextFault::BadCharacters:
        return FlashStatus::BadCharacters;
    case FlashTextFault::None:
        break;
    }
    if (!FlashRawTexts(c, text, raw))
        return FlashStatus::NoGain;
    // What the codec would refuse is refused before the first byte goes.
    const int parts = c.conversion == FlashConversion::BatteryLow ? 2 : 1;
    for (int i = 0; i < parts; ++i) {
        QString codecText = raw[i];
        QByteArray bytes;
        quint8 length = 0;
        switch (EncodeFlashText(c.type, codecText, bytes, length)) {
        case FlashEncode::Ok:
            break;
        case FlashEncode::BadCharacters:
            return FlashStatus::BadCharacters;
        case FlashEncode::BadHex:
        case FlashEncode::NotAType:
            link_.dialogs.tell(link_.window, QStringLiteral("Bad Hex Entry!"));
            return FlashStatus::Refused;
        }
    }
    return Status::Ok;
}

CommStatus FlashRows::ReadWriteFlashRow(QString &sValue, int iPage, int vRow, bool bWrite,
                                        bool bRead, bool bImage)
{
    return readWriteRow(sValue, iPage, vRow, bWrite, bRead, bImage, nullptr);
}

CommStatus FlashRows::WriteRowText(QString &sValue, int iPage, int vRow, const QString &text,
                                   bool bRead, bool bImage)
{
    const QString before = grids_.valueText(iPage, vRow);
    if (const FlashConstant *c = FlashConstantAt(iPage, vRow)) {
        const auto kept = kept_.constFind(iPage * 100 + vRow);
        QString raw[2];
        const CommStatus status =
            refusal(*c, text, kept != kept_.constEnd() && kept->text == text, raw);
        if (status != Status::Ok) {
            sValue = before;
            return status;
        }
    }
    grids_.setValueText(iPage, vRow, text);
    return readWriteRow(sValue, iPage, vRow, true, bRead, bImage, &before);
}

CommStatus FlashRows::readWriteRow(QString &sValue, int iPage, int vRow, bool bWrite, bool bRead,
                                   bool bImage, const QString *before)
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
        const CommStatus refused = refusal(*c, cellText, useKept, raw);
        if (refused != Status::Ok)
            return refused;
    } else {
        FlashRawTexts(*c, cellText, raw);
    }

    CommStatus result = Status::Ok;
    bool readOk = bRead;
    bool writing = bWrite;
    FlashRowBytes readBytes, writtenBytes;
    for (int i = 0; i < parts; ++i) {
        FlashBytesIO io;
        if (useKept) {
            io.useBytes = true;
            io.bytes = kept->bytes.part[i];
        }
        const CommStatus status = ReadWriteFlashConstant(link_, c->type, addresses[i], raw[i],
                                                         writing, bRead, bImage, &io);
        if (status == FlashStatus::Refused)
            return status; // the codec said why; the cell keeps its text
        if (result == Status::Ok)
            result = status;
        if (bRead && !io.readOk)
            readOk = false;
        readBytes.part[i] = io.read;
        writtenBytes.part[i] = io.written;
        // The row stops at its first byte that fails: the bytes after it
        // keep their old value rather than make a mixed one. They are still
        // read, so that the row shows what the gauge holds.
        if (status != Status::Ok) {
            writing = false;
            if (!bRead)
                break;
        }
    }

    bool known = true; // the row's text stands for what the gauge or image holds
    if (bRead && !readOk) {
        // After a write the cell shows its old text again, and keeps the
        // bytes it kept for it; a read alone shows no value and keeps none.
        if (bWrite) {
            sValue = before ? *before : cellText;
        } else {
            kept_.remove(key);
            sValue = MissingMarker();
        }
        known = false;
    } else if (useKept && !bRead) {
        sValue = cellText; // the kept bytes are what this text stands for
    } else if (bImage && !bRead && result == Status::Ok && FlashRowBytesFit(*c, writtenBytes)) {
        // The cell shows what the image now holds, as a read of it would,
        // not the text before the codec rounded it; and stands for its bytes.
        sValue = FlashRowBytesShown(*c, writtenBytes);
        kept_.insert(key, Kept{sValue, writtenBytes});
    } else {
        sValue = FlashShownText(*c, raw);
        if (bRead)
            kept_.insert(key, Kept{sValue, readBytes});
    }
    grids_.setValueText(iPage, vRow, sValue);

    if (c->conversion == FlashConversion::PackConfig && known) {
        link_.bus.state().TestVoltage = TestVoltageFor(sValue);
        host_.SyncTestConfig();
    }
    return result;
}
