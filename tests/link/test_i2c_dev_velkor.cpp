/*
 * Tests I2cDevVelkor, the transport over Linux /dev/i2c-N, against a FakeKernel that answers open,
 * close and the i2c-dev ioctls, and a FakeSysfs tree of adapters in a temporary folder. Each test
 * sets up a sysfs layout and the kernel's behaviour, often from a table of bridge drivers. It then
 * drives I2cDevVelkor directly or through frmUSB, and checks the returned status, lastError and
 * the kernel's log of calls. The tests cover which adapters are listed and in what order, and how
 * Open selects the gauge at 0x0B and probes it. They also cover how words and blocks travel, how
 * errno values become statuses, and how an unplugged bridge is given up and later reopened.
 */
#include "clock.h"
#include "comm_status.h"
#include "frm_usb.h"
#include "i2c_dev_velkor.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

namespace {

// How a bridge driver's SMBus block read fills the kernel's buffer, which
// i2c-dev hands over zeroed.
enum class BlockKind {
    Counted,   // count, then exactly that many bytes (core emulation, Diolan)
    CountOnly, // reads block[0] + 1 bytes: only the count (FT260)
    Raw32,     // reads 32 raw bytes, the count among them (CP2112)
    Fails,     // never issues the read (MCP2221: EINVAL)
};

// The kernel's side of /dev/i2c-N: a gauge of words and blocks behind each
// adapter, with a bridge driver's ways. Directory listing and link
// resolution stay real, on a fake sysfs.
class FakeKernel : public I2cDevSys {
public:
    // path -> errno to fail open with; paths not here open.
    QMap<QString, int> openErrno;
    // Plain I2C plus every emulated SMBus function, so every route I2cDevVelkor may take is open
    // unless a test narrows it.
    unsigned long funcs = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL_ALL;
    // When nonzero, I2C_FUNCS fails with this errno; openFailures expects ENOTTY here to give
    // NotAnAdapter.
    int funcsErrno = 0;
    // Returned by I2C_SLAVE; openFailures uses EBUSY for a kernel driver already holding 0x0B,
    // which Open maps to AddressInUse.
    int slaveErrno = 0;
    // When nonzero, every SMBus and plain I2C transfer fails with it after being logged, whatever
    // the address.
    int transferErrno = 0;
    BlockKind blockKind = BlockKind::Counted;
    // the combined write-then-read refused (no repeated start)
    bool pairRefused = false;
    // what a transfer to an address where nothing answers gives
    int nackErrno = ENXIO;
    // adapters where nothing answers at the gauge's address
    QSet<QString> noGauge;
    // Word registers by command; a command never set reads as 0.
    QMap<int, quint16> words;
    // Block contents by command, without the count byte, which stream() adds.
    QMap<int, QByteArray> blocks;
    // what went to the gauge or the bus, in order
    QStringList log;
    // plain I2C writes: "path address bytes"
    QStringList busWrites;
    // Descriptors open right now; tests check it is empty to show nothing was left open.
    QList<int> openFds;

    // The bridge goes: its device file is removed and calls on a descriptor
    // still held give `err` (for some drivers a plain EIO).
    void unplug(const QString &path, int err)
    {
        // The path stops opening and stops existing. Every descriptor already open on it is marked
        // dead with err, which ioctlPointer then returns for every request except I2C_FUNCS.
        gone_ << path;
        for (auto it = pathOf_.begin(); it != pathOf_.end(); ++it)
            if (it.value() == path)
                dead_.insert(it.key(), err);
    }
    // Only makes the path openable again; descriptors killed by unplug stay dead.
    void replug(const QString &path) { gone_.remove(path); }

    // Every call is logged, failures included. Descriptors count up from 3 and are never reused,
    // so "close 3" in a log names the first one opened.
    int open(const QString &path) override
    {
        log << QStringLiteral("open %1").arg(path);
        if (gone_.contains(path))
            return -ENOENT;
        if (openErrno.contains(path))
            return -openErrno[path];
        openFds << nextFd_;
        pathOf_[nextFd_] = path;
        return nextFd_++;
    }
    int close(int fd) override
    {
        log << QStringLiteral("close %1").arg(fd);
        // removeAll returns how many it removed, so closing an unknown or already closed
        // descriptor gives -EBADF.
        return openFds.removeAll(fd) ? 0 : -EBADF;
    }
    bool exists(const QString &path) override { return !gone_.contains(path); }
    // Only I2C_SLAVE and I2C_SLAVE_FORCE are known, and they log differently, so a test can see
    // from the log which one Open used.
    int ioctlValue(int fd, unsigned long request, unsigned long value) override
    {
        if (!openFds.contains(fd))
            return -EBADF;
        if (request == I2C_SLAVE_FORCE) {
            log << QStringLiteral("force 0x%1").arg(value, 2, 16, QLatin1Char('0'));
            return 0;
        }
        if (request != I2C_SLAVE)
            return -ENOTTY;
        log << QStringLiteral("slave 0x%1").arg(value, 2, 16, QLatin1Char('0'));
        return -slaveErrno;
    }
    int ioctlPointer(int fd, unsigned long request, void *arg) override
    {
        if (!openFds.contains(fd))
            return -EBADF;
        // I2C_FUNCS still answers on a dead descriptor, so only a transfer reveals the unplug.
        if (dead_.contains(fd) && request != I2C_FUNCS)
            return -dead_[fd];
        switch (request) {
        case I2C_FUNCS:
            if (funcsErrno)
                return -funcsErrno;
            *static_cast<unsigned long *>(arg) = funcs;
            return 0;
        case I2C_SMBUS:
            return smbus(fd, *static_cast<i2c_smbus_ioctl_data *>(arg));
        case I2C_RDWR:
            return rdwr(fd, *static_cast<i2c_rdwr_ioctl_data *>(arg));
        default:
            return -ENOTTY;
        }
    }

private:
    // What the gauge sends after a command: the count, the block, then the
    // bus left high.
    QByteArray stream(int command, int len) const
    {
        // A 6-byte block read with len 33 gives the count 0x06, the six bytes, then 26 bytes of
        // 0xFF; because leftJustified is asked to truncate, a len shorter than the stream cuts it.
        QByteArray raw = blocks.value(command);
        raw.prepend(char(raw.size()));
        return raw.leftJustified(len, char(0xFF), true);
    }

    int rdwr(int fd, i2c_rdwr_ioctl_data &a)
    {
        // Each message is logged before any check, so a failing transfer still shows what was
        // sent.
        for (quint32 i = 0; i < a.nmsgs; ++i) {
            const i2c_msg &m = a.msgs[i];
            if (m.flags & I2C_M_RD)
                log << QStringLiteral("i2c 0x%1 read %2")
                           .arg(m.addr, 2, 16, QLatin1Char('0'))
                           .arg(m.len);
            else
                log << QStringLiteral("i2c 0x%1 flags %2 %3")
                           .arg(m.addr, 2, 16, QLatin1Char('0'))
                           .arg(m.flags)
                           .arg(QString::fromLatin1(
                               QByteArray(reinterpret_cast<const char *>(m.buf), m.len).toHex()));
        }
        if (transferErrno)
            return -transferErrno;
        // Any two-message transfer is refused when pairRefused, before the address is looked at.
        if (a.nmsgs == 2 && pairRefused)
            return -EOPNOTSUPP;
        // Only the first message's address is checked, so writes to other addresses on an adapter
        // without a gauge still go through.
        if (a.msgs[0].addr == 0x0B && noGauge.contains(pathOf_[fd]))
            return -nackErrno;
        // A lone write is recorded in busWrites as path, address and hex bytes, and reports one
        // message done.
        if (a.nmsgs == 1 && !(a.msgs[0].flags & I2C_M_RD)) {
            busWrites << QStringLiteral("%1 0x%2 %3")
                             .arg(pathOf_[fd])
                             .arg(a.msgs[0].addr, 2, 16, QLatin1Char('0'))
                             .arg(QString::fromLatin1(
                                 QByteArray(reinterpret_cast<const char *>(a.msgs[0].buf),
                                            a.msgs[0].len)
                                     .toHex()));
            return 1;
        }
        // Write-then-read answers with stream() for the command byte written, cut or padded to
        // exactly the read length, and reports two messages done.
        if (a.nmsgs == 2 && !(a.msgs[0].flags & I2C_M_RD) && (a.msgs[1].flags & I2C_M_RD)) {
            const QByteArray raw = stream(a.msgs[0].buf[0], a.msgs[1].len);
            memcpy(a.msgs[1].buf, raw.constData(), size_t(raw.size()));
            return 2;
        }
        return -EOPNOTSUPP;
    }

    int smbus(int fd, i2c_smbus_ioctl_data &a)
    {
        const bool read = a.read_write == I2C_SMBUS_READ;
        QString line = QStringLiteral("smbus %1 0x%2 size %3")
                           .arg(read ? "R" : "W")
                           .arg(a.command, 2, 16, QLatin1Char('0'))
                           .arg(a.size);
        if (!read && a.size == I2C_SMBUS_WORD_DATA)
            line += QStringLiteral(" word 0x%1").arg(a.data->word, 4, 16, QLatin1Char('0'));
        log << line;
        if (transferErrno)
            return -transferErrno;
        // SMBus calls carry no address of their own; the one set with I2C_SLAVE is implied, so
        // noGauge fails every SMBus call on that adapter.
        if (noGauge.contains(pathOf_[fd]))
            return -nackErrno;
        switch (a.size) {
        case I2C_SMBUS_WORD_DATA:
            if (read)
                a.data->word = words.value(a.command);
            else
                words[a.command] = a.data->word;
            return 0;
        case I2C_SMBUS_BLOCK_DATA: {
            // A block read is refused unless funcs reports I2C_FUNC_SMBUS_READ_BLOCK_DATA.
            if (!(funcs & I2C_FUNC_SMBUS_READ_BLOCK_DATA))
                return -EOPNOTSUPP;
            const QByteArray raw = stream(a.command, 33);
            switch (blockKind) {
            case BlockKind::Counted:
                // I2C_SMBUS_BLOCK_MAX is 32; a larger count fails with EPROTO before any copy, and
                // otherwise only count + 1 bytes are copied.
                if (quint8(raw[0]) > I2C_SMBUS_BLOCK_MAX)
                    return -EPROTO;
                memcpy(a.data->block, raw.constData(), size_t(quint8(raw[0])) + 1);
                return 0;
            case BlockKind::CountOnly:
                // Copies block[0] + 1 bytes; with the buffer zeroed as the enum describes, that is
                // the count alone and the data stays zero.
                memcpy(a.data->block, raw.constData(), size_t(a.data->block[0]) + 1);
                return 0;
            case BlockKind::Raw32:
                // Exactly 32 bytes from the count on, so a block of 32 data bytes loses its last
                // byte.
                memcpy(a.data->block, raw.constData(), I2C_SMBUS_BLOCK_MAX);
                return 0;
            case BlockKind::Fails:
                return -EINVAL;
            }
            return -EOPNOTSUPP;
        }
        case I2C_SMBUS_I2C_BLOCK_DATA: {
            // block[0] holds the requested length L, and the stream, count byte included, is
            // written after it; the buffer then holds the count and L - 1 data bytes.
            const QByteArray raw = stream(a.command, a.data->block[0]);
            memcpy(a.data->block + 1, raw.constData(), size_t(raw.size()));
            return 0;
        }
        default:
            return -EOPNOTSUPP;
        }
    }

    // Starts at 3, past the standard input, output and error descriptors.
    int nextFd_ = 3;
    // The path each descriptor was opened on; close does not erase it.
    QMap<int, QString> pathOf_;
    // Descriptors killed by unplug, with the errno their calls now fail with.
    QMap<int, int> dead_;
    // Paths unplugged and not yet replugged.
    QSet<QString> gone_;
};

// A sysfs tree in a temporary folder: each adapter's device link points
// into a devices/ tree as the kernel lays it out.
class FakeSysfs {
public:
    // QVERIFY here returns from the constructor only, so an invalid temporary folder fails the
    // test while the caller carries on.
    FakeSysfs() { QVERIFY(dir_.isValid()); }
    QString root() const { return dir_.path(); }

    // `adapterName` is what the driver names its adapter.
    void addAdapter(int n, const QString &parent, bool classEntry = true,
                    const QString &adapterName = QString())
    {
        // The adapter lives at devices/<parent>/i2c-N, and class/i2c-dev/i2c-N/device and
        // bus/i2c/devices/i2c-N link back to it; the code under test can therefore judge an
        // adapter by where its link resolves.
        const QString name = QStringLiteral("i2c-%1").arg(n);
        const QString device = QStringLiteral("devices/%1/%2").arg(parent, name);
        QDir(root()).mkpath(device);
        if (!adapterName.isEmpty())
            writeName(device, adapterName);
        if (classEntry) {
            const QString cls = QStringLiteral("class/i2c-dev/%1").arg(name);
            QDir(root()).mkpath(cls);
            // Link targets are relative: three levels up from class/i2c-dev/i2c-N, or from
            // bus/i2c/devices, is the root.
            QVERIFY(QFile::link(QStringLiteral("../../../") + device,
                                root() + QStringLiteral("/") + cls + QStringLiteral("/device")));
            // The name goes into both the device folder and the class folder, so reading it from
            // either place finds it.
            if (!adapterName.isEmpty())
                writeName(cls, adapterName);
        }
        QDir(root()).mkpath(QStringLiteral("bus/i2c/devices"));
        QVERIFY(QFile::link(QStringLiteral("../../../") + device,
                            root() + QStringLiteral("/bus/i2c/devices/") + name));
    }

    // The adapter goes away with its bridge.
    void removeAdapter(int n)
    {
        // The devices/ tree stays; only the class entry and the bus link go.
        const QString name = QStringLiteral("i2c-%1").arg(n);
        QDir(root() + QStringLiteral("/class/i2c-dev/") + name).removeRecursively();
        QFile::remove(root() + QStringLiteral("/bus/i2c/devices/") + name);
    }

private:
    void writeName(const QString &dir, const QString &text)
    {
        QFile f(root() + QStringLiteral("/") + dir + QStringLiteral("/name"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Ends with a newline, as sysfs attribute files do.
        f.write(text.toLatin1() + "\n");
    }

    QTemporaryDir dir_;
};

// Parent paths under devices/: the first two sit below a usb1 or usb3 node. The mainboard,
// graphics and phy parents do not, though the phy's name contains "usb".
const QString usbBridge =
    QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:10C4:EA90.0001");
const QString usbTiny = QStringLiteral("pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0");
const QString mainboard = QStringLiteral("pci0000:00/0000:00:1f.4");
const QString graphics = QStringLiteral("pci0000:00/0000:00:02.0/drm/card0/card0-DP-1");
const QString phy = QStringLiteral("platform/soc/usb2phy.0");

// One bridge driver as the kernel runs it: the functions it reports, how
// its own SMBus block read fills the buffer, whether it refuses a write
// followed by a read, and the errno of an address nobody acknowledges.
struct Bridge {
    // Fields copied into FakeKernel by useBridge; unplugErrno is not copied, and tests pass it to
    // FakeKernel::unplug instead.
    unsigned long funcs;
    BlockKind block;
    bool pairRefused;
    int nackErrno;
    int unplugErrno;
};

// Function bits shared by the first two entries of bridges, which differ only in pairRefused and
// the unplug errno.
const unsigned long cp2112Funcs = I2C_FUNC_I2C | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA |
                                  I2C_FUNC_SMBUS_WORD_DATA | I2C_FUNC_SMBUS_BLOCK_DATA |
                                  I2C_FUNC_SMBUS_I2C_BLOCK | I2C_FUNC_SMBUS_PROC_CALL |
                                  I2C_FUNC_SMBUS_BLOCK_PROC_CALL;
// CP2112 cannot tell a NACK from a timeout; the HID drivers see ENODEV on
// an unplugged device, i2c-tiny-usb turns every USB failure into EIO.
const QMap<QString, Bridge> bridges{
    {"CP2112", {cp2112Funcs, BlockKind::Raw32, false, ETIMEDOUT, ENODEV}},
    {"CP2112 rev 1", {cp2112Funcs, BlockKind::Raw32, true, ETIMEDOUT, ESHUTDOWN}},
    {"MCP2221",
     {I2C_FUNC_I2C | I2C_FUNC_SMBUS_READ_BLOCK_DATA | I2C_FUNC_SMBUS_BLOCK_PROC_CALL |
          (I2C_FUNC_SMBUS_EMUL & ~I2C_FUNC_SMBUS_PEC),
      BlockKind::Fails, false, ENXIO, ENODEV}},
    {"FT260",
     {I2C_FUNC_I2C | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WORD_DATA |
          I2C_FUNC_SMBUS_BLOCK_DATA | I2C_FUNC_SMBUS_I2C_BLOCK,
      BlockKind::CountOnly, false, EIO, ENODEV}},
    {"i2c-tiny-usb", {I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL, BlockKind::Counted, false, ENXIO, EIO}},
    {"Diolan U2C",
     {I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL | I2C_FUNC_SMBUS_READ_BLOCK_DATA |
          I2C_FUNC_SMBUS_BLOCK_PROC_CALL,
      BlockKind::Counted, false, ENXIO, ENODEV}},
};

// Sets everything a bridge decides except unplugErrno, which matters only once a test unplugs.
void useBridge(FakeKernel &kernel, const Bridge &b)
{
    kernel.funcs = b.funcs;
    kernel.blockKind = b.block;
    kernel.pairRefused = b.pairRefused;
    kernel.nackErrno = b.nackErrno;
}

const QString cameraBridge =
    QStringLiteral("pci0000:00/0000:00:14.0/usb3/3-6/3-6:1.0/usb_ljca.ljca-i2c.0");
const QString cameraName = QStringLiteral("usb_ljca.ljca-i2c.0-3-6:1.0-0");
const QString cp2112Name = QStringLiteral("CP2112 SMBus Bridge on hidraw2");

class EnvGuard {
public:
    // Sets VK4410_I2C for the guard's lifetime.
    explicit EnvGuard(const QByteArray &value) { qputenv("VK4410_I2C", value); }
    ~EnvGuard() { qunsetenv("VK4410_I2C"); }
};

} // namespace

class TestI2cDevVelkor : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init() before each test function, so every test starts with the variable unset.
    void init() { qunsetenv("VK4410_I2C"); }

    void listsOnlyAdaptersBehindUsb()
    {
        FakeSysfs sys;
        sys.addAdapter(0, mainboard);
        sys.addAdapter(1, graphics);
        // Adapters come back in number order, 7 before 12, not text order, and the mainboard,
        // graphics and phy adapters are left out.
        sys.addAdapter(12, usbBridge);
        sys.addAdapter(7, usbTiny);
        sys.addAdapter(2, phy);
        FakeKernel kernel;
        I2cDevVelkor v(kernel, sys.root());
        // Starting values that must be replaced, not added to.
        qint32 count = -5;
        QString names = QStringLiteral("old");
        v.ListFree(1, count, names);
        QCOMPARE(count, 2);
        QCOMPARE(names, QStringLiteral("/dev/i2c-7,/dev/i2c-12"));
        // Listing only reads sysfs; no device file is opened.
        QVERIFY(kernel.log.isEmpty()); // listing opens nothing
    }

    void listsFromBusWhenClassIsMissing()
    {
        FakeSysfs sys;
        // With no class/i2c-dev entries, the list comes from bus/i2c/devices; the 0-0050 folder
        // there is a client and is passed over.
        sys.addAdapter(4, usbTiny, false);
        sys.addAdapter(0, mainboard, false);
        QDir(sys.root())
            .mkpath(QStringLiteral("bus/i2c/devices/0-0050")); // a client, not an adapter
        FakeKernel kernel;
        I2cDevVelkor v(kernel, sys.root());
        qint32 count = 0;
        QString names;
        v.ListFree(1, count, names);
        QCOMPARE(count, 1);
        QCOMPARE(names, QStringLiteral("/dev/i2c-4"));
    }

    void noSysfsListsNothing()
    {
        QTemporaryDir empty;
        FakeKernel kernel;
        I2cDevVelkor v(kernel, empty.path());
        qint32 count = 3;
        QString names = QStringLiteral("x");
        v.ListFree(1, count, names);
        QCOMPARE(count, 0);
        QVERIFY(names.isEmpty());

        frmUSB usb(v);
        // With no adapter listed, OpenFirstFreeDevice tries nothing, not even /dev/i2c-0.
        QVERIFY(!usb.OpenFirstFreeDevice());
        QVERIFY(!kernel.log.contains(QStringLiteral("open /dev/i2c-0")));
        QVERIFY(kernel.log.isEmpty());
    }

    void environmentNamesTheDevice()
    {
        FakeSysfs sys;
        sys.addAdapter(0, mainboard);
        sys.addAdapter(3, usbTiny);
        // The variable takes precedence over the sysfs scan: the mainboard adapter 0 becomes the
        // only one listed, and the USB adapter 3 is dropped.
        EnvGuard env("/dev/i2c-0");
        FakeKernel kernel;
        I2cDevVelkor v(kernel, sys.root());
        qint32 count = 0;
        QString names;
        v.ListFree(1, count, names);
        QCOMPARE(count, 1);
        QCOMPARE(names, QStringLiteral("/dev/i2c-0"));

        frmUSB usb(v);
        QVERIFY(usb.OpenFirstFreeDevice());
        QCOMPARE(kernel.log.first(), QStringLiteral("open /dev/i2c-0"));
    }

    void openSelectsGaugeWithoutForce()
    {
        FakeKernel kernel;
        // A sysfs root that does not exist is enough when a test opens a path directly.
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        QString name = QStringLiteral("/dev/i2c-9");
        QCOMPARE(v.Open(name), qint16(0));
        QVERIFY(v.isOpen());
        // the gauge must answer before the adapter is taken
        QCOMPARE(kernel.log, QStringList({"open /dev/i2c-9", "slave 0x0b", "smbus R 0x09 size 3"}));
        v.Close();
        QVERIFY(!v.isOpen());
        QVERIFY(kernel.openFds.isEmpty());
    }

    void openFailures_data()
    {
        QTest::addColumn<int>("openErr");
        QTest::addColumn<int>("funcsErr");
        QTest::addColumn<qulonglong>("funcs");
        QTest::addColumn<int>("slaveErr");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("why");
        // Plain I2C with the emulated SMBus functions passes every check in Open, so each row
        // fails only where it sets an error.
        const qulonglong all = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
        QTest::newRow("missing") << ENOENT << 0 << all << 0 << int(I2cDevVelkor::NoSuchInterface)
                                 << "does not exist";
        QTest::newRow("no permission")
            << EACCES << 0 << all << 0 << int(I2cDevVelkor::AccessDenied) << "permission";
        QTest::newRow("not i2c") << 0 << ENOTTY << all << 0 << int(I2cDevVelkor::NotAnAdapter)
                                 << "not an I2C adapter";
        // Reading words is not enough: without word writes, Open refuses with NoWordSupport.
        QTest::newRow("no word transfers")
            << 0 << 0 << qulonglong(I2C_FUNC_I2C | I2C_FUNC_SMBUS_READ_WORD_DATA) << 0
            << int(I2cDevVelkor::NoWordSupport) << "word";
        QTest::newRow("battery driver holds 0x0B")
            << 0 << 0 << all << EBUSY << int(I2cDevVelkor::AddressInUse) << "kernel driver";
        // Any other slave errno becomes SystemError, with 0x0B in the message.
        QTest::newRow("other") << 0 << 0 << all << EIO << int(I2cDevVelkor::SystemError) << "0x0B";
    }
    void openFailures()
    {
        QFETCH(int, openErr);
        QFETCH(int, funcsErr);
        QFETCH(qulonglong, funcs);
        QFETCH(int, slaveErr);
        QFETCH(int, status);
        QFETCH(QString, why);
        FakeKernel kernel;
        if (openErr)
            kernel.openErrno[QStringLiteral("/dev/i2c-5")] = openErr;
        kernel.funcsErrno = funcsErr;
        kernel.funcs = funcs;
        kernel.slaveErrno = slaveErr;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        QString name = QStringLiteral("/dev/i2c-5");
        QCOMPARE(int(v.Open(name)), status);
        QVERIFY(!v.isOpen());
        QVERIFY2(v.lastError().contains(why), qPrintable(v.lastError()));
        QVERIFY(kernel.openFds.isEmpty()); // nothing left open
        qint16 cmd = 0x09, word = 0;
        // 0x16 is the gauge's address 0x0B shifted left one bit, the form ReadWord takes; after a
        // failed Open it gives NotOpen.
        QCOMPARE(v.ReadWord(cmd, word, 0x16), I2cDevVelkor::NotOpen);
    }

    void reopenReleasesTheFirst()
    {
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        QString a = QStringLiteral("/dev/i2c-1"), b = QStringLiteral("/dev/i2c-2");
        QCOMPARE(v.Open(a), qint16(0));
        QCOMPARE(v.Open(b), qint16(0));
        // Opening b closes a first, leaving one descriptor.
        QCOMPARE(kernel.openFds.size(), 1);
    }

    void wordsOnTheWire()
    {
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        kernel.log.clear();

        // The second argument is the high byte: 0x80 and 0x01 go out as the word 0x8001.
        QCOMPARE(usb.WriteSMBusWord(0x00, 0x80, 0x01), 0);
        QCOMPARE(kernel.log, QStringList({"smbus W 0x00 size 3 word 0x8001"}));

        kernel.words[0x09] = 0xFFFF;
        kernel.words[0x0A] = 0x1234;
        quint8 hi = 0, lo = 0;
        // The word comes back split high byte first, so 0x1234 gives hi 0x12 and lo 0x34.
        QCOMPARE(usb.ReadSMBusWord(0x09, hi, lo), 0);
        QCOMPARE(int(hi), 0xFF);
        QCOMPARE(int(lo), 0xFF);
        QCOMPARE(usb.ReadSMBusWord(0x0A, hi, lo), 0);
        QCOMPARE(int(hi), 0x12);
        QCOMPARE(int(lo), 0x34);

        // the gauge's address and one-byte commands only
        qint16 cmd = 0x09, word = 0;
        // 0x18 is not the gauge's address and 0x109 does not fit in a command byte; both are
        // refused with UsbIncorrectParameter.
        QCOMPARE(v.ReadWord(cmd, word, 0x18), qint16(Status::UsbIncorrectParameter));
        cmd = 0x109;
        QCOMPARE(v.WriteWord(cmd, word, 0x16), qint16(Status::UsbIncorrectParameter));
    }

    void errorsMapped_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("status");
        // Each row pairs an errno with the status it maps to. EBADMSG and EPROTO share one status,
        // ENXIO and EREMOTEIO another, EBUSY and EAGAIN a third, and EIO and EOPNOTSUPP fall to
        // SystemError.
        QTest::newRow("timeout") << ETIMEDOUT << 8;
        QTest::newRow("invalid argument") << EINVAL << 7;
        QTest::newRow("bad message") << EBADMSG << 9;
        QTest::newRow("protocol") << EPROTO << 9;
        QTest::newRow("no device") << ENXIO << 0x0304;
        QTest::newRow("remote io") << EREMOTEIO << 0x0304;
        QTest::newRow("busy") << EBUSY << 0x0504;
        QTest::newRow("arbitration lost") << EAGAIN << 0x0504;
        QTest::newRow("io") << EIO << int(I2cDevVelkor::SystemError);
        QTest::newRow("unsupported") << EOPNOTSUPP << int(I2cDevVelkor::SystemError);
    }
    void errorsMapped()
    {
        QFETCH(int, err);
        QFETCH(int, status);
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        kernel.transferErrno = err;
        quint8 hi = 0x5A, lo = 0xA5;
        // On failure the word read leaves hi and lo unchanged, the block read empties its text,
        // and all four operations return the same mapped status.
        QCOMPARE(usb.ReadSMBusWord(0x0D, hi, lo), status);
        QCOMPARE(int(hi), 0x5A); // left as they were
        QCOMPARE(int(lo), 0xA5);
        QCOMPARE(usb.WriteSMBusWord(0x00, 0, 0x41), status);
        QString text = QStringLiteral("stale");
        QCOMPARE(usb.ReadSMBusBlock(0x20, text), status);
        QVERIFY(text.isEmpty());
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), status);
    }

    void blockReads_data()
    {
        QTest::addColumn<qulonglong>("funcs");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        const QByteArray name("vk4410");
        const qulonglong words = I2C_FUNC_SMBUS_WORD_DATA;
        // These funcs leave out I2C_FUNC_I2C, so the write-then-read route is not available and
        // SMBus calls carry the block. The expected text is the block's bytes as uppercase hex.
        QTest::newRow("smbus block")
            << (words | I2C_FUNC_SMBUS_READ_BLOCK_DATA | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << name << 0
            << "766B34343130" << I2C_SMBUS_BLOCK_DATA;
        // Without the SMBus block read, an I2C block read is the fallback; its first byte is the
        // count, which trims what follows to the block's real length.
        QTest::newRow("i2c block fallback") << (words | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << name << 0
                                            << "766B34343130" << I2C_SMBUS_I2C_BLOCK_DATA;
        QTest::newRow("fallback, three bytes")
            << (words | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << QByteArray("\x0a\xff\x00", 3) << 0
            << "0AFF00" << I2C_SMBUS_I2C_BLOCK_DATA;
        QTest::newRow("fallback, empty") << (words | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << QByteArray()
                                         << 0 << "" << I2C_SMBUS_I2C_BLOCK_DATA;
        // 31 data bytes plus the count fill the 32 bytes read; the expected text is "41" repeated
        // 31 times.
        QTest::newRow("fallback, 31 bytes fit")
            << (words | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << QByteArray(31, 'A') << 0
            << QString(62, QLatin1Char('A')).replace("AA", "41") << I2C_SMBUS_I2C_BLOCK_DATA;
        // count 32 leaves the last byte unread: not handed on as a whole block
        QTest::newRow("fallback, cut block")
            << (words | I2C_FUNC_SMBUS_READ_I2C_BLOCK) << QByteArray(32, 'A') << 9 << ""
            << I2C_SMBUS_I2C_BLOCK_DATA;
        // With neither kind of block read, the call fails with Unsupported and nothing reaches the
        // kernel.
        QTest::newRow("no block read")
            << words << name << int(I2cDevVelkor::Unsupported) << "" << -1;
    }
    void blockReads()
    {
        QFETCH(qulonglong, funcs);
        QFETCH(QByteArray, block);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(int, size);
        FakeKernel kernel;
        kernel.funcs = funcs;
        kernel.blocks[0x21] = block;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        kernel.log.clear();
        QString out = QStringLiteral("stale");
        QCOMPARE(usb.ReadSMBusBlock(0x21, out), status);
        QCOMPARE(out, text);
        // A size of -1 marks the row where no call may reach the kernel.
        if (size < 0)
            QVERIFY(kernel.log.isEmpty());
        else
            QCOMPARE(kernel.log, QStringList(QStringLiteral("smbus R 0x21 size %1").arg(size)));
    }

    void fourByteWriteIsPlainI2c()
    {
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        kernel.log.clear();
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), 0);
        QCOMPARE(usb.I2CWrite(0x41, 0, 0, 0), 0);
        // one write of two bytes to 0x50 each; the gauge address stays selected
        QCOMPARE(kernel.log, QStringList({"i2c 0x50 flags 0 0100", "i2c 0x50 flags 0 0000"}));

        qint16 a = 256, b = 0;
        // 256 does not fit in a byte, so FourByteWrite refuses it.
        QCOMPARE(v.FourByteWrite(1, 0xA0, a, b), qint16(Status::UsbIncorrectParameter));

        // Reopening reads the funcs again; without I2C_FUNC_I2C the adapter still opens, but plain
        // writes fail with Unsupported before reaching the kernel.
        kernel.funcs = I2C_FUNC_SMBUS_EMUL;
        QCOMPARE(v.Open(name), qint16(0));
        kernel.log.clear();
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), int(I2cDevVelkor::Unsupported));
        QVERIFY(kernel.log.isEmpty());
    }

    void operationsBeforeOpenFail()
    {
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        quint8 hi = 0, lo = 0;
        QString text;
        QCOMPARE(usb.ReadSMBusWord(0x09, hi, lo), int(I2cDevVelkor::NotOpen));
        QCOMPARE(usb.WriteSMBusWord(0x00, 0, 0), int(I2cDevVelkor::NotOpen));
        QCOMPARE(usb.ReadSMBusBlock(0x20, text), int(I2cDevVelkor::NotOpen));
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), int(I2cDevVelkor::NotOpen));
        // Nothing reaches the kernel before Open.
        QVERIFY(kernel.log.isEmpty());
    }

    // The transport over this control, created by its factory: the first
    // USB adapter is opened, and opening again lets the first one go.
    void transportOpensFirstUsbAdapter()
    {
        FakeSysfs sys;
        sys.addAdapter(0, mainboard);
        sys.addAdapter(6, usbBridge);
        sys.addAdapter(5, usbTiny);
        FakeKernel kernel;
        // frmUSB gets its transport from this factory, and the kernel and sysfs are shared by
        // reference.
        frmUSB usb([&] { return std::make_unique<I2cDevVelkor>(kernel, sys.root()); });
        QVERIFY(usb.OpenFirstFreeDevice());
        QVERIFY(usb.OpenFirstFreeDevice());
        // Adapter 5 is the lowest-numbered USB adapter; the second call closes descriptor 3 before
        // opening and probing again.
        QCOMPARE(kernel.log,
                 QStringList({"open /dev/i2c-5", "slave 0x0b", "smbus R 0x09 size 3", "close 3",
                              "open /dev/i2c-5", "slave 0x0b", "smbus R 0x09 size 3"}));
        QCOMPARE(kernel.openFds.size(), 1);
        // CloseDevice releases the last descriptor.
        usb.CloseDevice();
        QVERIFY(kernel.openFds.isEmpty());
    }

    // Each driver hands the gauge's block back whole, or fails: a block is
    // never shown with bytes the gauge did not send.
    void blocksOnEveryBridge_data()
    {
        QTest::addColumn<QString>("bridge");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        // Each bridge runs with blocks of 0, 7, 31 and 32 bytes. Every combination expects success
        // except 32 bytes on a bridge that refuses the pair, which expects status 9.
        for (auto it = bridges.begin(); it != bridges.end(); ++it)
            for (int size : {0, 7, 31, 32}) {
                // a bridge without a repeated start falls back to its own
                // 32-byte read, where a 32-byte block cannot be whole
                const int status = (it.value().pairRefused && size == 32) ? 9 : 0;
                QTest::addRow("%s, %d bytes", qPrintable(it.key()), size)
                    << it.key() << size << status;
            }
    }
    void blocksOnEveryBridge()
    {
        QFETCH(QString, bridge);
        QFETCH(int, size);
        QFETCH(int, status);
        FakeKernel kernel;
        useBridge(kernel, bridges[bridge]);
        QByteArray block;
        // Bytes 0xA0, 0xA1 and so on up to the row's size, so any byte out of place shows in the
        // hex.
        for (int i = 0; i < size; ++i)
            block += char(0xA0 + i);
        kernel.blocks[0x23] = block;
        // A word read afterwards shows the block read left the link usable.
        kernel.words[0x09] = 0x3A98;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));

        QString text = QStringLiteral("stale");
        QCOMPARE(usb.ReadSMBusBlock(0x23, text), status);
        // On success the text is the block as uppercase hex; on failure it is emptied, never left
        // as "stale".
        QCOMPARE(text, status == 0 ? QString::fromLatin1(block.toHex().toUpper()) : QString());
        quint8 hi = 0, lo = 0;
        QCOMPARE(usb.ReadSMBusWord(0x09, hi, lo), 0);
        QCOMPARE(int(hi << 8 | lo), 0x3A98);
    }

    // A count above what SMBus allows is never taken.
    void blockCountAbove32()
    {
        FakeKernel kernel;
        useBridge(kernel, bridges["FT260"]);
        // 40 bytes make a count of 40, above the 32 SMBus allows; status 9 is the one EPROTO and
        // EBADMSG map to.
        kernel.blocks[0x23] = QByteArray(40, 'x');
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        kernel.log.clear();
        QString text;
        QCOMPARE(usb.ReadSMBusBlock(0x23, text), 9);
        QVERIFY(text.isEmpty());
        // This bridge takes the write-then-read route: command 0x23 is written, then 33 bytes are
        // read, the count plus the largest SMBus block.
        QCOMPARE(kernel.log, QStringList({"i2c 0x0b flags 0 23", "i2c 0x0b read 33"}));
    }

    // Where the gauge does not answer, the adapter is not taken, and each
    // driver's own errno becomes the reason.
    void absentGaugeOnEveryBridge_data()
    {
        QTest::addColumn<QString>("bridge");
        for (auto it = bridges.begin(); it != bridges.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void absentGaugeOnEveryBridge()
    {
        QFETCH(QString, bridge);
        FakeKernel kernel;
        useBridge(kernel, bridges[bridge]);
        kernel.noGauge << QStringLiteral("/dev/i2c-1");
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        frmUSB usb(v);
        QString name = QStringLiteral("/dev/i2c-1");
        // Open's status is the bridge's own no-acknowledge errno passed through StatusForErrno,
        // the same mapping every transfer uses.
        QCOMPARE(v.Open(name), I2cDevVelkor::StatusForErrno(bridges[bridge].nackErrno));
        QVERIFY(!v.isOpen());
        QVERIFY(kernel.openFds.isEmpty());
        QVERIFY2(v.lastError().startsWith("no gauge answered at address 0x0B on /dev/i2c-1"),
                 qPrintable(v.lastError()));
        // After the failed Open nothing is open, so a plain write is refused and never reaches the
        // bus.
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), int(I2cDevVelkor::NotOpen));
        QVERIFY(kernel.busWrites.isEmpty());
    }

    void knownBridgesListedFirst()
    {
        FakeSysfs sys;
        sys.addAdapter(0, cameraBridge, true, cameraName);
        sys.addAdapter(3, usbTiny, true, QStringLiteral("dln2-i2c-3-1:1.0-0"));
        sys.addAdapter(9, usbBridge, true, QStringLiteral("FT260 usb-i2c bridge"));
        sys.addAdapter(7, usbBridge + "x", true, cp2112Name);
        sys.addAdapter(1, mainboard, true, QStringLiteral("SMBus I801 adapter at efa0"));
        FakeKernel kernel;
        I2cDevVelkor v(kernel, sys.root());
        qint32 count = 0;
        QString names;
        v.ListFree(1, count, names);
        // Four USB adapters are listed and the mainboard's is dropped. Adapters 7 and 9, whose
        // names the code recognises, come ahead of 0 and 3, which follow in number order.
        QCOMPARE(count, 4);
        QCOMPARE(names, QStringLiteral("/dev/i2c-7,/dev/i2c-9,/dev/i2c-0,/dev/i2c-3"));
        QVERIFY(kernel.log.isEmpty());
    }

    // A laptop's camera bridge registered below the CP2112: the program
    // talks to the CP2112, and the camera's bus never sees the load/charger
    // write to 0x50 (where its EEPROM may sit).
    void cameraBridgeBelowTheGauge_data()
    {
        QTest::addColumn<QString>("gaugeName");
        QTest::addColumn<bool>("gaugeThere");
        QTest::newRow("CP2112") << cp2112Name << true;
        // an unknown bridge: the camera bridge is asked first and passed over
        QTest::newRow("unnamed bridge") << QStringLiteral("0001A2B3") << true;
        QTest::newRow("no gauge anywhere") << cp2112Name << false;
    }
    void cameraBridgeBelowTheGauge()
    {
        QFETCH(QString, gaugeName);
        QFETCH(bool, gaugeThere);
        FakeSysfs sys;
        sys.addAdapter(0, cameraBridge, true, cameraName);
        sys.addAdapter(5, usbBridge, true, gaugeName);
        FakeKernel kernel;
        // Adapter 0 never answers at 0x0B, so Open must pass over it; the row without a gauge
        // makes adapter 5 silent as well.
        kernel.noGauge << QStringLiteral("/dev/i2c-0");
        if (!gaugeThere)
            kernel.noGauge << QStringLiteral("/dev/i2c-5");
        I2cDevVelkor v(kernel, sys.root());
        frmUSB usb(v);
        QCOMPARE(usb.OpenFirstFreeDevice(), gaugeThere);
        QCOMPARE(v.openPath(), gaugeThere ? QStringLiteral("/dev/i2c-5") : QString());
        // Sent whether or not anything opened; with no open adapter it must reach no bus.
        usb.I2CWrite(0x41, 1, 0, 0);
        QCOMPARE(kernel.busWrites,
                 gaugeThere ? QStringList{"/dev/i2c-5 0x50 0100"} : QStringList());
        if (!gaugeThere) {
            QVERIFY(kernel.openFds.isEmpty());
            // The message names both adapters tried, the second with its sysfs name in
            // parentheses.
            QVERIFY2(usb.LastError().contains("/dev/i2c-0") &&
                         usb.LastError().contains("/dev/i2c-5 (" + cp2112Name + ")"),
                     qPrintable(usb.LastError()));
        }
    }

    // Unplugging lets the descriptor go at once (the kernel's removal waits
    // for it); the bridge plugged in again is found by the next operation.
    void unplugThenReplug_data()
    {
        QTest::addColumn<QString>("bridge");
        for (auto it = bridges.begin(); it != bridges.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void unplugThenReplug()
    {
        QFETCH(QString, bridge);
        FakeSysfs sys;
        sys.addAdapter(0, cameraBridge, true, cameraName);
        // The name carries the USB device number, which changes when plugged in again, so the
        // reopen below cannot rest on the name staying the same.
        sys.addAdapter(4, usbBridge, true, QStringLiteral("i2c-tiny-usb at bus 001 device 004"));
        FakeKernel kernel;
        useBridge(kernel, bridges[bridge]);
        kernel.noGauge << QStringLiteral("/dev/i2c-0");
        kernel.words[0x0D] = 0x0042;
        FakeClock clock;
        // The clock paces how often a lost adapter is looked for again.
        I2cDevVelkor v(kernel, sys.root(), clock);
        frmUSB usb(v);
        QVERIFY(usb.OpenFirstFreeDevice());
        QCOMPARE(v.openPath(), QStringLiteral("/dev/i2c-4"));

        // The descriptor dies with the bridge's own errno, and removing the sysfs entries takes
        // the adapter out of any listing.
        kernel.unplug(QStringLiteral("/dev/i2c-4"), bridges[bridge].unplugErrno);
        sys.removeAdapter(4);
        quint8 hi = 0, lo = 0;
        // Whatever errno the bridge gives, ENODEV, ESHUTDOWN or EIO in the table, the read reports
        // Unplugged.
        QCOMPARE(usb.ReadSMBusWord(0x0D, hi, lo), int(I2cDevVelkor::Unplugged));
        QVERIFY(kernel.openFds.isEmpty());
        QVERIFY2(v.lastError().contains("unplugged"), qPrintable(v.lastError()));

        // while it is out, the scan goes on failing without touching any bus
        kernel.log.clear();
        // With the device file and the sysfs entries both gone, even 5000 ms later no attempt
        // reaches open.
        clock.advance(5000);
        QString text;
        QCOMPARE(usb.ReadSMBusBlock(0x20, text), int(I2cDevVelkor::Unplugged));
        QCOMPARE(usb.I2CWrite(0x41, 1, 0, 0), int(I2cDevVelkor::Unplugged));
        QVERIFY(!kernel.log.join(' ').contains("open"));
        QVERIFY(kernel.busWrites.isEmpty());

        // plugged in again: a new USB device number in its name
        sys.addAdapter(4, usbBridge, true, QStringLiteral("i2c-tiny-usb at bus 001 device 009"));
        kernel.replug(QStringLiteral("/dev/i2c-4"));
        // The clock has not moved since the last failed try, so no reopen is attempted yet.
        QCOMPARE(usb.ReadSMBusWord(0x0D, hi, lo), int(I2cDevVelkor::Unplugged)); // within 1 s
        clock.advance(I2cDevVelkor::ReopenIntervalMs);
        // After ReopenIntervalMs the next operation reopens adapter 4 by itself and clears
        // lastError, without trying the camera adapter 0.
        QCOMPARE(usb.ReadSMBusWord(0x0D, hi, lo), 0);
        QCOMPARE(int(lo), 0x42);
        QCOMPARE(v.openPath(), QStringLiteral("/dev/i2c-4"));
        QVERIFY(v.lastError().isEmpty());
        QVERIFY(!kernel.log.contains(QStringLiteral("open /dev/i2c-0")));
        QCOMPARE(kernel.openFds.size(), 1);

        // and the Comm Port choice opens it afresh as well
        QVERIFY(usb.OpenFirstFreeDevice());
        // Reopening through OpenFirstFreeDevice lets the previous descriptor go, keeping one open.
        QCOMPARE(kernel.openFds.size(), 1);
    }

    // An adapter that merely fails (no gauge answer) is kept.
    void plainFailureKeepsTheAdapter()
    {
        FakeKernel kernel;
        I2cDevVelkor v(kernel, QStringLiteral("/nonexistent"));
        QString name = QStringLiteral("/dev/i2c-1");
        QCOMPARE(v.Open(name), qint16(0));
        // EIO on a transfer maps to SystemError and, unlike an unplug, keeps the adapter open.
        kernel.transferErrno = EIO;
        qint16 cmd = 0x09, word = 0;
        QCOMPARE(v.ReadWord(cmd, word, 0x16), I2cDevVelkor::SystemError);
        QVERIFY(v.isOpen());
    }

    void reasonShownWithTheUsbError_data()
    {
        QTest::addColumn<int>("openErr");
        QTest::addColumn<bool>("classDir");
        QTest::addColumn<QString>("reason");
        // WithReason adds the reason after the message and a blank line.
        QTest::newRow("denied") << EACCES << true
                                << "permission denied on /dev/i2c-7: add yourself to the i2c group";
        QTest::newRow("i2c-dev not loaded")
            << 0 << false << "the i2c-dev kernel module is not loaded";
    }
    void reasonShownWithTheUsbError()
    {
        QFETCH(int, openErr);
        QFETCH(bool, classDir);
        QFETCH(QString, reason);
        FakeSysfs sys;
        sys.addAdapter(7, usbBridge, classDir, cp2112Name);
        FakeKernel kernel;
        if (openErr)
            kernel.openErrno[QStringLiteral("/dev/i2c-7")] = openErr;
        else
            kernel.unplug(QStringLiteral("/dev/i2c-7"), ENODEV); // no device file
        I2cDevVelkor v(kernel, sys.root());
        frmUSB usb(v);
        QVERIFY(!usb.OpenFirstFreeDevice());
        const QString text = usb.WithReason(QStringLiteral("USB Error."));
        QVERIFY2(text.startsWith(QStringLiteral("USB Error.\n\n")) && text.contains(reason),
                 qPrintable(text));
    }

    void noAdapterReasons()
    {
        QTemporaryDir empty;
        FakeKernel kernel;
        I2cDevVelkor v(kernel, empty.path());
        frmUSB usb(v);
        // An empty sysfs root gives the i2c-dev reason, while a sysfs with only non-USB adapters
        // gives the no-USB-adapter reason.
        QVERIFY(!usb.OpenFirstFreeDevice());
        QVERIFY2(usb.LastError().contains("i2c-dev kernel module is not loaded"),
                 qPrintable(usb.LastError()));

        FakeSysfs sys;
        sys.addAdapter(0, mainboard);
        I2cDevVelkor w(kernel, sys.root());
        frmUSB usb2(w);
        QVERIFY(!usb2.OpenFirstFreeDevice());
        QVERIFY2(usb2.LastError().startsWith("no I2C adapter behind USB"),
                 qPrintable(usb2.LastError()));
        // nothing to say: the message stays as it is
        frmUSB none([] { return std::unique_ptr<Velkor>(); });
        QCOMPARE(none.WithReason(QStringLiteral("x")),
                 QStringLiteral("x\n\nthe USB interface cannot be created"));
    }

    void realSystemCallsOnAPlainFile()
    {
        // not an i2c-dev device: I2C_FUNCS fails and the file is closed again
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("i2c-0"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // This constructor takes only the sysfs root and makes real system calls.
        I2cDevVelkor v(dir.path());
        QString name = path;
        // A plain file opens but refuses I2C_FUNCS, so Open reports NotAnAdapter and closes it
        // again.
        QCOMPARE(v.Open(name), I2cDevVelkor::NotAnAdapter);
        name = dir.filePath(QStringLiteral("missing"));
        QCOMPARE(v.Open(name), I2cDevVelkor::NoSuchInterface);
    }
};

QTEST_GUILESS_MAIN(TestI2cDevVelkor)
#include "test_i2c_dev_velkor.moc"
