#include "ini_file.h"

#include "file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

namespace {

// How a file's text is held. Some editors put a UTF-8 byte-order mark first
// (one, or more when a marked text was pasted after another): the run of
// marks is no part of the first line. After it the text is UTF-8 when it is
// valid UTF-8; otherwise, and in a file without a mark, it is Latin-1.
struct TextForm {
    qsizetype mark = 0; // bytes of the leading marks
    bool utf8 = false;
};

constexpr QByteArrayView kMark("\xEF\xBB\xBF");

TextForm formOf(const QByteArray &data)
{
    TextForm form;
    while (QByteArrayView(data).sliced(form.mark).startsWith(kMark))
        form.mark += kMark.size();
    form.utf8 = form.mark > 0 && QByteArrayView(data).sliced(form.mark).isValidUtf8();
    return form;
}

QString textOf(QByteArrayView b, bool utf8)
{
    if (!utf8)
        return QString::fromLatin1(b);
    // A mark inside the text is a character of it, not dropped.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(b);
}

QByteArray bytesOf(const QString &s, bool utf8) { return utf8 ? s.toUtf8() : s.toLatin1(); }

// A value as the reader keeps it: the bytes after "=" without the blanks
// around them.
QString storedValue(QByteArrayView bytes, bool utf8) { return textOf(bytes.trimmed(), utf8); }

// At most `bufferSize - 1` characters, never half of a pair of surrogates.
QString cutToBuffer(QString value, int bufferSize)
{
    if (bufferSize > 0 && value.size() > bufferSize - 1) {
        qsizetype n = bufferSize - 1;
        if (n > 0 && value[n - 1].isHighSurrogate())
            --n;
        value.truncate(n);
    }
    return value;
}

bool isBlankLine(QByteArrayView text) { return text.trimmed().isEmpty(); }

// Section name when the line is "[name]", else a null string.
QString sectionName(QByteArrayView text, bool utf8)
{
    const QByteArrayView t = text.trimmed();
    if (!t.startsWith('['))
        return QString();
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return QString();
    return textOf(t.sliced(1, close - 1).trimmed(), utf8);
}

// Key of a "key=value" line, else a null string. Comment lines have no key.
QString keyName(QByteArrayView text, bool utf8, qsizetype *eqPos)
{
    const QByteArrayView t = text.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return QString();
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return QString();
    *eqPos = eq;
    return textOf(text.first(eq).trimmed(), utf8);
}

// What one line is: a section's header, a key's line or neither (blank,
// comment, anything else).
struct Kind {
    QString section; // the section's name, or null
    QString key;     // the key, or null
    qsizetype eq = -1;
};

Kind kindOf(QByteArrayView text, bool utf8)
{
    // A marked file joined to another leaves its marks at the start of a
    // line: no part of that line's section or key.
    qsizetype lead = 0;
    while (text.sliced(lead).startsWith(kMark))
        lead += kMark.size();
    const QByteArrayView rest = text.sliced(lead);
    Kind kind;
    kind.section = sectionName(rest, utf8);
    if (kind.section.isNull()) {
        kind.key = keyName(rest, utf8, &kind.eq);
        if (!kind.key.isNull())
            kind.eq += lead;
    }
    return kind;
}

// Calls `f`(text, end, kind) for each line after the marks, in order; `end`
// is "\r\n", "\n" or empty for the last line without one.
template <typename F> void eachLine(const QByteArray &data, const TextForm &form, F f)
{
    const QByteArrayView all(data);
    qsizetype start = form.mark;
    while (start < all.size()) {
        const qsizetype nl = all.indexOf('\n', start);
        QByteArrayView text, end;
        if (nl < 0) {
            text = all.sliced(start);
            start = all.size();
        } else {
            qsizetype textEnd = nl;
            if (textEnd > start && all[textEnd - 1] == '\r')
                --textEnd;
            text = all.sliced(start, textEnd - start);
            end = all.sliced(textEnd, nl + 1 - textEnd);
            start = nl + 1;
        }
        f(text, end, kindOf(text, form.utf8));
    }
}

// One line of a file held for writing, with what it is.
struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n" or "" for the last line without one
    Kind kind;
};

QList<Line> linesOf(const QByteArray &data, const TextForm &form)
{
    QList<Line> lines;
    lines.reserve(data.count('\n') + 1);
    eachLine(data, form, [&lines](QByteArrayView text, QByteArrayView end, const Kind &kind) {
        lines.append({text.toByteArray(), end.toByteArray(), kind});
    });
    return lines;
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

size_t qHash(const ProfileSnapshot::Name &name, size_t seed) noexcept
{
    // Each code point folded as a case-insensitive comparison folds it.
    size_t h = seed ^ 0xcbf29ce484222325u;
    const char16_t *p = QStringView(name.text).utf16();
    const char16_t *const end = p + name.text.size();
    while (p != end) {
        char32_t c = *p++;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
        } else {
            if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
                c = QChar::surrogateToUcs4(char16_t(c), *p++);
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001b3u;
    }
    return h;
}

void ProfileSnapshot::parse(const QByteArray &text)
{
    const TextForm form = formOf(text);
    QSet<Name> seenSections;
    QHash<Name, QString> *section = nullptr;
    eachLine(text, form, [&](QByteArrayView line, QByteArrayView, const Kind &kind) {
        if (!kind.section.isNull()) {
            const Name name{kind.section};
            section = seenSections.contains(name) ? nullptr : &values_[name];
            seenSections.insert(name);
            return;
        }
        if (!section || kind.key.isNull())
            return;
        const Name name{kind.key};
        if (!section->contains(name))
            section->insert(name, storedValue(line.sliced(kind.eq + 1), form.utf8));
    });
}

const QHash<ProfileSnapshot::Name, QString> *
ProfileSnapshot::sectionValues(const QString &sSection) const
{
    for (const Recent &r : recent_)
        if (r.used && r.section == sSection)
            return r.values;
    const auto section = values_.constFind(Name{sSection.trimmed()});
    recent_[1] = recent_[0];
    recent_[0] = {true, sSection, section != values_.constEnd() ? &*section : nullptr};
    return recent_[0].values;
}

QString ProfileSnapshot::getString(const QString &sSection, const QString &sKey,
                                   const QString &sDefault, int bufferSize) const
{
    QString result = sDefault;
    if (const QHash<Name, QString> *values = sectionValues(sSection)) {
        const auto value = values->constFind(Name{sKey.trimmed()});
        if (value != values->constEnd())
            result = *value;
    }
    return cutToBuffer(result, bufferSize);
}

QString ProfileValueReadBack(const QString &value, int bufferSize)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        return QString();
    // A UTF-8 file holds every character; a Latin-1 one gives back the same
    // for the characters it holds.
    return cutToBuffer(storedValue(bytesOf(value, true), true), bufferSize);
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
    QStringList keys;
    bool inSection = false;
    bool done = false;
    eachLine(text, formOf(text), [&](QByteArrayView, QByteArrayView, const Kind &kind) {
        if (done)
            return;
        if (!kind.section.isNull()) {
            done = inSection;
            inSection = !done && sameName(kind.section, sSection);
            return;
        }
        if (inSection && !kind.key.isNull())
            keys << kind.key;
    });
    return keys;
}

namespace {

// The first character of `s` that a file of this form cannot hold, as
// "U+XXXX", or an empty text: above U+00FF in Latin-1, half of a surrogate
// pair in either.
QString unheldCharacter(const QString &s, bool utf8)
{
    if (utf8 ? s.isValidUtf16() : QtPrivate::isLatin1(QStringView(s)))
        return QString();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            if (utf8) {
                ++i;
                continue;
            }
            return QStringLiteral("U+%1")
                .arg(uint(QChar::surrogateToUcs4(c, s[i + 1])), 4, 16, QLatin1Char('0'))
                .toUpper();
        }
        if (c.isSurrogate() || (!utf8 && c.unicode() > 0xFF))
            return QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    }
    return QString();
}

// Why an entry cannot be written into a file of this form, or an empty text
// when it can.
QString refusal(const ProfileEntry &e, bool utf8)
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
    // Written otherwise, such a character would come back as other bytes.
    const QString form = utf8 ? QStringLiteral("a UTF-8 file") : QStringLiteral("a Latin-1 file");
    QString c = unheldCharacter(e.section, utf8);
    if (!c.isEmpty())
        return QStringLiteral("the section name \"%1\" holds %2, a character %3 cannot hold")
            .arg(e.section, c, form);
    c = unheldCharacter(e.key, utf8);
    if (!c.isEmpty())
        return QStringLiteral("the key \"%1\" holds %2, a character %3 cannot hold")
            .arg(e.key, c, form);
    c = unheldCharacter(e.value, utf8);
    if (!c.isEmpty())
        return QStringLiteral("the value of \"%1\" holds %2, a character %3 cannot hold")
            .arg(e.key, c, form);
    return QString();
}

// Writes one value into the lines held in memory.
void applyWrite(QList<Line> &lines, const ProfileEntry &e, bool utf8)
{
    const QByteArray crlf("\r\n");
    const QString wantedSection = e.section.trimmed();
    const QString wantedKey = e.key.trimmed();
    int sectionLine = -1;
    int lastContent = -1; // last non-blank line of the section
    int keyLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (!line.kind.section.isNull()) {
            if (sectionLine >= 0)
                break;
            if (sameName(line.kind.section, wantedSection)) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!isBlankLine(line.text))
            lastContent = i;
        if (!line.kind.key.isNull() && sameName(line.kind.key, wantedKey)) {
            keyLine = i;
            break;
        }
    }

    const QByteArray value = bytesOf(e.value, utf8);
    auto newLine = [utf8](const QByteArray &text, const QByteArray &end) {
        return Line{text, end, kindOf(text, utf8)};
    };
    if (keyLine >= 0) {
        Line &line = lines[keyLine];
        line.text = line.text.left(line.kind.eq + 1) + value;
    } else if (sectionLine >= 0) {
        if (lines[lastContent].end.isEmpty())
            lines[lastContent].end = crlf;
        lines.insert(lastContent + 1, newLine(bytesOf(e.key, utf8) + '=' + value, crlf));
    } else {
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = crlf;
        lines.append(newLine('[' + bytesOf(e.section, utf8) + ']', crlf));
        lines.append(newLine(bytesOf(e.key, utf8) + '=' + value, crlf));
    }
}

// The reason the first refused entry is refused, or an empty text.
QString refusal(const QList<ProfileEntry> &entries, bool utf8)
{
    for (const ProfileEntry &e : entries) {
        const QString reason = refusal(e, utf8);
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

// The file's text after the writes, which are all allowed in its form. A
// UTF-8 file keeps its marks first; a marked file that is no UTF-8 was read
// as Latin-1 and is written so, without the marks that would make an editor
// take it for UTF-8.
QByteArray withWrites(const QByteArray &data, const TextForm &form,
                      const QList<ProfileEntry> &entries)
{
    QList<Line> lines = linesOf(data, form);
    for (const ProfileEntry &e : entries)
        applyWrite(lines, e, form.utf8);

    QByteArray out = form.utf8 ? data.left(form.mark) : QByteArray();
    out.reserve(data.size() + 64 * entries.size());
    for (const Line &line : lines)
        out += line.text + line.end;
    return out;
}

} // namespace

bool WriteProfileStringsInText(QByteArray &text, const QList<ProfileEntry> &entries, QString *error)
{
    const TextForm form = formOf(text);
    const QString reason = refusal(entries, form.utf8);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    if (!entries.isEmpty())
        text = withWrites(text, form, entries);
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
    // Refused whatever the file's form: a line break or an empty name.
    const QString reason = refusal(entries, true);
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
    const TextForm form = formOf(data);
    const QString unheld = refusal(entries, form.utf8);
    if (!unheld.isEmpty())
        return fail(unheld);
    const QByteArray out = withWrites(data, form, entries);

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
