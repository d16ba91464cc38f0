/*
 * Simulates a battery gauge as seen from SMBus, answering readWord, writeWord and readBlock from
 * three stores: the words_ map, the blocks_ map and a 256-byte flash image. The flash image backs
 * the static SBS words, the text blocks and the high byte of PackStatus. Each transaction first
 * asks takeFault for an injected or random fault, then checks the boot-ROM and seal state, then
 * reads or changes the stores. ManufacturerAccess writes drive sealing, unsealing, the armed reset
 * mode, the boot ROM and the offset sampler. Every transaction, failed or not, is logged and
 * signalled. The constructor must run loadDefaults before any access, because word() and
 * flashByte() index flash_ directly.
 */
#include "gauge_model.h"

#include "clock.h"
#include "gauge_commands.h"

#include <algorithm>
#include <iterator>

namespace {

// setBlock truncates anything longer to this many bytes.
constexpr int kBlockMax = 32;
// ManufacturerData: data bytes 10 (AFE status), 11 and 12 (CEDV, low first),
// counted from 1.
constexpr int kAfeIndex = 9;
constexpr int kCedvIndex = 10;
// Index 11 is the last field used, so 14 bytes hold both fields; setAfeStatus and setCedv grow a
// shorter block to this size.
constexpr int kManufacturerDataSize = 14;

// Static SBS words kept in data flash: command and address of the high byte.
struct FlashWord {
    quint8 command;
    int address;
};
// Flash words are big-endian: the high byte is at the address and the low byte follows. For
// example, DesignCapacity at 49 reads 4400 from the default image.
constexpr FlashWord kFlashWords[] = {
    {Gauge::DesignCapacity, 49}, {Gauge::DesignVoltage, 4}, {Gauge::SpecificationInfo, 6},
    {Gauge::ManufactureDate, 8}, {Gauge::SerialNumber, 10},
};
// Static SBS blocks kept in data flash: command, address of the first
// character (the length byte before it) and room.
struct FlashText {
    quint8 command;
    int address;
    int size;
};
// The length byte sits just before the text. For example, a six-character default name at 15 puts
// 6 at address 14 and the characters at 15..20.
constexpr FlashText kFlashTexts[] = {
    {Gauge::ManufacturerName, 15, 11},
    {Gauge::DeviceName, 27, 7},
    {Gauge::DeviceChemistry, 35, 4},
};
// word() and setWord() route the high byte of PackStatus through this flash byte.
constexpr int kPackConfigurationAddress = 40;

// A linear search of the small table; nullptr means the command is not flash-backed.
const FlashWord *flashWord(quint8 command)
{
    for (const FlashWord &w : kFlashWords)
        if (w.command == command)
            return &w;
    return nullptr;
}

const FlashText *flashText(quint8 command)
{
    for (const FlashText &t : kFlashTexts)
        if (t.command == command)
            return &t;
    return nullptr;
}

// Joins a Word's two bytes into the value that ManufacturerAccess writes are compared against.
quint16 wordOf(const Gauge::Word &w) { return quint16(w.high << 8 | w.low); }

// Bus order with the low byte first, matching GaugeTransaction::word(); for example, 0x1234
// becomes {0x34, 0x12}.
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

// Restores the register, block, flash, sampling and measurement state. The fault list, random
// rate, log, write masks, unseal words, seal-word flag and reset count stay as they were.
void GaugeModel::loadDefaults()
{
    using namespace Gauge;
    words_.clear();
    blocks_.clear();
    const struct {
        quint8 command;
        // Temperature, Voltage, Current and the flash-backed words are left out because word()
        // computes them. AverageCurrent is stored as two's complement, so -305 becomes 0xFECF.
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
        {PackStatus, 0x0000}, // unsealed; the high byte is in the flash
        {CellVoltage4, 0},
        {CellVoltage3, 3803},
        {CellVoltage2, 3805},
        {CellVoltage1, 3804},
    };
    for (const auto &e : table)
        words_.insert(e.command, e.value);

    // The flash read counter restarts, so the next 0x52 reply carries 1 in its high byte.
    flash_ = DefaultFlashImage();
    flashAddress_ = 0;
    flashReplies_ = 0;
    // The block must exist before the two setters write into it. setCedv(3100) stores 0x1C at
    // index 10 and 0x0C at index 11.
    blocks_.insert(ManufacturerData, QByteArray(kManufacturerDataSize, '\0'));
    setAfeStatus(0x00);
    setCedv(3100);

    // Clearing haveLastMaWrite_ keeps an unseal or close pair from spanning a reload.
    armed_ = false;
    bootRom_ = false;
    haveLastMaWrite_ = false;
    sampler_.reset();
    // Also restores the reference Vref and gain from the default image, so the untouched gauge
    // reads true values again.
    resetMeasurements();
}

// Every byte not written below stays 0xFF.
QByteArray GaugeModel::DefaultFlashImage()
{
    QByteArray f(kFlashSize, char(0xFF));
    auto byte = [&f](int a, int v) { f[a] = char(v); };
    auto word = [&f](int a, int v) {
        f[a] = char((v >> 8) & 0xFF);
        f[a + 1] = char(v & 0xFF);
    };
    // The length byte holds the real string length. Characters beyond `size` are not copied, and
    // block() clamps a length byte larger than the room.
    auto text = [&f](int a, int size, const char *t) {
        const QByteArray chars = QByteArray(t).leftJustified(size, ' ');
        f[a - 1] = char(qstrlen(t));
        for (int i = 0; i < size; ++i)
            f[a + i] = chars[i];
    };
    // page 0
    word(204, 0x0110); // Version 01.10
    word(0, 10);
    word(2, 440);
    word(4, 10800);
    word(6, 0x0031);
    word(8, (2009 - 1980) * 512 + 11 * 32 + 20);
    word(10, 0x0123);
    word(12, 27);
    text(15, 11, "vkSemi");
    text(27, 7, "vk4410");
    text(35, 4, "LION");
    byte(40, 0x02); // Pack Configuration: bit 0 clear, three cells in series
    byte(41, 0x20);
    byte(42, 0x00);
    byte(43, 3);
    byte(44, 20);
    byte(45, 3);
    byte(46, 25); // Battery Low %, high byte; the low byte is at 227
    byte(227, 150);
    word(47, 200);
    word(49, 4400);
    word(53, 4300);
    word(55, 3500);
    word(57, 12600);
    word(59, 9000);
    word(61, 2200);
    word(63, 100);
    word(65, 250);
    byte(67, 30);
    // page 1
    byte(70, 250);
    byte(71, 90);
    word(72, 250);
    word(74, 12300);
    byte(77, 142);
    word(78, 300);
    byte(81, 255);
    word(83, 600);
    byte(85, 50);
    word(88, 6000);
    word(90, 300);
    word(92, 500);
    word(96, 4300);
    word(207, 4150);
    word(98, 2700);
    word(209, 3000);
    word(100, 9000);
    word(104, 13000);
    word(106, 700);
    word(110, 11850);
    word(115, 11400);
    word(120, 11100);
    word(132, 3743);
    word(134, 149);
    word(136, 867);
    word(138, 4965);
    word(140, 410);
    byte(142, 11);
    // page 2
    byte(143, 0);
    byte(155, 70);
    byte(177, 0x5A);
    byte(178, 0x28);
    byte(179, 0x14);
    byte(180, 0x0F);
    byte(182, 0x31);
    byte(183, 0x70);
    word(184, 1230);  // AFE Vref
    word(186, 15000); // Sense Resistor (gain): 306.25 / 15000 = 0.0204 Ohm
    // CC Delta as the current calibration derives it from that gain:
    // 2^32 x 15000 / 32767 / 3600 = 546150 as a gauge float.
    byte(188, 0x94);
    byte(189, 0x05);
    byte(190, 0x56);
    byte(191, 0x60);
    word(193, 0);
    byte(195, 0);
    byte(196, 0);
    byte(197, 0); // Temperature Offset
    byte(198, 0);
    word(215, 3900);
    word(217, 40);
    byte(219, 40);
    byte(220, 20);
    byte(228, 5);
    word(211, 100);
    byte(229, 10);
    byte(231, 20);
    byte(232, 10);
    byte(233, 5);
    word(234, 0x0100);
    byte(236, 2);
    return f;
}

// Addresses outside 0..255 are dropped silently. A byte that lands in a text, including its length
// byte, clears that text's setBlock override.
void GaugeModel::setFlashByte(int address, quint8 value)
{
    if (address < 0 || address >= kFlashSize)
        return;
    flash_[address] = char(value);
    flashWritten(address);
}

// A short image is padded with 0xFF and a long one is cut to 256 bytes. All text overrides are
// dropped so the new image's texts show, but ManufacturerData is kept.
void GaugeModel::setFlash(const QByteArray &image)
{
    flash_ = image.leftJustified(kFlashSize, char(0xFF), true);
    for (const FlashText &t : kFlashTexts)
        blocks_.remove(t.command);
}

// A flash write ends a stand-in for the text it touches.
void GaugeModel::flashWritten(int address)
{
    // The range starts one byte before the text so it covers the length byte; DeviceName at 27
    // with room 7 covers 26..33.
    for (const FlashText &t : kFlashTexts)
        if (address >= t.address - 1 && address < t.address + t.size)
            blocks_.remove(t.command);
}

// readWord NACKs any command that fails all three tests.
bool GaugeModel::hasWord(quint8 command) const
{
    return words_.contains(command) || flashWord(command) != nullptr || isMeasured(command);
}

// Measured commands set the true value, flash-backed words go big-endian into flash, and anything
// else goes to words_. For example, setWord(PackStatus, 0x0220) writes 0x02 to flash byte 40 and
// stores 0x20.
void GaugeModel::setWord(quint8 command, quint16 word)
{
    if (isMeasured(command)) {
        setMeasuredWord(command, word);
        return;
    }
    if (const FlashWord *w = flashWord(command)) {
        flash_[w->address] = char(word >> 8);
        flash_[w->address + 1] = char(word & 0xFF);
        return;
    }
    if (command == Gauge::PackStatus) {
        flash_[kPackConfigurationAddress] = char(word >> 8);
        word &= 0xFF;
    }
    words_.insert(command, word);
}

// Uses the same precedence as setWord. An unknown command returns 0, so callers use hasWord to
// tell it from a real zero.
quint16 GaugeModel::word(quint8 command) const
{
    if (isMeasured(command))
        return measuredWord(command);
    if (const FlashWord *w = flashWord(command))
        return quint16(quint8(flash_[w->address]) << 8 | quint8(flash_[w->address + 1]));
    const quint16 value = words_.value(command, 0);
    if (command == Gauge::PackStatus)
        return quint16(quint8(flash_[kPackConfigurationAddress]) << 8 | (value & 0xFF));
    return value;
}

// An entry here wins over the flash text in block() and readBlock.
void GaugeModel::setBlock(quint8 command, const QByteArray &data)
{
    blocks_.insert(command, data.left(kBlockMax));
}

QByteArray GaugeModel::block(quint8 command) const
{
    if (blocks_.contains(command))
        return blocks_.value(command);
    if (const FlashText *t = flashText(command)) {
        // An erased length byte of 0xFF reads as 255 and is clamped to the room, for example 7 for
        // DeviceName.
        const int length = qMin(int(quint8(flash_[t->address - 1])), t->size);
        return flash_.mid(t->address, length);
    }
    return QByteArray();
}

void GaugeModel::setAfeStatus(quint8 status)
{
    // operator[] inserts an empty block when none exists, and resize then makes index 9 valid.
    QByteArray &b = blocks_[Gauge::ManufacturerData];
    if (b.size() < kManufacturerDataSize)
        b.resize(kManufacturerDataSize, '\0');
    b[kAfeIndex] = char(status);
}

quint8 GaugeModel::afeStatus() const
{
    // Returns 0 when setBlock has removed the block or made it too short.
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
    // Both bytes, at indices 10 and 11, must be present.
    if (b.size() <= kCedvIndex + 1)
        return 0;
    return quint16(quint8(b[kCedvIndex]) | quint8(b[kCedvIndex + 1]) << 8);
}

// Goes through word(), so only the low byte kept in words_ can carry the sealed bit.
bool GaugeModel::sealed() const { return word(Gauge::PackStatus) & Gauge::PackStatusSealedBit; }

void GaugeModel::setSealed(bool sealed)
{
    // Only the low byte is stored; the high byte lives in flash and is masked off here. The other
    // low bits keep their values.
    quint16 w = words_.value(Gauge::PackStatus);
    w = sealed ? quint16(w | Gauge::PackStatusSealedBit) : quint16(w & ~Gauge::PackStatusSealedBit);
    words_.insert(Gauge::PackStatus, quint16(w & 0xFF));
}

// This is the byte that packConfiguration() and the high byte of PackStatus read back.
void GaugeModel::setPackConfiguration(quint8 config)
{
    flash_[kPackConfigurationAddress] = char(config);
}

void GaugeModel::setUnsealWords(quint16 first, quint16 second)
{
    unseal1_ = first;
    unseal2_ = second;
}

// A count of 0 adds nothing. A count of -1 never reaches zero in takeFault, so the fault stays
// until clearFaults.
void GaugeModel::injectError(CommStatus code, int times, int command, int address, int skip)
{
    if (times != 0)
        faults_.append({Fault::Error, code, command, times, address, skip});
}

void GaugeModel::injectFailingWrite(int times, int command, int address, int skip)
{
    if (times != 0)
        faults_.append({Fault::IgnoreWrite, 0, command, times, address, skip});
}

// `which` 3 becomes skip 2, so the third matching write is ignored; values below 1 act as 1.
void GaugeModel::injectKeptFlashByte(int address, int which, int times)
{
    injectFailingWrite(times, Gauge::FlashWriteByte, address, std::max(which - 1, 0));
}

// Only the 0x51 address-select write is failed, because address-filtered faults require a write.
void GaugeModel::injectFailingFlashRead(int address, int which, int times)
{
    injectError(Status::NoAcknowledge, times, Gauge::FlashSetAddress, address,
                std::max(which - 1, 0));
}

// The same seed replays the same fault sequence for the same transaction order; the fault counter
// restarts.
void GaugeModel::setRandomFaults(quint32 seed, double rate)
{
    random_.seed(seed);
    randomRate_ = rate;
    randomFaults_ = 0;
}

// Listed faults are checked in insertion order and the first match wins. Random faults are drawn
// only when none matches.
bool GaugeModel::takeFault(quint8 command, bool isWrite, quint16 word, Fault &out)
{
    const bool flashAddressed =
        isWrite && (command == Gauge::FlashWriteByte || command == Gauge::FlashSetAddress);
    for (int i = 0; i < faults_.size(); ++i) {
        Fault &f = faults_[i];
        if (f.command >= 0 && f.command != command)
            continue;
        if (f.kind == Fault::IgnoreWrite && !isWrite)
            continue;
        // A fault with an address never matches reads or any command other than 0x50 and 0x51
        // writes.
        if (f.address >= 0 && (!flashAddressed || f.address != (word & 0xFF)))
            continue;
        // Skips are counted only on transactions that pass every filter.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        out = f;
        if (f.remaining > 0 && --f.remaining == 0)
            faults_.remove(i);
        return true;
    }
    // Each unmatched transaction uses one random draw, plus more to pick the fault, so changing
    // the traffic shifts every later fault.
    if (randomRate_ > 0 && random_.generateDouble() < randomRate_) {
        static const CommStatus codes[] = {Status::NoAcknowledge, Status::NoAcknowledge,
                                           Status::ClockLockedLow, Status::DataLockedLow,
                                           Status::BusLocked};
        out = Fault();
        // A lost write is a data byte that did not stick; a lost address
        // select could not be told from a good one.
        if (isWrite && command == Gauge::FlashWriteByte && random_.bounded(3) == 0) {
            out.kind = Fault::IgnoreWrite;
        } else {
            out.kind = Fault::Error;
            out.code = codes[random_.bounded(int(std::size(codes)))];
        }
        ++randomFaults_;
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

// A fault suppresses the sampler update. Otherwise samplingRead runs before the value is taken, so
// a counter read sees the fresh count.
CommStatus GaugeModel::readWord(quint8 command, quint16 &word)
{
    Fault fault;
    CommStatus status = Status::Ok;
    const bool flashRead = command == Gauge::FlashReadByte;
    if (takeFault(command, false, 0, fault))
        status = fault.code;
    else if (!bootRom_)
        samplingRead(command);
    // A read of 0x50 is the sampling counter, not a flash command.
    const bool sealedFlash = flashCommand(command) && command != Gauge::SampleCounter && sealed();
    if (status == Status::Ok && (bootRom_ || sealedFlash || (!flashRead && !hasWord(command))))
        status = Status::NoAcknowledge;
    if (status == Status::Ok) {
        if (flashRead)
            word = quint16(quint8(++flashReplies_) << 8 | flashByte(flashAddress_));
        else if (!takeQueuedReading(command, word))
            word = this->word(command);
        record(GaugeTransaction::ReadWord, command, wordBytes(word), status);
    } else {
        record(GaugeTransaction::ReadWord, command, QByteArray(), status);
    }
    return status;
}

// Every write is logged with its data, even when rejected. An ignored write is logged and returned
// as Ok but has no effect and emits no wordWritten.
CommStatus GaugeModel::writeWord(quint8 command, quint16 word)
{
    Fault fault;
    CommStatus status = Status::Ok;
    bool ignore = false;
    if (takeFault(command, true, word, fault)) {
        if (fault.kind == Fault::Error)
            status = fault.code;
        else
            ignore = true;
    } else if (bootRom_ || (flashCommand(command) && sealed())) {
        status = Status::NoAcknowledge;
    }
    record(GaugeTransaction::WriteWord, command, wordBytes(word), status);
    if (status != Status::Ok || ignore)
        return status;

    if (command == Gauge::FlashWriteByte) {
        // The low byte is the address and the high byte the value: 0x3A28 writes 0x3A to address
        // 0x28.
        setFlashByte(word & 0xFF, quint8(word >> 8));
    } else if (command == Gauge::FlashSetAddress) {
        // The high byte is only logged.
        flashAddress_ = quint8(word & 0xFF);
    }
    if (command <= Gauge::AtRate) { // 0x00-0x04 hold what is written
        const quint16 mask = writeMasks_.value(command, 0xFFFF);
        // With mask 0x00FF and stored 0x8000, writing 0x1234 stores 0x8034.
        words_.insert(command, quint16((words_.value(command) & ~mask) | (word & mask)));
    }
    // An EndSampling write of any value counts as a reset only when no sampling is running; other
    // commands reach samplingWrite only with 0.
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

bool GaugeModel::flashCommand(quint8 command) const
{
    return command == Gauge::FlashWriteByte || command == Gauge::FlashSetAddress ||
           command == Gauge::FlashReadByte;
}

// Single control words are handled before the pair checks. If the second unseal word equals
// another control word, both effects happen.
void GaugeModel::manufacturerAccess(quint16 word)
{
    if (word == wordOf(Gauge::SealWord)) {
        if (!sealWordIgnored_)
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
    // Only ManufacturerAccess writes update the previous word, so the pair must be consecutive
    // writes here; first, X, second does not unseal.
    lastMaWrite_ = word;
    haveLastMaWrite_ = true;
}

// Unlike readWord, the seal state plays no part here.
CommStatus GaugeModel::readBlock(quint8 command, QByteArray &data)
{
    Fault fault;
    CommStatus status = Status::Ok;
    if (takeFault(command, false, 0, fault))
        status = fault.code;
    else if (bootRom_ || (!blocks_.contains(command) && !flashText(command)))
        status = Status::NoAcknowledge;
    if (status == Status::Ok) {
        data = block(command);
        record(GaugeTransaction::ReadBlock, command, data, status);
    } else {
        record(GaugeTransaction::ReadBlock, command, QByteArray(), status);
    }
    return status;
}

// A zero write to an offset command only starts sampling while armed, and it clears the sample
// word until the sampler has one. A request while sampling stores the A/D snapshot for a later
// readBlock.
void GaugeModel::samplingWrite(quint8 command)
{
    if ((command == Gauge::InternalOffset || command == Gauge::ExternalOffset) && armed_) {
        sampler_.start(command == Gauge::ExternalOffset, clock_->monotonicMs());
        words_.insert(Gauge::CcOffsetSample, 0);
    } else if (command == Gauge::AdOffsetRequest && sampler_.sampling()) {
        blocks_.insert(Gauge::AdOffsetBlock, sampler_.adBlock());
    }
}

// Only counter and sample reads advance the sampler, at the current time. The sample word is
// replaced only once a sample exists, so until then it reads the 0 set at start.
void GaugeModel::samplingRead(quint8 command)
{
    if (command != Gauge::SampleCounter && command != Gauge::CcOffsetSample)
        return;
    sampler_.advance(clock_->monotonicMs(), command == Gauge::SampleCounter);
    words_.insert(Gauge::SampleCounter, sampler_.counter());
    if (sampler_.samplesTaken() > 0)
        words_.insert(Gauge::CcOffsetSample, sampler_.latest());
}
