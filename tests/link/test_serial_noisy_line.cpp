// A line that never falls quiet (a wrong device on the port, a cable picking
// up noise): requests go on and fail in bounded time, and once the line is
// quiet every read is its own again.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "comm_status.h"
#include "frm_rs232.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
constexpr int kPort = 9;
// The reply wait, and the settle after a request that got stray bytes: four
// waits, at least 250 ms.
constexpr int kWriteDelayMs = 60;
constexpr int kSettleMs = 250;
// Slack for a loaded machine.
constexpr int kSlackMs = 150;
// One read: at most one settle and one wait.
constexpr int kOneReadMs = kSettleMs + kWriteDelayMs + kSlackMs;
// The retrying read: five reads and its pauses between them (0.63 s).
constexpr int kRetryingReadMs = 5 * (kSettleMs + kWriteDelayMs) + 630 + 2 * kSlackMs;
// The noise ends on its own after this, so that a transport that waits for
// a quiet line comes back (too late) instead of hanging the test.
constexpr int kNoiseMs = kRetryingReadMs + 2000;

const quint8 kRegisters[] = {Gauge::RemainingCapacityAlarm, Gauge::RemainingTimeAlarm,
                             Gauge::AtRate};

struct Rig {
    AppState state{Clock::system()};
    GaugeModel gauge;
    BoardSimulator board{gauge};
    frmRS232 rs{state};
    Bus bus{state, [this] { return &rs; }, nullptr};
    QString shown;
    bool open = false;

    Rig()
    {
        state.fWriteDelay = kWriteDelayMs / 1000.0f;
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        open = board.isOpen() && rs.OpenPort();
        bus.setStatusSink([this](const QString &text) { shown = text; });
        for (int i = 0; i < 3; ++i)
            gauge.setWord(kRegisters[i], quint16(0x1111 * (i + 1)));
    }
    ~Rig() { qunsetenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort))); }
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
        QTest::addColumn<int>("leastMs");
        QTest::addColumn<int>("mostMs");
        // quiet for 100 ms, at most 300 ms
        QTest::newRow("quiet line") << 0 << false << true << 90 << 250;
        QTest::newRow("done at once") << 5 << true << true << 0 << 50;
        QTest::newRow("a stray byte every 5 ms") << 5 << false << false << 290 << 450;
        QTest::newRow("every 50 ms") << 50 << false << false << 290 << 450;
    }
    void lineSettlesWithinItsLimit()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, doneAtOnce);
        QFETCH(bool, quiet);
        QFETCH(int, leastMs);
        QFETCH(int, mostMs);
        Rig r;
        QVERIFY(r.open);
        r.board.setNoise(gapMs);
        if (gapMs > 0)
            QTRY_VERIFY(r.rs.sTesterReply().size() > 0);
        QElapsedTimer t;
        t.start();
        const bool settled =
            r.rs.awaitQuietLine(100, 300, r.state.clock->monotonicMs(), [&] { return doneAtOnce; });
        const qint64 took = t.elapsed();
        QCOMPARE(settled, quiet);
        QVERIFY2(took >= leastMs && took <= mostMs, qPrintable(QString::number(took)));
        // every stray byte sent up to now is read (one may be on its way)
        QVERIFY2(r.rs.sTesterReply().size() >= r.board.noiseBytesSent() - 1,
                 qPrintable(QStringLiteral("%1 of %2")
                                .arg(r.rs.sTesterReply().size())
                                .arg(r.board.noiseBytesSent())));
    }

    // A gap shorter than the reply wait puts a stray byte into every reply:
    // every read fails. With a longer gap a read whose exchange falls between
    // two stray bytes may succeed, with its own word.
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
        r.board.setNoise(gapMs);
        QTimer::singleShot(kNoiseMs, &r.board, [&] { r.board.setNoise(0); });
        QTRY_VERIFY(r.board.noiseBytesSent() > 0);

        QStringList wrong;
        const auto check = [&](quint8 command, CommStatus status, quint8 hi, quint8 lo) {
            if (everyReadFails && status == Status::Ok)
                wrong << QStringLiteral("%1 read").arg(command, 2, 16);
            if (status == Status::Ok && (hi << 8 | lo) != r.gauge.word(command))
                wrong << QStringLiteral("%1 for %2").arg(word(hi, lo)).arg(command, 2, 16);
        };

        // The retrying read comes back in bounded time.
        QElapsedTimer t;
        t.start();
        quint8 hi = 0, lo = 0;
        CommStatus status = r.bus.CommReadWordRetry(kRegisters[0], hi, lo);
        QVERIFY2(t.elapsed() < kRetryingReadMs, qPrintable(QString::number(t.elapsed())));
        check(kRegisters[0], status, hi, lo);

        // Single reads keep going out, each within one settle and one wait
        // (between them the window takes input).
        const int sentBefore = int(r.board.requests().size());
        int reads = 0;
        qint64 longest = 0;
        t.restart();
        while (t.elapsed() < 1000) {
            const quint8 command = kRegisters[reads++ % 3];
            QElapsedTimer one;
            one.start();
            status = r.bus.CommReadWord(command, hi, lo);
            longest = std::max(longest, one.elapsed());
            check(command, status, hi, lo);
        }
        QVERIFY2(longest < kOneReadMs, qPrintable(QString::number(longest)));
        QVERIFY2(reads >= 3, qPrintable(QString::number(reads)));
        QCOMPARE(int(r.board.requests().size()) - sentBefore, reads);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        if (everyReadFails)
            QVERIFY(r.shown != CommStatusText(Status::Ok));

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
