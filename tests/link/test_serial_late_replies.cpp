// Replies that come after their wait must not be taken for the next
// request's reply.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "lockstep_board.h"

#include <QTest>

namespace {
constexpr int kPort = 8;

enum Path { Words, RetryingRead, WriteReadBack };

struct Rig {
    AppState state{Clock::system()};
    GaugeModel gauge;
    BoardSimulator board{gauge};
    frmRS232 rs{state};
    bool open = false;

    Rig(float writeDelay, bool endWaitOnReply)
    {
        state.fWriteDelay = writeDelay;
        rs.setEndWaitOnReply(endWaitOnReply);
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        open = board.isOpen() && rs.OpenPort();
    }
};
} // namespace

class TestSerialLateReplies : public QObject {
    Q_OBJECT
private slots:
    // A late acknowledge of 0x51 arriving during the 0x52 wait would read as
    // data byte 0. The acknowledge comes 15 ms after the wait of 0x51 on the
    // program's own clock, however late a busy machine runs the board's timer.
    void lateAckIsNotTakenForTheNextReply_data()
    {
        QTest::addColumn<bool>("endWaitOnReply");
        QTest::addColumn<int>("lateMs");
        QTest::newRow("whole wait") << false << 115;
        QTest::newRow("wait ends on reply") << true << 115;
    }
    void lateAckIsNotTakenForTheNextReply()
    {
        QFETCH(bool, endWaitOnReply);
        QFETCH(int, lateMs);
        LockstepBoard r(kPort, 0.1f, endWaitOnReply);
        QVERIFY(r.open);
        r.board.injectFault({BoardSimulator::Fault::Late, 0, lateMs});
        // the next reply takes a while, so the late one comes first
        r.board.injectFault({BoardSimulator::Fault::Late, 0, 50});
        QCOMPARE(r.counted.WriteSMBusWord(Gauge::FlashSetAddress, 0, 5), Status::NoResponse);
        quint8 hi = 0, lo = 0;
        QCOMPARE(r.counted.ReadSMBusWord(Gauge::FlashReadByte, hi, lo), Status::Ok);
        QCOMPARE(lo, r.gauge.flashByte(5));
        QVERIFY(lo != 0);
    }

    // The board answers every request late, by a multiple of the Write Delay:
    // a read may fail, but never hands back the word of the request before.
    void lateRepliesAreNeverTheNextRequests_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<bool>("wholeWait");
        QTest::addColumn<int>("count");
        enum Waits { Whole = 1, EndOnReply = 2, Both = 3 };
        struct Row {
            const char *name;
            Path path;
            int delayMs;
            int lateMs;
            int count;
            int waits;
        };
        // Retrying reads cost five waits each: fewer of them, with the wait
        // the program uses.
        const Row rows[] = {
            {"words, 2x", Words, 20, 40, 10, Both},
            {"words, 2.5x", Words, 20, 50, 10, Both},
            {"words, 3x", Words, 20, 60, 10, Both},
            {"words, 2x at 50 ms", Words, 50, 100, 6, Both},
            {"words, 3x at 50 ms", Words, 50, 150, 6, Both},
            {"retrying read, 2x", RetryingRead, 20, 40, 2, Whole},
            {"retrying read, 3x", RetryingRead, 20, 60, 2, Whole},
            {"retrying read, 3.75x", RetryingRead, 20, 75, 3, Whole},
            {"write read-back, 2x", WriteReadBack, 20, 40, 3, Whole},
            {"write read-back, 3x", WriteReadBack, 20, 60, 3, Both},
        };
        for (const Row &r : rows)
            for (bool whole : {true, false})
                if (r.waits & (whole ? Whole : EndOnReply))
                    QTest::addRow("%s, %s", r.name, whole ? "whole wait" : "wait ends on reply")
                        << int(r.path) << r.delayMs << r.lateMs << whole << r.count;
    }
    void lateRepliesAreNeverTheNextRequests()
    {
        QFETCH(int, path);
        QFETCH(int, delayMs);
        QFETCH(int, lateMs);
        QFETCH(bool, wholeWait);
        QFETCH(int, count);
        Rig r(delayMs / 1000.0f, !wholeWait);
        QVERIFY(r.open);
        Bus bus(
            r.state, [&] { return &r.rs; }, nullptr);
        const quint8 registers[] = {Gauge::RemainingCapacityAlarm, Gauge::RemainingTimeAlarm,
                                    Gauge::AtRate};
        for (int i = 0; i < 3; ++i)
            r.gauge.setWord(registers[i], quint16(0x1111 * (i + 1)));
        r.board.injectFault({BoardSimulator::Fault::Late, 0, lateMs}, -1);

        QStringList wrong;
        for (int i = 0; i < count; ++i) {
            const quint8 command = registers[i % 3];
            quint16 expected = r.gauge.word(command);
            quint8 hi = 0, lo = 0;
            CommStatus status = 0;
            switch (path) {
            case Words:
                status = bus.CommReadWord(command, hi, lo);
                break;
            case RetryingRead:
                status = bus.CommReadWordRetry(command, hi, lo);
                break;
            case WriteReadBack:
                expected = quint16(0x0100 + i);
                bus.CommWriteWord(command, quint8(expected >> 8), quint8(expected));
                status = bus.CommReadWordRetry(command, hi, lo);
                break;
            }
            if (status == Status::Ok && (hi << 8 | lo) != expected)
                wrong << QStringLiteral("%1: %2 for %3")
                             .arg(i)
                             .arg(hi << 8 | lo, 4, 16, QChar('0'))
                             .arg(expected, 4, 16, QChar('0'));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

        // once the board answers in time, reads are their own again (the
        // retrying read, as the scan makes it: the last late reply can still
        // spoil one try, however late a busy machine brings it)
        r.board.clearFaults();
        quint8 hi = 0, lo = 0;
        QCOMPARE(bus.CommReadWordRetry(Gauge::RemainingTimeAlarm, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, int(r.gauge.word(Gauge::RemainingTimeAlarm)));
    }

    // Bytes that come between exchanges are read, and the next request waits
    // for the line to be quiet before it goes.
    void strayBytesHoldTheNextRequest()
    {
        LockstepBoard r(kPort, 0.1f, false);
        QVERIFY(r.open);
        r.board.sendRaw(QByteArray::fromHex("aa00003412"));
        r.clock.processPending(QEventLoop::AllEvents);
        QCOMPARE(r.rs.sTesterReply().size(), 5);
        // more of it, 60 ms on: inside the wait of a request sent at once
        r.clock.after(60, [&] { r.board.sendRaw(QByteArray::fromHex("aa000078")); });
        quint8 hi = 0, lo = 0;
        QCOMPARE(r.counted.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, int(r.gauge.word(Gauge::Voltage)));
        QCOMPARE(r.rs.sTesterReply().left(9), QByteArray::fromHex("aa00003412aa000078"));
    }

    void moreThanOneWordReplyFails()
    {
        Rig r(0.1f, false);
        QVERIFY(r.open);
        r.board.scriptReply(QByteArray::fromHex("aa00000000aa00003412"));
        quint8 hi = 0x11, lo = 0x22;
        QCOMPARE(r.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::LostSync);
        QCOMPARE(hi << 8 | lo, 0x1122);
        r.board.scriptReply(QByteArray::fromHex("aa00000000aa000000"));
        QCOMPARE(r.rs.WriteSMBusWord(Gauge::RemainingCapacityAlarm, 1, 2), Status::LostSync);
        // and the exchange after it is clean
        QCOMPARE(r.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, int(r.gauge.word(Gauge::Voltage)));
    }

    // A block reply with more bytes than its count says: another reply came
    // in the same wait (a late word reply ahead of the block's), or the count
    // is wrong; which bytes are the block's cannot be told, as with a word.
    void blockLongerThanItsCountFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("late word reply, then the block")
            << QByteArray::fromHex("aa00000210aa000003766b34");
        QTest::newRow("late empty block, then the block")
            << QByteArray::fromHex("aa000000aa000003766b34");
        QTest::newRow("bytes after the count") << QByteArray::fromHex("aa000002766b3431");
        QTest::newRow("count 0, then bytes") << QByteArray::fromHex("aa00000076");
    }
    void blockLongerThanItsCountFails()
    {
        QFETCH(QByteArray, reply);
        Rig r(0.1f, false);
        QVERIFY(r.open);
        r.board.scriptReply(reply);
        QString text = QStringLiteral("stale");
        QCOMPARE(r.rs.ReadSMBusBlock(Gauge::DeviceName, text), Status::LostSync);
        QVERIFY2(text.isEmpty(), qPrintable(text));
        // and the exchange after it is clean
        QCOMPARE(r.rs.ReadSMBusBlock(Gauge::DeviceName, text), Status::Ok);
        QCOMPARE(QByteArray::fromHex(text.toLatin1()), r.gauge.block(Gauge::DeviceName));
    }

    void aCompleteReplyCostsNoExtraWait()
    {
        Rig r(0.1f, true);
        QVERIFY(r.open);
        quint8 hi = 0, lo = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        QVERIFY2(t.elapsed() < 400, qPrintable(QString::number(t.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSerialLateReplies)
#include "test_serial_late_replies.moc"
