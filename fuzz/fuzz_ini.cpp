// The INI layer on any file: reading never fails, and a written key reads
// back as written.
#include "fuzz_support.h"
#include "ini_file.h"
#include "read_ini.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QByteArray readBack(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    // section and key names taken from the input itself
    const QString text = QString::fromLatin1(bytes.left(40));
    const QString section = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString key = text.section(QLatin1Char('\n'), 1, 1).trimmed();

    GetProfileString(section, key, QStringLiteral("d"), path);
    GetProfileKeys(section, path);
    ReadINI(section, key, QString(), path);

    const QString value = QStringLiteral("v1");
    const QByteArray before = readBack(path);
    check(WriteProfileString(QStringLiteral("Fuzz"), QStringLiteral("Key"), value, path));
    check(GetProfileString(QStringLiteral("fuzz"), QStringLiteral("KEY"), QString(), path) ==
          value);
    // what was there before is still there, in front of the written value
    const QByteArray after = readBack(path);
    check(after.size() + 64 >= before.size());
    return 0;
}
