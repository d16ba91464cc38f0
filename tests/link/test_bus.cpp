/*
 * Exercises Bus, which sends word, block and four-value operations through a transport picked on
 * each call and reports each result as text through a status sink. ScriptedTransport stands in for
 * that transport. It hands out one queue of statuses to all operations, records their arguments,
 * and timestamps word reads against a FakeClock so that retry pauses can be read back exactly. The
 * tests cover the status-to-text table, the retry schedule of CommReadWordRetry, the single-shot
 * operations, and the choice between the serial and USB transports.
 */
#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "comm_status.h"
#include "transport.h"

#include <QTest>
#include <QTimer>

namespace {

// A transport that answers word reads from a script of statuses and leaves
// the attempt's number in both bytes.
class ScriptedTransport : public Transport {
public:
    // All four operations take from this queue in call order, not only word reads, so a test's
    // list must follow the order of its calls.
    QList<CommStatus> statuses; // one per word read; 0 once used up
    QList<qint64> attemptTimes; // clock time of each word read
    QList<bool> eventsSeen;     // had the event posted by the previous attempt run?
    Clock *clock = nullptr;
    bool posted = false;
    bool fired = false;
    QList<QList<int>> calls; // other operations: kind, arguments

    CommStatus ReadSMBusWord(quint8, quint8 &hi, quint8 &lo) override
    {
        attemptTimes.append(clock->monotonicMs());
        // An attempt counts as having let events run if it is the first one, or if the zero-delay
        // timer posted by the attempt before it has fired since.
        eventsSeen.append(!posted || fired);
        fired = false;
        posted = true;
        // This zero-delay timer only fires if Bus processes events between attempts, which is what
        // eventsSeen records.
        QTimer::singleShot(0, [this] { fired = true; });
        // Both bytes carry the attempt number, 1 for the first, so the caller's bytes show which
        // attempt wrote them last.
        hi = lo = quint8(attemptTimes.size());
        return statuses.isEmpty() ? 0 : statuses.takeFirst();
    }
    CommStatus WriteSMBusWord(quint8 c, quint8 hi, quint8 lo) override
    {
        calls.append({1, c, hi, lo});
        return next();
    }
    CommStatus ReadSMBusBlock(quint8 c, QString &s) override
    {
        calls.append({2, c});
        s = QStringLiteral("0102");
        return next();
    }
    CommStatus I2CWrite(qint16 a, qint16 b, qint16 c, qint16 d) override
    {
        calls.append({3, a, b, c, d});
        return next();
    }

private:
    // An empty queue answers 0, which these tests treat as success.
    CommStatus next() { return statuses.isEmpty() ? 0 : statuses.takeFirst(); }
};

} // namespace

class TestBus : public QObject {
    Q_OBJECT
private slots:
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The trailing space is part of the text; codes 2, 4, 5, 6, 0x0604 and -1 all fall back to
        // it.
        const QString other = QStringLiteral("Target Board Not Responding ");
        QTest::newRow("0") << 0 << "Communication Status OK";
        QTest::newRow("1") << 1 << "Lost Sync Byte";
        QTest::newRow("2") << 2 << other;
        QTest::newRow("3") << 3 << "No RS-232 Response";
        QTest::newRow("4") << 4 << other;
        QTest::newRow("5") << 5 << other;
        QTest::newRow("6") << 6 << other;
        QTest::newRow("7") << 7 << "USB Incorrect Parameter";
        QTest::newRow("8") << 8 << "USB Timeout";
        QTest::newRow("9") << 9 << "USB Invalid data";
        QTest::newRow("13") << 13 << "Check Comm Port";
        QTest::newRow("0x6C") << 0x6C << "USB Unsolicited Packet";
        QTest::newRow("0x0104") << 0x0104 << "SMBC Locked Low or clock stretch timeout";
        QTest::newRow("0x0204") << 0x0204 << "SMBD Locked Low by device";
        QTest::newRow("0x0304") << 0x0304 << "No Acknowledge from device";
        QTest::newRow("0x0404") << 0x0404 << "SMBD not released for master to gen STOP bit";
        QTest::newRow("0x0504") << 0x0504 << "Bus locked before trying to transmit";
        QTest::newRow("0x0604") << 0x0604 << other;
        QTest::newRow("-1") << -1 << other;
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        FakeClock clock;
        AppState state(clock);
        // Null transport factories are enough here because the test only calls ShowCommStatus,
        // which formats a status for the sink.
        Bus bus(state, nullptr, nullptr);
        QString panel;
        bus.setStatusSink([&](const QString &s) { panel = s; });
        bus.ShowCommStatus(status);
        QCOMPARE(panel, text);
    }

    // statuses: what the transport returns on each attempt.
    void retry_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QList<int>>("times"); // clock time of each attempt, ms
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("panel");
        const QString ok = QStringLiteral("Communication Status OK");
        QTest::newRow("first succeeds") << QList<int>{0} << 1 << QList<int>{0} << 0 << ok;
        QTest::newRow("1 failure") << QList<int>{3, 0} << 2 << QList<int>{0, 0} << 0 << ok;
        // The pauses before attempts 2 to 5 are 0, 30, 100 and 500 ms, so the third attempt runs
        // at 30.
        QTest::newRow("2 failures") << QList<int>{3, 3, 0} << 3 << QList<int>{0, 0, 30} << 0 << ok;
        // Statuses 1 and 5 are retried just like 3.
        QTest::newRow("3 failures")
            << QList<int>{3, 1, 5, 0} << 4 << QList<int>{0, 0, 30, 130} << 0 << ok;
        // The times add up: 0 + 0 + 30 + 100 + 500 gives 630 ms for the fifth attempt.
        QTest::newRow("4 failures")
            << QList<int>{3, 3, 3, 3, 0} << 5 << QList<int>{0, 0, 30, 130, 630} << 0 << ok;
        // Five attempts is the limit: the fifth one's 0x0304 is returned and shown, with no sixth
        // attempt and no pause after it.
        QTest::newRow("5 failures, last shown")
            << QList<int>{3, 3, 3, 3, 0x0304} << 5 << QList<int>{0, 0, 30, 130, 630} << 0x0304
            << "No Acknowledge from device";
        // A negative status ends the loop at once and is returned as is, so the queued 3 is never
        // read.
        QTest::newRow("negative is success")
            << QList<int>{-1, 3} << 1 << QList<int>{0} << -1 << "Target Board Not Responding ";
        QTest::newRow("negative after failures")
            << QList<int>{5, 3, -7} << 3 << QList<int>{0, 0, 30} << -7
            << "Target Board Not Responding ";
        // Status 2 comes back after one attempt, unlike 1, 3 and 5.
        QTest::newRow("busy is not retried")
            << QList<int>{2, 0} << 1 << QList<int>{0} << 2 << "Target Board Not Responding ";
    }
    void retry()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(QList<int>, times);
        QFETCH(int, result);
        QFETCH(QString, panel);

        FakeClock clock;
        AppState state(clock);
        ScriptedTransport serial;
        serial.clock = &clock;
        for (int s : statuses)
            serial.statuses.append(s);
        Bus bus(
            state, [&] { return &serial; }, nullptr);
        QStringList shown;
        bus.setStatusSink([&](const QString &s) { shown.append(s); });

        quint8 hi = 0xEE, lo = 0xEE;
        QCOMPARE(bus.CommReadWordRetry(0x09, hi, lo), CommStatus(result));
        QCOMPARE(serial.attemptTimes.size(), attempts);
        QList<int> got;
        for (qint64 t : serial.attemptTimes)
            got.append(int(t));
        QCOMPARE(got, times);
        // The clock ends at the last attempt's time, so no pause follows the final attempt.
        QCOMPARE(clock.monotonicMs(), qint64(times.last()));
        // every attempt shows its status; the last one stays
        QCOMPARE(shown.size(), attempts);
        QCOMPARE(shown.last(), panel);
        // the bytes are what the last attempt left
        QCOMPARE(int(hi), attempts);
        QCOMPARE(int(lo), attempts);
        // pending events run before every further attempt
        QVERIFY(!serial.eventsSeen.contains(false));
    }

    void operationsPassTheirArguments()
    {
        FakeClock clock;
        AppState state(clock);
        ScriptedTransport serial;
        serial.clock = &clock;
        // One status is used per call: the write gets 0x0304, the block read 0, and the four-value
        // write 3.
        serial.statuses = {0x0304, 0, 3};
        Bus bus(
            state, [&] { return &serial; }, nullptr);
        QStringList shown;
        bus.setStatusSink([&](const QString &s) { shown.append(s); });
        QString text;
        // Status::NoAcknowledge compares equal to 0x0304, Status::Ok to 0 and Status::NoResponse
        // to 3.
        QCOMPARE(bus.CommWriteWord(0x00, 0x06, 0x2B), Status::NoAcknowledge);
        QCOMPARE(bus.CommReadBlock(0x21, text), Status::Ok);
        QCOMPARE(bus.CommI2CWrite(0x41, 1, 0, 0), Status::NoResponse);
        QCOMPARE(text, QStringLiteral("0102"));
        QCOMPARE(serial.calls,
                 (QList<QList<int>>{{1, 0x00, 0x06, 0x2B}, {2, 0x21}, {3, 0x41, 1, 0, 0}}));
        QCOMPARE(shown, (QStringList{"No Acknowledge from device", "Communication Status OK",
                                     "No RS-232 Response"}));
        // None of these three operations retries or pauses, even after a failure.
        QCOMPARE(clock.totalWaitedMs(), 0);
    }

    void transportChosenOnEveryCall()
    {
        FakeClock clock;
        AppState state(clock);
        ScriptedTransport serial, usb;
        serial.clock = usb.clock = &clock;
        int usbCreated = 0;
        Transport *usbTransport = nullptr;
        // The USB factory caches its transport, so usbCreated counts only the first call that
        // finds none.
        Bus bus(
            state, [&] { return &serial; },
            [&]() -> Transport * {
                if (!usbTransport) {
                    ++usbCreated;
                    usbTransport = &usb;
                }
                return usbTransport;
            });
        quint8 hi = 0, lo = 0;
        QCOMPARE(bus.CommReadWord(0x09, hi, lo), Status::Ok);
        QCOMPARE(usbCreated, 0); // created on first use only
        // bUseUSB is read on each call, so flipping it redirects the very next operation.
        state.bUseUSB = true;
        QCOMPARE(bus.CommReadWord(0x09, hi, lo), Status::Ok);
        QCOMPARE(bus.CommReadWord(0x09, hi, lo), Status::Ok);
        state.bUseUSB = false;
        QCOMPARE(bus.CommReadWord(0x09, hi, lo), Status::Ok);
        // Two reads went to each transport: the first and last to serial, the middle two to USB.
        QCOMPARE(serial.attemptTimes.size(), 2);
        QCOMPARE(usb.attemptTimes.size(), 2);
        QCOMPARE(usbCreated, 1);

        // nothing behind USB: every operation fails, nothing else is reached
        Bus bare(
            state, [&] { return &serial; }, nullptr);
        // With bUseUSB set and no USB factory, the operations fail without falling back to serial.
        state.bUseUSB = true;
        QString text = QStringLiteral("x");
        QVERIFY(bare.CommReadWord(0x09, hi, lo) != Status::Ok);
        QVERIFY(bare.CommWriteWord(0x09, 0, 0) != Status::Ok);
        QVERIFY(bare.CommReadBlock(0x21, text) != Status::Ok);
        QVERIFY(bare.CommI2CWrite(0x41, 1, 0, 0) != Status::Ok);
        // A failed block read leaves the output string empty rather than as it was.
        QVERIFY(text.isEmpty());
        QCOMPARE(serial.attemptTimes.size(), 2);
    }
};

QTEST_MAIN(TestBus)
#include "test_bus.moc"
