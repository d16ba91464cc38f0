#include "i2c_dev_velkor.h"

#include "clock.h"
#include "comm_status.h"
#include "gauge_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

int I2cDevSys::open(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

int I2cDevSys::close(int fd) { return ::close(fd) < 0 ? -errno : 0; }

int I2cDevSys::ioctlValue(int fd, unsigned long request, unsigned long value)
{
    const int r = ::ioctl(fd, request, value);
    return r < 0 ? -errno : r;
}

int I2cDevSys::ioctlPointer(int fd, unsigned long request, void *arg)
{
    const int r = ::ioctl(fd, request, arg);
    return r < 0 ? -errno : r;
}

bool I2cDevSys::listDir(const QString &dir, QStringList &names)
{
    QDir d(dir);
    if (!d.exists() || !d.isReadable())
        return false;
    names = d.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return true;
}

QString I2cDevSys::readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.read(256)).trimmed();
}

bool I2cDevSys::exists(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

QString I2cDevSys::realPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString out = QFile::decodeName(resolved);
    std::free(resolved);
    return out;
}

namespace {

constexpr qint16 GaugeAddress8 = 0x16;

int adapterNumber(const QString &entry)
{
    static const QRegularExpression re(QStringLiteral("^i2c-(\\d+)$"));
    const auto m = re.match(entry);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// An adapter's name without the numbers that change when the bridge is
// plugged in again (hidraw number, USB device number).
QString kindOf(const QString &adapterName)
{
    QString k = adapterName;
    k.remove(QRegularExpression(QStringLiteral("\\d+")));
    return k;
}

} // namespace

qint16 I2cDevVelkor::StatusForErrno(int err)
{
    switch (err) {
    case ETIMEDOUT:
        return Status::UsbTimeout;
    case EINVAL:
        return Status::UsbIncorrectParameter;
    case EBADMSG:
    case EPROTO:
        return Status::UsbInvalidData;
    case ENXIO:
    case EREMOTEIO:
        return Status::NoAcknowledge;
    case EBUSY:
    case EAGAIN:
        return Status::BusLocked;
    default:
        return SystemError;
    }
}

bool I2cDevVelkor::KnownBridge(const QString &adapterName)
{
    static const char *const prefixes[] = {
        "CP2112 SMBus Bridge on hidraw", "MCP2221 usb-i2c bridge", "FT260 usb-i2c bridge",
        "i2c-tiny-usb at bus ",          "i2c-diolan-u2c at bus ",
    };
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char *p) { return adapterName.startsWith(QLatin1String(p)); });
}

I2cDevVelkor::I2cDevVelkor(QString sysfsRoot)
    : ownedSys_(std::make_unique<I2cDevSys>()), sys_(ownedSys_.get()), root_(std::move(sysfsRoot)),
      clock_(&Clock::system())
{
}

I2cDevVelkor::I2cDevVelkor(I2cDevSys &sys, QString sysfsRoot)
    : I2cDevVelkor(sys, std::move(sysfsRoot), Clock::system())
{
}

I2cDevVelkor::I2cDevVelkor(I2cDevSys &sys, QString sysfsRoot, Clock &clock)
    : sys_(&sys), root_(std::move(sysfsRoot)), clock_(&clock)
{
}

I2cDevVelkor::~I2cDevVelkor() { Close(); }

bool I2cDevVelkor::behindUsb(const QString &adapter)
{
    QString path = sys_->realPath(root_ + QStringLiteral("/class/i2c-dev/") + adapter +
                                  QStringLiteral("/device"));
    if (path.isEmpty())
        path = sys_->realPath(root_ + QStringLiteral("/bus/i2c/devices/") + adapter);
    // Every USB device sits below a root hub, which sysfs names usbN.
    static const QRegularExpression hub(QStringLiteral("^usb\\d+$"));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(),
                       [](const QString &p) { return hub.match(p).hasMatch(); });
}

QString I2cDevVelkor::adapterName(const QString &adapter)
{
    const QString name = sys_->readText(root_ + QStringLiteral("/class/i2c-dev/") + adapter +
                                        QStringLiteral("/name"));
    if (!name.isEmpty())
        return name;
    return sys_->readText(root_ + QStringLiteral("/bus/i2c/devices/") + adapter +
                          QStringLiteral("/name"));
}

QString I2cDevVelkor::describe(const QString &path)
{
    const QString name = adapterName(QFileInfo(path).fileName());
    return name.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, name);
}

// The adapters behind USB: the known bridges first, each group by number.
QList<I2cDevVelkor::Candidate> I2cDevVelkor::candidates(bool &classMissing)
{
    QStringList entries;
    classMissing = !sys_->listDir(root_ + QStringLiteral("/class/i2c-dev"), entries);
    if (classMissing && !sys_->listDir(root_ + QStringLiteral("/bus/i2c/devices"), entries))
        return {};

    QList<Candidate> found;
    QSet<int> seen;
    for (const QString &e : entries) {
        const int n = adapterNumber(e);
        if (n < 0 || seen.contains(n) || !behindUsb(e))
            continue;
        seen.insert(n);
        found.append({n, QStringLiteral("/dev/i2c-%1").arg(n), adapterName(e)});
    }
    std::sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        const bool ka = KnownBridge(a.name), kb = KnownBridge(b.name);
        return ka != kb ? ka : a.number < b.number;
    });
    return found;
}

void I2cDevVelkor::ListFree(qint32 mode, qint32 &count, QString &names)
{
    Q_UNUSED(mode);
    count = 0;
    names.clear();
    listed_.clear();
    lastError_.clear();

    const QString chosen = qEnvironmentVariable("VK4410_I2C");
    if (!chosen.isEmpty()) {
        listed_ << chosen;
        count = 1;
        names = chosen;
        return;
    }

    bool classMissing = false;
    const QList<Candidate> found = candidates(classMissing);
    for (const Candidate &c : found)
        listed_ << c.path;
    count = qint32(listed_.size());
    names = listed_.join(QLatin1Char(','));
    if (classMissing)
        lastError_ =
            QStringLiteral("the i2c-dev kernel module is not loaded (no %1/class/i2c-dev): "
                           "load it with \"sudo modprobe i2c-dev\"")
                .arg(root_);
    else if (found.isEmpty())
        lastError_ = QStringLiteral("no I2C adapter behind USB was found: plug in the USB-to-SMBus "
                                    "bridge and check that its kernel driver is loaded");
}

qint16 I2cDevVelkor::fail(int fd, qint16 status, const QString &why)
{
    if (fd >= 0)
        sys_->close(fd);
    lastError_ = why;
    return status;
}

// Opens one device and asks the gauge for a word; `why` receives the reason
// when that fails, and nothing stays open then.
qint16 I2cDevVelkor::openOne(const QString &path, QString &why)
{
    const int fd = sys_->open(path);
    if (fd < 0) {
        const int err = -fd;
        if (err == ENOENT || err == ENODEV || err == ENXIO) {
            why = QStringLiteral("%1 does not exist").arg(path);
            QStringList unused;
            if (!sys_->listDir(root_ + QStringLiteral("/class/i2c-dev"), unused))
                why += QStringLiteral(": the i2c-dev kernel module is not loaded "
                                      "(load it with \"sudo modprobe i2c-dev\")");
            return NoSuchInterface;
        }
        if (err == EACCES || err == EPERM) {
            why = QStringLiteral("permission denied on %1: add yourself to the i2c group "
                                 "(then log in again)")
                      .arg(path);
            return AccessDenied;
        }
        why = QStringLiteral("%1 cannot be opened (%2)").arg(path, qt_error_string(err));
        return SystemError;
    }
    const auto refuse = [&](qint16 status, const QString &text) {
        sys_->close(fd);
        why = text;
        return status;
    };

    unsigned long funcs = 0;
    if (sys_->ioctlPointer(fd, I2C_FUNCS, &funcs) < 0)
        return refuse(NotAnAdapter, QStringLiteral("%1 is not an I2C adapter").arg(path));
    const unsigned long words = I2C_FUNC_SMBUS_READ_WORD_DATA | I2C_FUNC_SMBUS_WRITE_WORD_DATA;
    if ((funcs & words) != words)
        return refuse(NoWordSupport,
                      QStringLiteral("%1 cannot do SMBus word transfers").arg(describe(path)));

    // Not I2C_SLAVE_FORCE: when the kernel's battery driver owns the gauge,
    // reaching past it would corrupt what both of us see.
    int r = sys_->ioctlValue(fd, I2C_SLAVE, GaugeAddress7);
    if (r == -EBUSY)
        return refuse(
            AddressInUse,
            QStringLiteral("address 0x0B on %1 is held by a kernel driver; unbind it first")
                .arg(path));
    if (r < 0)
        return refuse(
            StatusForErrno(-r),
            QStringLiteral("cannot select address 0x0B on %1 (%2)").arg(path, qt_error_string(-r)));

    // The adapter is taken only where the gauge answers: anything else on
    // this bus (a camera's EEPROM) must never see the load/charger write.
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data args{I2C_SMBUS_READ, Gauge::Voltage, I2C_SMBUS_WORD_DATA, &data};
    r = sys_->ioctlPointer(fd, I2C_SMBUS, &args);
    if (r < 0)
        return refuse(StatusForErrno(-r),
                      QStringLiteral("no gauge answered at address 0x0B on %1 (%2)")
                          .arg(describe(path), qt_error_string(-r)));

    fd_ = fd;
    funcs_ = funcs;
    path_ = path;
    // kept now: the name is gone from sysfs by the time an unplug shows
    kind_ = kindOf(adapterName(QFileInfo(path).fileName()));
    return 0;
}

qint16 I2cDevVelkor::Open(QString &name)
{
    Close();
    lastError_.clear();

    // Asked for the first of our own listing: the first listed adapter where
    // the gauge answers is taken, and `name` tells which.
    QStringList tries{name};
    if (!listed_.isEmpty() && listed_.first() == name)
        tries = listed_;
    qint16 first = 0;
    QStringList reasons;
    for (const QString &path : tries) {
        QString why;
        const qint16 status = openOne(path, why);
        if (status == 0) {
            name = path;
            return 0;
        }
        if (first == 0)
            first = status;
        reasons << why;
    }
    lastError_ = reasons.join(QStringLiteral("; "));
    return first;
}

void I2cDevVelkor::Close()
{
    if (fd_ >= 0)
        sys_->close(fd_);
    fd_ = -1;
    funcs_ = 0;
    path_.clear();
    lost_ = false;
}

// After an unplug: looks for the same kind of bridge again, at most once a
// second, so that a scan running meanwhile does not flood the other buses.
bool I2cDevVelkor::reopen()
{
    const qint64 now = clock_->monotonicMs();
    if (now - lastSearchMs_ < ReopenIntervalMs)
        return false;
    lastSearchMs_ = now;

    QStringList paths;
    const QString chosen = qEnvironmentVariable("VK4410_I2C");
    if (!chosen.isEmpty()) {
        paths << chosen;
    } else {
        bool classMissing = false;
        for (const Candidate &c : candidates(classMissing))
            if (kindOf(c.name) == lostKind_)
                paths << c.path;
    }
    for (const QString &path : paths) {
        QString why;
        if (openOne(path, why) == 0) {
            lost_ = false;
            lastError_.clear();
            return true;
        }
    }
    return false;
}

qint16 I2cDevVelkor::checkTransfer(qint16 command, qint16 address)
{
    // The gauge's address was chosen at open; commands are one byte.
    if (address != GaugeAddress8 || command < 0 || command > 0xFF)
        return Status::UsbIncorrectParameter;
    if (fd_ < 0 && !(lost_ && reopen()))
        return lost_ ? Unplugged : NotOpen;
    return 0;
}

// A failed call: an unplugged bridge is let go at once, so that the kernel
// can finish removing it and the bridge can come back when plugged in again.
qint16 I2cDevVelkor::transferFailed(int result)
{
    const int err = -result;
    if (err != ENODEV && err != ESHUTDOWN && sys_->exists(path_))
        return StatusForErrno(err);
    const QString path = path_;
    sys_->close(fd_);
    fd_ = -1;
    funcs_ = 0;
    path_.clear();
    lost_ = true;
    lostKind_ = kind_;
    lastSearchMs_ = clock_->monotonicMs();
    lastError_ = QStringLiteral("the USB bridge behind %1 was unplugged").arg(path);
    return Unplugged;
}

qint16 I2cDevVelkor::WriteWord(qint16 command, qint16 &word, qint16 address)
{
    if (const qint16 bad = checkTransfer(command, address))
        return bad;
    i2c_smbus_data data{};
    data.word = quint16(word);
    i2c_smbus_ioctl_data args{I2C_SMBUS_WRITE, quint8(command), I2C_SMBUS_WORD_DATA, &data};
    const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
    return r < 0 ? transferFailed(r) : 0;
}

// The kernel finishes a word write within operation 1.
qint16 I2cDevVelkor::WriteFollowUp() { return 0; }

qint16 I2cDevVelkor::ReadWord(qint16 &command, qint16 &word, qint16 address)
{
    if (const qint16 bad = checkTransfer(command, address))
        return bad;
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data args{I2C_SMBUS_READ, quint8(command), I2C_SMBUS_WORD_DATA, &data};
    const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
    if (r < 0)
        return transferFailed(r);
    word = qint16(data.word);
    return 0;
}

// The kernel's SMBus block read. Some bridge drivers hand back a fixed 32
// bytes with the count among them, so where that may be the case a block
// of 32 cannot be told from a cut one and is refused.
qint16 I2cDevVelkor::smbusBlock(quint8 command, BlockBuffer &buffer, qint16 &length,
                                bool countMayBeCut)
{
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data args{I2C_SMBUS_READ, command, I2C_SMBUS_BLOCK_DATA, &data};
    const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
    if (r < 0)
        return transferFailed(r);
    const int n = data.block[0];
    if (n > (countMayBeCut ? I2C_SMBUS_BLOCK_MAX - 1 : I2C_SMBUS_BLOCK_MAX))
        return Status::UsbInvalidData;
    std::copy_n(data.block + 1, n, buffer.begin());
    length = qint16(n);
    return 0;
}

qint16 I2cDevVelkor::i2cBlock(quint8 command, BlockBuffer &buffer, qint16 &length)
{
    // The adapter reads a fixed number of bytes; the first is the gauge's
    // own count of the data after it.
    i2c_smbus_data data{};
    data.block[0] = I2C_SMBUS_BLOCK_MAX;
    i2c_smbus_ioctl_data args{I2C_SMBUS_READ, command, I2C_SMBUS_I2C_BLOCK_DATA, &data};
    const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
    if (r < 0)
        return transferFailed(r);
    const int got = std::min<int>(data.block[0], I2C_SMBUS_BLOCK_MAX);
    if (got < 1)
        return Status::UsbInvalidData;
    const int n = data.block[1];
    // A count beyond what was read would hand back a cut block as if whole.
    if (n > got - 1)
        return Status::UsbInvalidData;
    std::copy_n(data.block + 2, n, buffer.begin());
    length = qint16(n);
    return 0;
}

qint16 I2cDevVelkor::ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length, qint16 address)
{
    if (const qint16 bad = checkTransfer(command, address))
        return bad;
    if (!(funcs_ & I2C_FUNC_I2C)) {
        // A plain SMBus host does its block reads itself.
        if (funcs_ & I2C_FUNC_SMBUS_READ_BLOCK_DATA)
            return smbusBlock(quint8(command), buffer, length, false);
        if (funcs_ & I2C_FUNC_SMBUS_READ_I2C_BLOCK)
            return i2cBlock(quint8(command), buffer, length);
        return Unsupported;
    }

    // The bridges' own SMBus block reads are not to be trusted (some read
    // only the count, some a fixed 32 bytes, some fail), so the block is read
    // as plain I2C: the command, then the count and the longest block.
    quint8 out = quint8(command);
    quint8 in[BlockReadLength];
    // A short read leaves the count at 0xFF, which no block has.
    std::fill(std::begin(in), std::end(in), quint8(0xFF));
    i2c_msg msgs[2] = {{quint16(GaugeAddress7), 0, 1, &out},
                       {quint16(GaugeAddress7), I2C_M_RD, BlockReadLength, in}};
    i2c_rdwr_ioctl_data rdwr{msgs, 2};
    const int r = sys_->ioctlPointer(fd_, I2C_RDWR, &rdwr);
    if (r == -EOPNOTSUPP) {
        // Bridges without a repeated start (the first CP2112 silicon).
        if (funcs_ & I2C_FUNC_SMBUS_READ_BLOCK_DATA)
            return smbusBlock(quint8(command), buffer, length, true);
        return Unsupported;
    }
    if (r < 0)
        return transferFailed(r);
    if (r != 2)
        return Status::UsbInvalidData;
    const int n = in[0];
    if (n > I2C_SMBUS_BLOCK_MAX)
        return Status::UsbInvalidData;
    std::copy_n(in + 1, n, buffer.begin());
    length = qint16(n);
    return 0;
}

qint16 I2cDevVelkor::FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB)
{
    Q_UNUSED(mode);
    if (address < 0 || address > 0xFF || (address & 1) || byteA < 0 || byteA > 0xFF || byteB < 0 ||
        byteB > 0xFF)
        return Status::UsbIncorrectParameter;
    if (fd_ < 0 && !(lost_ && reopen()))
        return lost_ ? Unplugged : NotOpen;
    if (!(funcs_ & I2C_FUNC_I2C))
        return Unsupported;
    // A plain write of two bytes to the 8-bit address; one message, so the
    // gauge's address selected at open stays as it is.
    quint8 bytes[2] = {quint8(byteA), quint8(byteB)};
    i2c_msg msg{quint16(address >> 1), 0, 2, bytes};
    i2c_rdwr_ioctl_data rdwr{&msg, 1};
    const int r = sys_->ioctlPointer(fd_, I2C_RDWR, &rdwr);
    return r < 0 ? transferFailed(r) : 0;
}
