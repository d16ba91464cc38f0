// The INI layer on any file's text: reading never fails, and a written key
// reads back as written. The text is held in memory, through the same
// functions the file-based calls use, so that each input is quick.
#include "fuzz_support.h"
#include "ini_file.h"
#include "read_ini.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // section and key names taken from the input itself
    const QString text = QString::fromLatin1(bytes.left(40));
    const QString section = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString key = text.section(QLatin1Char('\n'), 1, 1).trimmed();

    ProfileSnapshot::FromText(bytes).getString(section, key, QStringLiteral("d"));
    GetProfileKeysInText(section, bytes);
    BatchIniReader(bytes).read(section, key, QString());

    const QString value = QStringLiteral("v1");
    QByteArray after = bytes;
    check(
        WriteProfileStringsInText(after, {{QStringLiteral("Fuzz"), QStringLiteral("Key"), value}}));
    check(ProfileSnapshot::FromText(after).getString(QStringLiteral("fuzz"), QStringLiteral("KEY"),
                                                     QString()) == value);
    // what was there before is still there, in front of the written value,
    // less the byte-order marks of a text that is no UTF-8 after them
    qsizetype marks = 0;
    while (bytes.mid(marks, 3) == "\xEF\xBB\xBF")
        marks += 3;
    check(after.size() + 64 + marks >= bytes.size());

    // A value from the input, written where the text allows it, reads back
    // as the read-back computed without a write says.
    const QString typed = QString::fromLatin1(bytes.mid(40, 80));
    QByteArray again = bytes;
    if (WriteProfileStringsInText(again,
                                  {{QStringLiteral("Fuzz"), QStringLiteral("Typed"), typed}})) {
        const QString raw = ProfileSnapshot::FromText(again).getString(
            QStringLiteral("Fuzz"), QStringLiteral("Typed"), QString());
        check(raw == ProfileValueReadBack(typed));
        const QString read =
            BatchIniReader(again).read(QStringLiteral("Fuzz"), QStringLiteral("Typed"), QString());
        check(read.isEmpty() ? IniValueReadBack(typed).isEmpty() : read == IniValueReadBack(typed));
    } else {
        check(ProfileValueReadBack(typed).isNull());
    }
    return 0;
}
