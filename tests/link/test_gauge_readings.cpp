/*
 * Checks how a GaugeModel turns the pack's true voltage, current and temperature into the words it
 * answers with, using calibration values kept in its flash. Voltage and current are scaled by a
 * flash word over a reference: Vref sits at bytes 184–185 and gain at 186–187, high byte first.
 * Temperature is shifted by a sensor error and a signed offset byte at 197. Other tests cover
 * words queued ahead of measurement, injected errors, and a PackSimulation that sets the true
 * values as a FakeClock runs.
 */
#include "clock.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "pack_simulation.h"

#include <QTest>

using namespace Gauge;

namespace {
// Stores value as two flash bytes, the high byte at address and the low byte at address + 1, the
// order the checks on 184 and 186 read back; the quint8 casts drop any bits above 16.
void setFlashWord(GaugeModel &g, int address, int value)
{
    g.setFlashByte(address, quint8(value >> 8));
    g.setFlashByte(address + 1, quint8(value & 0xFF));
}

// A failed read logs a warning and still returns 0, so a failing command shows up as a mismatched
// word and does not stop the test.
quint16 read(GaugeModel &g, quint8 command)
{
    quint16 w = 0;
    const CommStatus status = g.readWord(command, w);
    if (status != Status::Ok)
        qWarning("read of 0x%02X failed with %d", command, int(status));
    return w;
}
} // namespace

class TestGaugeReadings : public QObject {
    Q_OBJECT
private slots:
    // A gauge fresh from the factory reads the pack as it is.
    void untouchedGaugeReadsTrue()
    {
        GaugeModel g;
        QCOMPARE(g.flashByte(184) << 8 | g.flashByte(185), g.referenceVref());
        QCOMPARE(g.flashByte(186) << 8 | g.flashByte(187), g.referenceGain());
        QCOMPARE(g.temperatureSensorError(), 0);
        QCOMPARE(g.flashByte(197), quint8(0));
        QCOMPARE(read(g, Temperature), quint16(2982));
        g.setTrueVoltage(16800);
        g.setTrueCurrent(-2040);
        g.setTrueTemperature(3001);
        QCOMPARE(read(g, Voltage), quint16(16800));
        QCOMPARE(read(g, Current), quint16(qint16(-2040)));
        QCOMPARE(read(g, Temperature), quint16(3001));
        // setWord on a measured register sets what the pack has
        g.setWord(Current, 0xF830);
        // Read as a signed 16-bit word, 0xF830 is -2000; with the factory flash, where the gain
        // equals its reference, the model turns it back into a true current of exactly -2000.
        QCOMPARE(g.trueCurrent(), -2000.0);
        QCOMPARE(g.word(Current), quint16(0xF830));
    }

    // Each voltage or current row expects truth × flashValue / reference, rounded half away from
    // zero and held at 65535. Each temperature row expects truth + sensorError + the offset byte
    // read as signed. For example, 16800 × 1225 / 1230 = 16731.7 gives 16732, and -1 × 15000 /
    // 30000 = -0.5 gives -1. On the temperature side, 2982 - 11 + 7 = 2978, and offset 0xFB is -5,
    // so 2982 becomes 2977.
    void readingsFollowTheFlash_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<double>("truth");
        QTest::addColumn<int>("reference");  // Vref or gain; unused for temperature
        QTest::addColumn<int>("flashValue"); // Vref, gain or the offset byte
        QTest::addColumn<int>("sensorError");
        QTest::addColumn<int>("expected");
        QTest::newRow("voltage, Vref low") << 0x09 << 16800.0 << 1230 << 1225 << 0 << 16732;
        QTest::newRow("voltage, calibrated Vref") << 0x09 << 16800.0 << 1230 << 1229 << 0 << 16786;
        QTest::newRow("voltage, half rounds up") << 0x09 << 1.0 << 1230 << 615 << 0 << 1;
        QTest::newRow("voltage, held at 65535") << 0x09 << 60000.0 << 1000 << 2000 << 0 << 65535;
        QTest::newRow("current, gain low") << 0x0A << -2040.0 << 15300 << 15000 << 0 << -2000;
        QTest::newRow("current, gain calibrated")
            << 0x0A << -2040.0 << 15300 << 15300 << 0 << -2040;
        QTest::newRow("current, half away from zero") << 0x0A << -1.0 << 30000 << 15000 << 0 << -1;
        QTest::newRow("current, charging") << 0x0A << 2200.0 << 15000 << 30000 << 0 << 4400;
        QTest::newRow("temperature, error and offset") << 0x08 << 2982.0 << 0 << 7 << -11 << 2978;
        QTest::newRow("temperature, offset corrects") << 0x08 << 2982.0 << 0 << 11 << -11 << 2982;
        QTest::newRow("temperature, signed offset") << 0x08 << 2982.0 << 0 << 0xFB << 0 << 2977;
        QTest::newRow("temperature, half") << 0x08 << 2981.5 << 0 << 0 << 0 << 2982;
    }
    void readingsFollowTheFlash()
    {
        QFETCH(int, command);
        QFETCH(double, truth);
        QFETCH(int, reference);
        QFETCH(int, flashValue);
        QFETCH(int, sensorError);
        QFETCH(int, expected);
        GaugeModel g;
        if (command == Voltage) {
            g.setReferenceVref(reference);
            setFlashWord(g, 184, flashValue);
            g.setTrueVoltage(truth);
        } else if (command == Current) {
            g.setReferenceGain(reference);
            setFlashWord(g, 186, flashValue);
            g.setTrueCurrent(truth);
        } else {
            g.setTemperatureSensorError(sensorError);
            g.setFlashByte(197, quint8(flashValue));
            g.setTrueTemperature(truth);
        }
        // Negative current rows compare through quint16, so an expected -2000 is matched as its
        // two's-complement word.
        QCOMPARE(read(g, quint8(command)), quint16(expected));
    }

    // Queued words come first and in order; a failed read takes none of them.
    void queuedReadingsComeFirst()
    {
        GaugeModel g;
        g.setTrueCurrent(-2040);
        g.queueReadings(Current, {quint16(qint16(-2000)), quint16(qint16(-2010))});
        g.queueReadings(Current, {quint16(qint16(-1990))});
        // Queueing for one command appends, so the second call puts -1990 after the first two.
        QCOMPARE(g.queuedReadings(Current), 3);
        QCOMPARE(read(g, Current), quint16(qint16(-2000)));
        // The injected NoAcknowledge fails one Current read without taking a queued word, as the
        // later -2010 shows.
        g.injectError(Status::NoAcknowledge, 1, Current);
        quint16 w = 0;
        QCOMPARE(g.readWord(Current, w), Status::NoAcknowledge);
        QCOMPARE(read(g, Voltage), quint16(11412)); // other commands unaffected
        QCOMPARE(read(g, Current), quint16(qint16(-2010)));
        QCOMPARE(read(g, Current), quint16(qint16(-1990)));
        QCOMPARE(g.queuedReadings(Current), 0);
        // Once the queue is empty, reads fall back to measuring the true current.
        QCOMPARE(read(g, Current), quint16(qint16(-2040)));
        // the log shows what was answered
        QCOMPARE(g.log().last().word(), quint16(qint16(-2040)));
        g.queueReadings(Voltage, {16700});
        // loadDefaults drops the queued Voltage word along with the rest of the state.
        g.loadDefaults();
        QCOMPARE(g.queuedReadings(Voltage), 0);
    }

    // The pack simulation drives what the pack has; the gauge still measures
    // it through its flash.
    void packSimulationSetsTheTruth()
    {
        FakeClock clock;
        GaugeModel g(clock);
        PackSimulation pack(g, clock);
        // The checks only need the model and the simulation to agree after sixty units of time;
        // they do not rely on particular values.
        pack.advance(60);
        QCOMPARE(g.trueCurrent(), pack.current());
        QCOMPARE(qint16(g.word(Current)), qint16(qRound(pack.current())));
        // The true temperature is kept in tenths of a kelvin: Celsius plus 273.15, times ten.
        QCOMPARE(g.trueTemperature(), (pack.temperature() + 273.15) * 10.0);
        const quint16 volts = g.word(Voltage);
        // The pack voltage word is the sum of the three cell-voltage words.
        QCOMPARE(int(volts), g.word(CellVoltage1) + g.word(CellVoltage2) + g.word(CellVoltage3));
        // Doubling both flash words over their references doubles the scale, so current is the
        // doubled true value rounded and voltage is exactly twice the earlier word.
        setFlashWord(g, 186, 2 * g.referenceGain());
        setFlashWord(g, 184, 2 * g.referenceVref());
        QCOMPARE(qint16(g.word(Current)), qint16(qRound(2 * pack.current())));
        QCOMPARE(g.word(Voltage), quint16(2 * volts));
    }
};

QTEST_GUILESS_MAIN(TestGaugeReadings)
#include "test_gauge_readings.moc"
