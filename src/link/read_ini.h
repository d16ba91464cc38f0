#pragma once

#include "ini_file.h"

#include <QList>
#include <QString>

// The most characters of a value that ReadINI gives back.
constexpr int kIniValueChars = 59;

// Reads one key of an INI file into a 60-character buffer (59 characters of
// value). Text from the first ";" on is a comment: it is cut and the rest
// trimmed. A missing or empty key gives the default, which is then written
// into the file when it is not empty. Errors are ignored.
QString ReadINI(const QString &sSection, const QString &sKey, const QString &sDefault,
                const QString &sFilename);

// What ReadINI gives back of a key written as `value` (with an empty
// default): the empty text for a value that reads as missing, a null text
// for one no file holds (a line break). Computed, not written and read.
QString IniValueReadBack(const QString &value);

// ReadINI for many keys of one file with one read of it: the defaults it would
// write are kept and written by flush() with one write, leaving the file as
// the same ReadINI calls one by one would. For reads of distinct keys.
class BatchIniReader {
public:
    explicit BatchIniReader(const QString &sFilename);
    // Reads a file's text held in memory; flush() then writes nowhere and
    // leaves the defaults in pendingDefaults().
    explicit BatchIniReader(const QByteArray &text);
    QString read(const QString &sSection, const QString &sKey, const QString &sDefault);
    // False, with the reason in `error` (when given), when a default could
    // not be written; the file then holds none of those that failed.
    bool flush(QString *error = nullptr);
    const QList<ProfileEntry> &pendingDefaults() const { return defaults_; }

private:
    QString filename_;
    ProfileSnapshot snapshot_;
    QList<ProfileEntry> defaults_;
};
