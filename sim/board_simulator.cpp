#include "board_simulator.h"

#include "gauge_model.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr quint8 kSync = 0xAA;
constexpr quint8 kWordRead = 0x20;
constexpr quint8 kBlockRead = 0x30;
constexpr quint8 kWordWrite = 0x60;
constexpr quint8 kLoadLine = 0x41;
// A partial frame older than this is dropped: the next byte starts afresh.
constexpr qint64 kInterByteTimeoutMs = 100;

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

QByteArray errorReply(CommStatus code, bool trailingByte)
{
    QByteArray b = bytes({kSync, 0x80, code & 0xFF, (code >> 8) & 0xFF});
    if (trailingByte)
        b.append('\0');
    return b;
}

qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

BoardSimulator::BoardSimulator(GaugeModel &gauge, QObject *parent) : QObject(parent), gauge_(gauge)
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    char name[128] = {};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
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
    connect(notifier_, &QSocketNotifier::activated, this, &BoardSimulator::onReadable);
}

BoardSimulator::~BoardSimulator()
{
    delete notifier_;
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
}

void BoardSimulator::injectFault(const Fault &fault, int times)
{
    if (times != 0)
        faults_.append({fault, times});
}

void BoardSimulator::setRandomFaults(quint32 seed, double rate, int maxLateMs)
{
    random_.seed(seed);
    randomRate_ = rate;
    maxLateMs_ = maxLateMs;
    randomFaults_ = 0;
}

void BoardSimulator::sendRaw(const QByteArray &bytes) { writeOut(bytes); }

void BoardSimulator::onReadable()
{
    char buf[4096];
    const qint64 now = monotonicMs();
    if (!rx_.isEmpty() && now - lastRxMs_ > kInterByteTimeoutMs)
        rx_.clear();
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            rx_.append(buf, int(n));
            lastRxMs_ = now;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            notifier_->setEnabled(false); // the line is gone
        break;
    }
    for (;;) {
        const int start = rx_.indexOf(char(kSync));
        if (start < 0) {
            rx_.clear();
            break;
        }
        rx_.remove(0, start);
        if (rx_.size() < 2)
            break;
        const int length = quint8(rx_[1]) == kWordWrite ? 6 : 5;
        if (rx_.size() < length)
            break;
        const QByteArray frame = rx_.left(length);
        rx_.remove(0, length);
        handleFrame(frame);
    }
}

void BoardSimulator::handleFrame(const QByteArray &frame)
{
    requests_.append(frame);
    emit requestReceived(frame);

    Fault fault;
    if (!faults_.isEmpty()) {
        fault = faults_.first().fault;
        int &remaining = faults_.first().remaining;
        if (remaining > 0 && --remaining == 0)
            faults_.removeFirst();
    } else if (randomRate_ > 0 && random_.generateDouble() < randomRate_) {
        ++randomFaults_;
        switch (random_.bounded(4)) {
        case 0:
            fault.kind = Fault::Silence;
            break;
        case 1:
            fault.kind = Fault::ShortReply;
            fault.bytes = random_.bounded(4);
            break;
        case 2:
            fault.kind = Fault::WrongSync;
            break;
        default:
            fault.kind = Fault::Late;
            fault.ms = 1 + random_.bounded(qMax(1, maxLateMs_));
            break;
        }
    }
    if (fault.kind == Fault::Silence)
        return;

    QByteArray reply = scripted_.isEmpty() ? answer(frame) : scripted_.takeFirst();
    switch (fault.kind) {
    case Fault::ShortReply:
        reply = reply.left(fault.bytes);
        break;
    case Fault::WrongSync:
        if (!reply.isEmpty())
            reply[0] = char(0x55);
        break;
    case Fault::Split: {
        const int size = qMax(1, fault.bytes);
        int delay = 0;
        for (int i = 0; i < reply.size(); i += size, delay += fault.ms) {
            const QByteArray chunk = reply.mid(i, size);
            if (delay == 0)
                writeOut(chunk);
            else
                QTimer::singleShot(delay, this, [this, chunk] { writeOut(chunk); });
        }
        return;
    }
    case Fault::Late:
        QTimer::singleShot(fault.ms, this, [this, reply] { writeOut(reply); });
        return;
    case Fault::None:
    case Fault::Silence:
        break;
    }
    writeOut(reply);
}

QByteArray BoardSimulator::answer(const QByteArray &frame)
{
    const quint8 kind = quint8(frame[1]);
    const quint8 command = quint8(frame[2]);
    switch (kind) {
    case kWordRead: {
        quint16 word = 0;
        const CommStatus status = gauge_.readWord(command, word);
        if (status != Status::Ok)
            return errorReply(status, true);
        return bytes({kSync, 0x00, 0x00, word & 0xFF, word >> 8});
    }
    case kWordWrite: {
        const quint16 word = quint16(quint8(frame[4]) << 8 | quint8(frame[3]));
        const CommStatus status = gauge_.writeWord(command, word);
        if (status != Status::Ok)
            return errorReply(status, true);
        return bytes({kSync, 0x00, 0x00, 0x00, 0x00});
    }
    case kBlockRead: {
        QByteArray data;
        const CommStatus status = gauge_.readBlock(command, data);
        if (status != Status::Ok)
            return bytes({kSync, 0x80, (status >> 8) & 0xFF, 0x00});
        return bytes({kSync, 0x00, 0x00, int(data.size())}) + data;
    }
    default:
        break;
    }
    if (kind == kLoadLine) {
        const int level = quint8(frame[2]);
        if (level != loadLine_) {
            loadLine_ = level;
            emit loadLineChanged(level);
        }
    }
    return bytes({kSync, 0x00, 0x00, 0x00});
}

void BoardSimulator::writeOut(const QByteArray &data)
{
    if (master_ < 0)
        return;
    const char *p = data.constData();
    qint64 left = data.size();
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
