#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Profile files in the Windows INI form: "[section]" lines and "key=value"
// lines, CR LF for every line this layer writes. Section and key names match
// whatever their letter case and the blanks around them (a key written with a
// trailing blank is found again). The text is Latin-1; after the UTF-8
// byte-order mark an editor may put first (any run of them) it is UTF-8, when
// it is valid UTF-8, and is written back so, the marks kept. A marked file
// that is no valid UTF-8 is read as Latin-1 and written without its marks.
// Marks at the start of a line inside the file (a marked file joined to
// another) are no part of that line's section or key.

// The folder where bare file names live: $VK4410_CONFIG_DIR when set, else
// $XDG_CONFIG_HOME/vk4410EV, else ~/.config/vk4410EV.
QString SettingsFolder();

// A bare file name resolves into the settings folder; a path with a folder is
// used as given.
QString ResolveProfilePath(const QString &sFilename);

// Reads one value. At most `bufferSize - 1` characters are returned (one place
// of the caller's buffer is the terminator; a pair of surrogates is not cut
// in two). Blanks around the value are dropped. A missing file, section or
// key gives `sDefault`.
QString GetProfileString(const QString &sSection, const QString &sKey, const QString &sDefault,
                         const QString &sFilename, int bufferSize = 60);

// One read of a profile file for many lookups: each answers as
// GetProfileString would on the file as it was read.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const QString &sFilename);
    ProfileSnapshot(const ProfileSnapshot &other) : values_(other.values_) {}
    ProfileSnapshot(ProfileSnapshot &&other) noexcept : values_(std::move(other.values_))
    {
        other.recent_[0] = other.recent_[1] = Recent();
    }
    ProfileSnapshot &operator=(const ProfileSnapshot &) = delete;
    ProfileSnapshot &operator=(ProfileSnapshot &&) = delete;
    // The same lookups on a file's text held in memory.
    static ProfileSnapshot FromText(const QByteArray &text);
    QString getString(const QString &sSection, const QString &sKey, const QString &sDefault,
                      int bufferSize = 60) const;

    // A section's or key's name, equal to another whatever their letter
    // case (hashed and compared without a folded copy).
    struct Name {
        QString text;
        bool operator==(const Name &o) const
        {
            return text.compare(o.text, Qt::CaseInsensitive) == 0;
        }
    };

private:
    ProfileSnapshot() = default;
    void parse(const QByteArray &text);
    // The first section of a name and the first key of a name in it count.
    QHash<Name, QHash<Name, QString>> values_;
    // The two sections last asked for, as they were spelt, with their keys
    // (null when the file has none of that name): most lookups ask for one
    // of them, or go to and fro between two. A copy starts without them.
    struct Recent {
        bool used = false;
        QString section;
        const QHash<Name, QString> *values = nullptr;
    };
    mutable Recent recent_[2];
    const QHash<Name, QString> *sectionValues(const QString &sSection) const;
};
size_t qHash(const ProfileSnapshot::Name &name, size_t seed = 0) noexcept;

// What a reader gives back of a value written as `value` under a key without
// "=", in a file that holds its characters: the blanks around it dropped, at
// most `bufferSize - 1` characters. A null text for a value holding CR or LF,
// which no file holds. Computed, not written and read.
QString ProfileValueReadBack(const QString &value, int bufferSize = 60);

// Writes one value: replaced where it stands, or a new key at the end of its
// section, or a new section at the end of the file; the file and its folder
// are created when missing. A file named without a folder (in the settings
// folder) is left readable and writable by its owner only. Nothing else in
// the file changes. A section, key or value holding CR or LF is refused (it
// would add lines), as is a section or key that is empty, or one holding a
// character the file's text cannot hold (above U+00FF in a Latin-1 file, so
// in every new file); returns false on refusal or on a file error.
bool WriteProfileString(const QString &sSection, const QString &sKey, const QString &sValue,
                        const QString &sFilename);

struct ProfileEntry {
    QString section;
    QString key;
    QString value;
};

// Several writes in order, with one read and one write of the file: the file
// ends as it would after the same WriteProfileString calls one by one. Nothing
// is written when any entry would be refused, and a failed write leaves the
// file as it was. On failure `error` (when given) receives the reason.
bool WriteProfileStrings(const QList<ProfileEntry> &entries, const QString &sFilename,
                         QString *error = nullptr);

// WriteProfileStrings on a file's text held in memory: `text` becomes what
// the file would hold after it (unchanged on refusal).
bool WriteProfileStringsInText(QByteArray &text, const QList<ProfileEntry> &entries,
                               QString *error = nullptr);

// Every key of one section in file order (empty when missing).
QStringList GetProfileKeys(const QString &sSection, const QString &sFilename);
// The same on a file's text held in memory.
QStringList GetProfileKeysInText(const QString &sSection, const QByteArray &text);
