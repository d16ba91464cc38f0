#include "ini_file.h"

#include "file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace {

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n" or "" for the last line without one
};

QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.append({data.mid(start), QByteArray()});
            break;
        }
        qsizetype textEnd = nl;
        QByteArray end("\n");
        if (textEnd > start && data[textEnd - 1] == '\r') {
            --textEnd;
            end = "\r\n";
        }
        lines.append({data.mid(start, textEnd - start), end});
        start = nl + 1;
    }
    return lines;
}

QString latin1(const QByteArray &b) { return QString::fromLatin1(b); }

// The UTF-8 byte-order mark some editors put first: it is no part of the
// first line, and a write keeps it where it was.
qsizetype markLength(const QByteArray &data) { return data.startsWith("\xEF\xBB\xBF") ? 3 : 0; }

bool isBlankLine(const QByteArray &text) { return text.trimmed().isEmpty(); }

// Section name when the line is "[name]", else a null string.
QString sectionName(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (!t.startsWith('['))
        return QString();
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return QString();
    return latin1(t.mid(1, close - 1).trimmed());
}

// Key of a "key=value" line, else a null string. Comment lines have no key.
QString keyName(const QByteArray &text, qsizetype *eqPos = nullptr)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return QString();
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return QString();
    if (eqPos)
        *eqPos = eq;
    return latin1(text.left(eq).trimmed());
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The file's bytes. `readable` is false when the file exists but could not
// be read whole (permissions, an I/O error, no file handles left, a folder,
// a FIFO or a device).
QByteArray readAll(const QString &path, bool *readable, QString *why = nullptr)
{
    QFile f(path);
    *readable = true;
    if (!f.exists())
        return QByteArray();
    // A FIFO would hold the window until some writer came, a device might
    // never end: only a regular file (or a link to one) is read.
    if (!QFileInfo(path).isFile()) {
        *readable = false;
        if (why)
            *why = QStringLiteral("not a regular file");
        return QByteArray();
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *readable = false;
        if (why)
            *why = f.errorString();
        return QByteArray();
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *readable = false;
        if (why)
            *why = f.errorString();
        return QByteArray();
    }
    return data;
}

} // namespace

QString SettingsFolder()
{
    const QByteArray own = qgetenv("VK4410_CONFIG_DIR");
    if (!own.isEmpty())
        return QString::fromLocal8Bit(own);
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QString::fromLocal8Bit(xdg) + QStringLiteral("/vk4410EV");
    return QDir::homePath() + QStringLiteral("/.config/vk4410EV");
}

QString ResolveProfilePath(const QString &sFilename)
{
    if (sFilename.contains(u'/') || sFilename.contains(u'\\'))
        return sFilename;
    return SettingsFolder() + u'/' + sFilename;
}

ProfileSnapshot::ProfileSnapshot(const QString &sFilename)
{
    bool readable = false;
    parse(readAll(ResolveProfilePath(sFilename), &readable));
}

ProfileSnapshot ProfileSnapshot::FromText(const QByteArray &text)
{
    ProfileSnapshot snapshot;
    snapshot.parse(text);
    return snapshot;
}

void ProfileSnapshot::parse(const QByteArray &text)
{
    const QList<Line> lines = splitLines(text.mid(markLength(text)));
    QSet<QString> seenSections;
    QHash<QString, QString> *section = nullptr;
    for (const Line &line : lines) {
        const QString sec = sectionName(line.text);
        if (!sec.isNull()) {
            const QString name = sec.toCaseFolded();
            section = seenSections.contains(name) ? nullptr : &values_[name];
            seenSections.insert(name);
            continue;
        }
        if (!section)
            continue;
        qsizetype eq = -1;
        const QString key = keyName(line.text, &eq);
        if (!key.isNull()) {
            const QString name = key.toCaseFolded();
            if (!section->contains(name))
                section->insert(name, latin1(line.text.mid(eq + 1).trimmed()));
        }
    }
}

QString ProfileSnapshot::getString(const QString &sSection, const QString &sKey,
                                   const QString &sDefault, int bufferSize) const
{
    QString result = sDefault;
    const auto section = values_.constFind(sSection.trimmed().toCaseFolded());
    if (section != values_.constEnd()) {
        const auto value = section->constFind(sKey.trimmed().toCaseFolded());
        if (value != section->constEnd())
            result = *value;
    }
    if (bufferSize > 0 && result.size() > bufferSize - 1)
        result.truncate(bufferSize - 1);
    return result;
}

QString GetProfileString(const QString &sSection, const QString &sKey, const QString &sDefault,
                         const QString &sFilename, int bufferSize)
{
    return ProfileSnapshot(sFilename).getString(sSection, sKey, sDefault, bufferSize);
}

QStringList GetProfileKeys(const QString &sSection, const QString &sFilename)
{
    bool readable = false;
    return GetProfileKeysInText(sSection, readAll(ResolveProfilePath(sFilename), &readable));
}

QStringList GetProfileKeysInText(const QString &sSection, const QByteArray &text)
{
    const QList<Line> lines = splitLines(text.mid(markLength(text)));
    QStringList keys;
    bool inSection = false;
    for (const Line &line : lines) {
        const QString sec = sectionName(line.text);
        if (!sec.isNull()) {
            if (inSection)
                break;
            inSection = sameName(sec, sSection);
            continue;
        }
        const QString key = inSection ? keyName(line.text) : QString();
        if (!key.isNull())
            keys << key;
    }
    return keys;
}

namespace {

// Why an entry cannot be written, or an empty text when it can.
QString refusal(const ProfileEntry &e)
{
    auto hasLineBreak = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
    if (hasLineBreak(e.section))
        return QStringLiteral("the section name \"%1\" holds a line break").arg(e.section);
    if (hasLineBreak(e.key))
        return QStringLiteral("the key \"%1\" holds a line break").arg(e.key);
    if (hasLineBreak(e.value))
        return QStringLiteral("the value of \"%1\" holds a line break").arg(e.key);
    if (e.section.trimmed().isEmpty())
        return QStringLiteral("empty section name");
    if (e.key.trimmed().isEmpty())
        return QStringLiteral("empty key in section \"%1\"").arg(e.section);
    return QString();
}

// Writes one value into the lines held in memory.
void applyWrite(QList<Line> &lines, const ProfileEntry &e)
{
    const QByteArray crlf("\r\n");
    int sectionLine = -1;
    int lastContent = -1; // last non-blank line of the section
    int keyLine = -1;
    qsizetype keyEq = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString sec = sectionName(lines[i].text);
        if (!sec.isNull()) {
            if (sectionLine >= 0)
                break;
            if (sameName(sec, e.section.trimmed())) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!isBlankLine(lines[i].text))
            lastContent = i;
        qsizetype eq = -1;
        const QString key = keyName(lines[i].text, &eq);
        if (!key.isNull() && sameName(key, e.key.trimmed())) {
            keyLine = i;
            keyEq = eq;
            break;
        }
    }

    if (keyLine >= 0) {
        lines[keyLine].text = lines[keyLine].text.left(keyEq + 1) + e.value.toLatin1();
    } else if (sectionLine >= 0) {
        Line added{e.key.toLatin1() + '=' + e.value.toLatin1(), crlf};
        if (lines[lastContent].end.isEmpty())
            lines[lastContent].end = crlf;
        lines.insert(lastContent + 1, added);
    } else {
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = crlf;
        lines.append({'[' + e.section.toLatin1() + ']', crlf});
        lines.append({e.key.toLatin1() + '=' + e.value.toLatin1(), crlf});
    }
}

// The reason the first refused entry is refused, or an empty text.
QString refusal(const QList<ProfileEntry> &entries)
{
    for (const ProfileEntry &e : entries) {
        const QString reason = refusal(e);
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

// The file's text after the writes, which are all allowed.
QByteArray withWrites(const QByteArray &data, const QList<ProfileEntry> &entries)
{
    const qsizetype mark = markLength(data);
    QList<Line> lines = splitLines(data.mid(mark));
    for (const ProfileEntry &e : entries)
        applyWrite(lines, e);

    QByteArray out = data.left(mark);
    out.reserve(data.size() + 64 * entries.size());
    for (const Line &line : lines)
        out += line.text + line.end;
    return out;
}

} // namespace

bool WriteProfileStringsInText(QByteArray &text, const QList<ProfileEntry> &entries, QString *error)
{
    const QString reason = refusal(entries);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    if (!entries.isEmpty())
        text = withWrites(text, entries);
    return true;
}

bool WriteProfileStrings(const QList<ProfileEntry> &entries, const QString &sFilename,
                         QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString reason = refusal(entries);
    if (!reason.isEmpty())
        return fail(reason);
    if (entries.isEmpty())
        return true;

    const QString path = ResolveProfilePath(sFilename);
    bool readable = false;
    QString why;
    const QByteArray data = readAll(path, &readable, &why);
    // A file that is there but cannot be read is never written over: saving
    // what little was read would replace the whole file.
    if (!readable)
        return fail(QStringLiteral("%1 cannot be read: %2").arg(path, why));
    const QByteArray out = withWrites(data, entries);

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));
    // The settings folder's files hold password hashes: only their owner may
    // read them, a file written before with wider permissions included.
    QString failure;
    if (!ReplaceFileWhole(path, out, path != sFilename, &failure))
        return fail(failure);
    return true;
}

bool WriteProfileString(const QString &sSection, const QString &sKey, const QString &sValue,
                        const QString &sFilename)
{
    return WriteProfileStrings({{sSection, sKey, sValue}}, sFilename);
}
