#include "file_writes.h"

#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("Disk full") : reason;
    return false;
}

QString reasonOf(const QFileDevice &file)
{
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

} // namespace

bool ReplaceFileWhole(const QString &path, const QByteArray &data, bool ownerOnly, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, file.errorString());
    auto cancel = [&file, error](const QString &reason) {
        file.cancelWriting();
        return failed(error, reason);
    };
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cancel(file.errorString());
    if (file.write(data) != data.size())
        return cancel(reasonOf(file));
    // commit() flushes its buffer itself but renames the temporary file over
    // the old one even when that flush failed: a full disk would leave an
    // empty or cut file in its place.
    if (!file.flush())
        return cancel(reasonOf(file));
    // Space the file system only claims at the sync (and commit ignores).
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return cancel(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return failed(error, file.errorString());
    return true;
}

bool AppendWhole(QFileDevice &file, const QByteArray &bytes, QString *error)
{
    // The end as the file has it now: an append-mode write lands there,
    // wherever this device's own position was left.
    const qint64 end = file.size();
    file.unsetError();
    const qint64 written = file.write(bytes);
    if (written == bytes.size())
        return true;
    QString reason = reasonOf(file);
    if (reason.isEmpty())
        reason = QStringLiteral("Disk full");
    // A part of the bytes stays when the disk filled in their middle.
    if (file.size() > end) {
        if (!file.resize(end))
            return failed(error, reason +
                                     QStringLiteral("; the part written could not be "
                                                    "taken back: ") +
                                     file.errorString());
        file.seek(end);
    }
    return failed(error, reason);
}
