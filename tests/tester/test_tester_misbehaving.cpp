// The tester link against a tester that misbehaves the way a production line
// does: copies of earlier replies, answers late, equal records. Through the
// serial transport on a pseudo-terminal, the simulated tester on its other
// end.
#include "link_rig.h"

#include <QTest>

namespace {

using Fault = TesterSimulator::Fault;

Fault fault(Fault::Kind kind, const QByteArray &command, int ms = 0)
{
    Fault f;
    f.kind = kind;
    f.command = command;
    f.ms = ms;
    return f;
}

using Rig = LinkRig;

} // namespace

class TestTesterMisbehaving : public QObject {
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

QTEST_MAIN(TestTesterMisbehaving)
#include "test_tester_misbehaving.moc"
