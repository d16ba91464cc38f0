#pragma once

#include "flash_row_bytes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class BatchIniReader;
class FlashGridAccess;
struct ProfileEntry;

// Flash-constant files (*.gg), INI form: [Device] Name = the part number, and
// in [Gas Gauge Flash Constants] one key per flash grid row, the Name cell as
// key and the Value cell, as shown, as value. [Gas Gauge Flash Bytes] holds,
// by the same keys, the exact bytes behind the rows that have them (hex,
// FlashRowBytesText), so that a value the text rounds or the reader cuts
// comes back byte for byte; a value edited by hand, no longer what its bytes
// read back as, is taken as text.

// One grid row as a file holds it: its text and, when known, its bytes.
struct FlashFileRow {
    QString name;
    QString value;
    FlashRowBytes bytes = {};
};

namespace FlashFile {
inline const QString DeviceSection = QStringLiteral("Device");
inline const QString NameKey = QStringLiteral("Name");
inline const QString ConstantsSection = QStringLiteral("Gas Gauge Flash Constants");
inline const QString BytesSection = QStringLiteral("Gas Gauge Flash Bytes");
// The part number a file is written with.
inline const QString DeviceName = QStringLiteral("vk4410");
} // namespace FlashFile

// Writes the device name and the rows (grid order) with one write of the file;
// other sections and keys of an existing file stay as they are. On failure
// (a value the file cannot hold, a file error) `error` receives the reason
// and the file is left as it was.
bool WriteFlashConstantFile(const QString &path, const QVector<FlashFileRow> &rows, QString &error);

// Fills the rows' values from a file by their names when its [Device] Name is
// exactly `deviceName`: a key missing from the file or empty there gives
// "{Missing}" (MissingMarker). Returns false, with the rows untouched, for a file of
// another device or without [Device]. Values are read with ReadINI's rules (59
// characters at most, cut before a ";"), and a row gets its bytes as
// ReadFlashFileValue gives them.
bool ReadFlashConstantFile(const QString &path, const QString &deviceName,
                           QVector<FlashFileRow> &rows);

// The same two on a file's text held in memory: the write turns `text` into
// what the file would hold after it.
bool WriteFlashConstantText(QByteArray &text, const QVector<FlashFileRow> &rows, QString &error);
bool ReadFlashConstantText(const QByteArray &text, const QString &deviceName,
                           QVector<FlashFileRow> &rows);

// The rows of the flash grids in file order (page 0 rows 1.., then pages 1
// and 2): each constant's name with its Value cell (FlashRows::FileRows adds
// the bytes).
QVector<FlashFileRow> FlashFileRowsOf(const FlashGridAccess &grids);

// What a reader of the file gives back for a value written as `value` (blanks
// around it dropped, 59 characters, cut before a ";"); a null text for a
// value the file cannot hold.
QString FlashFileReadBack(const QString &value);
// A row's value as a file holds it: the value, but for a row with bytes a
// CR or LF (a name read from a gauge may hold one) is written as a blank;
// its bytes give the name back.
QString FlashFileValueText(const FlashFileRow &row);
// A constant's value from the flash constants section of a file. When the
// bytes section holds bytes for it and the value is what they read back as
// (written as FlashFileValueText writes them),
// `bytes` receives them and the result is their text as a read shows it;
// otherwise (no bytes, or the value edited by hand) the value as read and
// no bytes.
QString ReadFlashFileValue(BatchIniReader &ini, const QString &name, FlashRowBytes &bytes);
// The bytes section's entries for the rows that have bytes, and an empty
// value for each other row whose key `keysInFile` (the section's keys in the
// file written over) holds, so that no earlier bytes stay behind.
QList<ProfileEntry> FlashBytesEntries(const QVector<FlashFileRow> &rows,
                                      const QStringList &keysInFile = {});
// Hands the values of such rows, each with its bytes (none when it has
// none), to `setValue` by each constant's page and row.
void PutFlashFileRows(
    const QVector<FlashFileRow> &rows,
    const std::function<void(int page, int row, const QString &, const FlashRowBytes &)> &setValue);
