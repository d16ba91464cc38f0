#include "read_ini.h"

#include "ini_file.h"

QString ReadINI(const QString &sSection, const QString &sKey, const QString &sDefault,
                const QString &sFilename)
{
    const QString value = GetProfileString(sSection, sKey, QString(), sFilename, 60);
    if (value.isEmpty()) {
        if (!sDefault.isEmpty())
            WriteProfileString(sSection, sKey, sDefault, sFilename);
        return sDefault;
    }
    const qsizetype semi = value.indexOf(u';');
    if (semi >= 0)
        return value.left(semi).trimmed();
    return value;
}
