#pragma once

#include "flash_access.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class FlashGridAccess;
class FlashHost;

// The text a row shows when its read failed: no value is invented for it.
inline QString MissingMarker() { return QStringLiteral("{Missing}"); }

// Moves rows of the flash grids between their Value cells and the gauge or
// FlashImage through the constant table and the codec.
//
// A row keeps the bytes of its last successful read together with the text it
// showed for them: writing exactly that text again writes those bytes, so a
// value the display rounds (Sense Resistor 15000 shown as 0.0204) survives a
// read and write unchanged.
class FlashRows {
public:
    FlashRows(FlashLink link, FlashGridAccess &grids, FlashHost &host);

    FlashLink &link() { return link_; }
    FlashGridAccess &grids() { return grids_; }

    // One row: with `bWrite` the Value cell's text is written (to the gauge,
    // or into FlashImage with `bImage`), then with `bRead` the row is read
    // from the gauge. The Value cell and `sValue` receive the row's text:
    // the value read; "{Missing}" when a read alone failed; the old text when
    // the read-back of a write failed; the text as written without a read.
    // A write refuses, sending nothing and keeping the cell, a text holding
    // "{Missing}" (FlashStatus::NoValue), no number in a number row (NoNumber)
    // and no real date in the date row (NoDate), without a message.
    // Returns 0, the first failing status of the row's constants, one of
    // those, or FlashStatus::Refused after a message (bad hex, Sense
    // Resistor 0).
    CommStatus ReadWriteFlashRow(QString &sValue, int iPage, int vRow, bool bWrite, bool bRead,
                                 bool bImage);

    // Puts a value that came from elsewhere (a calibration's verified result)
    // into a row's Value cell; the bytes kept from the last read are dropped.
    void SetRowValue(int page, int row, const QString &text);
    // Puts a value loaded from a file into a row's Value cell. One that is,
    // letter for letter, what the row showed after its last read is written
    // as that read's bytes, as an unchanged cell is.
    void LoadRowValue(int page, int row, const QString &text);
    // Drops every row's kept bytes.
    void ForgetReads() { kept_.clear(); }

private:
    struct Kept {
        QString text;
        QByteArray bytes[2];
    };
    FlashLink link_;
    FlashGridAccess &grids_;
    FlashHost &host_;
    QMap<int, Kept> kept_; // by page * 100 + row
};
