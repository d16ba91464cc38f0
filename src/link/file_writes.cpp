#include "file_writes.h"

#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// Whether the file behind `fd` (open for writing only, maybe) holds `bytes`
// at `at`. Read through a descriptor of its own on the same file.
bool holdsAt(int fd, qint64 at, const QByteArray &bytes)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int in = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    QByteArray there(bytes.size(), Qt::Uninitialized);
    const ssize_t n = ::pread(in, there.data(), size_t(there.size()), off_t(at));
    ::close(in);
    return n == there.size() && there == bytes;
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

bool AppendWhole(QFileDevice &file, const QByteArray &bytes, QString *error, const AppendCall &call)
{
    const int fd = file.handle();
    if (fd < 0)
        return failed(error, QStringLiteral("the file is not open"));
    auto write = [&call](int d, const char *data, qint64 size) -> qint64 {
        return call ? call(d, data, size) : qint64(::write(d, data, size_t(size)));
    };
    // Where this write's bytes landed, learnt from each write itself: with
    // O_APPEND each goes to the end as it is then, and leaves the offset
    // behind it. The file's size before the write would also count a line
    // another program appended meanwhile.
    qint64 done = 0;
    qint64 first = -1; // where the first byte landed
    qint64 last = -1;  // just behind the last byte
    bool oneRun = true;
    QString reason;
    while (done < bytes.size()) {
        const qint64 n = write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
            break;
        }
        const qint64 behind = qint64(::lseek(fd, 0, SEEK_CUR));
        if (behind < 0) {
            // No offset (a device): nothing is taken back there.
            oneRun = false;
        } else {
            if (first < 0)
                first = behind - n;
            else if (behind - n != last)
                oneRun = false;
            last = behind;
        }
        done += n;
    }
    if (done == bytes.size())
        return true;
    if (reason.isEmpty())
        reason = QStringLiteral("Disk full");
    // Nothing of this line went in: nothing is taken back.
    if (done == 0)
        return failed(error, reason);
    struct stat st {};
    const bool regular = first >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular)
        return failed(error,
                      reason + QStringLiteral("; %1 bytes of the line stay written").arg(done));
    if (!oneRun || qint64(st.st_size) > last)
        return failed(error, reason + QStringLiteral("; %1 bytes of the line stay in the file, "
                                                     "as another program wrote after them")
                                          .arg(done));
    // The file's size alone does not tell: another program may have emptied
    // it and written it again as long.
    if (qint64(st.st_size) != last || !holdsAt(fd, first, bytes.left(done)))
        return failed(error, reason + QStringLiteral("; %1 bytes of the line were written, and "
                                                     "another program changed the file after them")
                                          .arg(done));
    if (::ftruncate(fd, first) != 0)
        return failed(error, reason +
                                 QStringLiteral("; the part written could not be taken back: ") +
                                 QString::fromLocal8Bit(std::strerror(errno)));
    return failed(error, reason);
}
