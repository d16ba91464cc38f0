#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "clock.h"
#include "gauge_commands.h"
#include "offset_sampling.h"
#include "scripted_dialogs.h"
#include "scripted_transport.h"

#include <QTest>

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
    QMap<quint8, int> writeFailures;
    int last = 0;

    CommStatus ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) override
    {
        int value = -2;
        if (command == Gauge::SampleCounter) {
            value = counters.isEmpty() ? (last + step) & 0xFF : counters.takeFirst();
            if (value >= 0)
                last = value;
        } else if (command == Gauge::CcOffsetSample) {
            value = samples.isEmpty() ? sampleValue : samples.takeFirst();
        }
        if (value == -2)
            return ScriptedTransport::ReadSMBusWord(command, high, low);
        calls.append({ReadWord, command, 0, 0, 0});
        if (value < 0)
            return Status::NoAcknowledge;
        high = 0;
        low = quint8(value);
        return 0;
    }
    CommStatus WriteSMBusWord(quint8 command, quint8 high, quint8 low) override
    {
        if (writeFailures.value(command) > 0) {
            --writeFailures[command];
            calls.append({WriteWord, command, high, low, 0});
            return Status::NoAcknowledge;
        }
        return ScriptedTransport::WriteSMBusWord(command, high, low);
    }
    CommStatus ReadSMBusBlock(quint8 command, QString &text) override
    {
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
};

struct RecordingHost : CalibrationHost {
    QList<bool> timer;
    void SetScanTimer(bool on) override { timer << on; }
    void SetMenuPattern(int) override {}
    void showFlashResult(int, int, const QString &) override {}
    QWidget *dialogParent() override { return nullptr; }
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

        const QList<int> none;
        const QStringList good;
        const QTime noon(12, 0);
        QTest::newRow("a jump of 2 adds one sample")
            << true << QList<int>{0, 2, 3, 4, 5} << 1 << QList<int>{10, 20, 30, 40} << good << 0
            << 1 << noon << true << 100 << 5 << 4 << "";
        QTest::newRow("254, 255, 0, 1: the wrap is no sample")
            << false << QList<int>{254, 255, 0, 1} << 1 << none << good << 0 << 1 << noon << true
            << 28 << 5 << 4 << "";
        QTest::newRow("no samples: CC timeout")
            << false << QList<int>{3} << 0 << none << good << 0 << 1 << noon << false << -1 << -2
            << 0 << "CC Offset Calibration Timeout";
        QTest::newRow("A/D stall: A/D timeout")
            << false << QList<int>{0, 1, 2, 3, 4, 4} << 0 << none << good << 0 << 1 << noon << false
            << 28 << -2 << 4 << "A/D Offset Calibration Timeout";
        QTest::newRow("byte 9 = 0xF4 gives 244")
            << false << none << 1 << none << QStringList{"000000000000000000F4000000"} << 0 << 1
            << noon << true << 28 << 244 << 4 << "";
        QTest::newRow("base 255, then 0")
            << false << QList<int>{251, 252, 253, 254, 255, 255, 0} << 0 << none << good << 0 << 1
            << noon << true << 28 << 5 << 4 << "";
        QTest::newRow("a failed 0x56 read counts no sample")
            << false << none << 1 << QList<int>{-1} << good << 0 << 1 << noon << true << 28 << 5
            << 5 << "";
        QTest::newRow("failed counter reads are no samples")
            << false << QList<int>{-1, 0, -1, 1, 2, 3, 4} << 1 << none << good << 0 << 1 << noon
            << true << 28 << 5 << 4 << "";
        QTest::newRow("a short block, a failed one, then a good one")
            << false << none << 1 << none
            << QStringList{"0000000000000000", "!", "000000000000000000090000"} << 0 << 1 << noon
            << true << 28 << 9 << 4 << "";
        QStringList shortBlocks;
        for (int i = 0; i < 100; ++i)
            shortBlocks << QStringLiteral("000000000000000000"); // 9 bytes
        QTest::newRow("only short blocks: A/D timeout")
            << false << none << 1 << none << shortBlocks << 0 << 1 << noon << false << 28 << -2 << 4
            << "A/D Offset Calibration Timeout";
        QTest::newRow("a start write failing three times")
            << false << none << 1 << none << good << 3 << 1 << noon << true << 28 << 5 << 4 << "";
        QTest::newRow("ScanMode 0")
            << false << none << 1 << none << good << 0 << 0 << noon << true << 28 << 5 << 4 << "";
        QTest::newRow("a clock starting at 23:59:50")
            << false << QList<int>{3} << 0 << none << good << 0 << 1 << QTime(23, 59, 50) << false
            << -1 << -2 << 0 << "CC Offset Calibration Timeout";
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

        FakeClock clock(QDateTime(QDate(2010, 3, 15), startTime));
        AppState state(clock);
        state.bUseUSB = true;
        state.ScanMode = scanMode;
        SamplingTransport link(&clock);
        link.counters = counters;
        link.step = step;
        link.samples = samples;
        link.blockTexts = blocks;
        link.writeFailures[Gauge::ManufacturerAccess] = startFailures;
        Bus bus(state, nullptr, [&] { return &link; });
        ScriptedDialogs dialogs;
        RecordingHost host;
        CalLink cal{bus, dialogs, host};

        qint32 sum = -1, ad = -2;
        QList<int> progress;
        const bool complete = DoOffsetCal(cal, external, 4, sum, ad, [&](int p) { progress << p; });

        QTEST(complete, "complete");
        QTEST(int(sum), "ccSum");
        QTEST(int(ad), "adOffset");
        QTEST(link.count(ScriptedTransport::ReadWord, Gauge::CcOffsetSample), "sampleReads");
        QFETCH(QString, message);
        QCOMPARE(dialogs.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});

        // the mode is started as asked and always ended
        const QList<ScriptedTransport::Call> w = link.writes();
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
        QVERIFY(!state.CommBusy);
        QCOMPARE(host.timer, scanMode == 1 ? (QList<bool>{false, true}) : (QList<bool>{false}));
        // the limits hold whatever the time of day
        QVERIFY(clock.monotonicMs() < 60000);
    }

    void progressClimbsWithEachSample()
    {
        FakeClock clock;
        AppState state(clock);
        state.bUseUSB = true;
        SamplingTransport link(&clock);
        Bus bus(state, nullptr, [&] { return &link; });
        ScriptedDialogs dialogs;
        RecordingHost host;
        CalLink cal{bus, dialogs, host};
        qint32 sum = 0, ad = 0;
        QList<int> progress;
        QVERIFY(DoOffsetCal(cal, false, 4, sum, ad, [&](int p) { progress << p; }));
        QCOMPARE(progress, (QList<int>{30, 50, 72, 83, 94, 100, 100}));
    }

    void busyFlagHeldWhileSampling()
    {
        FakeClock clock;
        AppState state(clock);
        state.bUseUSB = true;
        SamplingTransport link(&clock);
        Bus bus(state, nullptr, [&] { return &link; });
        ScriptedDialogs dialogs;
        RecordingHost host;
        CalLink cal{bus, dialogs, host};
        qint32 sum = 0, ad = 0;
        bool busyAlways = true;
        DoOffsetCal(cal, false, 4, sum, ad, [&](int p) {
            if (p < 100)
                busyAlways = busyAlways && state.CommBusy;
        });
        QVERIFY(busyAlways);
    }
};

QTEST_GUILESS_MAIN(TestOffsetSampling)
#include "test_offset_sampling.moc"
