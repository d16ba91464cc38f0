// A line that never falls quiet (a wrong device on the port, a cable picking
// up noise): requests go on and fail in bounded time, and once the line is
// quiet every read is its own again.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "comm_status.h"
#include "frm_rs232.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "lockstep_board.h"

#include <QTest>

namespace {
constexpr int kPort = 9;
// The reply wait, and the settle after a request that got stray bytes: four
// waits, at least 250 ms. A reply wait runs at most 10 ms past its delay
// while bytes keep coming.
constexpr int kWriteDelayMs = 60;
constexpr int kSettleMs = 250;
constexpr int kOverrunMs = 10;
// One read: at most one settle and one wait.
constexpr int kOneReadMs = kSettleMs + kWriteDelayMs + kOverrunMs;
// The retrying read: five reads and its pauses between them (0.63 s).
constexpr int kRetryingReadMs = 5 * kOneReadMs + 630;
// The noise ends on its own after this, so that a transport that waits for
// a quiet line comes back (too late) instead of hanging the test.
constexpr int kNoiseMs = kRetryingReadMs + 2000;

const quint8 kRegisters[] = {Gauge::RemainingCapacityAlarm, Gauge::RemainingTimeAlarm,
                             Gauge::AtRate};

// The board with a noise of its own, on the program's clock: a stray byte
// comes every `gapMs` of the program's time, however loaded the machine.
struct Rig : LockstepBoard {
    Rig() : LockstepBoard(kPort, kWriteDelayMs / 1000.0f, false)
    {
        for (int i = 0; i < 3; ++i)
            gauge.setWord(kRegisters[i], quint16(0x1111 * (i + 1)));
    }
    // Lets the first stray byte of a noise every `gapMs` come.
    void startNoise(int gapMs)
    {
        board.setNoise(gapMs);
        clock.waitEvents(gapMs, QEventLoop::AllEvents);
    }
    qint64 now() const { return clock.monotonicMs(); }
};

QString word(quint8 hi, quint8 lo) { return QString::number(hi << 8 | lo, 16); }
} // namespace

class TestSerialNoisyLine : public QObject {
    Q_OBJECT
private slots:
    // The settle both links use: it ends when the line has been quiet for
    // its time, when `done` says so, and in any case at its limit; what came
    // meanwhile is read, never cleared unseen.
    void lineSettlesWithinItsLimit_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("doneAtOnce");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<int>("tookMs");
        // quiet for 100 ms, at most 300 ms
        QTest::newRow("quiet line") << 0 << false << true << 100;
        QTest::newRow("done at once") << 5 << true << true << 0;
        QTest::newRow("a stray byte every 5 ms") << 5 << false << false << 300;
        QTest::newRow("every 50 ms") << 50 << false << false << 300;
    }
    void lineSettlesWithinItsLimit()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, doneAtOnce);
        QFETCH(bool, quiet);
        QFETCH(int, tookMs);
        Rig r;
        QVERIFY(r.open);
        if (gapMs > 0) {
            r.startNoise(gapMs);
            QVERIFY(r.rs.sTesterReply().size() > 0);
        }
        const qint64 start = r.now();
        const bool settled = r.rs.awaitQuietLine(100, 300, start, [&] { return doneAtOnce; });
        QCOMPARE(settled, quiet);
        QCOMPARE(r.now() - start, qint64(tookMs));
        // every stray byte sent up to now is read
        QCOMPARE(r.rs.sTesterReply().size(), qsizetype(r.board.noiseBytesSent()));
    }

    // A gap shorter than the reply wait puts a stray byte into every reply:
    // every read fails. With a longer gap a read whose exchange falls between
    // two stray bytes may succeed, with its own word. Either way a read fails
    // or shows its own word, requests go on in bounded time, and once the line
    // is quiet every register reads its own word.
    void requestsGoOnAndFailWhileTheLineIsNoisy_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("everyReadFails");
        QTest::newRow("a stray byte every 5 ms") << 5 << true;
        QTest::newRow("every 50 ms") << 50 << true;
        QTest::newRow("every 200 ms") << 200 << false;
    }
    void requestsGoOnAndFailWhileTheLineIsNoisy()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, everyReadFails);
        Rig r;
        QVERIFY(r.open);
        r.clock.after(kNoiseMs, [&] { r.board.setNoise(0); });
        r.startNoise(gapMs);
        QVERIFY(r.board.noiseBytesSent() > 0);

        QStringList wrong;
        int failed = 0;
        const auto check = [&](quint8 command, CommStatus status, quint8 hi, quint8 lo) {
            failed += status != Status::Ok;
            if (status == Status::Ok && (hi << 8 | lo) != r.gauge.word(command))
                wrong << QStringLiteral("%1 for %2").arg(word(hi, lo)).arg(command, 2, 16);
        };

        // The retrying read comes back in bounded time.
        qint64 start = r.now();
        quint8 hi = 0, lo = 0;
        CommStatus status = r.bus.CommReadWordRetry(kRegisters[0], hi, lo);
        QVERIFY2(r.now() - start <= kRetryingReadMs, qPrintable(QString::number(r.now() - start)));
        check(kRegisters[0], status, hi, lo);

        // Single reads keep going out, each within one settle and one wait.
        const int sentBefore = int(r.board.requests().size());
        int reads = 0;
        qint64 longest = 0;
        start = r.now();
        while (r.now() - start < 1000) {
            const quint8 command = kRegisters[reads++ % 3];
            const qint64 one = r.now();
            status = r.bus.CommReadWord(command, hi, lo);
            longest = std::max(longest, r.now() - one);
            check(command, status, hi, lo);
        }
        QVERIFY2(longest <= kOneReadMs, qPrintable(QString::number(longest)));
        QVERIFY2(reads >= 1000 / kOneReadMs, qPrintable(QString::number(reads)));
        QCOMPARE(int(r.board.requests().size()) - sentBefore, reads);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        if (everyReadFails) {
            QCOMPARE(failed, reads + 1);
            QVERIFY(r.shown != CommStatusText(Status::Ok));
        }

        // The line falls quiet: every register reads its own word again.
        r.board.setNoise(0);
        for (quint8 command : kRegisters) {
            hi = lo = 0;
            QCOMPARE(r.bus.CommReadWordRetry(command, hi, lo), Status::Ok);
            QCOMPARE(hi << 8 | lo, int(r.gauge.word(command)));
            QCOMPARE(r.shown, QStringLiteral("Communication Status OK"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSerialNoisyLine)
#include "test_serial_noisy_line.moc"
