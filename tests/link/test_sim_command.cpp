// The vk4410-sim command: prints its device, answers on it, leaves on SIGTERM.
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_commands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The simulator test runs vk4410-sim as a child process and talks to it only through the
// pseudo-terminal device it prints on its standard output.
class TestSimCommand : public QObject {
    Q_OBJECT
private slots:
    // The simulator makes a symbolic link to its device, answers one design voltage read on it,
    // and removes the link once SIGTERM ends it with exit code 0.
    void servesABoardUntilTerminated()
    {
        // The binary is looked up next to the test's own directory; when it is absent the test is
        // skipped rather than failed.
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/vk4410-sim");
        if (!QFileInfo::exists(program))
            QSKIP("vk4410-sim is not built");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("com1"));

        QProcess sim;
        sim.start(program, {QStringLiteral("--link"), link});
        QVERIFY(sim.waitForStarted());
        // The first output line must arrive within 5 s; the link is checked against that device
        // path.
        QVERIFY(sim.waitForReadyRead(5000));
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
        QCOMPARE(QFileInfo(link).symLinkTarget(), device);

        {
            // The state and port live in this block so they are gone before the simulator is
            // terminated.
            AppState state(Clock::system());
            state.fWriteDelay = 0.5f;
            // Port 3 is redirected to the link before the port is opened, and the variable is
            // removed again afterwards.
            qputenv("VK4410_COM3", link.toLocal8Bit());
            frmRS232 rs(state);
            rs.setCommPort(3);
            QVERIFY(rs.OpenPort());
            quint8 hi = 0, lo = 0;
            QCOMPARE(rs.ReadSMBusWord(Gauge::DesignVoltage, hi, lo), Status::Ok);
            // The two bytes form one word, for example hi 0x2A and lo 0x30 give 0x2A30, which is
            // 10800.
            QCOMPARE(hi << 8 | lo, 10800);
            qunsetenv("VK4410_COM3");
        }

        sim.terminate(); // SIGTERM
        QVERIFY(sim.waitForFinished(5000));
        // A normal exit with code 0 shows the simulator handled SIGTERM itself instead of being
        // killed by it.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // --noise: stray bytes come without any request.
    void noiseOptionSendsStrayBytes()
    {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/vk4410-sim");
        if (!QFileInfo::exists(program))
            QSKIP("vk4410-sim is not built");
        QProcess sim;
        // Without --link the printed device path itself is opened.
        sim.start(program, {QStringLiteral("--noise"), QStringLiteral("10")});
        QVERIFY(sim.waitForStarted());
        QVERIFY(sim.waitForReadyRead(5000));
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
        {
            AppState state(Clock::system());
            qputenv("VK4410_COM3", device.toLocal8Bit());
            frmRS232 rs(state);
            rs.setCommPort(3);
            QVERIFY(rs.OpenPort());
            // QTRY_VERIFY keeps processing events until at least three unrequested bytes have
            // arrived or its timeout ends.
            QTRY_VERIFY(rs.sTesterReply().size() >= 3);
            qunsetenv("VK4410_COM3");
        }
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));

        QProcess refused;
        // A negative noise value is refused at once with exit code 1.
        refused.start(program, {QStringLiteral("--noise"), QStringLiteral("-5")});
        QVERIFY(refused.waitForFinished(5000));
        QCOMPARE(refused.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSimCommand)
#include "test_sim_command.moc"
