// Flash-constant files: any file of the device gives every one of the 84
// constants a value of at most 59 characters or "{Missing}", or bytes that fit
// it with their own text, a file of another device (or none) leaves the rows
// alone, and values (with their bytes, a name's line breaks included) written
// read back, in a Latin-1 file and in a marked UTF-8 one. The file's text is
// held in memory, through the same functions the file-based calls use, so
// that each input is quick. fuzz_flash_file.dict holds the sections' names.
#include "flash_file.h"
#include "flash_rows.h"
#include "flash_table.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
const QString &untouched()
{
    static const QString text = QStringLiteral("untouched");
    return text;
}

// Every constant's row, each value "untouched"; built once and set back
// before each input.
QVector<FlashFileRow> &namedRows()
{
    static QVector<FlashFileRow> rows = [] {
        QVector<FlashFileRow> r;
        r.reserve(kFlashConstants);
        for (const FlashConstant &c : FlashConstants())
            r.append({QString::fromUtf8(c.name), untouched()});
        return r;
    }();
    for (FlashFileRow &row : rows)
        row.value = untouched();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Any file bytes; two thirds of them behind the head of a file of this
    // device, so that the constants' section, or the bytes section, is read.
    static const QByteArray heads[3] = {QByteArray(),
                                        "[Device]\nName=vk4410\n[Gas Gauge Flash Constants]\n",
                                        "[Device]\nName=vk4410\n[Gas Gauge Flash Bytes]\n"};
    const QString &untouched = ::untouched();
    QVector<FlashFileRow> &rows = namedRows();
    check(rows.size() == kFlashConstants);
    if (ReadFlashConstantText(heads[size % 3] + bytes, FlashFile::DeviceName, rows)) {
        for (const FlashFileRow &row : rows) {
            check(row.value.size() <= 59);
            if (row.bytes.isEmpty()) {
                check(!row.value.isEmpty());
                check(row.value == MissingMarker() || !row.value.contains(u';'));
            } else {
                const FlashConstant *c = FlashConstantNamed(row.name);
                check(c && FlashRowBytesFit(*c, row.bytes));
                check(row.value == FlashRowBytesShown(*c, row.bytes));
            }
        }
    } else {
        for (const FlashFileRow &row : rows)
            check(row.value == untouched);
    }

    // Values from the input, written and read back: each as written, or
    // "{Missing}" when empty. A few rows, so that each input stays quick.
    const QString text = QString::fromLatin1(bytes);
    QVector<FlashFileRow> written;
    for (int i = 0; i < 6; ++i) {
        const int pick = size > size_t(i) ? data[i] % kFlashConstants : i;
        const QString value =
            text.isEmpty() ? QString() : text.mid((i * 7) % text.size(), 1 + i * 12);
        const FlashConstant &c = FlashConstants()[pick];
        const QString name = QString::fromUtf8(c.name);
        if (std::none_of(written.begin(), written.end(),
                         [&](const FlashFileRow &r) { return r.name == name; })) {
            // Every other row with bytes from the input and their text.
            FlashFileRow row{name, value};
            if (i % 2) {
                const int width = FlashReadWidth(c.type);
                const int parts = c.conversion == FlashConversion::BatteryLow ? 2 : 1;
                for (int p = 0; p < parts; ++p)
                    for (int k = 0; k < width; ++k)
                        row.bytes.part[p].append(size ? char(data[(i + p * width + k) % size])
                                                      : char(k));
                row.value = FlashRowBytesShown(c, row.bytes);
            }
            written.append(row);
        }
    }
    // a new file (Latin-1), or one an editor saved as UTF-8 with a mark
    QByteArray file = size > 6 && data[6] % 2 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QString error;
    if (!WriteFlashConstantText(file, written, error))
        return 0;
    QVector<FlashFileRow> read = written;
    for (FlashFileRow &row : read) {
        row.value = untouched;
        row.bytes = FlashRowBytes();
    }
    check(ReadFlashConstantText(file, FlashFile::DeviceName, read));
    for (int i = 0; i < read.size(); ++i) {
        // the file's blanks are the ASCII ones: a no-break space is a value
        const QString &value = written[i].value;
        const QString trimmed = QString::fromLatin1(value.toLatin1().trimmed());
        check(read[i].value.size() <= 59);
        if (!written[i].bytes.isEmpty()) {
            check(read[i].bytes == written[i].bytes && read[i].value == value);
            continue;
        }
        check(read[i].bytes.isEmpty());
        if (trimmed.isEmpty())
            check(read[i].value == MissingMarker());
        else if (value.size() <= 59 && !value.contains(u';') && value == trimmed)
            check(read[i].value == value);
    }
    return 0;
}
