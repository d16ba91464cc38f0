// Replies that come after their wait must not be taken for the next
// request's reply.
#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QTest>

namespace {
constexpr int kPort = 8;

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
    // data byte 0.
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
        Rig r(0.1f, endWaitOnReply);
        QVERIFY(r.open);
        r.board.injectFault({BoardSimulator::Fault::Late, 0, lateMs});
        // the next reply takes a while, so the late one comes first
        r.board.injectFault({BoardSimulator::Fault::Late, 0, 50});
        QCOMPARE(r.rs.WriteSMBusWord(Gauge::FlashSetAddress, 0, 5), Status::NoResponse);
        quint8 hi = 0, lo = 0;
        QCOMPARE(r.rs.ReadSMBusWord(Gauge::FlashReadByte, hi, lo), Status::Ok);
        QCOMPARE(lo, r.gauge.flashByte(5));
        QVERIFY(lo != 0);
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
