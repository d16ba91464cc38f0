/*
 * Reads and writes flash-constant files, on disk or as text in memory, as INI entries built from
 * FlashFileRow lists and poured back into them. A write gathers the device name, one text entry
 * per row and the bytes entries into one list, which goes to the profile writer in a single call.
 * A read first checks the device name, then fills each row from the constants section, and also
 * from the bytes section where those bytes still read back as that text. FlashFileRowsOf and
 * PutFlashFileRows connect these rows to the grids by each constant's page and row.
 */
#include "flash_file.h"

#include "flash_grid_access.h"
#include "flash_rows.h"
#include "flash_table.h"
#include "ini_file.h"
#include "read_ini.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// A bare name would otherwise be looked up in the settings folder.
QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

QList<ProfileEntry> entriesOf(const QVector<FlashFileRow> &rows, const QStringList &bytesKeys)
{
    QList<ProfileEntry> entries;
    // Room for the device entry, each row's text and at most one bytes entry per row.
    entries.reserve(2 * rows.size() + 1);
    entries.append({FlashFile::DeviceSection, FlashFile::NameKey, FlashFile::DeviceName});
    for (const FlashFileRow &row : rows)
        entries.append({FlashFile::ConstantsSection, row.name, FlashFileValueText(row)});
    entries.append(FlashBytesEntries(rows, bytesKeys));
    return entries;
}

bool readRows(BatchIniReader &ini, const QString &deviceName, QVector<FlashFileRow> &rows)
{
    // The device name is checked before any row is touched, so a file of another device leaves
    // every row as it was.
    if (ini.read(FlashFile::DeviceSection, FlashFile::NameKey, QString()) != deviceName)
        return false;
    for (FlashFileRow &row : rows) {
        row.value = ReadFlashFileValue(ini, row.name, row.bytes);
        // Only a named row with neither text nor bytes gets the marker; a row with bytes keeps the
        // text its bytes gave, even an empty one.
        if (!row.name.isEmpty() && row.value.isEmpty() && row.bytes.isEmpty())
            row.value = MissingMarker();
    }
    return true;
}
} // namespace

bool WriteFlashConstantFile(const QString &path, const QVector<FlashFileRow> &rows, QString &error)
{
    const QString file = absolute(path);
    // The bytes keys already in the file are read first, so FlashBytesEntries can blank those of
    // rows that no longer have bytes.
    return WriteProfileStrings(entriesOf(rows, GetProfileKeys(FlashFile::BytesSection, file)), file,
                               &error);
}

bool WriteFlashConstantText(QByteArray &text, const QVector<FlashFileRow> &rows, QString &error)
{
    return WriteProfileStringsInText(
        text, entriesOf(rows, GetProfileKeysInText(FlashFile::BytesSection, text)), &error);
}

bool ReadFlashConstantFile(const QString &path, const QString &deviceName,
                           QVector<FlashFileRow> &rows)
{
    // One read of the file for its 85 keys; none has a default to write.
    BatchIniReader ini(absolute(path));
    return readRows(ini, deviceName, rows);
}

bool ReadFlashConstantText(const QByteArray &text, const QString &deviceName,
                           QVector<FlashFileRow> &rows)
{
    BatchIniReader ini(text);
    return readRows(ini, deviceName, rows);
}

QString FlashFileReadBack(const QString &value) { return IniValueReadBack(value); }

namespace {
// The text of a row with bytes as a file can hold it: each CR and LF a blank.
QString withoutLineBreaks(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

QString FlashFileValueText(const FlashFileRow &row)
{
    const FlashConstant *c = FlashConstantNamed(row.name);
    // Only rows whose bytes fit their constant lose their line breaks; a row without bytes is
    // written as it stands, its text alone standing for it.
    if (c && FlashRowBytesFit(*c, row.bytes))
        return withoutLineBreaks(row.value);
    return row.value;
}

QString ReadFlashFileValue(BatchIniReader &ini, const QString &name, FlashRowBytes &bytes)
{
    // Cleared first, so every return that does not use the saved bytes leaves none behind.
    bytes = FlashRowBytes();
    const QString value = ini.read(FlashFile::ConstantsSection, name, QString());
    const FlashConstant *c = FlashConstantNamed(name);
    FlashRowBytes saved;
    // An unknown name, or bytes that do not parse for the constant, leaves the plain text.
    if (!c || !ParseFlashRowBytes(*c, ini.read(FlashFile::BytesSection, name, QString()), saved))
        return value;
    const QString shown = FlashRowBytesShown(*c, saved);
    // Compared as the file would hold the bytes' text: line breaks as blanks, then the reader's
    // rules. For example, a name "AB\nC" is written "AB C"; while the file still says "AB C" the
    // bytes win and "AB\nC" comes back.
    const QString back = FlashFileReadBack(withoutLineBreaks(shown));
    // A null read-back, for a text the file cannot hold, also falls back to the text.
    if (back.isNull() || back != value)
        return value; // edited by hand: the text wins
    bytes = saved;
    return shown;
}

QList<ProfileEntry> FlashBytesEntries(const QVector<FlashFileRow> &rows,
                                      const QStringList &keysInFile)
{
    QList<ProfileEntry> entries;
    for (const FlashFileRow &row : rows) {
        const FlashConstant *c = FlashConstantNamed(row.name);
        if (c && FlashRowBytesFit(*c, row.bytes))
            entries.append({FlashFile::BytesSection, row.name, FlashRowBytesText(*c, row.bytes)});
        else if (std::any_of(keysInFile.begin(), keysInFile.end(), [&row](const QString &k) {
                     // Keys are matched trimmed and case-insensitively, so "NAME " in the file
                     // still counts as this row's key and is blanked.
                     return k.trimmed().compare(row.name.trimmed(), Qt::CaseInsensitive) == 0;
                 }))
            // A file saved over keeps its other keys: bytes of an earlier
            // save would otherwise stand for this row's new text.
            entries.append({FlashFile::BytesSection, row.name, QString()});
    }
    return entries;
}

QVector<FlashFileRow> FlashFileRowsOf(const FlashGridAccess &grids)
{
    QVector<FlashFileRow> rows;
    // Row 0 is the header, and a row with no constant at its position is skipped, so the list can
    // be shorter than the grids.
    for (int page = 0; page < kFlashPages; ++page)
        for (int row = 1; row < grids.rowCount(page); ++row)
            if (const FlashConstant *c = FlashConstantAt(page, row))
                rows.append({QString::fromUtf8(c->name), grids.valueText(page, row)});
    return rows;
}

void PutFlashFileRows(
    const QVector<FlashFileRow> &rows,
    const std::function<void(int page, int row, const QString &, const FlashRowBytes &)> &setValue)
{
    // Names that match no constant are dropped without notice.
    for (const FlashFileRow &r : rows)
        if (const FlashConstant *c = FlashConstantNamed(r.name))
            setValue(c->page, c->row, r.value, r.bytes);
}
