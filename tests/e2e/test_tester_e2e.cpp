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
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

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

using RigSetup = std::function<void(TesterRig &)>;

// "Autotest Log List Length" of a fresh settings file.
constexpr qsizetype kListLength = 50;

TesterSimulator::Fault lateFault(TesterSimulator::Fault::Kind kind, const QByteArray &command,
                                 int ms = 0)
{
    TesterSimulator::Fault f;
    f.kind = kind;
    f.command = command;
    f.ms = ms;
    return f;
}

// Every record the tester gave is listed, logged (the log is closed here)
// and taken once, in the order given.
void listedLoggedAndTaken(Form2 &f, const QString &logPath, const QStringList &serials)
{
    QStringList listed;
    for (int i = 0; i < f.picTest->lstStatusLog->count(); ++i)
        listed << f.picTest->lstStatusLog->item(i)->text().mid(16, 5);
    // The list keeps the latest lines.
    QCOMPARE(listed, serials.mid(std::max<qsizetype>(0, serials.size() - kListLength)));
    f.mnuLog_Click();
    QStringList logged;
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly))
        for (const QByteArray &line : log.readAll().split('\n'))
            if (!line.isEmpty())
                logged << QString::fromLatin1(line.mid(line.indexOf("GSN=") + 4, 5));
    QCOMPARE(logged, serials);
    QCOMPARE(f.tester().link().recordsTaken(), qint64(serials.size()));
}

} // namespace

Q_DECLARE_METATYPE(RigSetup)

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

    // Testers that number, time and repeat their replies as they like, and
    // one with noise on its line: replies are taken in the order they come,
    // one exchange at a time, whatever their numbers. Through the window:
    // records held before Start, Start, the modules of the run, the poll
    // until the tester holds none. Starting serial number 1000, every
    // question answered Yes.
    void repliesTakenInTheirOrder_data()
    {
        using Fault = TesterSimulator::Fault;
        QTest::addColumn<RigSetup>("setup");
        QTest::addColumn<int>("modules");         // tested in the run
        QTest::addColumn<bool>("started");        // SRT went out
        QTest::addColumn<QStringList>("serials"); // listed and logged, in turn
        QTest::addColumn<int>("beforeStp");       // taken when STP went out
        QTest::addColumn<bool>("asked");          // a question before the run
        QTest::addColumn<QString>("panel");
        const auto run = [](int from, int n) {
            QStringList out;
            for (int i = 0; i < n; ++i)
                out << QStringLiteral("%1").arg(from + i, 5, 10, QLatin1Char('0'));
            return out;
        };
        QTest::newRow("own count from 00, back to 00 every 4 replies")
            << RigSetup([](TesterRig &r) { r.sim.setOwnSequence(true, 0, 4); }) << 4 << true
            << run(1000, 4) << 0 << false << QString();
        QTest::newRow("count one behind after echoing") << RigSetup([](TesterRig &r) {
            for (int i = 0; i < 3; ++i)
                r.form->tmrAutotest_Timer();
            r.sim.setSequenceLag(1);
        }) << 2 << true << run(1000, 2) << 0 << false << QString();
        // Three modules tested again at one position within the second.
        QTest::newRow("every reply 00, equal records") << RigSetup([](TesterRig &r) {
            r.sim.setOwnSequence(true, 0, 1);
            for (int i = 0; i < 3; ++i)
                r.sim.addRecord(kRecord);
        }) << 0 << true << QStringList{"00257", "00257", "00257"}
                                                       << 3 << false << QString();
        QTest::newRow("every reply 00, equal records, every reply again 40 ms later")
            << RigSetup([](TesterRig &r) {
                   r.sim.setOwnSequence(true, 0, 1);
                   for (int i = 0; i < 3; ++i)
                       r.sim.addRecord(kRecord);
                   r.sim.injectFault(lateFault(Fault::Twice, QByteArray(), 40), -1);
               })
            << 2 << true << (QStringList{"00257", "00257", "00257"} + run(1000, 2)) << 3 << false
            << QString();
        // A copy of STP's "AOK" alone in CTE's wait is no acceptance.
        QTest::newRow("every reply 00, STP's answer again 100 ms later, CTE refused late")
            << RigSetup([](TesterRig &r) {
                   r.sim.setOwnSequence(true, 0, 1);
                   r.sim.injectFault(lateFault(Fault::Twice, "STP", 100));
                   Fault f = lateFault(Fault::Error, "CTE");
                   f.code = "02";
                   r.sim.injectFault(f, -1);
                   r.sim.setReplyDelay("CTE", 600);
               })
            << 0 << false << QStringList{} << 0 << false << QStringLiteral("Communication Error");
        for (const char *refused : {"CTE", "WEB"}) {
            QTest::addRow("every reply 0.6-0.7 s late, %s refused", refused)
                << RigSetup([refused](TesterRig &r) {
                       r.sim.setLateReplies(600, 700);
                       Fault f = lateFault(Fault::Error, refused);
                       f.code = "02";
                       r.sim.injectFault(f, -1);
                   })
                << 0 << false << QStringList{} << 0 << false
                << QStringLiteral("Communication Error");
        }
        QTest::newRow("lone ESC before a late record in two pieces") << RigSetup([](TesterRig &r) {
            r.sim.storeRecords(1, 900);
            Fault f = lateFault(Fault::Pieces, "LOG");
            f.noise = QByteArray(1, '\x1b');
            f.noiseMs = 550;
            f.pieces = {{40, 650}, {400, 750}};
            r.sim.injectFault(f);
        }) << 0 << true << run(900, 1) << 1 << false << QString();
        QTest::newRow("5 held, the first fetch answered 1.1 s late") << RigSetup([](TesterRig &r) {
            r.sim.storeRecords(5, 1000);
            r.sim.injectFault(lateFault(Fault::Late, "LOG", 1100));
        }) << 0 << true << run(1000, 5) << 5 << true << QString();
        QTest::newRow("40 held, answered at once")
            << RigSetup([](TesterRig &r) { r.sim.storeRecords(40, 500); }) << 0 << true
            << run(500, 40) << 40 << false << QString();
        QTest::newRow("every reply twice, back to back") << RigSetup([](TesterRig &r) {
            r.sim.storeRecords(2, 800);
            r.sim.injectFault(lateFault(Fault::Twice, QByteArray()), -1);
        }) << 2 << true << (run(800, 2) + run(1000, 2)) << 2
                                                         << false << QString();
        QTest::newRow("CR LF, own count back to 00 every 3 replies") << RigSetup([](TesterRig &r) {
            r.sim.setCrLf(true);
            r.sim.setOwnSequence(true, 0, 3);
            r.sim.storeRecords(2, 800);
        }) << 2 << true << (run(800, 2) + run(1000, 2)) << 2 << false << QString();
        // A record is a record whenever it comes: one later than its LOG's
        // wait and the settle after it lands in the next command's wait and
        // is taken there, never that command's reply.
        QTest::newRow("every LOG answered 1.3 s late") << RigSetup([](TesterRig &r) {
            r.sim.injectFault(lateFault(Fault::Late, "LOG", 1300), -1);
        }) << 3 << true << run(1000, 3) << 0 << false << QString();
        QTest::newRow("Start's STS 0.7 s and its first LOG 1.3 s late, one held")
            << RigSetup([](TesterRig &r) {
                   r.sim.storeRecords(1, 1000);
                   r.sim.injectFault(lateFault(Fault::Late, "STS", 700));
                   r.sim.injectFault(lateFault(Fault::Late, "LOG", 1300));
               })
            << 1 << true << (run(1000, 1) + run(1000, 1)) << 1 << true << QString();
        // A copy is known in the settle as in the wait.
        QTest::newRow("3 held, the first LOG's answer again 0.7 s later")
            << RigSetup([](TesterRig &r) {
                   r.sim.storeRecords(3, 900);
                   r.sim.injectFault(lateFault(Fault::Twice, "LOG", 700));
               })
            << 1 << true << (run(900, 3) + run(1000, 1)) << 3 << false << QString();
        // Silence is not "none": the fetch goes on until the tester says it
        // holds none.
        QTest::newRow("3 held, Start's STS and first LOG missed") << RigSetup([](TesterRig &r) {
            r.sim.storeRecords(3, 900);
            r.sim.injectFault(lateFault(Fault::Missed, "STS"));
            r.sim.injectFault(lateFault(Fault::Missed, "LOG"));
        }) << 1 << true << (run(900, 3) + run(1000, 1)) << 3 << false
                                                                  << QString();
        QTest::newRow("3 held, Start's STS missed three times and its first LOG missed")
            << RigSetup([](TesterRig &r) {
                   r.sim.storeRecords(3, 900);
                   r.sim.injectFault(lateFault(Fault::Missed, "STS"), 3);
                   r.sim.injectFault(lateFault(Fault::Missed, "LOG"));
               })
            << 1 << true << (run(900, 3) + run(1000, 1)) << 3 << false
            << QStringLiteral("Communication Error");
        // Noise behind an answered reply costs no time.
        QTest::newRow("60 held, a lone ESC behind every reply") << RigSetup([](TesterRig &r) {
            r.sim.storeRecords(60, 500);
            Fault f;
            f.trailer = QByteArray(1, '\x1b');
            f.trailerMs = 5;
            r.sim.injectFault(f, -1);
        }) << 1 << true << (run(500, 60) + run(1000, 1)) << 60 << false
                                                                << QString();
    }
    void repliesTakenInTheirOrder()
    {
        QFETCH(RigSetup, setup);
        QFETCH(int, modules);
        QFETCH(bool, started);
        QFETCH(QStringList, serials);
        QFETCH(int, beforeStp);
        QFETCH(bool, asked);
        QFETCH(QString, panel);

        TesterRig rig(TesterRig::Plan::Sample, TesterRig::Pauses::Real);
        Form2 &f = *rig.form;
        rig.logIn();
        const QString logPath = rig.settings.filePath(QStringLiteral("production.log"));
        rig.dialogs.files << logPath;
        f.mnuLog_Click();
        QVERIFY(f.AutoTestLogging());
        setup(rig);
        rig.sim.clearCommands();
        rig.dialogs.messages.clear();
        rig.dialogs.answers << Dialogs::Yes << Dialogs::Yes;
        int listedAtStp = -1;
        QElapsedTimer sinceStart;
        qint64 msToStp = -1;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "STP" && listedAtStp < 0) {
                                 listedAtStp = int(f.tester().link().recordsTaken());
                                 msToStp = sinceStart.elapsed();
                             }
                         });
        sinceStart.start();
        QTest::mouseClick(f.picTest->cmdStart, Qt::LeftButton);
        QCOMPARE(rig.names().contains("SRT"), started);
        QCOMPARE(f.panelText(1), panel);
        QCOMPARE(listedAtStp, beforeStp);
        // Start fetches a record in at most 0.1 s from a tester that answers
        // at once (the status and the pause before besides).
        if (beforeStp >= 10)
            QVERIFY2(msToStp < 1000 + 100 * beforeStp, qPrintable(QString::number(msToStp)));
        bool questioned = false;
        for (const ScriptedDialogs::Message &m : rig.dialogs.messages)
            questioned = questioned || m.buttons == Dialogs::YesNoDefaultNo;
        QCOMPARE(questioned, asked);

        for (int i = 0; i < modules; ++i)
            rig.sim.testNext();
        for (int tick = 0; tick < 2 * modules + 2; ++tick)
            f.tmrAutotest_Timer();
        // Whatever was still on its way has come.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.doneSending(), 10000);
        f.tmrAutotest_Timer();
        QCOMPARE(rig.sim.storedRecords(), 0);

        listedLoggedAndTaken(f, logPath, serials);
        if (QTest::currentTestFailed())
            return;
        // The run counts the modules its tester gave records of.
        QCOMPARE(f.picTest->lblStatsModulesTested->text(),
                 modules ? QString::number(modules) : QString());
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

    // A record reply that comes late is kept: listed, logged and counted
    // once, while every other command still gets only its own reply (or
    // fails without it).
    void lateRecordsAreKept_data()
    {
        QTest::addColumn<int>("stored"); // records in the tester
        // "NAME n kind [ms [bytes]]": the reply to the n-th NAME command.
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("polls");  // poll ticks after the first
        QTest::addColumn<bool>("start"); // then Start
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QStringList>("serials"); // listed and logged, in turn
        QTest::addColumn<QString>("tested");      // "Modules Tested" at the end
        // LOG's reply comes in the wait of the status that follows; the
        // status itself is lost, so that try fails and is made again.
        QTest::newRow("in the next status's wait")
            << 1 << QStringList{"LOG 1 late 600", "STS 1 silent"} << 1 << false
            << QByteArrayList{"LOG", "STS", "STS"} << QStringList{"00257"} << "1";
        // Start asks the status and fetches the stored records; the second
        // fetch's reply comes after its wait and the settle after it, in the
        // wait of the fetch tried again, which takes it; the tester then has
        // none. CTE's own reply is lost.
        QTest::newRow("in Start's fetch tried again")
            << 2 << QStringList{"LOG 2 late 1750", "CTE 1 silent"} << 0 << true
            << QByteArrayList{"STS", "LOG", "LOG", "LOG", "LOG", "STP", "CTE", "CTE", "WEB", "SRT"}
            << QStringList{"00257", "00258"} << "";
        // The first fetch's reply comes late, before the status goes out.
        QTest::newRow("two in one record fetch")
            << 2 << QStringList{"LOG 1 late 1100"} << 2 << false
            << QByteArrayList{"LOG", "STS", "LOG", "STS"} << QStringList{"00257", "00258"} << "2";
        // Half a frame in the fetch's wait, the rest in the status's: joined,
        // its checksum right, it is the fetch's record, once.
        QTest::newRow("split over two waits")
            << 1 << QStringList{"LOG 1 split 600 150"} << 1 << false << QByteArrayList{"LOG", "STS"}
            << QStringList{"00257"} << "1";
    }
    void lateRecordsAreKept()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, faults);
        QFETCH(int, polls);
        QFETCH(bool, start);
        QFETCH(QByteArrayList, names);
        QFETCH(QStringList, serials);
        QFETCH(QString, tested);

        TesterRig rig(TesterRig::Plan::Sample, TesterRig::Pauses::Real);
        Form2 &f = *rig.form;
        rig.logIn();
        const QString logPath = rig.settings.filePath(QStringLiteral("production.log"));
        rig.dialogs.files << logPath;
        f.mnuLog_Click();
        QVERIFY(f.AutoTestLogging());
        for (int i = 0; i < stored; ++i)
            rig.sim.addRecord(
                QByteArray(kRecord).replace("SSN=0101", "SSN=010" + QByteArray::number(i + 1)));
        f.tmrAutotest_Timer();
        QCOMPARE(f.tester().link().status().storedRecords(), qint64(stored));
        rig.sim.clearCommands();

        QMap<QByteArray, int> seen;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             const QString nth = QString::fromLatin1(
                                 c.name() + ' ' + QByteArray::number(++seen[c.name()]) + ' ');
                             for (const QString &entry : faults) {
                                 if (!entry.startsWith(nth))
                                     continue;
                                 const QStringList w = entry.split(u' ');
                                 TesterSimulator::Fault fault;
                                 fault.kind = w[2] == "late"    ? TesterSimulator::Fault::Late
                                              : w[2] == "split" ? TesterSimulator::Fault::Split
                                                                : TesterSimulator::Fault::Silence;
                                 fault.ms = w.value(3).toInt();
                                 fault.bytes = w.value(4).toInt();
                                 rig.sim.injectFault(fault);
                             }
                         });
        for (int i = 0; i < polls; ++i)
            f.tmrAutotest_Timer();
        if (start)
            QTest::mouseClick(f.picTest->cmdStart, Qt::LeftButton);
        // Whatever else was on its way has come.
        QTest::qWait(700);
        QCOMPARE(rig.names(), names);

        listedLoggedAndTaken(f, logPath, serials);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.picTest->lblStatsModulesTested->text(), tested);
        QCOMPARE(f.panelText(1), QString());
    }

    // Whatever a record's text holds, it is one line of 20 pairs in the log:
    // control characters, "'" and the backslash written as a backslash, "x"
    // and two hex digits, everything else as received, so the tester's text
    // can be read back from the line.
    void logLineStaysOneLine_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("value");  // as the tester sends it
        QTest::addColumn<QByteArray>("logged"); // the pair in the file
        QTest::newRow("TME holding LF")
            << QByteArray("TME") << QByteArray("08:15\n00") << QByteArray("TME=08:15\\x0A00");
        QTest::newRow("DAT with apostrophes")
            << QByteArray("DAT") << QByteArray("10'03'15") << QByteArray("DAT=10\\x2703\\x2715");
        QTest::newRow("TME with backslashes")
            << QByteArray("TME") << QByteArray("08\\15\\00") << QByteArray("TME=08\\x5C15\\x5C00");
        QTest::newRow("TME looking escaped")
            << QByteArray("TME") << QByteArray("\\x0A") << QByteArray("TME=\\x5Cx0A");
        QTest::newRow("DAT with a tab")
            << QByteArray("DAT") << QByteArray("10/03\t15") << QByteArray("DAT=10/03\\x0915");
        QTest::newRow("DAT with DEL")
            << QByteArray("DAT") << QByteArray("10/03/15\x7F") << QByteArray("DAT=10/03/15\\x7F");
        QTest::newRow("DAT Latin-1 kept")
            << QByteArray("DAT") << QByteArray("10/03/15\xE9") << QByteArray("DAT=10/03/15\xE9");
        QTest::newRow("LVC unreadable with apostrophe")
            << QByteArray("LVC") << QByteArray("0C'80") << QByteArray("LVC=0C\\x2780");
    }
    void logLineStaysOneLine()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, logged);
        Rig rig;
        Form2 &f = *rig.form;
        rig.dialogs.files << rig.path("production.log");
        f.mnuLog_Click();
        QVERIFY(f.AutoTestLogging());
        QByteArray odd = kRecord;
        const int p = odd.indexOf(tag + '=');
        odd.replace(p + 4, odd.indexOf(',', p) - p - 4, value);
        rig.sim.addRecord(odd);
        rig.sim.addRecord(kRecord);
        for (int tick = 0; tick < 4; ++tick)
            f.tmrAutotest_Timer();
        QCOMPARE(f.picTest->lstStatusLog->count(), 2);
        f.mnuLog_Click();

        QFile log(rig.path("production.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray whole = log.readAll();
        QList<QByteArray> lines = whole.split('\n');
        QCOMPARE(lines.size(), 3); // two lines and nothing after the last LF
        QVERIFY(lines.takeLast().isEmpty());
        const QByteArray wholeLine = "DAT=10/03/15'TME=08:15:00'GSN=00257'BSN=00000'MOD=2'"
                                     "STS=000001'LVC=3200'TVC=3300'MVC=3400'LIC=00100'"
                                     "TIC=00150'MIC=00200'LBV=12000'TBV=14400'MBV=16800'"
                                     "DCR=00500'PCR=00501'DBV=14080'PBV=14401'CCR=0100\r";
        QCOMPARE(lines[1], wholeLine);
        QByteArray line = lines[0];
        QVERIFY(line.endsWith('\r'));
        line.chop(1);
        QVERIFY2(!line.contains('\r'), line.constData());
        const QList<QByteArray> pairs = line.split('\'');
        QCOMPARE(pairs.size(), 20);
        // The odd pair as expected, every other as in the whole record.
        const QList<QByteArray> wholePairs = wholeLine.chopped(1).split('\'');
        for (int i = 0; i < 20; ++i) {
            const QByteArray key = wholePairs[i].left(4);
            QVERIFY(pairs[i].startsWith(key));
            if (key == tag + '=' || (tag == "SSN" && key == "GSN="))
                QCOMPARE(pairs[i], logged);
            else
                QCOMPARE(pairs[i], wholePairs[i]);
        }
        // Read back, the pair gives the tester's text.
        QByteArray back;
        const QByteArray text = logged.mid(4);
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == '\\') {
                QCOMPARE(text.mid(i + 1, 1), QByteArray("x"));
                back += char(text.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                back += text[i];
            }
        }
        QCOMPARE(back, value);
    }
};

QTEST_MAIN(TestTesterE2e)
#include "test_tester_e2e.moc"
