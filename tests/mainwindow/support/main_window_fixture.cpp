/*
 * Sets up and tears down the main window fixture and gives it helpers for the settings file and
 * for counting traffic. The constructor points the settings folder and serial ports 1 and 2 at the
 * temporary folder and the two board simulators, points ports 3 to 9 at a file that is never
 * created, and makes the quick clock idle only when both boards' lines are idle. The destructor
 * undoes this: it releases the form, closes the serial port, drops the idle predicate and removes
 * every variable. start() must come after any setting() a test needs at load time.
 */
#include "main_window_fixture.h"

#include "gauge_commands.h"
#include "ini_file.h"
#include "line_arrival.h"

#include <QFile>
#include <QtTest>

void QuickClock::letArrive(QEventLoop::ProcessEventsFlags flags)
{
    // The idle predicate and a callback that processes pending events go to letLineArrive, so a
    // wait can go on until the bytes in flight have been delivered.
    letLineArrive(idle_, [this, flags] { processPending(flags); });
}

MainWindowFixture::MainWindowFixture()
{
    // The variables are set in the constructor, so they are in place before start() builds the
    // form.
    qputenv("VK4410_CONFIG_DIR", dir.path().toLocal8Bit());
    qputenv("VK4410_COM1", board1.slavePath().toLocal8Bit());
    qputenv("VK4410_COM2", board2.slavePath().toLocal8Bit());
    // Ports 3 to 9 name a path in the temporary folder that is never created, so opening them
    // fails instead of reaching a real device.
    for (int n = 3; n <= 9; ++n)
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(n)),
                dir.filePath(QStringLiteral("no-such-port")).toLocal8Bit());
    gauge.loadDefaults();
    // The predicate captures this, which is why the destructor clears it while the boards still
    // exist.
    clock.setIdle([this] { return board1.lineIdle() && board2.lineIdle(); });
}

MainWindowFixture::~MainWindowFixture()
{
    // The form goes first, before the port it was built with is closed.
    form.reset();
    serial.ClosePort();
    clock.setIdle({});
    for (int n = 1; n <= 9; ++n)
        qunsetenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(n)));
    qunsetenv("VK4410_CONFIG_DIR");
}

QString MainWindowFixture::iniPath() const { return dir.filePath(QStringLiteral("vk4410EV.ini")); }

QByteArray MainWindowFixture::iniBytes() const
{
    QFile f(iniPath());
    // A missing or unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void MainWindowFixture::setting(const QString &section, const QString &key, const QString &value)
{
    WriteProfileString(section, key, value, iniPath());
}

QString MainWindowFixture::setting(const QString &section, const QString &key) const
{
    // The "<missing>" default tells an absent key apart from one stored with an empty value.
    return GetProfileString(section, key, QStringLiteral("<missing>"), iniPath());
}

CountingForm2 &MainWindowFixture::start()
{
    // Any earlier form is replaced.
    form = std::make_unique<CountingForm2>(state, dialogs, serial, usb);
    // Ending the program only counts the request in programEnds.
    form->setEndProgram([this] { ++programEnds; });
    form->Form_Load();
    return *form;
}

CountingForm2 &MainWindowFixture::startTester()
{
    // The setting is written before start(), so Form_Load reads it.
    setting(QStringLiteral("system"), QStringLiteral("Autotest Mode"), QStringLiteral("True"));
    return start();
}

int MainWindowFixture::adapterCalls(int op) const { return int(adapter.ops().count(op)); }

int MainWindowFixture::sealReads() const
{
    int n = 0;
    // Requests to both boards are counted; the size check keeps the indexing of the second and
    // third bytes in range.
    for (const BoardSimulator *board : {&board1, &board2})
        for (const QByteArray &frame : board->requests())
            if (frame.size() >= 3 && quint8(frame[1]) == 0x20 &&
                quint8(frame[2]) == Gauge::PackStatus)
                ++n;
    return n;
}
