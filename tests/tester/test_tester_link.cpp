// The tester link through the serial transport on a pseudo-terminal, with the
// simulated tester on its other end and the real Test page.
#include "lamp_shape.h"
#include "link_rig.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using Fault = TesterSimulator::Fault;

// Drives TesterLink over the pseudo-terminal, with one Rig built in each test except
// closedPortAndOverlongText. Each test scripts the TesterSimulator with reply texts, raw bytes,
// delays and injected Fault values. It then drives the link through send, poll ticks, Stop,
// RunStep or FetchStoredRecords. The checks read back the code send returns (0 when accepted, or
// 97, 96, 95 or 94), the commands the simulator received with their numbers, the list lines, the
// panel 1 texts, the logged lines and the page's lamps and labels. fault builds a Fault from a
// kind, a time in ms and a byte count, and forCommand aims one at a single command name.
// replyTable runs a small step language over the rows of replyTable_data, so most cases of late,
// doubled, copied or broken replies are data rows timed against the link's half-second reply wait.
Fault fault(Fault::Kind kind, int ms = 0, int bytes = 0)
{
    Fault f;
    f.kind = kind;
    f.ms = ms;
    f.bytes = bytes;
    return f;
}

// Extends LinkRig with a run starter and a short event-loop wait. Tests reach the port through rs,
// the simulator through sim, the poll and buttons through tester, the labels through page, and
// panel 1 and the log through host.
struct Rig : LinkRig {
    // Configures and starts a run, then has the tester test one module per
    // record status given, in turn. False when the tester refused a step.
    bool runModules(const QString &cte, std::initializer_list<quint16> statuses)
    {
        // The order CTE, WEB, SRT matters: startNeedsConfiguration shows that SRT sent before any
        // configuration is refused with 95. Any nonzero code stops here before statuses are
        // queued.
        if (send(cte) != 0 || send(QStringLiteral("WEBADD=0,BYT=1,DAT=FF")) != 0 ||
            send(QStringLiteral("SRT")) != 0)
            return false;
        // All statuses are queued before testing starts, so the i-th testNext consumes the i-th
        // status. Example: {0x0001, 0xFFFE} gives a passing record, then a failing one.
        for (quint16 status : statuses)
            sim.queueRecordStatus(status);
        // One testNext per queued status gives one record per module. The index is size_t because
        // initializer_list::size returns size_t.
        for (size_t i = 0; i < statuses.size(); ++i)
            sim.testNext();
        return true;
    }
    // Lets a reply that came after its wait reach the port.
    static void settle(int ms) { QTest::qWait(ms); }
};

// The tester's behaviour for one case of the reply table.
using SimSetup = std::function<void(TesterSimulator &)>;

// Takes the Fault by value and returns the copy with its command name set. This lets a row aim a
// late, doubled or refused reply at, say, "LOG" while the other commands are answered normally.
Fault forCommand(Fault f, const QByteArray &command)
{
    f.command = command;
    return f;
}

// Two record frames whose first lost its CR, with the second's checksum right
// over both: the records' LVC and the second's number chosen to make it so.
QByteArray mergedRecords(const QByteArray &first, const QByteArray &second)
{
    // Tries every first-frame number 0..255, four LVC texts of different lengths for the second
    // record, and every LVC value 0..FFF for the first. It stops at the first combination whose
    // joined bytes carry a matching checksum.
    for (int seq = 0; seq < 256; ++seq) {
        for (const char *lvcB : {"0C80", "C80", "80", "0"}) {
            // Changing the second record's LVC text length and its frame number changes both its
            // own checksum and the sum over the joined bytes. This gives the search more chances
            // to make the two agree.
            const QByteArray b = replyFrame(seq, "AOK" + withField(second, "LVC", lvcB));
            for (int lvc = 0; lvc < 0x1000; ++lvc) {
                // The first frame is always numbered 0, with its LVC in upper-case hex without
                // padding. chopped(1) removes its final byte, so nothing ends it before the second
                // frame's ESC.
                const QByteArray a =
                    replyFrame(
                        0, "AOK" + withField(first, "LVC", QByteArray::number(lvc, 16).toUpper()))
                        .chopped(1);
                const QByteArray merged = a + b;
                int sum = 0;
                // Frames lay out as ESC, two hex digits of number, three of length, the text, two
                // checksum digits and CR. mid(6, size-9) therefore sums from the first frame's
                // text up to just before the second frame's checksum digits and CR, one byte at a
                // time modulo 256.
                for (char c : merged.mid(6, merged.size() - 9))
                    sum = (sum + quint8(c)) & 0xFF;
                // The sum is written as two upper-case hex digits, with 0x0A becoming "0A". It is
                // compared with the two characters before the second frame's CR.
                if (QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') ==
                    b.right(3).left(2))
                    return merged;
            }
        }
    }
    // Empty when no combination in the search fits. The row that uses it checks for that with
    // QVERIFY before scripting the bytes.
    return QByteArray();
}

// Configuration text used whenever a replyTable step or copyOfAnOlderReplyIsNoReply sends CTE. It
// is the same text each time, so only the tester's answer differs between cases.
const QByteArray kEchoedCte = "CTEDEV=vk4410A,LBV=9000,NBV=14400,MBV=16800,MCC=150,MDC=300,"
                              "SSN=1000,LVC=3000,MVC=3600,LIC=10,MIC=200,KTO=,SSE=0,TMO=1,KAT=0,"
                              "DTE=10/03/15,TME=12:00:00,PDC=0,PEM=3,TEN=3,LED=0";

} // namespace

// Registers the std::function type so addColumn<SimSetup> and QFETCH can carry a per-row simulator
// setup.
Q_DECLARE_METATYPE(SimSetup)

class TestTesterLink : public QObject {
    Q_OBJECT
private slots:
    // Numbers are a single byte: 257 sends cover 0..FF and one wrap back to 00.
    void sequenceNumbers()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Every STP is accepted, so the numbering is not tied to failures here; replyCodes checks
        // that a failed exchange still advances it.
        for (int i = 0; i < 257; ++i)
            QCOMPARE(rig.send(QStringLiteral("STP")), 0);
        const auto &c = rig.sim.commands();
        QCOMPARE(c.size(), 257);
        QCOMPARE(c[0].seq, 0x00);
        QCOMPARE(c[255].seq, 0xFF);
        // The 257th command, index 256, wraps to 00 rather than going on to 0x100.
        QCOMPARE(c[256].seq, 0x00);
        // TesterSeq is the number the next command will use: 257 sends leave 257 mod 256 = 1.
        QCOMPARE(rig.link().TesterSeq(), qint16(1));
    }

    // Checks exact bytes on the line, the length field and the data block of a long WEB.
    void framesOnTheLine()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Five STP take numbers 0 to 4, so the STS below goes out as number 5, and its frame is
        // compared whole.
        for (int i = 0; i < 5; ++i)
            rig.send(QStringLiteral("STP"));
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.sim.commands().last().frame, QByteArray::fromHex("1B303530303353545346410D"));
        // 21 characters of prefix ("WEBADD=0,BYT=240,DAT=") plus 480 'F' give 501 characters, the
        // size that len reports back.
        QString web = QStringLiteral("WEBADD=0,BYT=240,DAT=") + QString(480, u'F');
        qint16 len = 0;
        // len is an out parameter that comes back as the length of the text sent.
        QCOMPARE(rig.link().SendTesterCommand(web, QStringLiteral("WEB"), len), 0);
        QCOMPARE(len, qint16(501));
        const TesterSimulator::Command &c = rig.sim.commands().last();
        // Bytes 3..5 of the frame hold the length as three upper-case hex digits: 501 = 0x1F5.
        QCOMPARE(c.frame.mid(3, 3), QByteArray("1F5"));
        QCOMPARE(c.checksum, 0x84);
        // The simulator's data block is the whole command text as sent, so the long text was not
        // cut.
        QCOMPARE(rig.sim.dataBlock(), web.toLatin1());
    }

    // Each row scripts either text, a fault kind or raw bytes, and names the code send must return
    // for them.
    void replyCodes_data()
    {
        QTest::addColumn<QByteArray>("text"); // scripted reply text, when not empty
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("raw"); // scripted reply bytes, when not empty
        QTest::addColumn<int>("code");
        const QByteArray none;
        QTest::newRow("AOK") << none << int(Fault::None) << none << 0;
        QTest::newRow("???") << QByteArray("???") << int(Fault::None) << none << 97;
        QTest::newRow("!!!01") << QByteArray("!!!01") << int(Fault::None) << none << 96;
        QTest::newRow("!!!02") << QByteArray("!!!02") << int(Fault::None) << none << 95;
        QTest::newRow("!!!03") << QByteArray("!!!03") << int(Fault::None) << none << 94;
        QTest::newRow("other") << QByteArray("NAK") << int(Fault::None) << none << 94;
        // A tester that stays silent, or answers with a wrong checksum, ends the exchange with 94
        // like an unknown reply.
        QTest::newRow("silence") << none << int(Fault::Silence) << none << 94;
        QTest::newRow("bad checksum") << none << int(Fault::WrongChecksum) << none << 94;
        // The reply's sequence number and length are not read.
        QTest::newRow("other sequence") << none << int(Fault::WrongSequence) << none << 0;
        // A reply written in pieces is joined into one frame and accepted.
        QTest::newRow("in pieces") << none << int(Fault::Split) << none << 0;
        // Without a CR the frame never ends within the wait, so the exchange fails with 94.
        QTest::newRow("no CR") << none << int(Fault::None)
                               << QByteArray("\x1b"
                                             "00003AOKDD")
                               << 94;
        // The length field says 4 while the text "AOK" has 3 characters, and the reply is still
        // accepted, as the row above says of lengths.
        QTest::newRow("other length") << none << int(Fault::None)
                                      << QByteArray("\x1b"
                                                    "00004AOKDB\r")
                                      << 0;
        QTest::newRow("CR LF, blanks") << none << int(Fault::None)
                                       << QByteArray("\x1b"
                                                     "00003???BD\r\n  ")
                                       << 97;
    }
    void replyCodes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        QFETCH(QByteArray, raw);
        QFETCH(int, code);
        Rig rig;
        QVERIFY(rig.open);
        if (!text.isEmpty())
            rig.sim.scriptReplyText(text);
        if (!raw.isEmpty())
            rig.sim.scriptReplyBytes(raw);
        // Every row gets the same 60 ms and 3 bytes with its kind, Fault::None included. The int
        // column is cast back to Fault::Kind.
        rig.sim.injectFault(::fault(Fault::Kind(fault), 60, 3));
        QCOMPARE(rig.send(QStringLiteral("STP")), code);
        // Whatever the outcome, one exchange uses exactly one number, so the next would be 1.
        QCOMPARE(rig.link().TesterSeq(), qint16(1));
    }

    // Input left in the port before a command goes out must not be taken as that command's reply.
    void inputWaitingBeforeTheFrameIsDropped()
    {
        Rig rig;
        QVERIFY(rig.open);
        // A reply of an earlier exchange is still waiting in the port.
        const QByteArray esc(1, 27);
        // A whole frame numbered 05 arrives while no command is pending.
        rig.sim.sendRaw(esc + "05003AOKDB\r");
        // The wait lets the frame reach the port's input before STP is sent.
        Rig::settle(50);
        QCOMPARE(rig.send(QStringLiteral("STP")), 0);
        // The stored reply is the fresh frame numbered 00, not the 05 one sent earlier.
        QCOMPARE(rig.rs.sTesterReply(), esc + "00003AOKDB\r");
    }

    // The tester refuses to start until configured, and the page follows a run module by module.
    void startNeedsConfiguration()
    {
        Rig rig;
        QVERIFY(rig.open);
        // With no CTE or WEB yet, SRT is refused with 95.
        QCOMPARE(rig.send(QStringLiteral("SRT")), 95);
        QCOMPARE(rig.send(QStringLiteral("CTEDEV=vk4410A,PEM=3,TMO=2")), 0);
        QCOMPARE(rig.send(QStringLiteral("WEBADD=0,BYT=1,DAT=FF")), 0);
        QCOMPARE(rig.send(QStringLiteral("SRT")), 0);
        QVERIFY(rig.sim.running());
        QCOMPARE(rig.send(QStringLiteral("XYZ")), 97);
        // The first tick only reads status; the tester caption shows "Verify" right after SRT.
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Verify"));
        // Modules 1 and 2 in turn, one record each.
        rig.sim.testNext();
        rig.sim.testNext();
        // Three ticks bring the two records, which pollFetchesOneRecordPerTick shows are fetched
        // one per tick after the first status.
        rig.tester.tmrAutotest_Timer();
        rig.tester.tmrAutotest_Timer();
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.lines().size(), 2);
        // record() holds the latest record taken, here module 2's.
        QCOMPARE(rig.link().record()[TestRecord::MOD], QStringLiteral("2"));
        QCOMPARE(rig.page.lblModuleStatus[0]->text(), QStringLiteral("Done"));
        QCOMPARE(rig.page.lblModuleStatus[1]->text(), QStringLiteral("Done"));
        // Position 3 was never tested, so its caption stays "Idle".
        QCOMPARE(rig.page.lblModuleStatus[2]->text(), QStringLiteral("Idle"));
    }

    // A module that failed leaves its position in a state of its own, so its
    // lamp says "Error" while a passed module's says "Done".
    void failedModuleLightsItsLampRed()
    {
        Rig rig;
        QVERIFY(rig.open);
        // The first status passes and the second fails, one per module.
        QVERIFY(rig.runModules(QStringLiteral("CTEDEV=vk4410A,PEM=3,TMO=1"), {0x0001, 0xFFFE}));
        // One tick learns the count of two, and each of the next two takes one record.
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.lines().size(), 2);
        QVERIFY(rig.lines()[0].endsWith(QStringLiteral("PASS")));
        QVERIFY(rig.lines()[1].endsWith(QStringLiteral("FAIL")));
        // The status's MS2 field, read as hex, holds the state the simulator uses for a failed
        // module.
        QCOMPARE(rig.link().status().MS2.toInt(nullptr, 16), TesterSimulator::FailedModuleState);
        QCOMPARE(rig.page.lblModuleStatus[0]->text(), QStringLiteral("Done"));
        // A passed position is lit green and a failed one red.
        QCOMPARE(rig.page.shpModuleStatus[0]->fillColor(), QColor(0, 255, 0));
        QCOMPARE(rig.page.lblModuleStatus[1]->text(), QStringLiteral("Error"));
        QCOMPARE(rig.page.shpModuleStatus[1]->fillColor(), QColor(255, 0, 0));
    }

    // A tester that numbers its replies itself and ends them with CR LF is
    // understood like any other: no command fails, every record comes.
    void testerWithItsOwnNumbersAndCrLf_data()
    {
        // ownSequence has the simulator number its replies itself; crLf ends them with CR LF
        // instead of CR.
        QTest::addColumn<bool>("ownSequence");
        QTest::addColumn<bool>("crLf");
        QTest::newRow("own numbers") << true << false;
        QTest::newRow("CR LF") << false << true;
        QTest::newRow("both") << true << true;
    }
    void testerWithItsOwnNumbersAndCrLf()
    {
        QFETCH(bool, ownSequence);
        QFETCH(bool, crLf);
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.setOwnSequence(ownSequence);
        rig.sim.setCrLf(crLf);
        // An exchange before the run shows the first differently numbered or ended reply is
        // accepted at once.
        QCOMPARE(rig.send(QStringLiteral("STP")), 0);
        QVERIFY(
            rig.runModules(QStringLiteral("CTEDEV=vk4410A,SSN=500,PEM=3,TMO=1"), {0x0001, 0xFFFE}));
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        // The full command order: STP, the three start commands, then for two ticks a status and a
        // fetch, and a final status once nothing is left.
        QCOMPARE(rig.names(),
                 QStringList({"STP", "CTE", "WEB", "SRT", "STS", "LOG", "STS", "LOG", "STS"}));
        // An empty panel 1 means no command failed and no record text was shown.
        QCOMPARE(rig.host.panel1(), QString());
        QCOMPARE(rig.lines().size(), 2);
        // SSN=500 in the configuration is decimal and appears as "00500" in columns 16..20 of the
        // list line.
        QCOMPARE(rig.lines()[0].mid(16, 5), QStringLiteral("00500"));
        QVERIFY(rig.lines()[1].endsWith(QStringLiteral("FAIL")));
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Test"));
        QCOMPARE(rig.page.lblModuleStatus[1]->text(), QStringLiteral("Error"));
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("2"));
        // The last status read reports no records left.
        QCOMPARE(rig.link().status().LOG, QStringLiteral("0000"));
    }

    // A link assembled by hand on a port that was never opened.
    void closedPortAndOverlongText()
    {
        AppState state(Clock::system());
        frmRS232 rs(state);
        TestPage page;
        RecordingHost host;
        TesterLink link(state, rs, page, host);
        QElapsedTimer t;
        t.start();
        QString sts = QStringLiteral("STS");
        qint16 len = 3;
        // With the port closed, a command fails with 94 at once.
        QCOMPARE(link.SendTesterCommand(sts, sts, len), 94);
        QString big(4096, u'X');
        len = 0;
        // A 4096-character text also fails with 94.
        QCOMPARE(link.SendTesterCommand(big, QStringLiteral("WEB"), len), 94);
        // Neither failure waits out a reply window: both together take under 300 ms.
        QVERIFY(t.elapsed() < 300);
        // Each failed call still takes a number, so two calls leave TesterSeq at 2.
        QCOMPARE(link.TesterSeq(), qint16(2));
    }

    // An STS reply sets the tester lamp and the four module lamps; replies to other commands leave
    // them alone.
    void statusSetsLamps()
    {
        Rig rig;
        QVERIFY(rig.open);
        // STA=3 gives "Test". MS1..MS4 values 0001, 0002, 5 and 0000 map to Test, Done, Error and
        // Idle.
        rig.sim.scriptReplyText("AOKSTA=3,DEV=vk4410A,LGI=0,LGO=0,LOG=0000,MS1=0001,MS2=0002,"
                                "MS3=5,MS4=0000");
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.page.shpTesterStatus->fillColor(), QColor(0, 255, 0));
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Test"));
        // The expected lamp colours per position: blue, green, red, yellow.
        const QColor expected[4] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0),
                                    QColor(255, 255, 0)};
        const char *captions[4] = {"Test", "Done", "Error", "Idle"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rig.page.shpModuleStatus[i]->fillColor(), expected[i]);
            QCOMPARE(rig.page.lblModuleStatus[i]->text(), QString::fromLatin1(captions[i]));
        }
        // A reply to another command changes nothing on the page.
        rig.sim.scriptReplyText("AOKSTA=0,MS1=0,MS2=0,MS3=0,MS4=0000");
        // The same fields in an SRT reply are not read as a status, so the caption stays "Test".
        QCOMPARE(rig.send(QStringLiteral("SRT")), 0);
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Test"));
    }

    // The tick fetches one record per tick while the last status counts some held, and never more
    // than that count.
    void pollFetchesOneRecordPerTick()
    {
        Rig rig;
        QVERIFY(rig.open);
        for (int i = 0; i < 3; ++i)
            rig.sim.addRecord(withField(kRecord, "SSN", QByteArray::number(0x100 + i, 16)));
        rig.tester.tmrAutotest_Timer(); // no status yet: no record fetched
        QCOMPARE(rig.names(), QStringList({"STS"}));
        // The first tick's status teaches the link that three records are held.
        QCOMPARE(rig.link().status().LOG, QStringLiteral("0003"));
        // Each of the next three ticks adds exactly one list line.
        for (int tick = 1; tick <= 3; ++tick) {
            rig.tester.tmrAutotest_Timer();
            QCOMPARE(rig.lines().size(), tick);
        }
        // With the count at zero, the fifth tick asks only STS.
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.names(),
                 QStringList({"STS", "LOG", "STS", "LOG", "STS", "LOG", "STS", "STS"}));
        // The first line shows 0x100 as "00256".
        QCOMPARE(rig.lines().first().mid(16, 5), QStringLiteral("00256"));
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("3"));
        // The last good serial is the last record's, 0x102 = 258; the position-1 label shows the
        // same number padded to five digits.
        QCOMPARE(rig.page.lblStatsLastGoodSerialNumber->text(), QStringLiteral("258"));
        QCOMPARE(rig.page.lblModuleSerNum[0]->text(), QStringLiteral("00258"));
        QCOMPARE(rig.host.panel1(), QString());
    }

    // A tester that stays silent makes the tick retry, report a communication error, and then
    // recover on the next tick.
    void silentTesterGivesCommunicationError()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Three silent replies, which the tick uses up in its three tries.
        rig.sim.injectFault(fault(Fault::Silence), 3);
        QElapsedTimer t;
        t.start();
        rig.tester.tmrAutotest_Timer();
        const qint64 elapsed = t.elapsed();
        // The tick tried STS three times, each waiting out its reply window.
        QCOMPARE(rig.names(), QStringList({"STS", "STS", "STS"}));
        // Each wait is whole milliseconds of a clock that counts whole
        // milliseconds: up to one short of its half second in real time.
        QVERIFY2(elapsed >= 3 * (TesterLink::kReplyWaitMs - 1),
                 qPrintable(QString::number(elapsed)));
        // After three silent tries panel 1 shows the communication error.
        QCOMPARE(rig.host.panel1(), QStringLiteral("Communication Error"));
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("??"));
        // The next tick gets its status, clears panel 1 and shows "Idle".
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.host.panel1(), QString());
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Idle"));

        // Only Stop's commands are compared.
        rig.sim.clearCommands();
        rig.sim.injectFault(fault(Fault::Silence), 3);
        // Stop retries STP three times like the tick, with the same panel 1 text when all fail.
        rig.tester.cmdStop_Click();
        QCOMPARE(rig.names(), QStringList({"STP", "STP", "STP"}));
        QCOMPARE(rig.host.panel1(), QStringLiteral("Communication Error"));
    }

    void stopStopsTheRun()
    {
        Rig rig;
        QVERIFY(rig.open);
        // The run is started on the simulator side, without any command from the link.
        rig.sim.startRun(0x3);
        rig.tester.tmrAutotest_Timer();
        // The tick's status shows the run as "Test".
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Test"));
        // Stop ends the run with no error in panel 1, and the next status shows "Idle".
        rig.tester.cmdStop_Click();
        QCOMPARE(rig.host.panel1(), QString());
        QVERIFY(!rig.sim.running());
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.page.lblTesterStatus->text(), QStringLiteral("Idle"));
    }

    void lateRecordIsNotTakenAsStatus()
    {
        Rig rig;
        QVERIFY(rig.open);
        // With logging on, host.logged collects every logged record line.
        rig.host.logging = true;
        rig.sim.addRecord(kRecord);
        // This first tick only learns from the status that one record is held.
        rig.tester.tmrAutotest_Timer();
        // Clearing leaves only the second tick's commands in names().
        rig.sim.clearCommands();
        // The record comes in the status's wait; the status itself is lost,
        // so that try fails, but the record the tester has dropped is kept.
        rig.sim.injectFault(fault(Fault::Late, 600), 1);
        rig.sim.injectFault(fault(Fault::Silence), 1);
        rig.tester.tmrAutotest_Timer();
        // The late LOG fails, the first STS meets the record and no status, and the retry gets the
        // status.
        QCOMPARE(rig.names(), QStringList({"LOG", "STS", "STS"}));
        QCOMPARE(rig.lines().size(), 1);
        // kRecord's serial appears as 06699.
        QCOMPARE(rig.lines().first().mid(16, 5), QStringLiteral("06699"));
        QCOMPARE(rig.host.logged.size(), 1);
        // The logged line starts with date, time and serial, separated by apostrophes.
        QVERIFY(rig.host.logged.first().startsWith("DAT=10/03/15'TME=12:34:56'GSN=06699'"));
        QCOMPARE(rig.link().recordsTaken(), 1);
        QCOMPARE(rig.link().statistics().lModulesTested, 1);
        QCOMPARE(rig.link().statistics().lModulesPassed, 1);
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("1"));
        // The second STS reports the tester empty, so no further fetch follows.
        QCOMPARE(rig.link().status().LOG, QStringLiteral("0000"));
        QCOMPARE(rig.host.panel1(), QString());
        // Nothing more comes, and nothing is counted again.
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.lines().size(), 1);
        QCOMPARE(rig.link().recordsTaken(), 1);
    }

    // A record reply that comes after its fetch's wait has ended, before the
    // next command: the tester dropped it when it sent it, so the next
    // command keeps it, once. One begun in the wait is awaited until whole.
    void recordBetweenWaitsIsKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("inItsOwnWait");
        // Late by 650 ms, the whole frame comes after the 500 ms wait. Split at 250 ms with 80
        // bytes, the frame begins inside the wait.
        QTest::newRow("whole, late") << int(Fault::Late) << 650 << 0 << false;
        QTest::newRow("begun in the wait") << int(Fault::Split) << 250 << 80 << true;
    }
    void recordBetweenWaitsIsKept()
    {
        QFETCH(int, kind);
        QFETCH(int, ms);
        QFETCH(int, bytes);
        QFETCH(bool, inItsOwnWait);
        Rig rig;
        QVERIFY(rig.open);
        rig.host.logging = true;
        rig.sim.addRecord(kRecord);
        // The second argument 1 confines the fault to the next command, the LOG.
        rig.sim.injectFault(fault(Fault::Kind(kind), ms, bytes), 1);
        // The late record fails its LOG with 94, while the one begun in the wait is awaited and
        // returns 0.
        QCOMPARE(rig.send(QStringLiteral("LOG")), inItsOwnWait ? 0 : 94);
        QCOMPARE(rig.lines().size(), inItsOwnWait ? 1 : 0);
        // 1200 ms lets even the late frame reach the port before STS goes out.
        QTest::qWait(1200);
        // STS succeeds and the record held in the port counts as taken, whichever way it came.
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.lines().size(), 1);
        QCOMPARE(rig.lines().first().mid(16, 5), QStringLiteral("06699"));
        QCOMPARE(rig.host.logged.size(), 1);
        QCOMPARE(rig.link().recordsTaken(), 1);
        QCOMPARE(rig.link().statistics().lModulesTested, 1);
        // Nothing is kept twice.
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 97);
        QCOMPARE(rig.lines().size(), 1);
        QCOMPARE(rig.link().recordsTaken(), 1);
    }

    // How replies are taken, through the port: one exchange at a time, a
    // command's reply the first whole frame in its wait, whatever its number;
    // a record only from the answer to a LOG, once; a command's reply
    // whatever follows its "AOK"; nothing on the line dropped unread; a frame
    // joined over two waits; a broken record told in panel 1.
    // Steps: a command name is sent (CTE and WEB with a text of theirs),
    // "step X" is a whole step of X, "tick" a poll tick, "wait N" lets N ms
    // pass, "own numbers"
    // and "one behind" change how the tester numbers its replies, "raw" writes
    // the last record frame for the last command's number at once (no event
    // runs before the next step), "raw S" one with serial S (hex), "raw00 S"
    // one numbered 00, "broken S" one with serial S and a wrong checksum.
    void replyTable_data()
    {
        // setup configures the simulator per row; steps is the step script; results holds the
        // codes or ok/failed of the steps that produce one.
        QTest::addColumn<SimSetup>("setup");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("results");
        // serials are the five-digit serials expected in the list, in order; the record, log and
        // tested counts must all equal their count.
        QTest::addColumn<QStringList>("serials"); // of the results list
        // told is the one record text that panel 1 must have shown, or empty for none.
        QTest::addColumn<QString>("told");        // a record text in panel 1
        // r1 and r2 differ only in serial: 0x100 = 256 and 0x101 = 257.
        const QByteArray r1 = withField(kRecord, "SSN", "0100");
        const QByteArray r2 = withField(kRecord, "SSN", "0101");
        // Three statuses before the other steps, each expected to return 0.
        const QStringList learn = {"STS", "STS", "STS"};
        const QStringList ok3 = {"0", "0", "0"};
        const QString unreadable = QStringLiteral("Unreadable Test Record");
        const QString notTaken = QStringLiteral("Test Record Not Taken");

        // The tester echoes the configuration after its AOK; the step must still succeed.
        QTest::newRow("CTE echoed after its AOK")
            << SimSetup([](TesterSimulator &t) { t.setEchoConfiguration(true); })
            << QStringList{"CTE", "step CTE"} << QStringList{"0", "ok"} << QStringList{}
            << QString();
        // Fields after the AOK of SRT do not stop the reply from being accepted.
        QTest::newRow("SRT with a time and date after its AOK") << SimSetup([](TesterSimulator &t) {
            t.setReplyFields("SRT", "TME=12:00:00,DAT=10/03/15");
        }) << QStringList{"CTE", "WEB", "SRT"} << ok3 << QStringList{}
                                                                << QString();
        // A record is never an acceptance, whatever comes before its fields:
        // set aside, its serial numbers noted.
        QTest::newRow("STP answered with a record")
            << SimSetup([](TesterSimulator &t) { t.setReplyFields("STP", kRecord); })
            << (learn + QStringList{"STP"}) << (ok3 + QStringList{"94"}) << QStringList{}
            << notTaken;
        // A status that carries a MOD field is still a status: both STS succeed.
        QTest::newRow("status with a record's field") << SimSetup([](TesterSimulator &t) {
            for (int i = 0; i < 2; ++i)
                t.scriptReplyText("AOKSTA=0,DEV=vk4410A,LGI=0,LGO=0,LOG=0000,MS1=0000,"
                                  "MS2=0000,MS3=0000,MOD=1,MS4=0000");
        }) << QStringList{"STS", "STS"} << QStringList{"0", "0"}
                                                      << QStringList{} << QString();
        // A late reply is no reply to the next command: each try of a step
        // whose replies come late fails.
        QTest::newRow("late replies, CTE refused") << SimSetup([](TesterSimulator &t) {
            // Every start command is answered 700 ms late, past each try's wait.
            for (const char *c : {"STP", "CTE", "WEB", "SRT"})
                t.setReplyDelay(c, 700);
            Fault refused = fault(Fault::Error);
            refused.code = "02";
            // With -1 the CTE refusal holds for every try; the 800 ms wait lets the last late
            // reply pass before STS.
            t.injectFault(forCommand(refused, "CTE"), -1);
        }) << (learn + QStringList{"step STP", "step CTE", "wait 800", "STS"})
                                                   << (ok3 + QStringList{"failed", "failed", "0"})
                                                   << QStringList{} << QString();
        // The tester numbers each reply one behind its command; all four steps and both records
        // still go through.
        QTest::newRow("replies numbered one behind")
            << SimSetup([r1, r2](TesterSimulator &t) {
                   t.setSequenceLag(1);
                   t.addRecord(r1);
                   t.addRecord(r2);
               })
            << (learn + QStringList{"step STP", "step CTE", "step WEB", "step SRT", "LOG", "LOG",
                                    "STS", "LOG"})
            << (ok3 + QStringList{"ok", "ok", "ok", "ok", "0", "0", "0", "97"})
            << QStringList{"00256", "00257"} << QString();
        // The late LOG fails with 94, and the record is then taken by the next STS exchange.
        QTest::newRow("own numbers, LOG answered late") << SimSetup([r1](TesterSimulator &t) {
            t.setOwnSequence(true);
            t.addRecord(r1);
            t.injectFault(forCommand(fault(Fault::Late, 700), "LOG"));
        }) << (learn + QStringList{"LOG", "STS", "STS"}) << (ok3 + QStringList{"94", "0", "0"})
                                                        << QStringList{"00256"} << QString();
        // Begun in its wait, the answer is awaited until it is whole.
        QTest::newRow("LOG answer in pieces, the last after its half second")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   Fault pieces = forCommand(fault(Fault::Pieces), "LOG");
                   // The second number of each pair is when the piece goes out: the first starts
                   // at once, inside the wait, and the last comes at 700 ms.
                   pieces.pieces = {{30, 0}, {60, 300}, {200, 700}};
                   t.injectFault(pieces);
               })
            << QStringList{"LOG", "STS", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256"} << QString();
        // Begun after its wait, it is still the fetch's, taken before the
        // next command goes out.
        QTest::newRow("LOG answer in pieces, begun after its half second")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   Fault pieces = forCommand(fault(Fault::Pieces), "LOG");
                   // The first piece goes out at 550 ms, after the wait, so LOG fails and the next
                   // STS takes the whole frame.
                   pieces.pieces = {{30, 550}, {60, 650}, {200, 750}};
                   t.injectFault(pieces);
               })
            << QStringList{"LOG", "STS", "STS"} << QStringList{"94", "0", "0"}
            << QStringList{"00256"} << QString();
        for (int ms : {0, 10}) {
            // A second copy of the LOG answer, either at once or 10 ms later, is taken once.
            QTest::addRow("LOG answer twice, %d ms apart", ms)
                << SimSetup([r1, ms](TesterSimulator &t) {
                       t.addRecord(r1);
                       t.injectFault(forCommand(fault(Fault::Twice, ms), "LOG"));
                   })
                << QStringList{"LOG", "STS"} << QStringList{"0", "0"} << QStringList{"00256"}
                << QString();
        }
        QTest::newRow("LOG answer twice, late") << SimSetup([r1, r2](TesterSimulator &t) {
            t.addRecord(r1);
            t.addRecord(r2);
            t.injectFault(forCommand(fault(Fault::Late, 600), "LOG"));
            // The first LOG's answer is late and the second LOG's comes twice; each record is
            // listed once.
            t.injectFault(forCommand(fault(Fault::Twice, 0), "LOG"));
        }) << QStringList{"LOG", "LOG", "STS"} << QStringList{"94", "0", "0"}
                                                << QStringList{"00256", "00257"} << QString();
        QTest::newRow("STS answer twice, then LOG") << SimSetup([r1](TesterSimulator &t) {
            t.addRecord(r1);
            // The second copy of STS's answer is no answer to LOG; LOG takes the record, and the
            // second LOG finds the tester empty.
            t.injectFault(forCommand(fault(Fault::Twice, 0), "STS"));
        }) << QStringList{"STS", "LOG", "LOG"} << QStringList{"0", "0", "97"}
                                                    << QStringList{"00256"} << QString();
        QTest::newRow("WEB answer twice, SRT refused") << SimSetup([](TesterSimulator &t) {
            t.injectFault(forCommand(fault(Fault::Twice, 0), "WEB"));
            Fault refused = fault(Fault::Error);
            refused.code = "02";
            // The doubled WEB reply does not make SRT look accepted; the refusal "!!!02" still
            // gives 95.
            t.injectFault(forCommand(refused, "SRT"));
        }) << QStringList{"CTE", "WEB", "SRT"} << QStringList{"0", "0", "95"}
                                                       << QStringList{} << QString();
        // A copy that comes after its exchange, in the next command's wait,
        // is no reply to that command: the next command's own reply after it
        // is. Alone in the wait, a frame equal to the last one taken is the
        // reply (every reply 00, two equal records below).
        QTest::newRow("LOG answer again 40 ms later, then the next LOG's")
            << SimSetup([r1, r2](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.addRecord(r2);
                   // A copy 40 ms after the first LOG's answer, with the next LOG's own answer
                   // after it.
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "LOG"));
               })
            << QStringList{"LOG", "LOG", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256", "00257"} << QString();
        QTest::newRow("LOG answer again 40 ms later, the next LOG's late")
            << SimSetup([r1, r2](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.addRecord(r2);
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "LOG"));
                   // The second LOG's answer comes 600 ms late, inside the next STS's wait; both
                   // records are still taken once.
                   t.injectFault(forCommand(fault(Fault::Late, 600), "LOG"));
               })
            << QStringList{"LOG", "LOG", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256", "00257"} << QString();
        QTest::newRow("LOG answer again 40 ms later, then none")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   // With one record only, the copy of its answer is no second record: LOG returns
                   // 97.
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "LOG"));
               })
            << QStringList{"LOG", "LOG"} << QStringList{"0", "97"} << QStringList{"00256"}
            << QString();
        // With every reply numbered 00, two equal replies in a row are each their own command's
        // reply.
        QTest::newRow("every reply 00, equal replies in turn")
            << SimSetup([](TesterSimulator &t) { t.setOwnSequence(true, 0, 1); })
            << QStringList{"STP", "STP", "STS", "STS"} << QStringList{"0", "0", "0", "0"}
            << QStringList{} << QString();
        QTest::newRow("every reply 00, STP answer again 40 ms later, CTE refused")
            << SimSetup([](TesterSimulator &t) {
                   t.setOwnSequence(true, 0, 1);
                   // A copy of STP's AOK numbered 00 must not make the refused CTE look accepted.
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "STP"));
                   Fault refused = fault(Fault::Error);
                   refused.code = "02";
                   t.injectFault(forCommand(refused, "CTE"));
               })
            << QStringList{"STP", "CTE"} << QStringList{"0", "95"} << QStringList{} << QString();
        // Every reply 00: three modules tested at one position give three
        // equal records, each its own LOG's answer, sent again or not; a
        // copy of one is never a record, nor a reply to what comes after.
        for (int copyMs : {0, 40}) {
            // Three equal records at one position, each its LOG's answer, with or without a copy
            // 40 ms later.
            QTest::addRow("every reply 00, three equal records%s",
                          copyMs ? ", each again 40 ms later" : "")
                << SimSetup([r1, copyMs](TesterSimulator &t) {
                       t.setOwnSequence(true, 0, 1);
                       for (int i = 0; i < 3; ++i)
                           t.addRecord(r1);
                       if (copyMs)
                           t.injectFault(forCommand(fault(Fault::Twice, copyMs), "LOG"), -1);
                   })
                << QStringList{"LOG", "LOG", "LOG", "LOG"} << QStringList{"0", "0", "0", "97"}
                << QStringList{"00256", "00256", "00256"} << QString();
            // The same three records fetched by poll ticks; steps give no codes here, so results
            // stay empty.
            QTest::addRow("every reply 00, three equal records polled%s",
                          copyMs ? ", each again 40 ms later" : "")
                << SimSetup([r1, copyMs](TesterSimulator &t) {
                       t.setOwnSequence(true, 0, 1);
                       for (int i = 0; i < 3; ++i)
                           t.addRecord(r1);
                       if (copyMs)
                           t.injectFault(fault(Fault::Twice, copyMs), -1);
                   })
                << QStringList{"tick", "tick", "tick", "tick", "tick"} << QStringList{}
                << QStringList{"00256", "00256", "00256"} << QString();
            // The second record comes 600 ms late; with the first's copy present, the second LOG
            // may return 0 or 94 depending on timing.
            QTest::addRow("every reply 00, equal records, the second late%s",
                          copyMs ? ", the first again 40 ms later" : "")
                << SimSetup([r1, copyMs](TesterSimulator &t) {
                       t.setOwnSequence(true, 0, 1);
                       t.addRecord(r1);
                       t.addRecord(r1);
                       t.injectFault(
                           forCommand(fault(copyMs ? Fault::Twice : Fault::None, copyMs), "LOG"));
                       t.injectFault(forCommand(fault(Fault::Late, 600), "LOG"));
                   })
                // The second LOG's code tells where the copy came: in its
                // wait (held, then taken) or still in the first's.
                << QStringList{"LOG", "LOG", "LOG"}
                << QStringList{"0", copyMs ? "0|94" : "94", "97"} << QStringList{"00256", "00256"}
                << QString();
        }
        // A copy of STP's "AOK" in CTE's wait is no acceptance of CTE.
        for (int cteMs : {200, 600}) {
            // A copy of STP's AOK in CTE's wait, with CTE's refusal coming 200 or 600 ms later,
            // leaves CTE's step failed.
            QTest::addRow("every reply 00, STP answer again 40 ms later, CTE refused %d ms later",
                          cteMs)
                << SimSetup([cteMs](TesterSimulator &t) {
                       t.setOwnSequence(true, 0, 1);
                       t.injectFault(forCommand(fault(Fault::Twice, 40), "STP"));
                       Fault refused = fault(Fault::Error);
                       refused.code = "02";
                       t.injectFault(forCommand(refused, "CTE"), -1);
                       t.setReplyDelay("CTE", cteMs);
                   })
                << QStringList{"STP", "step CTE"} << QStringList{"0", "failed"} << QStringList{}
                << QString();
        }
        // CTE answered at 600 ms, after a copy of STP's AOK, is still accepted.
        QTest::newRow("every reply 00, STP answer again 40 ms later, CTE accepted late")
            << SimSetup([](TesterSimulator &t) {
                   t.setOwnSequence(true, 0, 1);
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "STP"));
                   t.setReplyDelay("CTE", 600);
               })
            << QStringList{"STP", "CTE"} << QStringList{"0", "0"} << QStringList{} << QString();
        // A broken record after the copy was the fetch's: the copy is no
        // record of its.
        QTest::newRow("LOG answer again 60 ms later, the next LOG's with a wrong checksum")
            << SimSetup([r1, r2](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.addRecord(r2);
                   // A copy 60 ms after the first LOG, then the next LOG's answer with a wrong
                   // checksum: 94 and "Unreadable Test Record".
                   t.injectFault(forCommand(fault(Fault::Twice, 60), "LOG"));
                   t.injectFault(forCommand(fault(Fault::WrongChecksum), "LOG"));
               })
            << QStringList{"LOG", "LOG", "STS"} << QStringList{"0", "94", "0"}
            << QStringList{"00256"} << unreadable;
        QTest::newRow("LOG answer again 60 ms later, the next LOG's late with a wrong checksum")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.injectFault(forCommand(fault(Fault::Twice, 60), "LOG"));
                   // The next LOG is silent; a broken frame with serial 0101 is written
                   // afterwards, and only the unreadable text is shown.
                   t.injectFault(forCommand(fault(Fault::Silence), "LOG"));
               })
            << QStringList{"LOG", "LOG", "broken 0101", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256"} << unreadable;
        QTest::newRow("every reply 00, STP answer again 40 ms later, CTE's with a wrong checksum")
            << SimSetup([](TesterSimulator &t) {
                   t.setOwnSequence(true, 0, 1);
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "STP"));
                   // A copy of STP's AOK, then CTE's own reply with a wrong checksum: CTE fails
                   // with 94.
                   t.injectFault(forCommand(fault(Fault::WrongChecksum), "CTE"));
               })
            << QStringList{"STP", "CTE"} << QStringList{"0", "94"} << QStringList{} << QString();
        QTest::newRow("every reply 00, LOG answer again 40 ms later, then none 200 ms later")
            << SimSetup([r1](TesterSimulator &t) {
                   t.setOwnSequence(true, 0, 1);
                   t.addRecord(r1);
                   t.injectFault(forCommand(fault(Fault::Twice, 40), "LOG"));
                   // The copy comes 40 ms late and the next LOG's answer 200 ms late; with no
                   // second record, that LOG returns 97.
                   t.injectFault(forCommand(fault(Fault::Late, 200), "LOG"));
               })
            << QStringList{"LOG", "LOG", "STS"} << QStringList{"0", "97", "0"}
            << QStringList{"00256"} << QString();
        // Testers that number their replies as they like.
        for (bool lag : {false, true}) {
            // The same two equal records, fetched under either numbering.
            QTest::addRow("two equal records fetched, %s",
                          lag ? "numbers one behind" : "every reply 00")
                << SimSetup([r1, lag](TesterSimulator &t) {
                       if (lag)
                           t.setSequenceLag(1);
                       else
                           t.setOwnSequence(true, 0, 1);
                       t.addRecord(r1);
                       t.addRecord(r1);
                   })
                << QStringList{"LOG", "LOG", "STS"} << QStringList{"0", "0", "0"}
                << QStringList{"00256", "00256"} << QString();
        }
        // The tester switches to its own numbers after the three statuses; LOG and STS still
        // succeed.
        QTest::newRow("numbers change midway")
            << SimSetup([r1](TesterSimulator &t) { t.addRecord(r1); })
            << (learn + QStringList{"own numbers", "LOG", "STS"}) << (ok3 + QStringList{"0", "0"})
            << QStringList{"00256"} << QString();
        // After the switch, a late LOG answer gives 94 and the record arrives in the next STS
        // exchange.
        QTest::newRow("numbers change midway, LOG answered late")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.injectFault(forCommand(fault(Fault::Late, 700), "LOG"));
               })
            << (learn + QStringList{"own numbers", "LOG", "STS"}) << (ok3 + QStringList{"94", "0"})
            << QStringList{"00256"} << QString();
        // The numbering falls one behind midway; the second LOG finds nothing.
        QTest::newRow("numbers fall one behind")
            << SimSetup([r1](TesterSimulator &t) { t.addRecord(r1); })
            << (learn + QStringList{"one behind", "LOG", "LOG"}) << (ok3 + QStringList{"0", "97"})
            << QStringList{"00256"} << QString();
        QTest::newRow("late STP reply with a record's fields, then LOG")
            << SimSetup([](TesterSimulator &t) {
                   t.setReplyFields("STP", kRecord);
                   // STP's reply carries a record's fields and comes 550 ms late; it is not taken,
                   // and "Test Record Not Taken" is shown.
                   t.setReplyDelay("STP", 550);
               })
            << QStringList{"STP", "LOG"} << QStringList{"94", "97"} << QStringList{} << notTaken;
        // A record written outside any LOG is set aside and shown as not taken.
        QTest::newRow("record that answers no LOG")
            << SimSetup([](TesterSimulator &) {}) << QStringList{"STS", "raw", "STS"}
            << QStringList{"0", "0"} << QStringList{} << notTaken;
        // A copy of a record taken is no record set aside, whenever it comes.
        QTest::newRow("LOG answer again 100 ms later, after the status")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   // A copy 100 ms after the first LOG's answer, arriving after the status, is not
                   // set aside.
                   t.injectFault(forCommand(fault(Fault::Twice, 100), "LOG"));
               })
            << QStringList{"LOG", "STS", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256"} << QString();
        QTest::newRow("every reply 00, LOG answer again after the status's exchange")
            << SimSetup([r1](TesterSimulator &t) {
                   // A frame numbered 00 equal to the taken record, written after STS, is ignored
                   // like a copy.
                   t.setOwnSequence(true, 0, 1);
                   t.addRecord(r1);
               })
            << QStringList{"LOG", "STS", "raw00 0100", "STS"} << QStringList{"0", "0", "0"}
            << QStringList{"00256"} << QString();
        // The same late copy under poll ticks is not counted again.
        QTest::newRow("LOG answer again 100 ms later, polled")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.injectFault(forCommand(fault(Fault::Twice, 100), "LOG"));
               })
            << QStringList{"tick", "tick", "tick"} << QStringList{} << QStringList{"00256"}
            << QString();
        QTest::newRow("LOG answer on the line before the next send")
            << SimSetup([r1](TesterSimulator &t) {
                   t.addRecord(r1);
                   // The LOG is silent; "raw" then writes kRecord, with serial 06699, for LOG's
                   // number before STS goes out, and STS takes it.
                   t.injectFault(forCommand(fault(Fault::Silence), "LOG"));
               })
            << QStringList{"LOG", "raw", "STS"} << QStringList{"94", "0"} << QStringList{"06699"}
            << QString();
        QTest::newRow("LOG answer with a wrong checksum") << SimSetup([r1](TesterSimulator &t) {
            t.addRecord(r1);
            // A record with a wrong checksum fails its LOG and is reported unreadable, not taken.
            t.injectFault(forCommand(fault(Fault::WrongChecksum), "LOG"));
        }) << QStringList{"LOG", "STS"} << QStringList{"94", "0"}
                                                          << QStringList{} << unreadable;
        QTest::newRow("LOG answer cut off by the next frame") << SimSetup([r1](TesterSimulator &t) {
            // The record's frame lacks its CR, so STS's frame runs into it; LOG fails and the
            // record is reported unreadable.
            t.scriptReplyBytes(replyFrame(0, "AOK" + r1).chopped(1));
        }) << QStringList{"LOG", "STS"} << QStringList{"94", "0"}
                                                              << QStringList{} << unreadable;
        QTest::newRow("two records run together, checksum right")
            << SimSetup([r1, r2](TesterSimulator &t) {
                   t.addRecord(r1);
                   t.addRecord(r2);
                   t.injectFault(forCommand(fault(Fault::Silence), "LOG"));
                   // Two records joined with a checksum that holds over both; the second LOG still
                   // gets r2, and the joined frame is shown as unreadable.
                   const QByteArray merged = mergedRecords(r1, r2);
                   QVERIFY(!merged.isEmpty());
                   t.scriptReplyBytes(merged);
               })
            << QStringList{"LOG", "LOG"} << QStringList{"94", "0"} << QStringList{"00257"}
            << unreadable;
        QTest::newRow("late answer of an earlier LOG") << SimSetup([r1, r2](TesterSimulator &t) {
            t.addRecord(r1);
            t.addRecord(r2);
            // The first LOG's answer comes 700 ms late; both records are taken, each once.
            t.injectFault(forCommand(fault(Fault::Late, 700), "LOG"));
        }) << (learn + QStringList{"LOG", "LOG"}) << (ok3 + QStringList{"94", "0"})
                                                       << QStringList{"00256", "00257"}
                                                       << QString();
        // Noise before a reply never spoils it.
        QTest::newRow("noise before the LOG answer") << SimSetup([r1](TesterSimulator &t) {
            t.addRecord(r1);
            // 20 ms late, preceded by stray bytes with lone ESC characters and a CR LF.
            Fault noisy = forCommand(fault(Fault::Late, 20), "LOG");
            noisy.noise = QByteArray("\x1b"
                                     "0\r\n\x1b",
                                     5);
            t.injectFault(noisy);
        }) << QStringList{"LOG", "STS"} << QStringList{"0", "0"}
                                                     << QStringList{"00256"} << QString();
    }
    void replyTable()
    {
        QFETCH(SimSetup, setup);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, results);
        QFETCH(QStringList, serials);
        QFETCH(QString, told);
        Rig rig;
        QVERIFY(rig.open);
        // Logging on makes host.logged count each record taken.
        rig.host.logging = true;
        setup(rig.sim);
        QStringList got;
        for (const QString &step : steps) {
            // Steps that only act (tick, number changes, wait, broken, raw) add nothing to got.
            if (step == QLatin1String("tick")) {
                rig.tester.tmrAutotest_Timer();
            } else if (step == QLatin1String("own numbers")) {
                rig.sim.setOwnSequence(true);
            } else if (step == QLatin1String("one behind")) {
                rig.sim.setSequenceLag(1);
            } else if (step.startsWith(QLatin1String("wait "))) {
                QTest::qWait(step.mid(5).toInt());
            } else if (step.startsWith(QLatin1String("broken "))) {
                // TesterSeq is the next number, so the last command's is one less modulo 256: with
                // TesterSeq 3 the frame gets number 2, and with 0 it gets 255.
                const int seq = (rig.link().TesterSeq() + 255) % 256;
                QByteArray frame =
                    replyFrame(seq, "AOK" + withField(kRecord, "SSN", step.mid(7).toLatin1()));
                // The second-to-last byte is the checksum's low digit; changing it between '0' and
                // '1' makes the checksum wrong.
                frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
                rig.sim.sendRaw(frame);
            } else if (step.startsWith(QLatin1String("raw"))) {
                const bool zero = step.startsWith(QLatin1String("raw00"));
                // "raw00" always uses number 00; "raw" uses the last command's number.
                const int seq = zero ? 0 : (rig.link().TesterSeq() + 255) % 256;
                // Skips "raw00 " or "raw "; an empty serial sends kRecord unchanged.
                const QByteArray serial = step.mid(zero ? 6 : 4).toLatin1();
                rig.sim.sendRaw(replyFrame(
                    seq, "AOK" + (serial.isEmpty() ? kRecord : withField(kRecord, "SSN", serial))));
            } else if (step.startsWith(QLatin1String("step "))) {
                const QString name = step.mid(5);
                // CTE and WEB are sent with full texts; other names are sent as they stand.
                const QString text = name == QLatin1String("CTE") ? QString::fromLatin1(kEchoedCte)
                                     : name == QLatin1String("WEB")
                                         ? QStringLiteral("WEBADD=0,BYT=1,DAT=FF")
                                         : name;
                // RunStep calls the lambda to fill in the command text; its result is ok or failed
                // after RunStep's own retries.
                const bool ok = rig.tester.RunStep(name, [&text](QString &t) {
                    t = text;
                    return true;
                });
                got << (ok ? QStringLiteral("ok") : QStringLiteral("failed"));
            } else {
                const QString text = step == QLatin1String("CTE") ? QString::fromLatin1(kEchoedCte)
                                     : step == QLatin1String("WEB")
                                         ? QStringLiteral("WEBADD=0,BYT=1,DAT=FF")
                                         : step;
                // The step's text and name go to send, which returns the link's code, for example
                // "0" or "94".
                got << QString::number(rig.send(text, step));
            }
        }
        // A result may name alternatives ("0|94") where the machine's
        // timing decides between two sound outcomes.
        QCOMPARE(got.size(), results.size());
        // Each code must be one of its result's alternatives separated by '|'.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(
                results[i].split(u'|').contains(got[i]),
                qPrintable(QStringLiteral("step %1: %2, not %3").arg(i).arg(got[i], results[i])));
        // Columns 16..20 of each list line hold the serial.
        QStringList listed;
        for (const QString &line : rig.lines())
            listed << line.mid(16, 5);
        QCOMPARE(listed, serials);
        // Records taken, lines logged and modules tested must all match the number of records
        // listed, so nothing was counted twice or missed.
        QCOMPARE(rig.link().recordsTaken(), qint64(serials.size()));
        QCOMPARE(rig.host.logged.size(), serials.size());
        QCOMPARE(rig.link().statistics().lModulesTested, qint64(serials.size()));
        // Only these three texts are about records; other panel texts do not count.
        const QStringList recordTexts = {QStringLiteral("Unreadable Test Record"),
                                         QStringLiteral("Invalid Test Record"),
                                         QStringLiteral("Test Record Not Taken")};
        QStringList said;
        for (const QString &text : rig.host.panel)
            if (recordTexts.contains(text))
                said << text;
        // Exactly one record text, the expected one, or none at all.
        QCOMPARE(said, told.isEmpty() ? QStringList() : QStringList{told});
    }

    // Start's fetch asks the tester's count itself and, while it fetches
    // more than a few, shows in panel 1 how far it has come.
    void startFetchShowsHowFarItHasCome_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<QStringList>("shown"); // progress texts in panel 1
        // Four records are too few to show progress; 67 give one text for each count from 0 to 67.
        QTest::newRow("a few") << 4 << QStringList{};
        QStringList shown;
        for (int i = 0; i <= 67; ++i)
            shown << QStringLiteral("Fetching Test Records: %1 of 67").arg(i);
        QTest::newRow("67") << 67 << shown;
    }
    void startFetchShowsHowFarItHasCome()
    {
        QFETCH(int, held);
        QFETCH(QStringList, shown);
        Rig rig;
        QVERIFY(rig.open);
        // Clearing commands and panel afterwards leaves only the fetch's own activity to compare.
        rig.tester.tmrAutotest_Timer(); // the tester holds nothing yet
        // Serials 0x100 upwards, in hex.
        for (int i = 0; i < held; ++i)
            rig.sim.addRecord(withField(kRecord, "SSN", QByteArray::number(0x100 + i, 16)));
        rig.sim.clearCommands();
        rig.host.panel.clear();
        // The fetch returns how many records it took.
        QCOMPARE(rig.tester.FetchStoredRecords().fetched, qint64(held));
        // One STS first, one LOG per record, and one more command after them.
        QCOMPARE(rig.names().size(), 1 + held + 1);
        QCOMPARE(rig.names().first(), QStringLiteral("STS"));
        QCOMPARE(rig.link().recordsTaken(), held);
        // The simulator holds nothing after the fetch.
        QCOMPARE(rig.sim.storedRecords(), 0);
        QStringList progress = rig.host.panel;
        // Blank panel texts are dropped so that only progress texts are compared.
        progress.removeAll(QString());
        QCOMPARE(progress, shown);
        QCOMPARE(rig.host.panel1(), QString());
    }

    void emptyAndBareRecordReplies()
    {
        Rig rig;
        QVERIFY(rig.open);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 97); // ???EMPTY
        // "AOK" with no record field is no record: nothing is counted.
        rig.sim.injectFault(fault(Fault::BareAok));
        // AOK with nothing after it fails with 94 and is shown as invalid.
        QCOMPARE(rig.send(QStringLiteral("LOG")), 94);
        QCOMPARE(rig.host.panel1(), QStringLiteral("Invalid Test Record"));
        QVERIFY(rig.lines().isEmpty());
        QCOMPARE(rig.link().statistics().lModulesTested, 0);
        QCOMPARE(rig.link().recordsTaken(), 0);
        // The tested label stays blank instead of "0".
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QString());
        QVERIFY(rig.link().record()[TestRecord::TME].isEmpty());
    }

    // A record reply with fields that cannot be read is kept: listed with
    // those fields blank, logged with their text as received, counted as
    // tested, and passed only on a readable passing status; panel 1 names
    // the fields.
    void unreadableRecordsAreKept_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("moduleLabel"); // of position 1
        QTest::addColumn<QString>("lastGood");
        // Panel 1 shows this prefix followed by the names of the unreadable fields.
        const QString none = QStringLiteral("Unreadable Test Record Fields: ");
        // After a passed record of 00256 at position 1.
        QTest::newRow("MOD with a blank") << withField(kRecord, "MOD", " 2") << none + "MOD"
                                          << "MOD= 2" << true << "00256"
                                          << "256";
        // An empty or too-large status cannot be read and does not count as a pass.
        QTest::newRow("STS empty") << withField(kRecord, "STS", "") << none + "STS"
                                   << "STS=" << false << "00256"
                                   << "256";
        QTest::newRow("STS above FFFF") << withField(kRecord, "STS", "10001") << none + "STS"
                                        << "STS=10001" << false << "00256"
                                        << "256";
        // A missing field is logged as empty, with its name still written.
        QTest::newRow("STS missing") << QByteArray(kRecord).replace("STS=0001,", "") << none + "STS"
                                     << "'STS='" << false << "00256"
                                     << "256";
        QTest::newRow("TME empty") << withField(kRecord, "TME", "") << none + "TME"
                                   << "'TME='" << true << "06699"
                                   << "6699";
        // The apostrophe separates logged fields, so inside a value it is written as \x27.
        QTest::newRow("TME with apostrophe")
            << withField(kRecord, "TME", "12'34'56") << none + "TME"
            << "'TME=12\\x2734\\x2756'" << true << "06699"
            << "6699";
        // A non-ASCII byte is logged as received.
        QTest::newRow("DAT non-ASCII") << withField(kRecord, "DAT",
                                                    "15\xB0"
                                                    "03")
                                       << none + "DAT"
                                       << QString::fromLatin1("DAT=15\xB0"
                                                              "03'")
                                       << true << "06699"
                                       << "6699";
        // Passed at position 1, but with no serial number to show.
        QTest::newRow("SSN of nine hex digits")
            << withField(kRecord, "SSN", "000001A2B") << none + "SSN"
            << "'GSN=000001A2B'" << true << ""
            << "";
        // Both missing fields are named in panel 1, in the order they appear in the record.
        QTest::newRow("TVC and PBV missing")
            << QByteArray(kRecord).replace("TVC=0CE4,", "").replace("PBV=3841,", "")
            << none + "TVC, PBV"
            << "'TVC='MVC=3400'" << true << "06699"
            << "6699";
    }
    void unreadableRecordsAreKept()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, panel);
        QFETCH(QString, logged);
        QFETCH(bool, passed);
        QFETCH(QString, moduleLabel);
        QFETCH(QString, lastGood);
        Rig rig;
        QVERIFY(rig.open);
        rig.host.logging = true;
        // A good record before it: nothing of it may stay on as new.
        rig.sim.addRecord(withField(kRecord, "SSN", "0100"));
        rig.sim.addRecord(text);
        for (int tick = 0; tick < 3; ++tick)
            rig.tester.tmrAutotest_Timer();
        // Two ticks take one record each; the third finds none left.
        QCOMPARE(rig.names(), QStringList({"STS", "LOG", "STS", "LOG", "STS"}));
        QCOMPARE(rig.host.panel1(), panel);

        QCOMPARE(rig.lines().size(), 2);
        const QString line = rig.lines()[1];
        // The second list line equals ListLine of the kept record.
        QCOMPARE(line, rig.link().record().ListLine());
        // Blank fields keep the line at the width of a good one.
        QCOMPARE(line.size(), rig.lines()[0].size());
        QVERIFY(line.endsWith(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")));

        QCOMPARE(rig.host.logged.size(), 2);
        QVERIFY2(rig.host.logged[1].contains(logged), qPrintable(rig.host.logged[1]));
        // Every logged line has 20 fields, even when some are missing from the record.
        QCOMPARE(rig.host.logged[1].count(u'='), 20);

        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("2"));
        // A readable passing status counts as passed: 2 passed, or 1 passed and 1 failed.
        QCOMPARE(rig.page.lblStatsModulesPassed->text(),
                 passed ? QStringLiteral("2") : QStringLiteral("1"));
        QCOMPARE(rig.page.lblStatsModulesFailed->text(), passed ? QString() : QStringLiteral("1"));
        QCOMPARE(rig.page.lblModuleSerNum[0]->text(), moduleLabel);
        QCOMPARE(rig.page.lblStatsLastGoodSerialNumber->text(), lastGood);
        // The next tick starts with a clear panel.
        rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.host.panel1(), QString());
    }

    void recordsShownLoggedAndCounted_data()
    {
        QTest::addColumn<QByteArray>("mod");
        QTest::addColumn<QByteArray>("sts");
        QTest::addColumn<int>("serialLabel"); // -1 none
        QTest::addColumn<QString>("lastGood");
        // serialLabel is the index of the position label that shows 06699; MOD 0 and 5 name no
        // position, yet MOD 5 still sets the last good serial.
        QTest::newRow("passed, module 2") << QByteArray("2") << QByteArray("0001") << 1 << "6699";
        QTest::newRow("failed, module 2") << QByteArray("2") << QByteArray("FFFE") << -1 << "";
        QTest::newRow("passed, MOD 0") << QByteArray("0") << QByteArray("0001") << -1 << "";
        QTest::newRow("passed, MOD 5") << QByteArray("5") << QByteArray("0001") << -1 << "6699";
    }
    void recordsShownLoggedAndCounted()
    {
        QFETCH(QByteArray, mod);
        QFETCH(QByteArray, sts);
        QFETCH(int, serialLabel);
        QFETCH(QString, lastGood);
        Rig rig;
        QVERIFY(rig.open);
        rig.host.logging = true;
        // kRecord with MOD and STS replaced per row.
        rig.sim.scriptReplyText("AOK" + withField(withField(kRecord, "MOD", mod), "STS", sts));
        QCOMPARE(rig.send(QStringLiteral("LOG")), 0);
        QCOMPARE(rig.lines().size(), 1);
        QCOMPARE(rig.host.logged.size(), 1);
        QVERIFY(
            rig.host.logged[0].startsWith(QStringLiteral("DAT=10/03/15'TME=12:34:56'GSN=06699'")));
        QCOMPARE(rig.lines()[0], rig.link().record().ListLine());
        // Only the status 0001 counts as passed in these rows.
        const bool passed = sts == "0001";
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("1"));
        QCOMPARE(rig.page.lblStatsModulesPassed->text(), passed ? QStringLiteral("1") : QString());
        QCOMPARE(rig.page.lblStatsModulesFailed->text(), passed ? QString() : QStringLiteral("1"));
        // The rate shows 60 with one pass and 0 with none.
        QCOMPARE(rig.page.lblStatsModulesPassedPerHour->text(),
                 passed ? QStringLiteral("60") : QStringLiteral("0"));
        QCOMPARE(rig.page.lblStatsLastGoodSerialNumber->text(), lastGood);
        // Labels not set by this record show "-".
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.page.lblModuleSerNum[i]->text(),
                     i == serialLabel ? QStringLiteral("06699") : QStringLiteral("-"));

        // With logging off, the record is listed but not logged.
        rig.host.logging = false;
        rig.sim.scriptReplyText("AOK" + kRecord);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 0);
        QCOMPARE(rig.host.logged.size(), 1);

        // ResetStatistics blanks every statistics label and zeroes the tested count.
        rig.link().ResetStatistics();
        for (QLabel *l : {rig.page.lblStatsLastGoodSerialNumber, rig.page.lblStatsModulesTested,
                          rig.page.lblStatsModulesPassed, rig.page.lblStatsModulesFailed,
                          rig.page.lblStatsModulesPassedPerHour})
            QVERIFY(l->text().isEmpty());
        QCOMPARE(rig.link().statistics().lModulesTested, 0);
    }

    void errorReplyWithARecordIsStillCounted()
    {
        Rig rig;
        QVERIFY(rig.open);
        // An error code followed by a record fails the command with 94, yet the record is still
        // listed and counted.
        rig.sim.scriptReplyText("!!!03" + kRecord);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 94);
        QCOMPARE(rig.lines().size(), 1);
        QCOMPARE(rig.lines()[0].mid(16, 5), QStringLiteral("06699"));
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("1"));
        QCOMPARE(rig.page.lblStatsModulesPassed->text(), QStringLiteral("1"));
        QCOMPARE(rig.page.lblModuleSerNum[0]->text(), QStringLiteral("06699"));
        // The codes that carry nothing are not read.
        rig.sim.scriptReplyText("!!!01" + kRecord);
        QCOMPARE(rig.send(QStringLiteral("LOG")), 96);
        QCOMPARE(rig.lines().size(), 1);
    }

    void serialNumbersPast65535()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Starting at 65535, the serials go past 16 bits: 65535, 65536 and 65537.
        QVERIFY(rig.runModules(QStringLiteral("CTEDEV=vk4410A,SSN=65535,PEM=3,TMO=1"),
                               {0x0001, 0x0001, 0xFFFE}));
        for (int tick = 0; tick < 4; ++tick)
            rig.tester.tmrAutotest_Timer();
        QCOMPARE(rig.lines().size(), 3);
        QCOMPARE(rig.lines()[0].mid(16, 5), QStringLiteral("65535"));
        QCOMPARE(rig.lines()[1].mid(16, 5), QStringLiteral("65536"));
        // The failed line's 12 characters from column 16 are compared whole.
        QCOMPARE(rig.lines()[2].mid(16, 12), QStringLiteral("65537  65537"));
        QCOMPARE(rig.page.lblModuleSerNum[0]->text(), QStringLiteral("65535"));
        QCOMPARE(rig.page.lblModuleSerNum[1]->text(), QStringLiteral("65536"));
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("3"));
        QCOMPARE(rig.page.lblStatsLastGoodSerialNumber->text(), QStringLiteral("65536"));
        // The failed module's serial number counts as given too.
        QCOMPARE(rig.link().statistics().highestSerial, qint64(65537));
        QCOMPARE(rig.host.panel1(), QString());
    }

    void listKeepsItsBoundAndClears()
    {
        Rig rig;
        QVERIFY(rig.open);
        // 51 records with serials 1 to 51, written in hex.
        for (int i = 0; i < 51; ++i) {
            rig.sim.scriptReplyText("AOK" +
                                    withField(kRecord, "SSN", QByteArray::number(i + 1, 16)));
            QCOMPARE(rig.send(QStringLiteral("LOG")), 0);
        }
        QCOMPARE(rig.lines().size(), 50);
        // The list keeps 50 lines and drops the oldest, so the first is now 00002.
        QCOMPARE(rig.lines().first().mid(16, 5), QStringLiteral("00002"));
        // The newest row, 49, is selected.
        QCOMPARE(rig.page.lstStatusLog->currentRow(), 49);
        // Clearing empties the list but leaves the statistics at 51.
        rig.tester.mnuClearResults_Click();
        QVERIFY(rig.lines().isEmpty());
        QCOMPARE(rig.page.lblStatsModulesTested->text(), QStringLiteral("51"));
        rig.sim.scriptReplyText("AOK" + kRecord);
        rig.send(QStringLiteral("LOG"));
        QCOMPARE(rig.lines().size(), 1);
    }

    // A line that never falls quiet (noise, a lone ESC now and then) makes
    // commands fail, never the program wait without end; a reply that comes
    // a byte at a time past its half second is still its command's.
    void noisyLineNeverHoldsThePort_data()
    {
        QTest::addColumn<QByteArray>("noise");
        QTest::newRow("bytes") << QByteArray("x");
        QTest::newRow("ESC and bytes") << QByteArray("\x1b"
                                                     "0x");
    }
    void noisyLineNeverHoldsThePort()
    {
        QFETCH(QByteArray, noise);
        Rig rig;
        QVERIFY(rig.open);
        QTimer noisy;
        // Noise every 20 ms keeps the line from ever falling quiet.
        QObject::connect(&noisy, &QTimer::timeout, [&] { rig.sim.sendRaw(noise); });
        noisy.start(20);
        // With -1 every command stays unanswered while the noise runs.
        rig.sim.injectFault(fault(Fault::Silence), -1);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rig.send(QStringLiteral("STS")), 94);
        // Each failing command may take at most its reply wait plus the two further limits; 500 ms
        // of slack is added over three commands.
        const qint64 most = 3 * (TesterLink::kReplyWaitMs + TesterLink::kBegunLimitMs +
                                 TesterLink::kSettleLimitMs) +
                            500;
        QVERIFY2(t.elapsed() < most, qPrintable(QString::number(t.elapsed())));
        noisy.stop();
        rig.sim.clearFaults();
        // After the noise, a reply is written in 1-byte pieces 4 ms apart and must still be
        // accepted.
        rig.sim.injectFault(fault(Fault::Split, 4, 1));
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.link().status().LOG, QStringLiteral("0000"));
    }

    // A record set aside never hides what panel 1 says of the record just
    // taken or refused, which matters more.
    void recordNotTakenHidesNoWeightierText_data()
    {
        QTest::addColumn<QByteArray>("answer"); // the LOG's answer's text
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("taken"); // of the two records after it
        // taken is how many of the two records written afterwards count as taken; the rest are set
        // aside.
        QTest::newRow("record") << ("AOK" + kRecord) << QStringLiteral("Test Record Not Taken")
                                << 0;
        QTest::newRow("record with an unreadable field")
            << ("AOK" + withField(kRecord, "MOD", " 2"))
            << QStringLiteral("Unreadable Test Record Fields: MOD") << 0;
        // The first after it is the fetch's, late.
        QTest::newRow("neither a record nor none")
            << QByteArray("AOKXYZ=0") << QStringLiteral("Invalid Test Record") << 1;
        // A status is no answer to a LOG: the first record after it is.
        QTest::newRow("a status") << QByteArray("AOKSTA=0,LOG=0001")
                                  << QStringLiteral("Test Record Not Taken") << 1;
    }
    void recordNotTakenHidesNoWeightierText()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, panel);
        QFETCH(int, taken);
        Rig rig;
        QVERIFY(rig.open);
        rig.sim.scriptReplyText(answer);
        // The LOG's code is not checked here; only what follows it is.
        rig.send(QStringLiteral("LOG"));
        const qint64 before = rig.link().recordsTaken();
        // Two records numbered 00 are written after the LOG's exchange.
        for (const char *serial : {"0200", "0201"})
            rig.sim.sendRaw(replyFrame(0, "AOK" + withField(kRecord, "SSN", serial)));
        // 100 ms lets both frames reach the port before STS.
        Rig::settle(100);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        // Taken and set aside always add up to the two records written.
        QCOMPARE(rig.link().recordsTaken() - before, qint64(taken));
        QCOMPARE(rig.link().recordsSetAside(), qint64(2 - taken));
        // Panel 1 keeps the text about the LOG's own answer.
        QCOMPARE(rig.host.panel1(), panel);
    }

    // A record after a status's wait answers no LOG: set aside, not taken;
    // so is a late reply of STP that carries a record's fields.
    void framesOutsideAWaitAreSetAside()
    {
        Rig rig;
        QVERIFY(rig.open);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        // A record that arrives after the status's exchange and answers no LOG.
        rig.sim.sendRaw(replyFrame(0, "AOK" + kRecord));
        Rig::settle(100);
        // STP's reply carries a record with serial 0x1A2C and comes after its wait.
        rig.sim.setReplyFields("STP", withField(kRecord, "SSN", "1A2C"));
        rig.sim.setReplyDelay("STP", 550);
        // The late STP answer fails its exchange with 94.
        QCOMPARE(rig.send(QStringLiteral("STP")), 94);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        // Both frames are set aside: the stray record and the late STP reply.
        QCOMPARE(rig.link().framesSetAside(), 2);
        QVERIFY(rig.lines().isEmpty());
        QCOMPARE(rig.link().recordsTaken(), 0);
        // Not taken, but not unseen either.
        QCOMPARE(rig.host.panel1(), QStringLiteral("Test Record Not Taken"));
    }

    // A copy of a reply taken a few exchanges before, in a command's wait,
    // is no reply of that command: the reply after it is.
    void copyOfAnOlderReplyIsNoReply()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Every reply numbered 00.
        rig.sim.setOwnSequence(true, 0, 1);
        const QByteArray status = "AOKSTA=0,DEV=vk4410A,LGI=0,LGO=0,LOG=0000,MS1=0000,MS2=0000,"
                                  "MS3=0000,MS4=0000";
        rig.sim.scriptReplyText(status);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.send(QStringLiteral("STP")), 0);
        // CTE's wait gets a copy of the earlier status followed by the refusal "!!!02".
        rig.sim.scriptReplyBytes(replyFrame(0, status) + replyFrame(0, "!!!02"));
        // The copy does not count as CTE's answer, so the refusal returns 95.
        QCOMPARE(rig.send(QString::fromLatin1(kEchoedCte)), 95);
        // The status copy is not counted as a second status.
        QCOMPARE(rig.link().statusesTaken(), 1);
    }

    // A line that echoes each command back: the echo is no reply.
    void echoedCommandIsNoReply()
    {
        Rig rig;
        QVERIFY(rig.open);
        // The line returns each command's frame to the port before the tester's reply.
        rig.sim.setLocalEcho(true);
        rig.sim.addRecord(kRecord);
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        // The echo is not read as the status, so the real status with LOG=0001 is.
        QCOMPARE(rig.link().status().LOG, QStringLiteral("0001"));
        QCOMPARE(rig.send(QStringLiteral("LOG")), 0);
        QCOMPARE(rig.lines().size(), 1);
        // The record was taken by LOG with nothing shown in panel 1.
        QCOMPARE(rig.host.panel1(), QString());
    }

    void gaugeReadInsideTesterWaitIsBusy()
    {
        Rig rig;
        QVERIFY(rig.open);
        // STS answered 300 ms late keeps the exchange waiting.
        rig.sim.setReplyDelay("STS", 300);
        CommStatus inside = -1;
        // At 100 ms, while send is still waiting, a gauge read is attempted from the event loop.
        QTimer::singleShot(100, [&] {
            quint8 hi = 0, lo = 0;
            inside = rig.rs.ReadSMBusWord(0x09, hi, lo);
        });
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        // The gauge read is refused as busy without touching the port.
        QCOMPARE(inside, Status::Busy);
        // Only STS went out on the line.
        QCOMPARE(rig.sim.commands().size(), 1);
    }

    void testerCommandInsideGaugeWaitSendsNothing()
    {
        Rig rig;
        QVERIFY(rig.open);
        // A write delay long enough for the 100 ms timer to fire while the gauge read is still
        // waiting.
        rig.state.fWriteDelay = 0.3f;
        qint32 inside = -1;
        QTimer::singleShot(100, [&] {
            // Inside the gauge wait a tester command fails with 94, and the tick and Stop also run
            // there.
            inside = rig.send(QStringLiteral("STS"));
            rig.tester.tmrAutotest_Timer();
            rig.tester.cmdStop_Click();
        });
        quint8 hi = 0, lo = 0;
        rig.rs.ReadSMBusWord(0x09, hi, lo); // nobody answers a gauge frame here
        QCOMPARE(inside, 94);
        // None of them sent anything to the simulator.
        QVERIFY(rig.sim.commands().isEmpty());
        // Unlike a closed port, this refusal takes no number: TesterSeq stays 0.
        QCOMPARE(rig.link().TesterSeq(), qint16(0));
        // The tick left panel 1 alone.
        QCOMPARE(rig.host.panel.count(QString()), 0);
        // Once the gauge read ends, the tester exchange succeeds and uses number 0.
        QCOMPARE(rig.send(QStringLiteral("STS")), 0);
        QCOMPARE(rig.sim.commands().first().seq, 0);
    }
};

// Creates the application, runs every private slot in order and supplies main; the moc include
// provides the meta-object code of the class defined in this source.
QTEST_MAIN(TestTesterLink)
#include "test_tester_link.moc"
