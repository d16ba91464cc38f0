#pragma once

#include "velkor.h"

#include <QStringList>

class Clock;

// The system calls the i2c-dev adapter makes, in one place so that tests can
// stand in for the kernel. Calls return their result, or -errno on failure.
class I2cDevSys {
public:
    virtual ~I2cDevSys() = default;
    // Opens for reading and writing, close-on-exec.
    virtual int open(const QString &path);
    virtual int close(int fd);
    // For requests whose argument is a plain number (I2C_SLAVE).
    virtual int ioctlValue(int fd, unsigned long request, unsigned long value);
    // For requests whose argument points to a structure (I2C_FUNCS, I2C_SMBUS, I2C_RDWR).
    virtual int ioctlPointer(int fd, unsigned long request, void *arg);
    // The names in a folder (without "." and ".."); false when it cannot be read.
    virtual bool listDir(const QString &dir, QStringList &names);
    // The path with every link resolved; empty when it does not resolve.
    virtual QString realPath(const QString &path);
    // A small text file (a sysfs attribute), without its trailing newline;
    // empty when it cannot be read.
    virtual QString readText(const QString &path);
    // Whether the path names anything (the device file of an adapter is
    // removed when its bridge is unplugged).
    virtual bool exists(const QString &path);
};

// The control on Linux: a USB-to-SMBus bridge that the kernel offers as
// /dev/i2c-N. Only adapters that sit behind USB are listed as free, so the
// program never talks to a motherboard or graphics bus; the bridges known to
// work come first, ahead of USB adapters inside the machine (camera bridges).
// An adapter is taken only once the gauge has answered a word read on it.
// `$VK4410_I2C` names one device to use instead.
class I2cDevVelkor : public Velkor {
public:
    // 7-bit address of the gauge (0x16 on the wire).
    static constexpr int GaugeAddress7 = 0x0B;

    // Statuses of our own; all show as "Target Board Not Responding ".
    static constexpr qint16 SystemError = 0x7000;     // any other kernel error
    static constexpr qint16 NotOpen = 0x7001;         // no interface open
    static constexpr qint16 NoSuchInterface = 0x7002; // the device file is missing
    static constexpr qint16 AccessDenied = 0x7003;    // no permission on the device file
    static constexpr qint16 NotAnAdapter = 0x7004;    // the file is no i2c-dev device
    static constexpr qint16 NoWordSupport = 0x7005;   // adapter has no SMBus word transfers
    static constexpr qint16 AddressInUse = 0x7006;    // a kernel driver holds the gauge address
    static constexpr qint16 Unsupported = 0x7007;     // adapter cannot do this transfer
    static constexpr qint16 Unplugged = 0x7008;       // the bridge went away

    // Bytes read after the command of a block read: the gauge's count and
    // the longest block SMBus allows.
    static constexpr int BlockReadLength = 33;
    // Least time between two attempts to find an unplugged bridge again.
    static constexpr qint64 ReopenIntervalMs = 1000;

    // Whether an adapter's sysfs name is one of the bridges known to work.
    static bool KnownBridge(const QString &adapterName);

    // The status for a kernel error number.
    static qint16 StatusForErrno(int err);

    explicit I2cDevVelkor(QString sysfsRoot = QStringLiteral("/sys"));
    // Uses `sys` (owned elsewhere) for every system call and `clock` to pace
    // the search for an unplugged bridge.
    I2cDevVelkor(I2cDevSys &sys, QString sysfsRoot);
    I2cDevVelkor(I2cDevSys &sys, QString sysfsRoot, Clock &clock);
    ~I2cDevVelkor() override;

    void ListFree(qint32 mode, qint32 &count, QString &names) override;
    qint16 Open(QString &name) override;
    void Close() override;
    qint16 WriteWord(qint16 command, qint16 &word, qint16 address) override;
    qint16 WriteFollowUp() override;
    qint16 ReadWord(qint16 &command, qint16 &word, qint16 address) override;
    qint16 ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length, qint16 address) override;
    qint16 FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB) override;

    // Why the last listing or open failed, or why the bridge was lost, in words.
    QString lastError() const override { return lastError_; }
    bool isOpen() const { return fd_ >= 0; }
    // The device file in use; empty while closed.
    QString openPath() const { return fd_ >= 0 ? path_ : QString(); }

private:
    struct Candidate {
        int number;
        QString path;
        QString name;
    };
    QList<Candidate> candidates(bool &classMissing);
    bool behindUsb(const QString &adapter);
    QString adapterName(const QString &adapter);
    QString describe(const QString &path);
    qint16 openOne(const QString &path, QString &why);
    qint16 checkTransfer(qint16 command, qint16 address);
    qint16 transferFailed(int result);
    bool reopen();
    qint16 smbusBlock(quint8 command, BlockBuffer &buffer, qint16 &length, bool countMayBeCut);
    qint16 i2cBlock(quint8 command, BlockBuffer &buffer, qint16 &length);
    qint16 fail(int fd, qint16 status, const QString &why);

    std::unique_ptr<I2cDevSys> ownedSys_;
    I2cDevSys *sys_;
    QString root_;
    Clock *clock_;
    int fd_ = -1;
    unsigned long funcs_ = 0;
    QString path_;
    // the open adapter's name without its numbers
    QString kind_;
    QString lastError_;
    // the names of the last listing, in order
    QStringList listed_;
    // after an unplug: the adapter's name without its numbers, and when the
    // last search for it ran
    bool lost_ = false;
    QString lostKind_;
    qint64 lastSearchMs_ = 0;
};
