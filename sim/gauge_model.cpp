#include "gauge_model.h"

#include "clock.h"
#include "gauge_commands.h"

namespace {

constexpr int kBlockMax = 32;
// ManufacturerData: data bytes 10 (AFE status), 11 and 12 (CEDV, low first),
// counted from 1.
constexpr int kAfeIndex = 9;
constexpr int kCedvIndex = 10;
constexpr int kManufacturerDataSize = 14;

quint16 wordOf(const Gauge::Word &w) { return quint16(w.high << 8 | w.low); }

QByteArray wordBytes(quint16 word)
{
    QByteArray b(2, '\0');
    b[0] = char(word & 0xFF);
    b[1] = char(word >> 8);
    return b;
}

} // namespace

GaugeModel::GaugeModel(QObject *parent) : GaugeModel(Clock::system(), parent) {}

GaugeModel::GaugeModel(Clock &clock, QObject *parent) : QObject(parent), clock_(&clock)
{
    loadDefaults();
}

void GaugeModel::loadDefaults()
{
    using namespace Gauge;
    words_.clear();
    blocks_.clear();
    const struct {
        quint8 command;
        quint16 value;
    } table[] = {
        {ManufacturerAccess, 0x0000},
        {RemainingCapacityAlarm, 440},
        {RemainingTimeAlarm, 10},
        {BatteryMode, 0x0000}, // capacities in mAh
        {AtRate, 0},
        {AtRateTimeToFull, 65535},
        {AtRateTimeToEmpty, 65535},
        {AtRateOK, 1},
        {Temperature, 2982}, // 0.1 K: 25.0 C
        {Voltage, 11412},
        {Current, quint16(qint16(-312))},
        {AverageCurrent, quint16(qint16(-305))},
        {MaxError, 2},
        {RelativeStateOfCharge, 72},
        {AbsoluteStateOfCharge, 70},
        {RemainingCapacity, 3096},
        {FullChargeCapacity, 4300},
        {RunTimeToEmpty, 595},
        {AverageTimeToEmpty, 609},
        {AverageTimeToFull, 65535},
        {ChargingCurrent, 2200},
        {ChargingVoltage, 12600},
        {BatteryStatus, 0x00C0}, // initialized, discharging
        {CycleCount, 27},
        {DesignCapacity, 4400},
        {DesignVoltage, 10800},
        {SpecificationInfo, 0x0031},
        {ManufactureDate, (2009 - 1980) * 512 + 11 * 32 + 20},
        {SerialNumber, 0x0123},
        {PackStatus, 0x0300}, // three cells in series, unsealed
        {CellVoltage4, 0},
        {CellVoltage3, 3803},
        {CellVoltage2, 3805},
        {CellVoltage1, 3804},
    };
    for (const auto &e : table)
        words_.insert(e.command, e.value);

    blocks_.insert(ManufacturerName, QByteArrayLiteral("vkSemi"));
    blocks_.insert(DeviceName, QByteArrayLiteral("vk4410"));
    blocks_.insert(DeviceChemistry, QByteArrayLiteral("LION"));
    blocks_.insert(ManufacturerData, QByteArray(kManufacturerDataSize, '\0'));
    setAfeStatus(0x00);
    setCedv(3100);

    armed_ = false;
    bootRom_ = false;
    haveLastMaWrite_ = false;
    sampler_.reset();
}

void GaugeModel::setWord(quint8 command, quint16 word) { words_.insert(command, word); }

quint16 GaugeModel::word(quint8 command) const { return words_.value(command, 0); }

void GaugeModel::setBlock(quint8 command, const QByteArray &data)
{
    blocks_.insert(command, data.left(kBlockMax));
}

void GaugeModel::setAfeStatus(quint8 status)
{
    QByteArray &b = blocks_[Gauge::ManufacturerData];
    if (b.size() < kManufacturerDataSize)
        b.resize(kManufacturerDataSize, '\0');
    b[kAfeIndex] = char(status);
}

quint8 GaugeModel::afeStatus() const
{
    const QByteArray b = blocks_.value(Gauge::ManufacturerData);
    return b.size() > kAfeIndex ? quint8(b[kAfeIndex]) : 0;
}

void GaugeModel::setCedv(quint16 cedv)
{
    QByteArray &b = blocks_[Gauge::ManufacturerData];
    if (b.size() < kManufacturerDataSize)
        b.resize(kManufacturerDataSize, '\0');
    b[kCedvIndex] = char(cedv & 0xFF);
    b[kCedvIndex + 1] = char(cedv >> 8);
}

quint16 GaugeModel::cedv() const
{
    const QByteArray b = blocks_.value(Gauge::ManufacturerData);
    if (b.size() <= kCedvIndex + 1)
        return 0;
    return quint16(quint8(b[kCedvIndex]) | quint8(b[kCedvIndex + 1]) << 8);
}

bool GaugeModel::sealed() const { return word(Gauge::PackStatus) & Gauge::PackStatusSealedBit; }

void GaugeModel::setSealed(bool sealed)
{
    quint16 w = word(Gauge::PackStatus);
    w = sealed ? quint16(w | Gauge::PackStatusSealedBit) : quint16(w & ~Gauge::PackStatusSealedBit);
    words_.insert(Gauge::PackStatus, w);
}

void GaugeModel::setPackConfiguration(quint8 config)
{
    words_.insert(Gauge::PackStatus, quint16(config << 8 | (word(Gauge::PackStatus) & 0xFF)));
}

void GaugeModel::setUnsealWords(quint16 first, quint16 second)
{
    unseal1_ = first;
    unseal2_ = second;
}

void GaugeModel::injectError(CommStatus code, int times, int command)
{
    if (times != 0)
        faults_.append({Fault::Error, code, command, times});
}

void GaugeModel::injectFailingWrite(int times, int command)
{
    if (times != 0)
        faults_.append({Fault::IgnoreWrite, 0, command, times});
}

bool GaugeModel::takeFault(quint8 command, bool isWrite, Fault &out)
{
    for (int i = 0; i < faults_.size(); ++i) {
        Fault &f = faults_[i];
        if (f.command >= 0 && f.command != command)
            continue;
        if (f.kind == Fault::IgnoreWrite && !isWrite)
            continue;
        out = f;
        if (f.remaining > 0 && --f.remaining == 0)
            faults_.remove(i);
        return true;
    }
    return false;
}

void GaugeModel::record(GaugeTransaction::Kind kind, quint8 command, const QByteArray &data,
                        CommStatus status)
{
    GaugeTransaction t;
    t.kind = kind;
    t.command = command;
    t.data = data;
    t.status = status;
    t.timeMs = clock_->monotonicMs();
    log_.append(t);
    emit transactionDone(t);
}

CommStatus GaugeModel::readWord(quint8 command, quint16 &word)
{
    Fault fault;
    CommStatus status = Status::Ok;
    if (takeFault(command, false, fault))
        status = fault.code;
    else if (!bootRom_)
        samplingRead(command);
    if (status == Status::Ok && (bootRom_ || !words_.contains(command)))
        status = Status::NoAcknowledge;
    if (status == Status::Ok) {
        word = words_.value(command);
        record(GaugeTransaction::ReadWord, command, wordBytes(word), status);
    } else {
        record(GaugeTransaction::ReadWord, command, QByteArray(), status);
    }
    return status;
}

CommStatus GaugeModel::writeWord(quint8 command, quint16 word)
{
    Fault fault;
    CommStatus status = Status::Ok;
    bool ignore = false;
    if (takeFault(command, true, fault)) {
        if (fault.kind == Fault::Error)
            status = fault.code;
        else
            ignore = true;
    } else if (bootRom_) {
        status = Status::NoAcknowledge;
    }
    record(GaugeTransaction::WriteWord, command, wordBytes(word), status);
    if (status != Status::Ok || ignore)
        return status;

    if (command <= Gauge::AtRate) { // 0x00-0x04 hold what is written
        const quint16 mask = writeMasks_.value(command, 0xFFFF);
        words_.insert(command, quint16((words_.value(command) & ~mask) | (word & mask)));
    }
    if (command == Gauge::ManufacturerAccess) {
        manufacturerAccess(word);
    } else if (command == Gauge::EndSampling && sampler_.sampling()) {
        // ends the sampling; no reset
        sampler_.end();
        armed_ = false;
    } else if (command == Gauge::EndSampling && armed_) {
        armed_ = false;
        ++resets_;
    } else if (word == 0) {
        samplingWrite(command);
    }
    emit wordWritten(command, word);
    return status;
}

void GaugeModel::manufacturerAccess(quint16 word)
{
    if (word == wordOf(Gauge::SealWord)) {
        setSealed(true);
    } else if (word == wordOf(Gauge::ResetWord)) {
        armed_ = true;
    } else if (word == wordOf(Gauge::BootRomWord)) {
        bootRom_ = true;
    }
    if (haveLastMaWrite_ && lastMaWrite_ == unseal1_ && word == unseal2_)
        setSealed(false);
    if (haveLastMaWrite_ && lastMaWrite_ == wordOf(Gauge::SamplingCloseWord1) &&
        word == wordOf(Gauge::SamplingCloseWord2) && !sampler_.sampling())
        sampler_.closePair();
    lastMaWrite_ = word;
    haveLastMaWrite_ = true;
}

CommStatus GaugeModel::readBlock(quint8 command, QByteArray &data)
{
    Fault fault;
    CommStatus status = Status::Ok;
    if (takeFault(command, false, fault))
        status = fault.code;
    else if (bootRom_ || !blocks_.contains(command))
        status = Status::NoAcknowledge;
    if (status == Status::Ok) {
        data = blocks_.value(command);
        record(GaugeTransaction::ReadBlock, command, data, status);
    } else {
        record(GaugeTransaction::ReadBlock, command, QByteArray(), status);
    }
    return status;
}

void GaugeModel::samplingWrite(quint8 command)
{
    if ((command == Gauge::InternalOffset || command == Gauge::ExternalOffset) && armed_) {
        sampler_.start(command == Gauge::ExternalOffset, clock_->monotonicMs());
        words_.insert(Gauge::CcOffsetSample, 0);
    } else if (command == Gauge::AdOffsetRequest && sampler_.sampling()) {
        blocks_.insert(Gauge::AdOffsetBlock, sampler_.adBlock());
    }
}

void GaugeModel::samplingRead(quint8 command)
{
    if (command != Gauge::SampleCounter && command != Gauge::CcOffsetSample)
        return;
    sampler_.advance(clock_->monotonicMs(), command == Gauge::SampleCounter);
    words_.insert(Gauge::SampleCounter, sampler_.counter());
    if (sampler_.samplesTaken() > 0)
        words_.insert(Gauge::CcOffsetSample, sampler_.latest());
}
