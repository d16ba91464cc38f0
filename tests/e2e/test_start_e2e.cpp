// Start against the simulated production tester: the master plan at start-up,
// the log-in gate, the checks, and the four commands of a run.
#include "reply_frame.h"
#include "support/operation_rig.h"
#include "support/pack_plan.h"

#include "app_state.h"
#include "flash_grid_access.h"
#include "flash_page.h"
#include "flash_rows.h"
#include "flash_table.h"
#include "flex_grid.h"
#include "form2.h"
#include "helpers.h"
#include "ini_file.h"
#include "production_test.h"
#include "scripted_dialogs.h"
#include "system_page.h"
#include "test_page.h"
#include "test_plan.h"
#include "tester_protocol.h"
#include "tester_simulator.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kInvalidPlan = QStringLiteral(
    "Invalid Data File. Please insure vk4410EV.tst is installed in the application directory.");

// The program's pauses take their real time: a poll tick that fell into
// Start's pause would show.
struct Rig : TesterRig {
    explicit Rig(Plan plan = Plan::Sample) : TesterRig(plan, Pauses::Real) {}
    void start() { QTest::mouseClick(form->picTest->cmdStart, Qt::LeftButton); }
};

// The sample plan copied to `path`, with these entries written into it.
void writePlan(const QString &path, const QList<ProfileEntry> &entries)
{
    QFile::remove(path);
    QFile::copy(TesterRig::SamplePlanPath(), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(WriteProfileStrings(entries, path));
}

// The reply to `command` `ms` late (Late), or sent again `ms` after it (Twice).
TesterSimulator::Fault timedReply(TesterSimulator::Fault::Kind kind, const QByteArray &command,
                                  int ms)
{
    TesterSimulator::Fault fault;
    fault.kind = kind;
    fault.ms = ms;
    fault.command = command;
    return fault;
}

// The tester's refusal "!!!`code`" of `command`.
TesterSimulator::Fault refusal(const QByteArray &command, const QByteArray &code)
{
    TesterSimulator::Fault fault;
    fault.kind = TesterSimulator::Fault::Error;
    fault.code = code;
    fault.command = command;
    return fault;
}

QString cellOf(Form2 &form, const QString &name)
{
    const FlashConstant *c = FlashConstantNamed(name);
    return c ? form.picFlash->gFlash[size_t(c->page)]->TextMatrix(c->row, 1) : QString();
}

} // namespace

class TestStartE2e : public QObject {
    Q_OBJECT
private slots:
    void startUpWithoutAMasterPlan()
    {
        Rig rig(Rig::Plan::None);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{kInvalidPlan});
        QVERIFY(!rig.form->picTest->cmdStart->isEnabled());
        QVERIFY(!rig.form->mnuFileSaveTestPlan->isEnabled());
        QVERIFY(rig.form->mnuFileOpenTestPlan->isEnabled());
        QVERIFY(!rig.state.FlashDataLoaded);
    }

    void startUpLoadsTheMasterPlan()
    {
        Rig rig;
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        Form2 &f = *rig.form;
        QVERIFY(f.picTest->cmdStart->isEnabled());
        QVERIFY(f.mnuFileSaveTestPlan->isEnabled());
        QCOMPARE(f.windowTitle(),
                 "vk4410 Smart Battery Test System   -   " + QDir::currentPath() + "/vk4410EV.tst");
        QCOMPARE(f.picSystem->txtLimit[8]->text(), QStringLiteral("14.4"));
        QCOMPARE(f.picSystem->txtLimit[2]->text(), QStringLiteral("1.5"));
        QCOMPARE(f.picSystem->lblLimitName[0]->text(), QStringLiteral("Minimum Battery Voltage"));
        QCOMPARE(f.picTest->lblStatus->text().left(9), QStringLiteral("Time     "));
        for (int a = 0; a < 256; ++a)
            QCOMPARE(rig.state.FlashImage[a].size(), 2);
    }

    void startSendsTheRun()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        // A statistic from before the run.
        f.picTest->ShowStatistic(TesterView::ModulesTested, QStringLiteral("7"));
        f.SetTesterPanelText(QStringLiteral("old"));
        rig.sim.clearCommands();
        rig.start();

        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        const int first = rig.sim.commands()[0].seq;
        for (int i = 1; i < 5; ++i)
            QCOMPARE(rig.sim.commands()[i].seq, (first + i) % 256);

        const auto fields = rig.sim.configurationFields();
        QByteArrayList keys;
        for (const auto &kv : fields)
            keys << kv.first;
        QCOMPARE(keys, (QByteArrayList{"DEV", "LBV", "NBV", "MBV", "MCC", "MDC", "SSN",
                                       "LVC", "MVC", "LIC", "MIC", "KTO", "SSE", "TMO",
                                       "KAT", "DTE", "TME", "PDC", "PEM", "TEN", "LED"}));
        QCOMPARE(rig.sim.configurationValue("LBV"), QByteArray("9000"));
        QCOMPARE(rig.sim.configurationValue("NBV"), QByteArray("14400"));
        QCOMPARE(rig.sim.configurationValue("MCC"), QByteArray("150"));
        QCOMPARE(rig.sim.configurationValue("SSN"), QByteArray("1000"));
        QCOMPARE(rig.sim.configurationValue("PEM"), QByteArray("15"));
        QCOMPARE(rig.sim.configurationValue("TEN"), QByteArray("3"));
        QCOMPARE(rig.sim.configurationValue("KAT"), QByteArray("1"));
        QCOMPARE(rig.sim.configurationValue("DTE"),
                 rig.clock.now().toString("yy/MM/dd").toLatin1());

        const QByteArray bytes = rig.sim.dataBytes();
        QCOMPARE(bytes.size(), 240);
        for (int a = 0; a < 240; ++a)
            QCOMPARE(QString::number(quint8(bytes[a]), 16).rightJustified(2, u'0').toUpper(),
                     rig.state.FlashImage[a].toUpper());
        QVERIFY(rig.sim.running());

        QCOMPARE(f.panelText(1), QString());
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QString());
        QVERIFY(f.tmrAutotest->isActive());
        QVERIFY(f.picTest->cmdStart->isEnabled());
    }

    // Silence is not "none": without a status and without an answer to its
    // fetches, Start says so and asks before it goes on.
    void silentTesterGetsNoMoreThanItCanTake_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArrayList>("after"); // sent after the fetch
        QTest::newRow("No") << int(Dialogs::No) << QByteArrayList{};
        QTest::newRow("Yes") << int(Dialogs::Yes)
                             << QByteArrayList{"STP", "STP", "STP", "CTE", "CTE", "CTE"};
    }
    void silentTesterGetsNoMoreThanItCanTake()
    {
        QFETCH(int, answer);
        QFETCH(QByteArrayList, after);
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        TesterSimulator::Fault silence;
        silence.kind = TesterSimulator::Fault::Silence;
        rig.sim.injectFault(silence, -1);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::Answer(answer);
        rig.start();
        QCOMPARE(rig.names(),
                 (QByteArrayList{"STS", "STS", "STS", "LOG", "LOG", "LOG", "LOG"} + after));
        ProductionTest::Fetch unanswered;
        unanswered.unanswered = true;
        QCOMPARE(rig.dialogs.messageTexts(),
                 QStringList{ProductionTest::FetchShortText(unanswered)});
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Error"));
        QVERIFY(f.tmrAutotest->isActive());
        QVERIFY(f.picTest->cmdStart->isEnabled());
    }

    // Between the exchanges of Start's fetch the window takes input: Stop,
    // or closing the window, ends Start there. No CTE, WEB or SRT goes out;
    // Stop's own "STP" follows, and no record is lost.
    void stopEndsStartsFetch_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Stop") << false;
        QTest::newRow("window closed") << true;
    }
    void stopEndsStartsFetch()
    {
        QFETCH(bool, close);
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.storeRecords(150, 500);
        rig.sim.clearCommands();
        qsizetype sentBefore = -1;
        QElapsedTimer sinceClick;
        qint64 stpAfterMs = -1;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "STP" && sinceClick.isValid() && stpAfterMs < 0)
                                 stpAfterMs = sinceClick.elapsed();
                         });
        rig.clock.atPause(
            [&] {
                sentBefore = rig.sim.commands().size();
                sinceClick.start();
                if (close)
                    f.close();
                else
                    QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);
            },
            [&] { return f.tester().link().recordsTaken() >= 30; });
        rig.start();
        QVERIFY(!rig.clock.armed());
        const QByteArrayList names = rig.names();
        QVERIFY2(!names.contains("CTE") && !names.contains("WEB") && !names.contains("SRT"),
                 names.join(' ').constData());
        QCOMPARE(names.mid(sentBefore), close ? QByteArrayList{} : QByteArrayList{"STP"});
        if (!close)
            QVERIFY2(stpAfterMs >= 0 && stpAfterMs <= 1500,
                     qPrintable(QString::number(stpAfterMs)));
        QTest::qWait(50);
        QVERIFY(rig.sim.storedRecords() > 0);
        QCOMPARE(f.tester().link().recordsTaken() + rig.sim.storedRecords(), 150);
        QCOMPARE(f.tester().link().recordsSetAside(), 0);
    }

    // Every LOG answered 1.4 s late: when the window is closed between two
    // exchanges of Start's fetch, a record is still on its way. No record
    // the tester gave is lost (Stop's "STP" settles it).
    void windowClosedWithAFetchedRecordOnItsWay()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.storeRecords(10, 500);
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Late, "LOG", 1400), -1);
        rig.sim.clearCommands();
        rig.clock.atPause([&] { f.close(); },
                          [&] { return f.tester().link().recordsTaken() >= 2; });
        rig.start();
        QVERIFY(!rig.clock.armed());
        QVERIFY(!rig.names().contains("CTE"));
        // Whatever was still on its way has come.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.doneSending(), 10000);
        QCOMPARE(f.tester().link().recordsTaken() + rig.sim.storedRecords(), 10);
    }

    // Stop after the tester took the image: no SRT, and the last run's
    // statistics stay, since no run began.
    void stopAfterTheImageStartsNoRun()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        f.picTest->ShowStatistic(TesterView::ModulesTested, QStringLiteral("7"));
        rig.sim.clearCommands();
        rig.clock.atPause([&] { QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton); },
                          [&] { return rig.names().contains("WEB"); });
        rig.start();
        QVERIFY(!rig.clock.armed());
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "STP"}));
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("7"));
        QVERIFY(!rig.sim.running());
    }

    void refusedImageMeansNoStart()
    {
        Rig rig;
        rig.logIn();
        TesterSimulator::Fault notReady;
        notReady.kind = TesterSimulator::Fault::Error;
        notReady.code = "02";
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "WEB")
                                 rig.sim.injectFault(notReady);
                         });
        rig.sim.clearCommands();
        rig.start();
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "WEB", "WEB"}));
        QCOMPARE(rig.form->panelText(1), QStringLiteral("Communication Error"));
        QVERIFY(!rig.sim.running());
    }

    // A tester that numbers every reply 00 refuses every WEB; its second
    // refusal comes with a copy of CTE's "AOK" before or after it. Both equal
    // replies taken lately; no WEB was accepted: no SRT.
    void refusedImageMeansNoStartWhateverCameWithTheRefusal_data()
    {
        QTest::addColumn<bool>("copyFirst");
        QTest::newRow("copy before") << true;
        QTest::newRow("copy after") << false;
    }
    void refusedImageMeansNoStartWhateverCameWithTheRefusal()
    {
        QFETCH(bool, copyFirst);
        Rig rig;
        rig.logIn();
        rig.sim.setOwnSequence(true, 0, 1);
        rig.sim.injectFault(refusal("WEB", "02"), -1);
        const QByteArray copy = replyFrame(0, "AOK");
        const QByteArray refusal = replyFrame(0, "!!!02");
        int webs = 0;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "WEB" && ++webs == 2)
                                 rig.sim.scriptReplyBytes(copyFirst ? copy + refusal
                                                                    : refusal + copy);
                         });
        rig.sim.clearCommands();
        rig.start();
        QCOMPARE(rig.names().join(' '), QByteArray("STS STP CTE WEB WEB WEB"));
        QCOMPARE(rig.form->panelText(1), QStringLiteral("Communication Error"));
    }

    // One record stored; Start's first LOG answered 1.6 s late, so its record
    // comes with the next LOG, that LOG's "none" behind it. In the run
    // one module is tested, and the poll's LOG gets its record twice, back
    // to back. Each record is taken once.
    void copyOfARecordAfterALateFetchIsTakenOnce()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.storeRecords(1, 500);
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Late, "LOG", 1600));
        rig.sim.clearCommands();
        rig.start();
        QVERIFY(rig.names().contains("SRT"));
        rig.sim.testNext();
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Twice, "LOG", 20));
        f.tmrAutotest_Timer();
        f.tmrAutotest_Timer();
        QCOMPARE(rig.sim.storedRecords(), 0);
        QStringList listed;
        for (int i = 0; i < f.picTest->lstStatusLog->count(); ++i)
            listed << f.picTest->lstStatusLog->item(i)->text().mid(16, 5);
        QCOMPARE(listed.join(u' '), QStringLiteral("00500 01000"));
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("1"));
    }

    // STP's "AOK" sent again 0.2 s later, into CTE's wait; the tester refuses
    // every CTE, 1.4 s after it. The tester never took the configuration: no
    // SRT.
    void copyOfAnAcceptanceIsNoAcceptanceOfALateRefusedConfiguration()
    {
        Rig rig;
        rig.logIn();
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Twice, "STP", 200));
        rig.sim.injectFault(refusal("CTE", "02"), -1);
        rig.sim.setReplyDelay("CTE", 1400);
        rig.sim.clearCommands();
        rig.start();
        QVERIFY2(!rig.names().contains("SRT"), rig.names().join(' ').constData());
        QCOMPARE(rig.form->panelText(1), QStringLiteral("Communication Error"));
    }

    // The poll's status (no records) sent again into Start's status wait;
    // Start's own status, two records, 0.7 s late. The two are fetched before
    // the run: none is left for the run's poll to count.
    void copyOfThePollsStatusIsNotStartsCount()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Twice, "STS", 400));
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Late, "STS", 700));
        f.tmrAutotest_Timer();
        rig.sim.storeRecords(2, 900);
        rig.sim.clearCommands();
        rig.start();
        QVERIFY(rig.names().contains("SRT"));
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(f.tester().link().recordsTaken(), qint64(2));
    }

    // Every CTE answered 0.2 s after it, the first 1.3 s: the second CTE's
    // wait takes the first's "AOK", and its own "AOK" comes after. The tester
    // refuses every WEB: no SRT.
    void lateAcceptanceOfARetryIsNoAcceptanceOfTheNextCommand()
    {
        Rig rig;
        rig.logIn();
        rig.sim.setReplyDelay("CTE", 200);
        rig.sim.injectFault(timedReply(TesterSimulator::Fault::Late, "CTE", 1100));
        rig.sim.injectFault(refusal("WEB", "02"), -1);
        rig.sim.clearCommands();
        rig.start();
        QVERIFY2(!rig.names().contains("SRT"), rig.names().join(' ').constData());
        QCOMPARE(rig.form->panelText(1), QStringLiteral("Communication Error"));
    }

    // The status says one record is stored; while Start fetches it the tester
    // finishes a module (serial 1000, the run's starting serial) and answers
    // the next LOG with its record 1.4 s late. That serial is asked about
    // before a run could give it again.
    void recordOfTheFetchAfterItsCountIsAskedAbout()
    {
        Rig rig;
        rig.logIn();
        rig.sim.storeRecords(1, 900);
        int logs = 0;
        QObject::connect(
            &rig.sim, &TesterSimulator::commandReceived, &rig.sim,
            [&](const TesterSimulator::Command &c) {
                if (c.name() != "LOG" || ++logs != 2)
                    return;
                rig.sim.addRecord("TME=08:15:00,DAT=10/03/15,SSN=03E8,STS=0001,BSN=0000,MOD=2,"
                                  "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,"
                                  "LBV=2EE0,TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,"
                                  "PBV=3841,CCR=0064");
                rig.sim.injectFault(timedReply(TesterSimulator::Fault::Late, "LOG", 1400));
            });
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.start();
        bool asked = false;
        for (const ScriptedDialogs::Message &m : rig.dialogs.messages)
            asked = asked || m.buttons == Dialogs::YesNoDefaultNo;
        QVERIFY2(asked || !rig.names().contains("CTE"), rig.names().join(' ').constData());
    }

    void nothingIsSentWithoutALogIn()
    {
        Rig rig;
        rig.sim.clearCommands();
        rig.start();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{"Please log in first"});
        QTest::qWait(50);
        QVERIFY(rig.sim.commands().isEmpty());
        QVERIFY(rig.form->tmrAutotest->isActive());
    }

    void aLimitThatIsNoNumberStopsStart()
    {
        Rig rig;
        rig.logIn();
        rig.form->picSystem->txtLimit[0]->setText(QStringLiteral("3.7V"));
        QCOMPARE(rig.state.MinBatteryVoltage, QStringLiteral("3.7V"));
        rig.sim.clearCommands();
        rig.start();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.dialogs.messages[0].text.contains("Minimum Battery Voltage"));
        QTest::qWait(50);
        QCOMPARE(rig.names(), QByteArrayList{"STS"}); // the fetch's status request
        QVERIFY(rig.form->tmrAutotest->isActive());
    }

    void noPollTickInsideStart()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        // A poll due many times over during Start's pause and its commands.
        f.tmrAutotest->setInterval(20);
        f.tmrAutotest->start();
        QTRY_VERIFY(rig.names().contains("STS"));
        rig.sim.clearCommands();
        rig.start();
        QCOMPARE(rig.names().mid(0, 5), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        QVERIFY(f.tmrAutotest->isActive());
        QTRY_VERIFY(rig.names().size() > 5);
        QCOMPARE(rig.names().at(5), QByteArray("STS"));
    }

    void aPlanTestModeOutsideOneToFourStopsStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("adds fields") << "1,SSN=99999,PEM=0";
        QTest::newRow("5") << "5";
        QTest::newRow("decimals") << "2.6";
    }
    void aPlanTestModeOutsideOneToFourStopsStart()
    {
        QFETCH(QString, mode);
        Rig rig;
        rig.logIn();
        const QString plan = QDir::current().filePath("vk4410EV.tst");
        QVERIFY(WriteProfileString("Test Config", "Test Mode", mode, plan));
        rig.dialogs.files << plan;
        rig.form->mnuFileOpenTestPlan->trigger();
        QCOMPARE(rig.state.TestMode, mode);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.start();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains('"' + mode + '"'),
                 qPrintable(rig.dialogs.messages[0].text));
        QTest::qWait(50);
        QCOMPARE(rig.names(), QByteArrayList{"STS"}); // the fetch's status request
        QVERIFY(rig.form->tmrAutotest->isActive());
    }

    void resultsHeaderFollowsThePlanTestMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("pack");
        QTest::newRow("1") << "1" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("3") << "3" << true;
        QTest::newRow("4") << "4" << true;
        QTest::newRow("2.6 reads as 3") << "2.6" << true;
    }
    void resultsHeaderFollowsThePlanTestMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, pack);
        Rig rig;
        Form2 &f = *rig.form;
        const QString plan = QDir::current().filePath("vk4410EV.tst");
        QVERIFY(WriteProfileString("Test Config", "Test Mode", mode, plan));
        rig.dialogs.files << plan;
        f.mnuFileOpenTestPlan->trigger();
        const QString packCaption = QStringLiteral("Pack Test Currently Not Available");
        QCOMPARE(f.picTest->lblStatus->text(), pack ? packCaption : ResultsHeader());
        // The System page's buttons turn it back and forth.
        f.picSystem->optTestMode[0]->setChecked(true);
        QCOMPARE(f.picTest->lblStatus->text(), ResultsHeader());
        f.picSystem->optTestMode[3]->setChecked(true);
        QCOMPARE(f.picTest->lblStatus->text(), packCaption);
    }

    void startAsksBeforeGivingSerialNumbersAgain()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.start();
        QCOMPARE(rig.sim.configurationValue("SSN"), QByteArray("1000"));
        // Module 1 passes with 1000, module 2 fails with 1001.
        rig.sim.queueRecordStatus(0x0001);
        rig.sim.queueRecordStatus(0xFFFE);
        rig.sim.testNext();
        rig.sim.testNext();
        for (int tick = 0; tick < 3; ++tick)
            f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lstStatusLog->count(), 2);
        QCOMPARE(f.picTest->lblStatsLastGoodSerialNumber->text(), QStringLiteral("1000"));
        QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);

        // No: nothing goes out, the run stays stopped.
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::No;
        rig.start();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        const ScriptedDialogs::Message &asked = rig.dialogs.messages[0];
        QCOMPARE(asked.buttons, Dialogs::YesNoDefaultNo);
        QVERIFY2(asked.text.contains("1000") && asked.text.contains("1001"),
                 qPrintable(asked.text));
        QTest::qWait(50);
        QCOMPARE(rig.names(), QByteArrayList{"STS"}); // the fetch's status request
        QVERIFY(!rig.sim.running());
        QVERIFY(f.tmrAutotest->isActive());
        QVERIFY(f.picTest->cmdStart->isEnabled());

        // Yes: the operator's choice goes out unchanged.
        rig.dialogs.answers << Dialogs::Yes;
        rig.start();
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STS", "STP", "CTE", "WEB", "SRT"}));
        QCOMPARE(rig.sim.configurationValue("SSN"), QByteArray("1000"));

        // A starting serial number past every one given asks nothing.
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        f.picSystem->txtStartingSN->setText(QStringLiteral("1002"));
        rig.start();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(rig.sim.configurationValue("SSN"), QByteArray("1002"));
    }

    // Records still stored in the tester when Start is pressed belong to the
    // run that made them: Start fetches them first, so they are listed,
    // logged and counted there, and its question sees their serial numbers.
    void startFetchesTheRecordsStillStored()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.dialogs.files << QDir::current().filePath("production.log");
        f.mnuLog_Click();
        QVERIFY(f.AutoTestLogging());
        rig.start();
        QCOMPARE(rig.sim.configurationValue("SSN"), QByteArray("1000"));
        // Three modules tested; one record fetched, two still stored.
        for (int i = 0; i < 3; ++i)
            rig.sim.testNext();
        f.tmrAutotest_Timer();
        f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lstStatusLog->count(), 1);
        QCOMPARE(rig.form->tester().link().status().LOG, QStringLiteral("0002"));
        QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);

        // Start from 1001: the stored records come first, then the question.
        f.picSystem->txtStartingSN->setText(QStringLiteral("1001"));
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::No;
        rig.start();
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "LOG", "LOG", "LOG"}));
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(f.picTest->lstStatusLog->count(), 3);
        QCOMPARE(f.picTest->lstStatusLog->item(2)->text().mid(16, 5), QStringLiteral("01002"));
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("3"));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains("1001") &&
                     rig.dialogs.messages[0].text.contains("1002"),
                 qPrintable(rig.dialogs.messages[0].text));
        QVERIFY(!rig.sim.running());

        // From 1003 the new run counts only its own module. The poll has
        // meanwhile learnt that the tester holds no more records.
        f.tmrAutotest_Timer();
        QCOMPARE(rig.form->tester().link().status().LOG, QStringLiteral("0000"));
        f.picSystem->txtStartingSN->setText(QStringLiteral("1003"));
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.start();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        rig.sim.testNext();
        f.tmrAutotest_Timer();
        f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("1"));
        QCOMPARE(f.picTest->lblStatsLastGoodSerialNumber->text(), QStringLiteral("1003"));
        f.mnuLog_Click();

        QFile log(QDir::current().filePath("production.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QByteArrayList serials;
        for (const QByteArray &line : lines)
            if (line.contains("GSN="))
                serials << line.mid(line.indexOf("GSN=") + 4, 5);
        QCOMPARE(serials, (QByteArrayList{"01000", "01001", "01002", "01003"}));
    }

    // The last status can be seconds old: Start asks the tester what it holds
    // now, so a module that finished after that status is fetched, counted
    // in its run and seen by the serial question.
    void startFetchesWhatTheTesterHoldsNow()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.start();
        f.tmrAutotest_Timer();
        QCOMPARE(rig.form->tester().link().status().LOG, QStringLiteral("0000"));
        rig.sim.testNext();
        QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);
        QCOMPARE(rig.sim.storedRecords(), 1);

        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::No;
        rig.start();
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "LOG", "LOG"}));
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(f.picTest->lstStatusLog->count(), 1);
        QCOMPARE(f.picTest->lstStatusLog->item(0)->text().mid(16, 5), QStringLiteral("01000"));
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), QStringLiteral("1"));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains("1000"),
                 qPrintable(rig.dialogs.messages[0].text));
        QVERIFY(!rig.sim.running());
        QCOMPARE(f.panelText(1), QString());
    }

    // A LOG answered later than its wait: Start's fetch lets the answer come
    // before its serial question, which then knows the serial it brought.
    void startWaitsForALateRecordBeforeItsQuestion_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("later than its wait") << 700;
        QTest::newRow("nearly two waits late") << 950;
    }
    void startWaitsForALateRecordBeforeItsQuestion()
    {
        QFETCH(int, delayMs);
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.start();
        f.tmrAutotest_Timer();
        rig.sim.testNext(); // the module of serial 1000
        QTest::mouseClick(f.picTest->cmdStop, Qt::LeftButton);
        QCOMPARE(rig.sim.storedRecords(), 1);
        rig.sim.setReplyDelay("LOG", delayMs);

        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::No;
        rig.start();
        QCOMPARE(rig.names().mid(0, 2), (QByteArrayList{"STS", "LOG"}));
        QCOMPARE(f.picTest->lstStatusLog->count(), 1);
        QCOMPARE(f.picTest->lstStatusLog->item(0)->text().mid(16, 5), QStringLiteral("01000"));
        QCOMPARE(rig.form->tester().link().recordsTaken(), 1);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains("1000"),
                 qPrintable(rig.dialogs.messages[0].text));
        QVERIFY(!rig.names().contains("SRT"));
        QVERIFY(!rig.sim.running());
    }

    // The tester reports records that its fetches do not bring: Start tries
    // each fetch again a few times, then says how many came and asks; No
    // sends nothing, Yes goes on with the run.
    void startAsksWhenFewerRecordsCame_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(Dialogs::No);
        QTest::newRow("Yes") << int(Dialogs::Yes);
    }
    void startAsksWhenFewerRecordsCame()
    {
        QFETCH(int, answer);
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.storeRecords(3, 5000);
        TesterSimulator::Fault silence;
        silence.kind = TesterSimulator::Fault::Silence;
        silence.command = "LOG";
        rig.sim.injectFault(silence, -1);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::Answer(answer);
        rig.start();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{ProductionTest::FetchShortText([] {
                     ProductionTest::Fetch fetch;
                     fetch.known = true;
                     fetch.held = 3;
                     return fetch;
                 }())});
        QVERIFY(rig.dialogs.messages[0].text.contains(QStringLiteral("reported 3")));
        QCOMPARE(rig.dialogs.messages[0].buttons, Dialogs::YesNoDefaultNo);
        QByteArrayList expected{"STS", "LOG", "LOG", "LOG", "LOG"};
        if (answer == Dialogs::Yes)
            expected += QByteArrayList{"STP", "CTE", "WEB", "SRT"};
        QCOMPARE(rig.names(), expected);
        QCOMPARE(f.picTest->lstStatusLog->count(), 0);
        QVERIFY(f.tmrAutotest->isActive());
    }

    // A tester that finishes a module for every record fetched never runs
    // out: Start stops fetching after its count and a module a position,
    // and asks, though every serial number it saw is below the starting one.
    void startAsksWhenTheTesterNeverRunsOut()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.sim.storeRecords(2, 10);
        quint32 next = 20;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "LOG")
                                 rig.sim.storeRecords(1, next++);
                         });
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::No;
        rig.start();
        const int fetched = 2 + 4;
        QByteArrayList expected{"STS"};
        for (int i = 0; i < fetched; ++i)
            expected << "LOG";
        QCOMPARE(rig.names(), expected);
        QCOMPARE(f.picTest->lstStatusLog->count(), fetched);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{ProductionTest::FetchShortText([&] {
                     ProductionTest::Fetch fetch;
                     fetch.known = true;
                     fetch.held = fetched;
                     fetch.fetched = fetched;
                     fetch.cutShort = true;
                     return fetch;
                 }())});
        QVERIFY(rig.dialogs.messages[0].text.contains(QStringLiteral("still holds")));
        QVERIFY(f.tmrAutotest->isActive());
    }

    // Start sends a starting serial number only when the tester can take it.
    void startingSerialNumbers_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("decimals") << "10.5" << false;
        QTest::newRow("blank before") << " 1000" << false;
        QTest::newRow("hex") << "&H10" << false;
        QTest::newRow("past 32 bits") << "4294967296" << false;
        QTest::newRow("eleven digits") << "99999999999" << false;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("leading zeros") << "0001000" << true;
        QTest::newRow("32 bits") << "4294967295" << true;
    }
    void startingSerialNumbers()
    {
        QFETCH(QString, serial);
        QFETCH(bool, sent);
        TesterRig rig; // the pauses pass at once
        rig.logIn();
        rig.form->picSystem->txtStartingSN->setText(serial);
        QCOMPARE(rig.state.StartingSerialNumber, serial);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        QTest::mouseClick(rig.form->picTest->cmdStart, Qt::LeftButton);
        if (sent) {
            QCOMPARE(rig.dialogs.messageTexts(), QStringList());
            QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
            QCOMPARE(rig.sim.configurationValue("SSN"), serial.toLatin1());
        } else {
            QCOMPARE(rig.dialogs.messages.size(), 1);
            QVERIFY2(rig.dialogs.messages[0].text.contains("Starting Serial Number") &&
                         rig.dialogs.messages[0].text.contains('"' + serial + '"'),
                     qPrintable(rig.dialogs.messages[0].text));
            QCOMPARE(rig.names(), QByteArrayList{"STS"}); // the fetch's status request
        }
        QVERIFY(rig.form->tmrAutotest->isActive());
        QVERIFY(rig.form->picTest->cmdStart->isEnabled());
    }

    // A plan value its row refuses leaves the row's bytes out of the image,
    // also where "Fixed Values" give bytes at the same addresses: Start names
    // the row and sends nothing until the row takes a value.
    void aRefusedRowStopsStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("address");
        QTest::newRow("Shutdown Timer no number") << "Shutdown Timer"
                                                  << "abc" << 25 << 232;
        QTest::newRow("Chrgr Detect Curr no number") << "Chrgr Detect Curr"
                                                     << "5 mA" << 26 << 233;
        QTest::newRow("Autocal/Sleep empty") << "Autocal/Sleep"
                                             << "" << 27 << 234;
        QTest::newRow("SOV Time empty") << "SOV Time"
                                        << "" << 28 << 236;
    }
    void aRefusedRowStopsStart()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, row);
        QFETCH(int, address);
        TesterRig rig; // the pauses pass at once
        Form2 &f = *rig.form;
        rig.logIn();
        const QString plan = QDir::current().filePath("vk4410EV.tst");
        QVERIFY(WriteProfileString("Gas Gauge Flash Constants", key, value, plan));
        rig.dialogs.files << plan;
        f.mnuFileOpenTestPlan->trigger();
        QVERIFY2(rig.dialogs.messageTexts().join('|').contains(
                     "Test plan values not put into the flash image:\n" + key + " - "),
                 qPrintable(rig.dialogs.messageTexts().join('|')));
        QCOMPARE(rig.state.FlashImage[address], QString());

        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        QTest::mouseClick(f.picTest->cmdStart, Qt::LeftButton);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        const QString text = rig.dialogs.messages[0].text;
        QVERIFY2(text.contains('"' + key + '"') && text.contains(QString::number(address)),
                 qPrintable(text));
        QTest::qWait(50);
        QCOMPARE(rig.names(), QByteArrayList{"STS"}); // the fetch's status request
        QVERIFY(f.picTest->cmdStart->isEnabled());

        // The row put right (into the image only), Start sends its bytes.
        QString shown;
        QCOMPARE(f.picFlash->rows().WriteRowText(shown, 2, row, "17", false, true), 0);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        QTest::mouseClick(f.picTest->cmdStart, Qt::LeftButton);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        QCOMPARE(rig.state.FlashImage[address].size(), 2);
        QCOMPARE(QString::number(quint8(rig.sim.dataBytes().at(address)), 16)
                     .rightJustified(2, u'0')
                     .toUpper(),
                 rig.state.FlashImage[address]);
    }

    // System-page texts longer than a plan gives back: the file has them
    // without the leading zeros that do not count, so Save, Open and Start
    // send the same numbers; a text that still would not come back whole
    // is refused by the save, which then writes nothing.
    void longTextsThroughAPlan_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("icc"); // Maximum Icc Pass Current
        QTest::addColumn<QString>("sentSerial");
        QTest::addColumn<QString>("sentIcc"); // empty: the save is refused
        QTest::newRow("serial of 64") << QString(60, '0') + "1000"
                                      << "5"
                                      << "1000"
                                      << "5";
        QTest::newRow("serial of 64 zeros") << QString(64, '0') << "5"
                                            << "0"
                                            << "5";
        QTest::newRow("limit of 64") << "1000" << QString(60, '0') + "0.25"
                                     << "1000"
                                     << "0.25";
        QTest::newRow("negative limit of 64") << "1000"
                                              << "-" + QString(61, '0') + "12"
                                              << "1000"
                                              << "-12";
        QTest::newRow("59 kept as typed") << QString(55, '0') + "1000" << QString(56, '0') + "2.5"
                                          << QString(55, '0') + "1000" << QString(56, '0') + "2.5";
        QTest::newRow("limit of 64 digits") << "1000"
                                            << "1." + QString(61, '1') << ""
                                            << "";
        QTest::newRow("limit with a semicolon") << "1000"
                                                << "2.5;3"
                                                << ""
                                                << "";
        QTest::newRow("limit of 64 letters") << "1000" << QString(64, 'x') << ""
                                             << "";
    }
    void longTextsThroughAPlan()
    {
        QFETCH(QString, serial);
        QFETCH(QString, icc);
        QFETCH(QString, sentSerial);
        QFETCH(QString, sentIcc);
        TesterRig rig; // the pauses pass at once
        Form2 &f = *rig.form;
        rig.logIn();
        f.picSystem->txtStartingSN->setText(serial);
        f.picSystem->txtLimit[7]->setText(icc);
        const QString plan = QDir::current().filePath("long.tst");
        rig.dialogs.files << plan;
        f.mnuFileSaveTestPlan->trigger();
        if (sentIcc.isEmpty()) {
            QCOMPARE(rig.dialogs.messages.size(), 1);
            QVERIFY2(rig.dialogs.messages[0].text.startsWith(
                         "Error Saving Test Plan File: \"Maximum Icc Pass Current\""),
                     qPrintable(rig.dialogs.messages[0].text));
            QVERIFY(!QFile::exists(plan));
            return;
        }
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());

        // Another plan in between, so the values come from the file.
        rig.dialogs.files << QDir::current().filePath("vk4410EV.tst") << plan;
        f.mnuFileOpenTestPlan->trigger();
        QCOMPARE(rig.state.StartingSerialNumber, QStringLiteral("1000"));
        f.mnuFileOpenTestPlan->trigger();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(f.picSystem->txtStartingSN->text(), sentSerial);
        QCOMPARE(f.picSystem->txtLimit[7]->text(), sentIcc);
        rig.sim.clearCommands();
        QTest::mouseClick(f.picTest->cmdStart, Qt::LeftButton);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(rig.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        QCOMPARE(rig.sim.configurationValue("SSN"), sentSerial.toLatin1());
        QCOMPARE(rig.sim.configurationValue("MIC"), sentIcc.toLatin1());
    }

    // A Log Off in Start's pause stops Start before anything is sent.
    void logOffInsideStartsPause()
    {
        Rig rig;
        Form2 &f = *rig.form;
        rig.logIn();
        rig.clock.atPause([&] { f.mnuLogIn->trigger(); });
        rig.sim.clearCommands();
        rig.start();
        QVERIFY(!rig.clock.armed());
        QVERIFY(!rig.state.LoggedIn);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{"Please log in first"});
        QTest::qWait(20);
        QVERIFY(rig.sim.commands().isEmpty());
        QVERIFY(!rig.sim.running());
        QVERIFY(f.tmrAutotest->isActive());
        QVERIFY(f.picTest->cmdStart->isEnabled());
    }

    void startInsideALoadSendsNothing()
    {
        Rig rig;
        rig.logIn();
        rig.sim.clearCommands();
        rig.dialogs.files << QDir::current().filePath("vk4410EV.tst");
        // A click that arrives while the load's rows are turned into bytes.
        bool clicked = false;
        QTimer::singleShot(0, rig.form.get(), [&] {
            clicked = true;
            rig.form->cmdStart_Click();
        });
        rig.dialogs.messages.clear();
        rig.form->mnuFileOpenTestPlan->trigger();
        QVERIFY(clicked);
        QTest::qWait(50);
        QVERIFY(rig.sim.commands().isEmpty());
        // Refused before its checks, which would find the image half built.
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QVERIFY(rig.form->picTest->cmdStart->isEnabled());
    }

    // A plan value the codec rounds as it puts it into the image: its cell
    // shows what the image holds, as a read-back of those bytes would, and
    // the plan saved and opened again gives the tester the same image.
    void planValuesShowWhatTheImageHolds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Temp Hysteresis") << "Temp Hysteresis"
                                         << "0.15" << QList<int>{85} << QByteArray("\x02") << "0.2";
        QTest::newRow("Temperature Offset")
            << "Temperature Offset"
            << "-0.15" << QList<int>{197} << QByteArray("\xFE") << "-0.2";
        QTest::newRow("Fast Charge Term")
            << "Fast Charge Term"
            << "99.805" << QList<int>{70} << QByteArray("\xFF") << "100.00";
        QTest::newRow("Sense Resistor")
            << "Sense Resistor"
            << "0.00935" << QList<int>{186, 187} << QByteArray("\x7F\xF2") << "0.0094";
        QTest::newRow("Battery Low %")
            << "Battery Low %"
            << "10.004" << QList<int>{46, 227} << QByteArray("\x19\x9C") << "10.00";
    }
    void planValuesShowWhatTheImageHolds()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QList<int>, addresses);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        TesterRig rig; // the pauses pass at once
        rig.logIn();
        const QString typedPlan = rig.work.filePath("typed.tst");
        writePlan(typedPlan, {{"Gas Gauge Flash Constants", key, typed}});
        const QByteArray web = rig.openAndStart(typedPlan);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(cellOf(*rig.form, key), shown);
        QCOMPARE(web.size(), 240);
        for (int i = 0; i < addresses.size(); ++i) {
            QCOMPARE(rig.state.FlashImage[addresses[i]], Hex2(quint8(stored[i])));
            if (addresses[i] < web.size())
                QCOMPARE(Hex2(quint8(web[addresses[i]])), Hex2(quint8(stored[i])));
        }

        const QString saved = rig.work.filePath("saved.tst");
        rig.dialogs.files << saved;
        rig.form->mnuFileSaveTestPlan->trigger();
        QCOMPARE(rig.openAndStart(saved).toHex(' '), web.toHex(' '));
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(cellOf(*rig.form, key), shown);
    }

    // A plan made from a pack read by Read All (its constants and their
    // bytes from the pack's saved file, its fixed values the pack's bytes),
    // saved and opened again: every pack programmed from it gets the pack's
    // bytes, less the load date.
    void planFromAPackGivesThePacksBytes()
    {
        QTemporaryDir out;
        QByteArray pack;
        const QString packFile = out.filePath("pack.gg");
        const PackBytes pattern = {
            {14, QByteArray("\x05"
                            "Ac;me      ")}, // a name holding ";"
            {26, QByteArray("\x06"
                            "  vk44 ")}, // leading blanks
            {34, QByteArray("\x04"
                            "LI ;")},
            {46, QByteArray("\x19")}, // Battery Low 25 of 150
            {227, QByteArray("\x96")},
            {186, QByteArray("\x3A\x98")},         // Sense Resistor 15000
            {188, QByteArray("\x94\x05\x60\xAB")}, // calibrated CC Delta
        };
        readPack(pattern, packFile, pack);
        if (QTest::currentTestFailed())
            return;

        TesterRig rig; // the pauses pass at once
        rig.logIn();
        const QString fromPack = rig.work.filePath("from-pack.tst");
        writePlanOfPack(fromPack, packFile, pack);
        rig.dialogs.files << fromPack;
        rig.form->mnuFileOpenTestPlan->trigger();
        QCOMPARE(cellOf(*rig.form, "Manufacturer Name"), QStringLiteral("Ac;me"));
        const QString saved = rig.work.filePath("saved.tst");
        rig.dialogs.files << saved;
        rig.form->mnuFileSaveTestPlan->trigger();

        const QByteArray web = rig.openAndStart(saved);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(web.size(), 240);
        QByteArray expected = pack.left(240);
        expected.replace(8, 2, web.mid(8, 2)); // MfrDate: the date of the load
        QCOMPARE(web.toHex(' '), expected.toHex(' '));
        QCOMPARE(web.mid(8, 2).toHex().toUpper(),
                 QString::number(EncodeDate(rig.clock.now().toString("yyyy-MM-dd")), 16)
                     .rightJustified(4, u'0')
                     .toUpper()
                     .toLatin1());
    }

    // A plan without bytes takes none from the plan loaded before it, though
    // its text is what that plan's cell showed: it is converted as it stands.
    void aPlanWithoutBytesTakesNoneFromTheLastOne()
    {
        TesterRig rig; // the pauses pass at once
        const QString first = rig.work.filePath("first.tst");
        writePlan(first, {{"Gas Gauge Flash Constants", "Sense Resistor", "0.00935"}});
        rig.dialogs.files << first;
        rig.form->mnuFileOpenTestPlan->trigger();
        QVERIFY2(rig.dialogs.messages.isEmpty(), qPrintable(rig.dialogs.messageTexts().join(';')));
        QCOMPARE(cellOf(*rig.form, "Sense Resistor"), QStringLiteral("0.0094"));
        QCOMPARE(rig.state.FlashImage.mid(186, 2), (QVector<QString>{"7F", "F2"}));

        const QString second = rig.work.filePath("second.tst");
        writePlan(second, {{"Gas Gauge Flash Constants", "Sense Resistor", "0.0094"}});
        rig.dialogs.files << second;
        rig.form->mnuFileOpenTestPlan->trigger();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(cellOf(*rig.form, "Sense Resistor"), QStringLiteral("0.0094"));
        QCOMPARE(rig.state.FlashImage.mid(186, 2), (QVector<QString>{"7F", "44"}));
    }

    void packConfigurationPassShowsTheTestVoltage()
    {
        Rig rig;
        Form2 &f = *rig.form;
        QCOMPARE(f.picSystem->txtLimit[8]->text(), QStringLiteral("14.4"));
        // Write Selected in production-test mode goes into the image only.
        f.picFlash->gridAccess().setValueText(0, 12, QStringLiteral("02"));
        QString value;
        f.picFlash->rows().ReadWriteFlashRow(value, 0, 12, true, false, true);
        QCOMPARE(rig.state.FlashImage[40], QStringLiteral("02"));
        QCOMPARE(f.picSystem->txtLimit[8]->text(), QStringLiteral("10.8"));
    }
};

QTEST_MAIN(TestStartE2e)
#include "test_start_e2e.moc"
