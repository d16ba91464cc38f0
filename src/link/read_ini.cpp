/*
 * Reads INI keys through a snapshot of the file taken at construction and strips ";" comments from
 * the values. Each non-empty default given for a missing or empty key is queued, and flush writes
 * the queue in one batch when it can, key by key when the batch fails. ReadINI is one reader, one
 * read and one flush.
 */
#include "read_ini.h"

BatchIniReader::BatchIniReader(const QString &sFilename)
    : filename_(sFilename), snapshot_(sFilename)
{
}

// There is no file name here, so flush returns true without writing.
BatchIniReader::BatchIniReader(const QByteArray &text) : snapshot_(ProfileSnapshot::FromText(text))
{
}

namespace {
// A value the profile reader gave, not empty: text from the first ";" on is
// a comment.
QString withoutComment(const QString &value)
{
    const qsizetype semi = value.indexOf(u';');
    if (semi >= 0)
        return value.left(semi).trimmed();
    return value;
}
} // namespace

QString BatchIniReader::read(const QString &sSection, const QString &sKey, const QString &sDefault)
{
    // The buffer is one character more than kIniValueChars, 60 in all.
    const QString value = snapshot_.getString(sSection, sKey, QString(), kIniValueChars + 1);
    if (value.isEmpty()) {
        if (!sDefault.isEmpty())
            defaults_.append({sSection, sKey, sDefault});
        return sDefault;
    }
    return withoutComment(value);
}

QString IniValueReadBack(const QString &value)
{
    const QString stored = ProfileValueReadBack(value, kIniValueChars + 1);
    if (stored.isNull())
        return QString();
    return stored.isEmpty() ? QStringLiteral("") : withoutComment(stored);
}

bool BatchIniReader::flush(QString *error)
{
    if (filename_.isEmpty())
        return true;
    // Written one by one, a refused default would not stop the others.
    QList<ProfileEntry> pending;
    // Swapping empties defaults_ before the write, so a later flush never writes the same defaults
    // again, even after a failure.
    pending.swap(defaults_);
    QString reason;
    if (WriteProfileStrings(pending, filename_, &reason))
        return true;
    bool ok = true;
    for (const ProfileEntry &e : pending)
        ok = WriteProfileString(e.section, e.key, e.value, filename_) && ok;
    if (!ok && error)
        *error = reason;
    return ok;
}

QString ReadINI(const QString &sSection, const QString &sKey, const QString &sDefault,
                const QString &sFilename)
{
    BatchIniReader reader(sFilename);
    const QString value = reader.read(sSection, sKey, sDefault);
    reader.flush();
    return value;
}
