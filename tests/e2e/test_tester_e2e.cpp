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
#include <QMap>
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

    // A record reply that comes late, in another command's wait, is kept
    // there: listed, logged and counted once, while that command still gets
    // only its own reply (or fails without it). The program's waits take
    // their full half second, as they do outside tests.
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
        // fetch's reply comes after its wait and the one more wait Start
        // gives it, in STP's, and holds the line: STP's reply comes after
        // STP's first wait. CTE's own reply is lost.
        QTest::newRow("in Start's STP wait")
            << 2 << QStringList{"LOG 2 late 1750", "CTE 1 silent"} << 0 << true
            << QByteArrayList{"STS", "LOG", "LOG", "STP", "STP", "CTE", "CTE", "WEB", "SRT"}
            << QStringList{"00257", "00258"} << "";
        // The first fetch's reply comes late, the status behind it on the
        // line, then the second fetch.
        QTest::newRow("two in one record fetch")
            << 2 << QStringList{"LOG 1 late 1200"} << 2 << false
            << QByteArrayList{"LOG", "STS", "STS", "LOG", "STS"} << QStringList{"00257", "00258"}
            << "2";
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
        f.tester().link().setEndWaitOnReply(false);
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

        QStringList listed;
        for (int i = 0; i < f.picTest->lstStatusLog->count(); ++i)
            listed << f.picTest->lstStatusLog->item(i)->text().mid(16, 5);
        QCOMPARE(listed, serials);
        f.mnuLog_Click();
        QStringList logged;
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    logged << QString::fromLatin1(line.mid(line.indexOf("GSN=") + 4, 5));
        QCOMPARE(logged, serials);
        QCOMPARE(f.tester().link().recordsTaken(), qint64(serials.size()));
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
