#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

// Every file the program writes goes through these two: a file is replaced
// whole or left as it was, and a log grows by whole lines only. A full disk
// must never leave an emptied or cut file behind while a save looks done.

// Replaces the file at `path` with `data`: written into a temporary file
// beside it, every write, the flush and the sync checked, and only then put in
// the old file's place. `ownerOnly`: readable and writable by its owner only.
// On failure the file is as it was and `error` (when given) says why.
bool ReplaceFileWhole(const QString &path, const QByteArray &data, bool ownerOnly,
                      QString *error = nullptr);

// The system call that appends (write(2) on a descriptor opened with
// O_APPEND): its result and errno as write(2) gives them. Replaceable, so that
// a test can be a disk that fills, or another program writing, at a chosen
// byte.
using AppendCall = std::function<qint64(int fd, const char *data, qint64 size)>;

// Appends `bytes` at the end of a file open for appending (O_APPEND,
// unbuffered). A write that fails part way takes back only its own bytes, and
// only while they are still the file's last ones: another program's line that
// came meanwhile is never cut, and a write that put in nothing truncates
// nothing. False, with the reason in `error`, when the bytes are not all
// there; the reason also says when a part of them had to stay.
bool AppendWhole(QFileDevice &file, const QByteArray &bytes, QString *error = nullptr,
                 const AppendCall &call = AppendCall());
