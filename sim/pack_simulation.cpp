#include "pack_simulation.h"

#include "board_simulator.h"
#include "clock.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kCells = 3;
constexpr double kCellResistance = 0.06; // ohm
constexpr double kAmbient = 25.0;        // degrees Celsius
constexpr double kMaxStep = 5.0;         // seconds per integration step
// Small differences between the cells, mV.
constexpr double kCellOffset[kCells] = {1.0, -2.0, 0.5};

// Open-circuit voltage of one Li-ion cell by state of charge.
double openCircuitVoltage(double soc)
{
    static const double socs[] = {0.0, 0.05, 0.10, 0.20, 0.40, 0.60, 0.80, 0.90, 1.00};
    static const double mV[] = {3000, 3450, 3580, 3670, 3760, 3870, 4000, 4080, 4180};
    soc = std::clamp(soc, 0.0, 1.0);
    for (int i = 1; i < 9; ++i) {
        if (soc <= socs[i]) {
            const double f = (soc - socs[i - 1]) / (socs[i] - socs[i - 1]);
            return mV[i - 1] + f * (mV[i] - mV[i - 1]);
        }
    }
    return mV[8];
}

quint16 word(double v) { return quint16(qint16(std::clamp(std::lround(v), -32768L, 32767L))); }

quint16 uword(double v) { return quint16(std::clamp(std::lround(v), 0L, 65535L)); }
} // namespace

PackSimulation::PackSimulation(GaugeModel &gauge, Clock &clock, QObject *parent)
    : QObject(parent), gauge_(gauge), clock_(clock)
{
    using namespace Gauge;
    lastMs_ = clock_.monotonicMs();
    connect(&timer_, &QTimer::timeout, this, &PackSimulation::update);
    if (gauge_.word(FullChargeCapacity) > 0)
        fcc_ = gauge_.word(FullChargeCapacity);
    if (gauge_.word(DesignCapacity) > 0)
        designCapacity_ = gauge_.word(DesignCapacity);
    remCap_ = std::min<double>(gauge_.word(RemainingCapacity), fcc_);
    cycleCount_ = gauge_.word(CycleCount);
    temperature_ = gauge_.trueTemperature() / 10.0 - 273.15;
    if (temperature_ < -20 || temperature_ > 60)
        temperature_ = kAmbient;
    current_ = averageCurrent_ = targetCurrent();
    writeRegisters();
}

void PackSimulation::attach(BoardSimulator &board)
{
    connect(&board, &BoardSimulator::loadLineChanged, this, &PackSimulation::setLoadLine);
    setLoadLine(board.loadLine());
}

void PackSimulation::setRemainingCapacity(double mAh)
{
    remCap_ = std::clamp(mAh, 0.0, double(fcc_));
    fullyCharged_ = remCap_ >= fcc_;
    fullyDischarged_ = remCap_ <= 0;
    current_ = targetCurrent();
    writeRegisters();
}

void PackSimulation::start(int periodMs)
{
    lastMs_ = clock_.monotonicMs();
    timer_.start(periodMs);
}

void PackSimulation::setLoadLine(int level)
{
    update();
    line_ = level < 0 ? -1 : (level == 1 ? 1 : 0);
    current_ = targetCurrent();
    writeRegisters();
}

void PackSimulation::update()
{
    const qint64 now = clock_.monotonicMs();
    const double seconds = (now - lastMs_) / 1000.0 * timeScale_;
    lastMs_ = now;
    advance(seconds);
}

void PackSimulation::advance(double seconds)
{
    while (seconds > 0) {
        const double dt = std::min(seconds, kMaxStep);
        step(dt);
        seconds -= dt;
    }
    writeRegisters();
}

double PackSimulation::targetCurrent() const
{
    // The gauge's current is an average: it wanders by a few mA, whatever
    // flows, and keeps the readings alive.
    const double ripple = std::sin(time_ / 7.0) * 2.0 + std::sin(time_ / 31.0) * 1.0;
    if (discharging()) {
        const int drawn = line_ == 1 ? loadCurrent_ : idleCurrent_;
        return remCap_ > 0 ? -drawn + ripple : 0.0;
    }
    if (fullyCharged_)
        return 0.0;
    const double soc = remCap_ / fcc_;
    if (soc < 0.9)
        return chargeCurrent_ + ripple;
    // constant voltage: the current tapers towards full
    return std::max(100.0, chargeCurrent_ * (1.0 - soc) / 0.1);
}

void PackSimulation::step(double dt)
{
    // The current of the step is the one the registers last showed; the
    // current at its end follows the new charge, so that the current and the
    // status bits written after the step agree.
    time_ += dt;
    averageCurrent_ += (current_ - averageCurrent_) * std::min(1.0, dt / 60.0);

    const double delta = current_ * dt / 3600.0; // mAh
    remCap_ = std::clamp(remCap_ + delta, 0.0, double(fcc_));
    if (delta < 0) {
        discharged_ -= delta;
        if (discharged_ >= fcc_) {
            discharged_ -= fcc_;
            ++cycleCount_;
        }
    }

    if (!discharging() && remCap_ >= fcc_)
        fullyCharged_ = true;
    if (remCap_ < 0.95 * fcc_)
        fullyCharged_ = false;
    if (remCap_ <= 0)
        fullyDischarged_ = true;
    if (remCap_ >= 0.2 * fcc_)
        fullyDischarged_ = false;
    current_ = targetCurrent();

    const double amps = current_ / 1000.0;
    const double target =
        kAmbient + 0.3 * std::sin(2 * M_PI * time_ / 900.0) + 3.0 * amps * amps / 4.0;
    temperature_ += (target - temperature_) * std::min(1.0, dt / 600.0);
}

double PackSimulation::cellVoltage(int cell) const
{
    return openCircuitVoltage(remCap_ / fcc_) + current_ / 1000.0 * kCellResistance * 1000.0 +
           kCellOffset[cell];
}

void PackSimulation::writeRegisters()
{
    using namespace Gauge;
    double total = 0;
    const quint8 cellCommands[kCells] = {CellVoltage1, CellVoltage2, CellVoltage3};
    for (int c = 0; c < kCells; ++c) {
        const double v = cellVoltage(c);
        gauge_.setWord(cellCommands[c], uword(v));
        total += std::lround(v);
    }
    gauge_.setWord(CellVoltage4, 0);
    // The gauge measures these through its own calibration.
    gauge_.setTrueVoltage(total);
    gauge_.setTrueCurrent(current_);
    gauge_.setTrueTemperature((temperature_ + 273.15) * 10.0);
    gauge_.setWord(AverageCurrent, word(averageCurrent_));
    gauge_.setWord(RemainingCapacity, uword(remCap_));
    gauge_.setWord(FullChargeCapacity, uword(fcc_));
    gauge_.setWord(RelativeStateOfCharge, uword(remCap_ * 100.0 / fcc_));
    gauge_.setWord(AbsoluteStateOfCharge, uword(remCap_ * 100.0 / designCapacity_));
    gauge_.setWord(MaxError, 1);
    gauge_.setWord(CycleCount, uword(cycleCount_));

    const double runTime = current_ < -1 ? remCap_ / -current_ * 60.0 : 65535;
    const double avgEmpty = averageCurrent_ < -1 ? remCap_ / -averageCurrent_ * 60.0 : 65535;
    const double avgFull = averageCurrent_ > 1 ? (fcc_ - remCap_) / averageCurrent_ * 60.0 : 65535;
    gauge_.setWord(RunTimeToEmpty, uword(runTime));
    gauge_.setWord(AverageTimeToEmpty, uword(avgEmpty));
    gauge_.setWord(AverageTimeToFull, uword(avgFull));
    gauge_.setWord(ChargingCurrent, uword(fullyCharged_ || discharging() ? 0 : chargeCurrent_));

    // AtRate: the time to empty (a negative rate) or to full (a positive
    // one) at the rate last written.
    const qint16 rate = qint16(gauge_.word(AtRate));
    gauge_.setWord(AtRateTimeToEmpty, uword(rate < 0 ? remCap_ / -rate * 60.0 : 65535));
    gauge_.setWord(AtRateTimeToFull, uword(rate > 0 ? (fcc_ - remCap_) / rate * 60.0 : 65535));
    gauge_.setWord(AtRateOK, rate < 0 && remCap_ <= 0 ? 0 : 1);

    // Discharging: current flows out of the pack, or none flows and no
    // charger is connected.
    const bool charging = current_ > 0 || (current_ >= 0 && line_ == 0);
    quint16 status = 0x0080; // initialized
    if (!charging)
        status |= 0x0040;
    if (fullyCharged_)
        status |= 0x0020;
    if (fullyDischarged_)
        status |= 0x0010;
    if (!discharging() && fullyCharged_)
        status |= 0x4000; // terminate charge alarm
    if (discharging() && remCap_ < gauge_.word(RemainingCapacityAlarm))
        status |= 0x0200; // remaining capacity alarm
    if (discharging() && runTime < gauge_.word(RemainingTimeAlarm))
        status |= 0x0100; // remaining time alarm
    gauge_.setWord(BatteryStatus, status);

    // compensated end-of-discharge voltage, per cell
    gauge_.setCedv(uword(3000 + (current_ < 0 ? -current_ * kCellResistance : 0)));
}
