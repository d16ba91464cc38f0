#pragma once

#include <QString>
#include <QVector>
#include <functional>

class FlashGridAccess;

// Flash-constant files (*.gg), INI form: [Device] Name = the part number, and
// in [Gas Gauge Flash Constants] one key per flash grid row, the Name cell as
// key and the Value cell, as shown, as value.

// One grid row as a file holds it.
struct FlashFileRow {
    QString name;
    QString value;
};

namespace FlashFile {
inline const QString DeviceSection = QStringLiteral("Device");
inline const QString NameKey = QStringLiteral("Name");
inline const QString ConstantsSection = QStringLiteral("Gas Gauge Flash Constants");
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
// characters at most, cut before a ";").
bool ReadFlashConstantFile(const QString &path, const QString &deviceName,
                           QVector<FlashFileRow> &rows);

// The same two on a file's text held in memory: the write turns `text` into
// what the file would hold after it.
bool WriteFlashConstantText(QByteArray &text, const QVector<FlashFileRow> &rows, QString &error);
bool ReadFlashConstantText(const QByteArray &text, const QString &deviceName,
                           QVector<FlashFileRow> &rows);

// The rows of the flash grids in file order (page 0 rows 1.., then pages 1
// and 2): each constant's name with its Value cell.
QVector<FlashFileRow> FlashFileRowsOf(const FlashGridAccess &grids);
// Hands the values of such rows to `setValue` by each constant's page and row.
void PutFlashFileRows(const QVector<FlashFileRow> &rows,
                      const std::function<void(int page, int row, const QString &)> &setValue);
