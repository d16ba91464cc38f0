#pragma once

#include "flash_access.h"
#include "flash_file.h"
#include "flash_row_bytes.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class FlashGridAccess;
class FlashHost;
struct FlashConstant;

// The text a row shows when its read failed: no value is invented for it.
inline QString MissingMarker() { return QStringLiteral("{Missing}"); }

// Moves rows of the flash grids between their Value cells and the gauge or
// FlashImage through the constant table and the codec.
//
// A row keeps the bytes of its last successful read together with the text it
// showed for them: writing exactly that text again writes those bytes, so a
// value the display rounds (Sense Resistor 15000 shown as 0.0204), or a
// string's characters past its length byte, survive a read and write
// unchanged. The text and the bytes change together: a write whose
// read-back failed leaves the cell its old text and the bytes kept for it.
class FlashRows {
public:
    FlashRows(FlashLink link, FlashGridAccess &grids, FlashHost &host);

    FlashLink &link() { return link_; }
    FlashGridAccess &grids() { return grids_; }

    // One row: with `bWrite` the Value cell's text is written (to the gauge,
    // or into FlashImage with `bImage`), then with `bRead` the row is read
    // from the gauge. The Value cell and `sValue` receive the row's text:
    // the value read; "{Missing}" when a read alone failed; the old text when
    // the read-back of a write failed; without a read, the text of the bytes
    // written (a value put into FlashImage shows what the image holds).
    // A row of two constants ("Battery Low %") writes its second only when
    // the first went through, so a refused byte leaves the old value whole.
    // A write refuses, sending nothing and keeping the cell, a text holding
    // "{Missing}" (FlashStatus::NoValue), no number in a number row
    // (NoNumber), no date in the date row (NoDate), a Sense Resistor text
    // without a gain of 1 to 65535 (NoGain) and a string text with
    // characters the gauge cannot store (BadCharacters), without a message.
    // Returns 0, the first failing status of the row's constants, one of
    // those, or FlashStatus::Refused after a message (bad hex).
    CommStatus ReadWriteFlashRow(QString &sValue, int iPage, int vRow, bool bWrite, bool bRead,
                                 bool bImage);
    // Writes `text` to a row as the editor's Enter does: a text the row
    // refuses (as above) is sent nowhere and never reaches the Value cell,
    // which keeps what it showed; otherwise the text goes into the cell and
    // the row is written (with the read-back `bRead`, or into FlashImage with
    // `bImage`). When the read-back of the write fails, the cell shows again
    // what it showed before: a cell only holds what the gauge, a file or a
    // write that was taken gave it.
    CommStatus WriteRowText(QString &sValue, int iPage, int vRow, const QString &text, bool bRead,
                            bool bImage);

    // Puts a calibration's verified result into a row's Value cell, with the
    // bytes it wrote and read back: writing that text unchanged writes those
    // bytes again, as after a read. Without bytes (or with bytes the row
    // cannot hold) the row keeps none.
    void SetRowValue(int page, int row, const QString &text, const QByteArray &bytes = {});
    // Puts a value loaded from a file into a row's Value cell. With `bytes`
    // (the file's bytes for a text that is what they read back as) the text
    // stands for those bytes. Without them, one that is, letter for letter,
    // what the row showed after its last read is written as that read's
    // bytes, as an unchanged cell is; so is a name that the file gives
    // without the blanks around it that the read showed (the cell then
    // shows them again).
    void LoadRowValue(int page, int row, const QString &text, const FlashRowBytes &bytes = {});
    // The bytes the row's present text stands for; none when it stands for
    // none (typed, or loaded without bytes).
    FlashRowBytes RowBytes(int page, int row) const;
    // The rows as a file holds them (FlashFileRowsOf), each with its bytes.
    QVector<FlashFileRow> FileRows() const;
    // Drops every row's kept bytes.
    void ForgetReads() { kept_.clear(); }

private:
    // Why `text` cannot be written to the row of `c`: 0, a refusal status
    // without a message, or FlashStatus::Refused after "Bad Hex Entry!".
    // `useKept`: the text is the one the row keeps bytes for, and stands for
    // them whatever it looks like. `raw` receives the codec texts.
    CommStatus refusal(const FlashConstant &c, const QString &text, bool useKept, QString raw[2]);
    CommStatus readWriteRow(QString &sValue, int iPage, int vRow, bool bWrite, bool bRead,
                            bool bImage, const QString *before);

    struct Kept {
        QString text;
        FlashRowBytes bytes;
    };
    FlashLink link_;
    FlashGridAccess &grids_;
    FlashHost &host_;
    QMap<int, Kept> kept_; // by page * 100 + row
};
