/*
 * Tests the pack simulation against the gauge model it writes. Each test builds a FakeClock and a
 * GaugeModel on it and lets PackSimulation fill the model's registers; time moves only by
 * advancing the clock and then calling update(), or by calling advance() directly. After each
 * step, checkConsistent checks that the registers agree: the voltage is the sum of the cells,
 * capacity and charge match, temperature and cell voltages are in range, and the status bits fit
 * the sign of the current. One test attaches the simulation to a BoardSimulator so that its
 * loadLineChanged signal switches between load and charger.
 */
#include "board_simulator.h"
#include "clock.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "pack_simulation.h"

#include <QTest>

using namespace Gauge;

namespace {
constexpr quint16 kDsg = 0x40, kFc = 0x20, kFd = 0x10;

// The register holds a signed current in an unsigned word, so the cast reinterprets it: 0xFF38
// reads as -200, a discharge.
qint16 current(const GaugeModel &g) { return qint16(g.word(Current)); }

// Every register the monitor reads agrees with the others.
void checkConsistent(const GaugeModel &g)
{
    QCOMPARE(int(g.word(Voltage)), g.word(CellVoltage1) + g.word(CellVoltage2) +
                                       g.word(CellVoltage3) + g.word(CellVoltage4));
    // Only three cells are simulated, so the fourth cell register must read zero.
    QCOMPARE(g.word(CellVoltage4), quint16(0));
    const int fcc = g.word(FullChargeCapacity);
    QVERIFY(fcc > 0);
    QVERIFY(g.word(RemainingCapacity) <= fcc);
    // Integer division truncates, so one point of slack is allowed: RemainingCapacity 2000 of
    // FullChargeCapacity 4400 gives 45, and 44 to 46 pass.
    QVERIFY(qAbs(g.word(RelativeStateOfCharge) - g.word(RemainingCapacity) * 100 / fcc) <= 1);
    QVERIFY(g.word(RelativeStateOfCharge) <= 100);
    // The register is in tenths of a kelvin: 2981 gives 298.1 - 273.15 = 24.95 °C.
    const double celsius = g.word(Temperature) / 10.0 - 273.15;
    QVERIFY2(celsius > 15 && celsius < 40, qPrintable(QString::number(celsius)));
    for (quint8 c : {CellVoltage1, CellVoltage2, CellVoltage3})
        QVERIFY(g.word(c) >= 2900 && g.word(c) <= 4350);
    // the status bits agree with the current written with them
    const quint16 status = g.word(BatteryStatus);
    if (current(g) > 0)
        QVERIFY(!(status & kDsg) && !(status & kFc));
    if (current(g) < 0)
        QVERIFY(status & kDsg);
    QVERIFY(g.word(BatteryStatus) & 0x80);
}
} // namespace

class TestPackSimulation : public QObject {
    Q_OBJECT
private slots:
    // Before the line is switched the pack feeds a light load: it drains
    // slowly, and its readings move.
    void livingPackAtStart()
    {
        FakeClock clock;
        GaugeModel g(clock);
        const quint16 remCap = g.word(RemainingCapacity);
        PackSimulation pack(g, clock);
        // -1 means no load line has been set yet.
        QCOMPARE(pack.loadLine(), -1);
        checkConsistent(g);
        QCOMPARE(g.word(RemainingCapacity), remCap);
        QVERIFY(current(g) < -200 && current(g) > -400);
        QVERIFY(g.word(BatteryStatus) & kDsg);
        const quint16 v0 = g.word(Voltage);
        const qint16 i0 = current(g);
        // Ten minutes, since the clock counts milliseconds.
        clock.advance(10 * 60 * 1000);
        pack.update();
        checkConsistent(g);
        QVERIFY(g.word(RemainingCapacity) < remCap);
        QVERIFY(remCap - g.word(RemainingCapacity) < 100); // slowly
        // Either reading changing is enough to count as a moving pack.
        QVERIFY(g.word(Voltage) != v0 || current(g) != i0);
        QVERIFY(g.word(RunTimeToEmpty) > 0 && g.word(RunTimeToEmpty) < 65535);
        // 65535 is the word for "no time applies", as the AtRate checks below also show.
        QCOMPARE(g.word(AverageTimeToFull), quint16(65535));
    }

    // With time running fast, the line drives a whole cycle: the load empties
    // the pack, the charger fills it, and the status bits follow.
    void fullCycleFollowsTheLine()
    {
        FakeClock clock;
        GaugeModel g(clock);
        BoardSimulator board(g);
        PackSimulation pack(g, clock);
        pack.attach(board);
        // At this scale each 1000 ms of clock is one simulated hour, so the loops below finish in
        // a few steps.
        pack.setTimeScale(3600);
        const int cycles = g.word(CycleCount);

        // The change is checked at once, without update(), so the connection made by attach must
        // act when the signal is emitted.
        emit board.loadLineChanged(1);
        QCOMPARE(pack.loadLine(), 1);
        QVERIFY(current(g) < -1900);
        const quint16 loaded = g.word(Voltage);
        int steps = 0;
        // The 200-step bound turns a pack that never reaches fully discharged into a failure
        // rather than a hang.
        while (!(g.word(BatteryStatus) & kFd) && steps++ < 200) {
            clock.advance(1000); // one simulated hour
            pack.update();
            checkConsistent(g);
            QVERIFY(g.word(BatteryStatus) & kDsg);
        }
        QVERIFY(steps < 10);
        QCOMPARE(g.word(RemainingCapacity), quint16(0));
        QCOMPARE(current(g), qint16(0));
        QVERIFY(g.word(Voltage) < loaded);
        // Draining alone does not count a cycle; the count rises only after the recharge and the
        // next discharge, checked at the end.
        QCOMPARE(int(g.word(CycleCount)), cycles);

        emit board.loadLineChanged(0);
        QVERIFY(current(g) > 2000);
        QVERIFY(!(g.word(BatteryStatus) & kDsg));
        QVERIFY(g.word(ChargingCurrent) > 0);
        steps = 0;
        while (!(g.word(BatteryStatus) & kFc) && steps++ < 200) {
            // 600 ms is 36 simulated minutes, so fewer than 30 steps means full within 18 hours.
            clock.advance(600);
            pack.update();
            checkConsistent(g);
            QVERIFY(!(g.word(BatteryStatus) & kDsg));
            // The fully-discharged bit must be gone once the charge is back to 20 percent.
            if (g.word(RelativeStateOfCharge) >= 20)
                QVERIFY(!(g.word(BatteryStatus) & kFd));
            if (!(g.word(BatteryStatus) & kFc))
                QVERIFY(current(g) > 0);
        }
        QVERIFY(steps < 30);
        QCOMPARE(g.word(RelativeStateOfCharge), quint16(100));
        QCOMPARE(current(g), qint16(0));
        QCOMPARE(g.word(ChargingCurrent), quint16(0));
        QVERIFY(g.word(BatteryStatus) & 0x4000); // terminate charge alarm

        // back on the load: full until the pack has given some charge
        emit board.loadLineChanged(1);
        QVERIFY(g.word(BatteryStatus) & kDsg);
        QVERIFY(g.word(BatteryStatus) & kFc);
        clock.advance(1000);
        pack.update();
        // One hour of load clears fully charged and completes the cycle.
        QVERIFY(!(g.word(BatteryStatus) & kFc));
        QCOMPARE(int(g.word(CycleCount)), cycles + 1);
    }

    // AtRate: a negative rate gives the time to empty from the remaining
    // capacity, a positive one the time to full.
    void atRateFollowsTheWrittenRate()
    {
        FakeClock clock;
        GaugeModel g(clock);
        PackSimulation pack(g, clock);
        pack.setRemainingCapacity(2000);
        QCOMPARE(g.writeWord(AtRate, quint16(qint16(-1000))), Status::Ok);
        // A tiny step recomputes the AtRate registers while hardly changing the capacity, which is
        // read back afterwards for the expected value.
        pack.advance(0.001);
        const double rem = pack.remainingCapacity();
        // Minutes to empty at 1000: 2000 remaining gives 120.
        QVERIFY(qAbs(g.word(AtRateTimeToEmpty) - rem / 1000 * 60) <= 1);
        QCOMPARE(g.word(AtRateTimeToFull), quint16(65535));
        QCOMPARE(g.word(AtRateOK), quint16(1));
        QCOMPARE(g.writeWord(AtRate, 500), Status::Ok);
        pack.advance(0.001);
        QVERIFY(qAbs(g.word(AtRateTimeToFull) -
                     (pack.fullChargeCapacity() - pack.remainingCapacity()) / 500 * 60) <= 1);
        QCOMPARE(g.word(AtRateTimeToEmpty), quint16(65535));
        QCOMPARE(g.writeWord(AtRate, 0), Status::Ok);
        pack.advance(0.001);
        QCOMPARE(g.word(AtRateTimeToEmpty), quint16(65535));
        QCOMPARE(g.word(AtRateTimeToFull), quint16(65535));
    }

    void warmsUnderLoad()
    {
        FakeClock clock;
        GaugeModel g(clock);
        PackSimulation pack(g, clock);
        // A heavy load for half an hour must warm the pack above 27 °C; then, with no load and the
        // pack full so that no charge flows, an hour must cool it below 26.5 °C.
        pack.setLoadCurrent(4000);
        pack.setLoadLine(1);
        pack.advance(1800);
        QVERIFY(pack.temperature() > 27);
        checkConsistent(g);
        pack.setLoadLine(0);
        pack.setRemainingCapacity(pack.fullChargeCapacity());
        pack.advance(3600);
        QVERIFY(pack.temperature() < 26.5);
    }
};

QTEST_MAIN(TestPackSimulation)
#include "test_pack_simulation.moc"
