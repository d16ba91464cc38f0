#include "gauge_model.h"

#include "gauge_commands.h"

#include <algorithm>
#include <cmath>

// The measured values of the simulated gauge: Temperature, Voltage and Current
// as its sensors see the pack through the calibration constants in its flash.

namespace {

constexpr int kAfeVrefAddress = 184;
constexpr int kSenseResistorAddress = 186;
constexpr int kTemperatureOffsetAddress = 197;

// The pack the model starts with: 25.0 C, 11412 mV, a light discharge.
constexpr double kDefaultTemperature = 2982;
constexpr double kDefaultVoltage = 11412;
constexpr double kDefaultCurrent = -312;

quint16 unsignedWord(double v) { return quint16(std::clamp(std::lround(v), 0L, 65535L)); }

quint16 signedWord(double v)
{
    return quint16(qint16(std::clamp(std::lround(v), -32768L, 32767L)));
}

} // namespace

bool GaugeModel::isMeasured(quint8 command)
{
    return command == Gauge::Temperature || command == Gauge::Voltage || command == Gauge::Current;
}

void GaugeModel::resetMeasurements()
{
    trueTemperature_ = kDefaultTemperature;
    trueVoltage_ = kDefaultVoltage;
    trueCurrent_ = kDefaultCurrent;
    // The sensors read true against the flash the gauge leaves the factory with.
    const QByteArray image = DefaultFlashImage();
    referenceVref_ = quint8(image[kAfeVrefAddress]) << 8 | quint8(image[kAfeVrefAddress + 1]);
    referenceGain_ =
        quint8(image[kSenseResistorAddress]) << 8 | quint8(image[kSenseResistorAddress + 1]);
    sensorError_ = 0;
    queued_.clear();
}

quint16 GaugeModel::measuredWord(quint8 command) const
{
    auto flashWordAt = [this](int a) { return flashByte(a) << 8 | flashByte(a + 1); };
    switch (command) {
    case Gauge::Voltage:
        return unsignedWord(trueVoltage_ * flashWordAt(kAfeVrefAddress) /
                            std::max(referenceVref_, 1));
    case Gauge::Current:
        return signedWord(trueCurrent_ * flashWordAt(kSenseResistorAddress) /
                          std::max(referenceGain_, 1));
    default: // Temperature
        return unsignedWord(trueTemperature_ + sensorError_ +
                            qint8(flashByte(kTemperatureOffsetAddress)));
    }
}

void GaugeModel::setMeasuredWord(quint8 command, quint16 word)
{
    if (command == Gauge::Current)
        trueCurrent_ = qint16(word);
    else if (command == Gauge::Voltage)
        trueVoltage_ = word;
    else
        trueTemperature_ = word;
}

void GaugeModel::queueReadings(quint8 command, const QVector<quint16> &words)
{
    queued_[command] += words;
}

bool GaugeModel::takeQueuedReading(quint8 command, quint16 &word)
{
    auto it = queued_.find(command);
    if (it == queued_.end())
        return false;
    word = it->takeFirst();
    if (it->isEmpty())
        queued_.erase(it);
    return true;
}
