// "vk4410-sim --tester" run for real: the tester link talks to it through its
// device, starts a run and fetches the modules it tests.
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "production_test.h"
#include "test_page.h"
#include "tester_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace {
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
    void servesATesterThatRuns()
    {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/vk4410-sim");
        if (!QFileInfo::exists(program))
            QSKIP("vk4410-sim is not built");
        QProcess sim;
        sim.start(program, {QStringLiteral("--tester")});
        QVERIFY(sim.waitForStarted());
        QVERIFY(sim.waitForReadyRead(5000));
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));

        {
            AppState state(Clock::system());
            state.iAutotestListLen = 50;
            state.dtTestStart = state.clock->now();
            qputenv("VK4410_COM4", device.toLocal8Bit());
            frmRS232 rs(state);
            rs.setCommPort(4);
            rs.setInputMode(frmRS232::comInputModeText);
            QVERIFY(rs.OpenPort());
            TestPage page;
            Host host;
            ProductionTest tester(state, rs, page, host);
            tester.link().setEndWaitOnReply(true);

            QVERIFY(!tester.RunStep(QStringLiteral("SRT"))); // not configured yet
            QCOMPARE(host.panel, QStringLiteral("Communication Error"));
            QVERIFY(tester.RunStep(QStringLiteral("STP")));
            QVERIFY(tester.RunStep(QStringLiteral("CTE"), [](QString &text) {
                text = QStringLiteral("CTEDEV=vk4410A,SSN=100,TMO=1,PEM=1");
                return true;
            }));
            QVERIFY(tester.RunStep(QStringLiteral("WEB"), [](QString &text) {
                text = QStringLiteral("WEBADD=0,BYT=240,DAT=") + QString(480, u'F');
                return true;
            }));
            QVERIFY(tester.RunStep(QStringLiteral("SRT")));

            QElapsedTimer t;
            t.start();
            while (page.lstStatusLog->count() == 0 && t.elapsed() < 8000) {
                tester.tmrAutotest_Timer();
                QTest::qWait(200);
            }
            QCOMPARE(page.lstStatusLog->count(), 1);
            QVERIFY(page.lstStatusLog->item(0)->text().endsWith(QStringLiteral("PASS")));
            QCOMPARE(tester.link().record()[TestRecord::SSN], QStringLiteral("00100"));
            QVERIFY(tester.RunStep(QStringLiteral("STP")));
            qunsetenv("VK4410_COM4");
        }

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }
};

QTEST_MAIN(TestTesterSimCommand)
#include "test_tester_sim_command.moc"
