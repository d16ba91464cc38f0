#pragma once

#include <QByteArray>
#include <QString>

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

// Appends `bytes` at the end of an open, unbuffered file. A write that fails
// part way is cut back off, so the file ends where it ended before. False,
// with the reason in `error`, when the bytes are not all there.
bool AppendWhole(QFileDevice &file, const QByteArray &bytes, QString *error = nullptr);
