// The tester link against a tester that misbehaves the way a production line
// does: copies of earlier replies, answers late, equal records. Through the
// serial transport on a pseudo-terminal, the simulated tester on its other
// end.
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "production_test.h"
#include "test_page.h"
#include "tester_host.h"
#include "tester_simulator.h"

#include <QListWidget>
#include <QTest>

namespace {

constexpr int kPort = 6;

using Fault = TesterSimulator::Fault;

Fault fault(Fault::Kind kind, const QByteArray &command, int ms = 0)
{
    Fault f;
    f.kind = kind;
    f.command = command;
    f.ms = ms;
    return f;
}

struct RecordingHost : TesterHost {
    QStringList panel;
    void SetTesterPanelText(const QString &text) override { panel << text; }
    bool AutoTestLogging() const override { return false; }
    void LogAutoTestData(QString &) override {}
};

const QByteArray kRecord = "TME=12:34:56,DAT=10/03/15,SSN=1A2B,STS=0001,BSN=0000,MOD=1,"
                           "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,LBV=2EE0,"
                           "TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,PBV=3841,CCR=0064";

// One whole reply frame as the tester sends it.
QByteArray replyFrame(int seq, const QByteArray &text)
{
    int sum = 0;
    for (char c : text)
        sum = (sum + quint8(c)) & 0xFF;
    const auto hex = [](int v, int digits) {
        return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0');
    };
    return '\x1b' + hex(seq, 2) + hex(int(text.size()), 3) + text + hex(sum, 2) + '\r';
}

struct Rig {
    AppState state{Clock::system()};
    TesterSimulator sim;
    frmRS232 rs{state};
    TestPage page;
    RecordingHost host;
    ProductionTest tester{state, rs, page, host};
    bool open = false;

    Rig()
    {
        state.iAutotestListLen = 50;
        state.dtTestStart = state.clock->now();
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                sim.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        rs.setInputMode(frmRS232::comInputModeText);
        open = sim.isOpen() && rs.OpenPort();
    }
    TesterLink &link() { return tester.link(); }
    qint32 send(const QString &command)
    {
        QString text = command;
        qint16 len = 0;
        return link().SendTesterCommand(text, command.left(3), len);
    }
    QStringList serials() const
    {
        QStringList out;
        for (int i = 0; i < page.lstStatusLog->count(); ++i)
            out << page.lstStatusLog->item(i)->text().mid(16, 5);
        return out;
    }
};

} // namespace

class TestTesterReview : public QObject {
    Q_OBJECT
private slots:
    // A tester that numbers every reply 00 refuses WEB twice; ahead of the
    // second refusal it sends CTE's "AOK" again. Both frames equal replies
    // taken lately; the refusal after the copy is WEB's answer.
    void copyOfAnAcceptanceAheadOfARepeatedRefusal()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.setOwnSequence(true, 0, 1);
        QCOMPARE(rig.send(QStringLiteral("CTEDEV=vk4410A,PEM=3,TMO=1")), 0);
        rig.sim.scriptReplyText("!!!02");
        QCOMPARE(rig.send(QStringLiteral("WEBADD=0,BYT=1,DAT=FF")), 95);
        rig.sim.scriptReplyBytes(replyFrame(0, "AOK") + replyFrame(0, "!!!02"));
        QCOMPARE(rig.send(QStringLiteral("WEBADD=0,BYT=1,DAT=FF")), 95);
    }

    // A fetch's "none" sent again into the next LOG's wait, whose own answer,
    // a record, comes 0.8 s after it: the record is that LOG's, taken once.
    void copyOfNoneAheadOfALateRecord()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.injectFault(fault(Fault::Twice, "LOG", 100));
        rig.sim.injectFault(fault(Fault::Late, "LOG", 800));
        QCOMPARE(rig.send(QStringLiteral("LOG")), 97);
        rig.sim.addRecord(kRecord);
        rig.send(QStringLiteral("LOG"));
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(rig.serials(), QStringList{"06699"});
        QCOMPARE(rig.link().recordsTaken(), qint64(1));
    }

    // The last status sent again into the next STS's wait, whose own status
    // comes 0.7 s after it: what is shown is the tester's status now.
    void copyOfAStatusAheadOfALateStatus()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.injectFault(fault(Fault::Twice, "STS", 100));
        rig.sim.injectFault(fault(Fault::Late, "STS", 700));
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.link().status().storedRecords(), qint64(0));
        rig.sim.addRecord(kRecord);
        rig.send(QStringLiteral("STS"));
        rig.link().Settle();
        QCOMPARE(rig.link().status().storedRecords(), qint64(1));
    }

    // Two equal records (modules tested again at one position within the
    // second), each LOG of the poll answered 1.4 s late, the tester echoing
    // each command's number: the tester gave and dropped two records.
    void equalRecordsAnsweredLateAreBothTaken()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.addRecord(kRecord);
        rig.sim.addRecord(kRecord);
        rig.sim.injectFault(fault(Fault::Late, "LOG", 1400), -1);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(rig.serials(), (QStringList{"06699", "06699"}));
        QCOMPARE(rig.link().recordsTaken(), qint64(2));
    }

    // The tester never got the poll's first LOG (the line lost it); the next
    // LOG's record comes twice, back to back. The tester gave two records:
    // each is listed and counted once.
    void copyOfARecordAfterAFetchTheTesterNeverGot()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.storeRecords(2, 700);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        rig.sim.injectFault(fault(Fault::Missed, "LOG"));
        rig.tester.tmrAutotest_Timer();
        rig.sim.injectFault(fault(Fault::Twice, "LOG", 20));
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(rig.serials().join(u' '), QStringLiteral("00700 00701"));
        QCOMPARE(rig.link().recordsTaken(), qint64(2));
    }

    // Every reply numbered 00, two equal records, each LOG of the poll
    // answered only once the status after it has been asked: the two records
    // are the same bytes, and the tester gave and dropped both.
    void equalRecordsNumbered00AnsweredAfterTheirSettleAreBothTaken()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.setOwnSequence(true, 0, 1);
        rig.sim.addRecord(kRecord);
        rig.sim.addRecord(kRecord);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        rig.sim.injectFault(fault(Fault::Silence, "LOG"), -1);
        int held = 0;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "LOG" && rig.sim.storedRecords() > 0)
                                 ++held;
                             if (c.name() == "STS" && held > 0) {
                                 --held;
                                 rig.sim.sendRaw(replyFrame(0, "AOK" + kRecord));
                             }
                         });
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(rig.serials(), (QStringList{"06699", "06699"}));
        QCOMPARE(rig.link().recordsTaken(), qint64(2));
    }

    // The fetch before it got "none"; two modules finished since. The first
    // LOG's record comes only when the second LOG reaches the tester, behind
    // the earlier "none" sent again and ahead of the second LOG's record. The
    // tester gave and dropped two records.
    void copyOfNoneEndsNoFetchStillOwed()
    {
        Rig rig;
        QVERIFY(rig.open);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 97);
        QByteArray second = kRecord;
        second.replace("SSN=1A2B", "SSN=1A2C");
        rig.sim.addRecord(kRecord);
        rig.sim.addRecord(second);
        rig.sim.injectFault(fault(Fault::Silence, "LOG"));
        int logs = 0;
        QObject::connect(&rig.sim, &TesterSimulator::commandReceived, &rig.sim,
                         [&](const TesterSimulator::Command &c) {
                             if (c.name() == "LOG" && ++logs == 2)
                                 rig.sim.sendRaw(replyFrame(0, "???EMPTY") +
                                                 replyFrame(1, "AOK" + kRecord));
                         });
        rig.send(QStringLiteral("LOG"));
        rig.send(QStringLiteral("LOG"));
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.sim.storedRecords(), 0);
        QCOMPARE(rig.serials().join(u' '), QStringLiteral("06699 06700"));
        QCOMPARE(rig.link().recordsTaken(), qint64(2));
    }
};

QTEST_MAIN(TestTesterReview)
#include "test_tester_review.moc"
