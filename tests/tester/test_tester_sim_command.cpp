// "vk4410-sim --tester" run for real: the tester link talks to it through its
// device, starts a run and fetches the modules it tests.
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "production_test.h"
#include "test_page.h"
#include "tester_host.h"
#include "tester_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace {
// Keeps only the latest panel text, so a check on panel sees what the most recent step wrote;
// logging is switched off and logged data is dropped.
struct Host : TesterHost {
    QString panel;
    void SetTesterPanelText(const QString &text) override { panel = text; }
    bool AutoTestLogging() const override { return false; }
    void LogAutoTestData(QString &) override {}
};
} // namespace

class TestTesterSimCommand : public QObject {
    Q_OBJECT
private slots:
    // Each row passes its options to the simulator, so the same run is checked with the default
    // options and with --own-sequence and --crlf.
    void servesATesterThatRuns_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("as it comes") << QStringList();
        QTest::newRow("own numbers, CR LF")
            << QStringList{QStringLiteral("--own-sequence"), QStringLiteral("--crlf")};
    }
    void servesATesterThatRuns()
    {
        QFETCH(QStringList, options);
        // The simulator is looked up relative to the test binary's own directory; if it is not
        // there, the test is skipped rather than failed.
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/vk4410-sim");
        if (!QFileInfo::exists(program))
            QSKIP("vk4410-sim is not built");
        QProcess sim;
        // A short module time keeps the test quick.
        sim.start(program, QStringList{QStringLiteral("--tester"), QStringLiteral("--module-time"),
                                       QStringLiteral("1")} +
                               options);
        QVERIFY(sim.waitForStarted());
        // The simulator's first line of output is the device it serves; the test waits up to 5 s
        // for it and expects a path under /dev/.
        QVERIFY(sim.waitForReadyRead(5000));
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));

        {
            // The port, page and tester live in this block, so they are destroyed before the
            // simulator is terminated below.
            AppState state(Clock::system());
            state.iAutotestListLen = 50;
            state.dtTestStart = state.clock->now();
            // Port 4 is found through VK4410_COM4, so the variable must be set before OpenPort; it
            // is removed again once the run has stopped.
            qputenv("VK4410_COM4", device.toLocal8Bit());
            frmRS232 rs(state);
            rs.setCommPort(4);
            rs.setInputMode(frmRS232::comInputModeText);
            QVERIFY(rs.OpenPort());
            TestPage page;
            Host host;
            ProductionTest tester(state, rs, page, host);

            // The failed SRT must leave "Communication Error" on the panel; the steps that follow
            // configure the tester before SRT is sent again.
            QVERIFY(!tester.RunStep(QStringLiteral("SRT"))); // not configured yet
            QCOMPARE(host.panel, QStringLiteral("Communication Error"));
            QVERIFY(tester.RunStep(QStringLiteral("STP")));
            // The callback replaces the step's command text before it is sent and returns true to
            // let it go out.
            QVERIFY(tester.RunStep(QStringLiteral("CTE"), [](QString &text) {
                text = QStringLiteral("CTEDEV=vk4410A,SSN=100,TMO=1,PEM=1");
                return true;
            }));
            QVERIFY(tester.RunStep(QStringLiteral("WEB"), [](QString &text) {
                // DAT carries 480 hex characters, two for each of the 240 bytes given in BYT.
                text = QStringLiteral("WEBADD=0,BYT=240,DAT=") + QString(480, u'F');
                return true;
            }));
            QVERIFY(tester.RunStep(QStringLiteral("SRT")));

            // With a 1 s module time, polling every 200 ms for up to 4 s leaves room for one
            // module to finish and be fetched.
            QElapsedTimer t;
            t.start();
            while (page.lstStatusLog->count() == 0 && t.elapsed() < 4000) {
                tester.tmrAutotest_Timer();
                QTest::qWait(200);
            }
            // Exactly one module must be listed, and its line must end in PASS.
            QCOMPARE(page.lstStatusLog->count(), 1);
            QVERIFY(page.lstStatusLog->item(0)->text().endsWith(QStringLiteral("PASS")));
            // The serial 100 set in CTE comes back in the record as five digits, 00100.
            QCOMPARE(tester.link().record()[TestRecord::SSN], QStringLiteral("00100"));
            QVERIFY(tester.RunStep(QStringLiteral("STP")));
            qunsetenv("VK4410_COM4");
        }

        // A simulator that was running is expected to exit with code 0 within 5 s of being
        // terminated.
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }

    // Left to itself the simulated tester takes longer for a module than the
    // program's poll takes to fetch its record, as a real tester does; a
    // module time that is no number of seconds is refused.
    void moduleTime_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("default") << QStringList() << true;
        QTest::newRow("12 s") << QStringList{"--module-time", "12"} << true;
        QTest::newRow("zero") << QStringList{"--module-time", "0"} << false;
        QTest::newRow("words") << QStringList{"--module-time", "slow"} << false;
    }
    void moduleTime()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        // The built-in module time must lie between 8 and 15 s whatever the row.
        QVERIFY(TesterSimulator::DefaultModuleMs >= 8000 &&
                TesterSimulator::DefaultModuleMs <= 15000);
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/vk4410-sim");
        if (!QFileInfo::exists(program))
            QSKIP("vk4410-sim is not built");
        QProcess sim;
        sim.start(program, QStringList{QStringLiteral("--tester")} + arguments);
        QVERIFY(sim.waitForStarted());
        // An accepted module time leaves the simulator serving its device until it is terminated;
        // a refused one makes it exit by itself with code 1 and mention the module time on stderr.
        if (accepted) {
            QVERIFY(sim.waitForReadyRead(5000));
            QVERIFY(sim.readLine().startsWith("/dev/"));
            sim.terminate();
        }
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), accepted ? 0 : 1);
        if (!accepted)
            QVERIFY(sim.readAllStandardError().contains("module time"));
    }
};

QTEST_MAIN(TestTesterSimCommand)
#include "test_tester_sim_command.moc"
