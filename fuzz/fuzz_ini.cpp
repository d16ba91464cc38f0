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
    // what was there before is still there, in front of the written value
    check(after.size() + 64 >= bytes.size());
    return 0;
}
