#pragma once

#include <QString>

// Reads one key of an INI file into a 60-character buffer (59 characters of
// value). Text from the first ";" on is a comment: it is cut and the rest
// trimmed. A missing or empty key gives the default, which is then written
// into the file when it is not empty. Errors are ignored.
QString ReadINI(const QString &sSection, const QString &sKey, const QString &sDefault,
                const QString &sFilename);
