// The whole program in production-test mode, its serial port 1 being the
// simulated production tester.
#include "support/operation_rig.h"

#include "app_state.h"
#include "form2.h"
#include "production_test.h"
#include "scripted_dialogs.h"
#include "test_page.h"
#include "tester_simulator.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray kRecord = "TME=08:15:00,DAT=10/03/15,SSN=0101,STS=0001,BSN=0000,MOD=2,"
                           "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,LBV=2EE0,"
                           "TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,PBV=3841,CCR=0064";

// Without a master plan; the program's waits take their real time, as the
// poll timer's do.
struct Rig : TesterRig {
    Rig() : TesterRig(Plan::None, Pauses::Real) {}
    QString path(const char *name) const { return settings.filePath(QLatin1String(name)); }
    QString panel1() const { return form->panelText(1); }
};

} // namespace

class TestTesterE2e : public QObject {
    Q_OBJECT
private slots:
    void recordsIntoTheProductionLog()
    {
        Rig rig;
        Form2 &f = *rig.form;
        QVERIFY(rig.state.TesterMode);
        QVERIFY(f.tmrAutotest->isActive());
        QCOMPARE(f.picTest->lblStatus->text().left(9), QStringLiteral("Time     "));

        rig.dialogs.files << rig.path("production.log");
        f.mnuLog_Click();
        QVERIFY(f.AutoTestLogging());
        rig.sim.addRecord(kRecord);
        f.tmrAutotest_Timer();
        f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lstStatusLog->count(), 1);
        QCOMPARE(f.picTest->lblModuleSerNum[1]->text(), QStringLiteral("00257"));
        f.mnuLog_Click();

        QFile log(rig.path("production.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("DAT=10/03/15'TME=08:15:00'GSN=00257'BSN=00000'MOD=2'"
                                           "STS=000001'LVC=3200'TVC=3300'MVC=3400'LIC=00100'"
                                           "TIC=00150'MIC=00200'LBV=12000'TBV=14400'MBV=16800'"
                                           "DCR=00500'PCR=00501'DBV=14080'PBV=14401'CCR=0100\r\n"));
    }

    void stopButtonAndClearResults()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.sim.startRun(0x1);
        rig.sim.testNext();
        f.tmrAutotest_Timer();
        f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lstStatusLog->count(), 1);
        QCOMPARE(f.picTest->lblTesterStatus->text(), QStringLiteral("Test"));

        rig.sim.clearCommands();
        QVERIFY(f.picTest->cmdStop->isEnabled());
        QVERIFY(!f.picTest->cmdStart->isEnabled());
        QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);
        QCOMPARE(rig.sim.commands().size(), 1);
        QCOMPARE(rig.sim.commands()[0].name(), QByteArray("STP"));
        QVERIFY(!rig.sim.running());
        QVERIFY(f.tmrAutotest->isActive());

        QVERIFY(f.mnuClearResults->isVisible());
        QVERIFY(f.mnuClearResults->isEnabled());
        f.mnuClearResults->trigger();
        QCOMPARE(f.picTest->lstStatusLog->count(), 0);
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("1"));
    }

    void silentTesterOnThePollTimer()
    {
        Rig rig;
        Form2 &f = *rig.form;
        f.tmrAutotest->setInterval(50);
        TesterSimulator::Fault silence;
        silence.kind = TesterSimulator::Fault::Silence;
        rig.sim.injectFault(silence, 3);
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel1(), QStringLiteral("Communication Error"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel1(), QString(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.picTest->lblTesterStatus->text(), QStringLiteral("Idle"), 5000);
        f.tmrAutotest->stop();
        // The poll sent nothing but its status requests.
        QVERIFY(rig.sim.commands().size() >= 4);
        for (const auto &c : rig.sim.commands())
            QCOMPARE(c.name(), QByteArray("STS"));
    }
};

QTEST_MAIN(TestTesterE2e)
#include "test_tester_e2e.moc"
