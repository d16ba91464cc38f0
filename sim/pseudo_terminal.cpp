#include "pseudo_terminal.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace {
// The lock file a serial port library takes for the device (as UUCP locks
// are named: LCK.. and the path below /dev with "/" as "_").
bool lockFileExists(const char *slavePath)
{
    QString name = QString::fromLocal8Bit(slavePath);
    if (name.startsWith(QStringLiteral("/dev/")))
        name = name.mid(5);
    name.replace(u'/', u'_');
    for (const QString &dir :
         {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/etc/locks"),
          QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()})
        if (QFileInfo::exists(dir + QStringLiteral("/LCK..") + name))
            return true;
    return false;
}
} // namespace

PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent)
{
    // A line's number is free again once its master side is closed, while the
    // program that had it may still hold the slave and its lock file (another
    // test, running beside this one). Such a number would refuse to open:
    // lines are taken until one whose lock is free comes, the others given
    // back afterwards.
    std::vector<int> skipped;
    int fd = -1;
    char name[128] = {};
    for (int tries = 0; tries < 32; ++tries) {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0)
            break;
        if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            fd = -1;
            break;
        }
        if (!lockFileExists(name))
            break;
        skipped.push_back(fd);
        fd = -1;
    }
    for (const int other : skipped)
        ::close(other);
    if (fd < 0) {
        if (error_.isEmpty())
            error_ = errno ? QString::fromLocal8Bit(std::strerror(errno))
                           : QStringLiteral("no pseudo-terminal without a lock");
        return;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetspeed(&tio, B19200);
        tcsetattr(fd, TCSANOW, &tio);
    }
    master_ = fd;
    slavePath_ = QString::fromLocal8Bit(name);
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PseudoTerminal::onReadable);
}

PseudoTerminal::~PseudoTerminal() { unplug(); }

void PseudoTerminal::unplug()
{
    delete notifier_;
    notifier_ = nullptr;
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
    slaveKeep_ = master_ = -1;
}

void PseudoTerminal::onReadable()
{
    QByteArray in;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            notifier_->setEnabled(false); // the line is gone
        break;
    }
    if (!in.isEmpty())
        emit received(in);
}

bool PseudoTerminal::idle() const
{
    if (master_ < 0)
        return true;
    // poll() sees bytes still in the kernel's hands, which FIONREAD does not.
    pollfd fds[2] = {{master_, POLLIN, 0}, {slaveKeep_, POLLIN, 0}};
    const nfds_t n = slaveKeep_ >= 0 ? 2 : 1;
    while (::poll(fds, n, 0) < 0 && errno == EINTR) {
    }
    return !(fds[0].revents & POLLIN) && !(n == 2 && (fds[1].revents & POLLIN));
}

bool PseudoTerminal::allReceived() const
{
    if (master_ < 0)
        return true;
    pollfd fd = {master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) < 0 && errno == EINTR) {
    }
    return !(fd.revents & POLLIN);
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    if (master_ < 0)
        return;
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(master_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nobody reads and the line is full: the rest is lost
        p += n;
        left -= n;
    }
}
