#include "i2c_dev_velkor.h"

#include "comm_status.h"

#include <QDir>
#include <QRegularExpression>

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

I2cDevVelkor::I2cDevVelkor(QString sysfsRoot)
    : ownedSys_(std::make_unique<I2cDevSys>()), sys_(ownedSys_.get()), root_(std::move(sysfsRoot))
{
}

I2cDevVelkor::I2cDevVelkor(I2cDevSys &sys, QString sysfsRoot)
    : sys_(&sys), root_(std::move(sysfsRoot))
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

void I2cDevVelkor::ListFree(qint32 mode, qint32 &count, QString &names)
{
    Q_UNUSED(mode);
    count = 0;
    names.clear();

    const QString chosen = qEnvironmentVariable("VK4410_I2C");
    if (!chosen.isEmpty()) {
        count = 1;
        names = chosen;
        return;
    }

    QStringList entries;
    if (!sys_->listDir(root_ + QStringLiteral("/class/i2c-dev"), entries) &&
        !sys_->listDir(root_ + QStringLiteral("/bus/i2c/devices"), entries))
        return;

    QList<int> numbers;
    for (const QString &e : entries) {
        const int n = adapterNumber(e);
        if (n >= 0 && behindUsb(e))
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QStringList found;
    for (int n : numbers)
        found << QStringLiteral("/dev/i2c-%1").arg(n);
    count = qint32(found.size());
    names = found.join(QLatin1Char(','));
}

qint16 I2cDevVelkor::fail(int fd, qint16 status, const QString &why)
{
    if (fd >= 0)
        sys_->close(fd);
    lastError_ = why;
    return status;
}

qint16 I2cDevVelkor::Open(QString &name)
{
    Close();
    lastError_.clear();

    const int fd = sys_->open(name);
    if (fd < 0) {
        const int err = -fd;
        if (err == ENOENT || err == ENODEV || err == ENXIO)
            return fail(-1, NoSuchInterface, QStringLiteral("%1 does not exist").arg(name));
        if (err == EACCES || err == EPERM)
            return fail(
                -1, AccessDenied,
                QStringLiteral("no permission to open %1 for reading and writing").arg(name));
        return fail(-1, SystemError,
                    QStringLiteral("%1 cannot be opened (%2)").arg(name, qt_error_string(err)));
    }

    unsigned long funcs = 0;
    if (sys_->ioctlPointer(fd, I2C_FUNCS, &funcs) < 0)
        return fail(fd, NotAnAdapter, QStringLiteral("%1 is not an I2C adapter").arg(name));
    const unsigned long words = I2C_FUNC_SMBUS_READ_WORD_DATA | I2C_FUNC_SMBUS_WRITE_WORD_DATA;
    if ((funcs & words) != words)
        return fail(fd, NoWordSupport,
                    QStringLiteral("%1 cannot do SMBus word transfers").arg(name));

    // Not I2C_SLAVE_FORCE: when the kernel's battery driver owns the gauge,
    // reaching past it would corrupt what both of us see.
    const int r = sys_->ioctlValue(fd, I2C_SLAVE, GaugeAddress7);
    if (r == -EBUSY)
        return fail(fd, AddressInUse,
                    QStringLiteral("address 0x0B on %1 is held by a kernel driver; unbind it first")
                        .arg(name));
    if (r < 0)
        return fail(
            fd, StatusForErrno(-r),
            QStringLiteral("cannot select address 0x0B on %1 (%2)").arg(name, qt_error_string(-r)));

    fd_ = fd;
    funcs_ = funcs;
    return 0;
}

void I2cDevVelkor::Close()
{
    if (fd_ >= 0)
        sys_->close(fd_);
    fd_ = -1;
    funcs_ = 0;
}

qint16 I2cDevVelkor::checkTransfer(qint16 command, qint16 address) const
{
    if (fd_ < 0)
        return NotOpen;
    // The gauge's address was chosen at open; commands are one byte.
    if (address != GaugeAddress8 || command < 0 || command > 0xFF)
        return Status::UsbIncorrectParameter;
    return 0;
}

qint16 I2cDevVelkor::WriteWord(qint16 command, qint16 &word, qint16 address)
{
    if (const qint16 bad = checkTransfer(command, address))
        return bad;
    i2c_smbus_data data{};
    data.word = quint16(word);
    i2c_smbus_ioctl_data args{I2C_SMBUS_WRITE, quint8(command), I2C_SMBUS_WORD_DATA, &data};
    const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
    return r < 0 ? StatusForErrno(-r) : 0;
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
        return StatusForErrno(-r);
    word = qint16(data.word);
    return 0;
}

qint16 I2cDevVelkor::ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length, qint16 address)
{
    if (const qint16 bad = checkTransfer(command, address))
        return bad;
    i2c_smbus_data data{};
    if (funcs_ & I2C_FUNC_SMBUS_READ_BLOCK_DATA) {
        i2c_smbus_ioctl_data args{I2C_SMBUS_READ, quint8(command), I2C_SMBUS_BLOCK_DATA, &data};
        const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
        if (r < 0)
            return StatusForErrno(-r);
        const int n = data.block[0];
        if (n > I2C_SMBUS_BLOCK_MAX)
            return Status::UsbInvalidData;
        std::copy_n(data.block + 1, n, buffer.begin());
        length = qint16(n);
        return 0;
    }
    if (funcs_ & I2C_FUNC_SMBUS_READ_I2C_BLOCK) {
        // Without SMBus block reads the adapter reads a fixed number of
        // bytes; the first is the gauge's own count of the data after it.
        data.block[0] = I2C_SMBUS_BLOCK_MAX;
        i2c_smbus_ioctl_data args{I2C_SMBUS_READ, quint8(command), I2C_SMBUS_I2C_BLOCK_DATA, &data};
        const int r = sys_->ioctlPointer(fd_, I2C_SMBUS, &args);
        if (r < 0)
            return StatusForErrno(-r);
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
    return Unsupported;
}

qint16 I2cDevVelkor::FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB)
{
    Q_UNUSED(mode);
    if (fd_ < 0)
        return NotOpen;
    if (address < 0 || address > 0xFF || (address & 1) || byteA < 0 || byteA > 0xFF || byteB < 0 ||
        byteB > 0xFF)
        return Status::UsbIncorrectParameter;
    if (!(funcs_ & I2C_FUNC_I2C))
        return Unsupported;
    // A plain write of two bytes to the 8-bit address; one message, so the
    // gauge's address selected at open stays as it is.
    quint8 bytes[2] = {quint8(byteA), quint8(byteB)};
    i2c_msg msg{quint16(address >> 1), 0, 2, bytes};
    i2c_rdwr_ioctl_data rdwr{&msg, 1};
    const int r = sys_->ioctlPointer(fd_, I2C_RDWR, &rdwr);
    return r < 0 ? StatusForErrno(-r) : 0;
}
