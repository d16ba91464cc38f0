/*
 * Tests the offset sampler inside GaugeModel. A start word written to ManufacturerAccess, followed
 * by an internal or external offset command, starts sampling. After that the sample counter and
 * the offset sample advance either with the FakeClock or with each counter poll. The helpers read
 * those two words. The tests check pacing, the 8-bit wrap, defaults, stopping, and how EndSampling
 * and the offset block behave with and without a started sampling.
 */
#include "clock.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QTest>

namespace {

// Returns the low byte of the counter word, or 0xEE when the read fails.
quint8 counter(GaugeModel &g)
{
    quint16 w = 0xFFFF;
    if (g.readWord(Gauge::SampleCounter, w) != Status::Ok)
        return 0xEE;
    return quint8(w);
}

quint8 sample(GaugeModel &g)
{
    quint16 w = 0xFFFF;
    return g.readWord(Gauge::CcOffsetSample, w) == Status::Ok ? quint8(w) : 0xEE;
}

// Both writes are needed: the start word first, then the offset command that picks the internal or
// external source.
void start(GaugeModel &g, bool external)
{
    g.writeWord(Gauge::ManufacturerAccess, 0x0653);
    g.writeWord(external ? Gauge::ExternalOffset : Gauge::InternalOffset, 0);
}

} // namespace

class TestGaugeSampling : public QObject {
    Q_OBJECT
private slots:
    void samplesFollowTheGaugeClock()
    {
        FakeClock clock;
        GaugeModel g(clock);
        g.sampler().setSamples(false, {1, 2, 3});
        g.sampler().setCounter(10);
        start(g, false);
        QVERIFY(g.sampler().sampling());
        QCOMPARE(counter(g), quint8(10));
        // One sample every 300 ms of gauge clock: 299 ms leaves the counter at 10, and the next
        // millisecond takes it to 11.
        clock.advance(299);
        QCOMPARE(counter(g), quint8(10));
        clock.advance(1);
        QCOMPARE(counter(g), quint8(11));
        QCOMPARE(sample(g), quint8(1));
        // 900 ms is three more samples, four in all; the list {1, 2, 3} is used in turn, so the
        // fourth sample is 1 again.
        clock.advance(900); // three more, the list taken in turn
        QCOMPARE(counter(g), quint8(14));
        QCOMPARE(sample(g), quint8(1));
        QCOMPARE(g.sampler().samplesTaken(), 4);
    }

    void perPollPacingAndTheWrap()
    {
        FakeClock clock;
        GaugeModel g(clock);
        // PerPoll takes one sample on each counter read and ignores the clock.
        g.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
        g.sampler().setCounter(254);
        start(g, true);
        // The counter is one byte: from 254 the polls give 255, then 0 and 1.
        QCOMPARE(counter(g), quint8(255));
        QCOMPARE(sample(g), quint8(10)); // external default
        QCOMPARE(counter(g), quint8(0));
        QCOMPARE(counter(g), quint8(1));
        // reading the sample takes none
        QCOMPARE(sample(g), quint8(10));
        QCOMPARE(counter(g), quint8(2));
    }

    void defaultsOfTheSimulatedPack()
    {
        FakeClock clock;
        GaugeModel g(clock);
        g.sampler().setPacing(OffsetSampler::Pacing::PerPoll);
        start(g, false);
        counter(g);
        // The counter read took a sample; with no samples set, the internal source gives 9, while
        // the external one gave 10 above.
        QCOMPARE(sample(g), quint8(9));
        QCOMPARE(g.writeWord(Gauge::AdOffsetRequest, 0), Status::Ok);
        QByteArray block;
        QCOMPARE(g.readBlock(Gauge::AdOffsetBlock, block), Status::Ok);
        QCOMPARE(block.size(), 12);
        // The offset block is 12 bytes, and byte 9 carries the AD offset: 5 by default, or the
        // value given to setAdOffset as in endAndClosePair.
        QCOMPARE(quint8(block[9]), quint8(5));
    }

    void stoppedSamplesLeaveTheCounter()
    {
        FakeClock clock;
        GaugeModel g(clock);
        g.sampler().setStopped(true);
        start(g, false);
        // A stopped sampler takes nothing however long the clock runs, and on restart it counts on
        // from where it was.
        clock.advance(5000);
        QCOMPARE(counter(g), quint8(0));
        g.sampler().setStopped(false);
        clock.advance(300);
        QCOMPARE(counter(g), quint8(1));
    }

    void endAndClosePair()
    {
        FakeClock clock;
        GaugeModel g(clock);
        g.sampler().setAdOffset(0xF4);
        start(g, false);
        QVERIFY(!g.sampler().normalMode());
        g.writeWord(Gauge::AdOffsetRequest, 0);
        QByteArray block;
        QCOMPARE(g.readBlock(Gauge::AdOffsetBlock, block), Status::Ok);
        QCOMPARE(quint8(block[9]), quint8(0xF4));

        // After a started sampling, EndSampling only stops it: the reset count and the armed
        // special mode stay clear. Normal mode comes back only after the two ManufacturerAccess
        // words that follow.
        g.writeWord(Gauge::EndSampling, 0);
        QVERIFY(!g.sampler().sampling());
        QCOMPARE(g.resetCount(), 0); // not a reset
        QVERIFY(!g.specialModeArmed());
        clock.advance(3000);
        QCOMPARE(counter(g), quint8(0));
        QVERIFY(!g.sampler().normalMode());
        g.writeWord(Gauge::ManufacturerAccess, 0x0C5A);
        g.writeWord(Gauge::ManufacturerAccess, 0x0CA5);
        QVERIFY(g.sampler().normalMode());

        // the reset is still the reset
        g.writeWord(Gauge::ManufacturerAccess, 0x0653);
        // Written straight after the start word, with no offset command between, EndSampling is
        // counted as a reset.
        g.writeWord(Gauge::EndSampling, 0);
        QCOMPARE(g.resetCount(), 1);
    }

    void noSamplingWithoutTheStartWord()
    {
        FakeClock clock;
        GaugeModel g(clock);
        // Without the start word, the offset command starts nothing, and the offset block read is
        // refused with NoAcknowledge.
        g.writeWord(Gauge::InternalOffset, 0);
        QVERIFY(!g.sampler().sampling());
        clock.advance(3000);
        QCOMPARE(counter(g), quint8(0));
        QByteArray block;
        QCOMPARE(g.readBlock(Gauge::AdOffsetBlock, block), Status::NoAcknowledge);
    }
};

QTEST_GUILESS_MAIN(TestGaugeSampling)
#include "test_gauge_sampling.moc"
