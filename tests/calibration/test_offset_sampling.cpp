#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "clock.h"
#include "gauge_commands.h"
#include "offset_sampling.h"
#include "scripted_dialogs.h"
#include "scripted_transport.h"

#include <QTest>

#include <functional>
#include <utility>

Q_DECLARE_METATYPE(QList<int>)

namespace {

// The counter (0x50), sample (0x56) and A/D block (0x53) as scripted
// sequences; -1 in a list is a read that fails.
class SamplingTransport : public ScriptedTransport {
public:
    using ScriptedTransport::ScriptedTransport;
    QList<int> counters; // then `step` per read from the last value
    int step = 1;
    QList<int> samples; // then `sampleValue`
    int sampleValue = 7;
    QStringList blockTexts; // then `blockText`; "!" fails
    QString blockText = QStringLiteral("000000000000000000050000");
    bool samplesFollowCounter = false; // 0x56 gives the counter's value
    QMap<quint8, int> writeFailures;
    CommStatus counterFailure = 0; // every counter read fails with it
    // Once set, every call fails with it (a closed port).
    CommStatus failAll = 0;
    // Called after each counter read with the number of them so far.
    std::function<void(int)> afterCounterRead;
    int last = 0;
    int counterReads = 0;

    CommStatus ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) override
    {
        if (CommStatus failed = failing(ReadWord, command))
            return failed;
        int value = -2;
        if (command == Gauge::SampleCounter) {
            value = counters.isEmpty() ? (last + step) & 0xFF : counters.takeFirst();
            if (value >= 0)
                last = value;
        } else if (command == Gauge::CcOffsetSample) {
            value = samplesFollowCounter ? last
                    : samples.isEmpty()  ? sampleValue
                                         : samples.takeFirst();
        }
        if (value == -2)
            return ScriptedTransport::ReadSMBusWord(command, high, low);
        calls.append({ReadWord, command, 0, 0, 0});
        CommStatus status = value < 0 ? Status::NoAcknowledge : Status::Ok;
        if (command == Gauge::SampleCounter) {
            if (counterFailure)
                status = counterFailure;
            if (afterCounterRead)
                afterCounterRead(++counterReads);
        }
        if (status != Status::Ok)
            return status;
        high = 0;
        low = quint8(value);
        return 0;
    }
    CommStatus WriteSMBusWord(quint8 command, quint8 high, quint8 low) override
    {
        if (CommStatus failed = failing(WriteWord, command, high, low))
            return failed;
        if (writeFailures.value(command) > 0) {
            --writeFailures[command];
            calls.append({WriteWord, command, high, low, 0});
            return Status::NoAcknowledge;
        }
        return ScriptedTransport::WriteSMBusWord(command, high, low);
    }
    CommStatus ReadSMBusBlock(quint8 command, QString &text) override
    {
        if (CommStatus failed = failing(ReadBlock, command))
            return failed;
        if (command != Gauge::AdOffsetBlock)
            return ScriptedTransport::ReadSMBusBlock(command, text);
        calls.append({ReadBlock, command, 0, 0, 0});
        const QString t = blockTexts.isEmpty() ? blockText : blockTexts.takeFirst();
        if (t == QLatin1String("!"))
            return Status::NoAcknowledge;
        text = t;
        return 0;
    }
    int count(Kind kind, quint8 command) const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.kind == kind && c.command == command;
        return n;
    }

private:
    // With `failAll` set, the call's failure (recorded).
    CommStatus failing(Kind kind, quint8 command, quint8 high = 0, quint8 low = 0)
    {
        if (!failAll)
            return 0;
        calls.append({kind, command, high, low, 0});
        return failAll;
    }
};

// Simulated time in which every look at the clock costs 1 ms, as real work
// takes time: a loop that never waits still reaches its deadline.
class TickingClock : public FakeClock {
public:
    qint64 monotonicMs() const override { return FakeClock::monotonicMs() + ++looks_; }

private:
    mutable qint64 looks_ = 0;
};

struct RecordingHost : CalibrationHost {
    QList<bool> timer;
    void SetScanTimer(bool on) override { timer << on; }
    void SetMenuPattern(int) override {}
    void showFlashResult(int, int, const QString &, const QByteArray &) override {}
    QWidget *dialogParent() override { return nullptr; }
};

// An offset calibration's parts: the sampling transport behind USB or the
// serial port, with the bus, the dialogs and the host around it.
template <class ClockT> struct Sampling {
    ClockT clock;
    AppState state{clock};
    SamplingTransport link{&clock};
    Bus bus;
    ScriptedDialogs dialogs;
    RecordingHost host;
    CalLink cal{bus, dialogs, host};

    template <class... ClockArgs>
    explicit Sampling(bool usb, ClockArgs &&...clockArgs)
        : clock(std::forward<ClockArgs>(clockArgs)...),
          bus(
              state, [this, usb] { return usb ? nullptr : &link; },
              [this, usb] { return usb ? &link : nullptr; })
    {
        state.bUseUSB = usb;
    }
    Sampling(const Sampling &) = delete;
    Sampling &operator=(const Sampling &) = delete;
};

} // namespace

class TestOffsetSampling : public QObject {
    Q_OBJECT
private slots:
    void run_data()
    {
        QTest::addColumn<bool>("external");
        QTest::addColumn<QList<int>>("counters");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("startFailures");
        QTest::addColumn<int>("scanMode");
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("ccSum");
        QTest::addColumn<int>("adOffset");
        QTest::addColumn<int>("sampleReads");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("samplesFollowCounter");

        const QList<int> none;
        const QStringList good;
        const QTime noon(12, 0);
        QTest::newRow("a jump of 2 adds one sample")
            << true << QList<int>{0, 2, 3, 4, 5} << 1 << QList<int>{10, 20, 30, 40} << good << 0
            << 1 << noon << true << 100 << 5 << 4 << "" << false;
        // each sample is the counter's value: 255 + 1 + 2 + 3, where taking the
        // wrap would give 255 + 0 + 1 + 2
        QTest::newRow("254, 255, 0, 1: the wrap is no sample")
            << false << QList<int>{254, 255, 0, 1} << 1 << none << good << 0 << 1 << noon << true
            << 261 << 5 << 4 << "" << true;
        QTest::newRow("254, 255, 0, 1, then nothing: two samples")
            << false << QList<int>{254, 255, 0, 1} << 0 << none << good << 0 << 1 << noon << false
            << -1 << -2 << 2 << "CC Offset Calibration Timeout" << true;
        QTest::newRow("no samples: CC timeout")
            << false << QList<int>{3} << 0 << none << good << 0 << 1 << noon << false << -1 << -2
            << 0 << "CC Offset Calibration Timeout" << false;
        QTest::newRow("A/D stall: A/D timeout")
            << false << QList<int>{0, 1, 2, 3, 4, 4} << 0 << none << good << 0 << 1 << noon << false
            << 28 << -2 << 4 << "A/D Offset Calibration Timeout" << false;
        QTest::newRow("byte 9 = 0xF4 gives 244")
            << false << none << 1 << none << QStringList{"000000000000000000F4000000"} << 0 << 1
            << noon << true << 28 << 244 << 4 << "" << false;
        QTest::newRow("base 255, then 0")
            << false << QList<int>{251, 252, 253, 254, 255, 255, 0} << 0 << none << good << 0 << 1
            << noon << true << 28 << 5 << 4 << "" << false;
        QTest::newRow("a failed 0x56 read counts no sample")
            << false << none << 1 << QList<int>{-1} << good << 0 << 1 << noon << true << 28 << 5
            << 5 << "" << false;
        QTest::newRow("failed counter reads are no samples")
            << false << QList<int>{-1, 0, -1, 1, 2, 3, 4} << 1 << none << good << 0 << 1 << noon
            << true << 28 << 5 << 4 << "" << false;
        QTest::newRow("a short block, a failed one, then a good one")
            << false << none << 1 << none
            << QStringList{"0000000000000000", "!", "000000000000000000090000"} << 0 << 1 << noon
            << true << 28 << 9 << 4 << "" << false;
        QStringList shortBlocks;
        for (int i = 0; i < 100; ++i)
            shortBlocks << QStringLiteral("000000000000000000"); // 9 bytes
        QTest::newRow("only short blocks: A/D timeout")
            << false << none << 1 << none << shortBlocks << 0 << 1 << noon << false << 28 << -2 << 4
            << "A/D Offset Calibration Timeout" << false;
        QTest::newRow("a start write failing three times")
            << false << none << 1 << none << good << 3 << 1 << noon << true << 28 << 5 << 4 << ""
            << false;
        QTest::newRow("ScanMode 0") << false << none << 1 << none << good << 0 << 0 << noon << true
                                    << 28 << 5 << 4 << "" << false;
        QTest::newRow("a clock starting at 23:59:50")
            << false << QList<int>{3} << 0 << none << good << 0 << 1 << QTime(23, 59, 50) << false
            << -1 << -2 << 0 << "CC Offset Calibration Timeout" << false;
    }

    void run()
    {
        QFETCH(bool, external);
        QFETCH(QList<int>, counters);
        QFETCH(int, step);
        QFETCH(QList<int>, samples);
        QFETCH(QStringList, blocks);
        QFETCH(int, startFailures);
        QFETCH(int, scanMode);
        QFETCH(QTime, startTime);
        QFETCH(bool, samplesFollowCounter);

        Sampling<FakeClock> s(true, QDateTime(QDate(2010, 3, 15), startTime));
        s.state.ScanMode = scanMode;
        s.link.counters = counters;
        s.link.step = step;
        s.link.samples = samples;
        s.link.blockTexts = blocks;
        s.link.writeFailures[Gauge::ManufacturerAccess] = startFailures;
        s.link.samplesFollowCounter = samplesFollowCounter;

        qint32 sum = -1, ad = -2;
        QList<int> progress;
        const bool complete =
            DoOffsetCal(s.cal, external, 4, sum, ad, [&](int p) { progress << p; });

        QTEST(complete, "complete");
        QTEST(int(sum), "ccSum");
        QTEST(int(ad), "adOffset");
        QTEST(s.link.count(ScriptedTransport::ReadWord, Gauge::CcOffsetSample), "sampleReads");
        QFETCH(QString, message);
        QCOMPARE(s.dialogs.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});

        // the mode is started as asked and always ended
        const QList<ScriptedTransport::Call> w = s.link.writes();
        QVERIFY(w.size() >= 5);
        // three calls at most, then on as if it had gone through
        const int startWrites = qMin(startFailures + 1, 3);
        for (int i = 0; i < startWrites; ++i) {
            QCOMPARE(w[i].command, Gauge::ManufacturerAccess);
            QCOMPARE(w[i].high, quint8(0x06));
            QCOMPARE(w[i].low, quint8(0x53));
        }
        QCOMPARE(w[startWrites].command, external ? Gauge::ExternalOffset : Gauge::InternalOffset);
        const int n = int(w.size());
        QCOMPARE(w[n - 3].command, Gauge::EndSampling);
        QCOMPARE(w[n - 2].command, Gauge::ManufacturerAccess);
        QCOMPARE(quint16(w[n - 2].high << 8 | w[n - 2].low), quint16(0x0C5A));
        QCOMPARE(w[n - 1].command, Gauge::ManufacturerAccess);
        QCOMPARE(quint16(w[n - 1].high << 8 | w[n - 1].low), quint16(0x0CA5));

        QCOMPARE(progress.first(), 30);
        QCOMPARE(progress.last(), 100);
        QVERIFY(!s.state.CommBusy);
        QCOMPARE(s.host.timer, scanMode == 1 ? (QList<bool>{false, true}) : (QList<bool>{false}));
        // the limits hold whatever the time of day
        QVERIFY(s.clock.monotonicMs() < 60000);
    }

    void progressClimbsWithEachSample()
    {
        Sampling<FakeClock> s(true);
        qint32 sum = 0, ad = 0;
        QList<int> progress;
        QVERIFY(DoOffsetCal(s.cal, false, 4, sum, ad, [&](int p) { progress << p; }));
        QCOMPARE(progress, (QList<int>{30, 50, 72, 83, 94, 100, 100}));
    }

    void busyFlagHeldWhileSampling()
    {
        Sampling<FakeClock> s(true);
        qint32 sum = 0, ad = 0;
        bool busyAlways = true;
        DoOffsetCal(s.cal, false, 4, sum, ad, [&](int p) {
            if (p < 100)
                busyAlways = busyAlways && s.state.CommBusy;
        });
        QVERIFY(busyAlways);
    }

    // A poll that fails or brings no new sample is followed by a pause that
    // dispatches events, on both transports: a serial port that answers at
    // once (a lost board, a Busy transport) must not spin the processor for
    // the whole timeout. Unpaced, a 30 s phase would poll thousands of times.
    void pollsArePaced_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("failure"); // of every counter read
        QTest::addColumn<int>("stall");   // the counter stands still after this many reads
        QTest::addColumn<QString>("message");
        const QString cc = QStringLiteral("CC Offset Calibration Timeout");
        const QString ad = QStringLiteral("A/D Offset Calibration Timeout");
        for (bool usb : {false, true}) {
            const char *t = usb ? "USB" : "serial";
            QTest::addRow("%s: counter reads NACKed", t)
                << usb << int(Status::NoAcknowledge) << 0 << cc;
            QTest::addRow("%s: transport Busy", t) << usb << int(Status::Busy) << 0 << cc;
            QTest::addRow("%s: no new sample", t) << usb << 0 << 0 << cc;
            QTest::addRow("%s: no new sample in the A/D phase", t) << usb << 0 << 6 << ad;
        }
    }
    void pollsArePaced()
    {
        QFETCH(bool, usb);
        QFETCH(int, failure);
        QFETCH(int, stall);
        QFETCH(QString, message);
        Sampling<TickingClock> s(usb);
        s.link.counterFailure = failure;
        s.link.step = 0;
        for (int i = 0; i < stall; ++i)
            s.link.counters << i;
        qint32 sum = -1, ad = -2;
        const qint64 waited0 = s.clock.totalWaitedMs();
        QVERIFY(!DoOffsetCal(s.cal, false, 4, sum, ad, {}));
        QCOMPARE(s.dialogs.messageTexts(), QStringList{message});
        const int polls = s.link.count(ScriptedTransport::ReadWord, Gauge::SampleCounter);
        // one poll per 80 ms pause at most
        QVERIFY2(polls <= (stall ? 20000 : 30000) / 80 + stall + 5,
                 qPrintable(QString::number(polls)));
        // the time went by in waits that dispatch events, not in polling
        QVERIFY(s.clock.totalWaitedMs() - waited0 >= (stall ? 20000 : 30000) - 1000);
        QVERIFY(!s.state.CommBusy);
        QCOMPARE(s.link.writes().last().command, Gauge::ManufacturerAccess);
    }

    // A closed port ("Check Comm Port") or the program ending ends the run at
    // once, in either phase, without waiting out a timeout; the gauge's
    // offset mode is still ended and everything is handed back as after a
    // timeout. Only the closed port is said: nobody reads a message once the
    // program is ending.
    void lostLinkEndsAtOnce_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("ending"); // else the port closes
        QTest::addColumn<int>("after");   // counter reads before it happens
        QTest::addColumn<int>("ccSum");
        for (bool usb : {false, true}) {
            const char *t = usb ? "USB" : "serial";
            QTest::addRow("%s: port closed before sampling", t) << usb << false << 0 << -1;
            QTest::addRow("%s: port closed while sampling", t) << usb << false << 3 << -1;
            QTest::addRow("%s: port closed in the A/D phase", t) << usb << false << 7 << 28;
            QTest::addRow("%s: program ending while sampling", t) << usb << true << 3 << -1;
            QTest::addRow("%s: program ending in the A/D phase", t) << usb << true << 7 << 28;
        }
    }
    void lostLinkEndsAtOnce()
    {
        QFETCH(bool, usb);
        QFETCH(bool, ending);
        QFETCH(int, after);
        Sampling<TickingClock> s(usb);
        // the counter stands still once the CC phase is done, so the A/D
        // phase keeps polling
        s.link.counters = {0, 1, 2, 3, 4, 5, 5, 5};
        s.link.step = 0;
        qint64 lostAt = -1;
        auto lose = [&] {
            lostAt = s.clock.monotonicMs();
            if (ending)
                s.state.Ending = true;
            else
                s.link.failAll = Status::CheckCommPort;
        };
        s.link.afterCounterRead = [&](int n) {
            if (n == after)
                lose();
        };
        if (after == 0)
            lose();
        qint32 sum = -1, ad = -2;
        QList<int> progress;
        QVERIFY(!DoOffsetCal(s.cal, false, 4, sum, ad, [&](int p) { progress << p; }));
        QCOMPARE(s.dialogs.messageTexts(), ending ? QStringList() : QStringList{"Check Comm Port"});
        QTEST(int(sum), "ccSum");
        QCOMPARE(ad, -2);
        // no more than the closing's own two pauses of 0.2 s (and the first
        // 0.5 s pause when the port was closed from the start)
        QVERIFY2(s.clock.monotonicMs() - lostAt < (after == 0 ? 1000 : 500),
                 qPrintable(QString::number(s.clock.monotonicMs() - lostAt)));
        // the closing was tried (a program that is ending reaches no device)
        const QList<ScriptedTransport::Call> w = s.link.writes();
        if (!ending) {
            QVERIFY(w.size() >= 3);
            QCOMPARE(w[w.size() - 3].command, Gauge::EndSampling);
            QCOMPARE(w.last().command, Gauge::ManufacturerAccess);
        }
        QCOMPARE(progress.last(), 100);
        QVERIFY(!s.state.CommBusy);
        QCOMPARE(s.host.timer, (QList<bool>{false, true}));
    }
};

QTEST_GUILESS_MAIN(TestOffsetSampling)
#include "test_offset_sampling.moc"
