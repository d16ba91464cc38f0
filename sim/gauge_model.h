#pragma once

#include "comm_status.h"
#include "offset_sampler.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QVector>

class Clock;

// One SMBus transaction as the simulated gauge saw it.
struct GaugeTransaction {
    enum Kind { ReadWord, WriteWord, ReadBlock };
    Kind kind = ReadWord;
    quint8 command = 0;
    // Words in bus order (low byte, high byte); blocks without the count byte.
    // A failed read carries no data.
    QByteArray data;
    CommStatus status = 0;
    qint64 timeMs = 0; // monotonic, from the model's clock

    quint16 word() const
    {
        return data.size() >= 2 ? quint16(quint8(data[0]) | (quint8(data[1]) << 8)) : 0;
    }
};

// The vk4410 gauge at SMBus address 0x16, as seen from the bus: SBS words and
// blocks, the seal state, the ManufacturerAccess words (seal, reset, boot ROM,
// unseal pair), a log of every transaction and injectable faults. Every value
// can be set from outside, so a pack simulation can drive it.
//
// Commands without a value NACK on read; writes to commands the gauge does not
// handle are acknowledged and dropped.
//
// 256 bytes of data flash: 0x50 writes the high byte at the low byte's
// address, 0x51 selects an address (its high byte is only logged), 0x52
// answers the selected byte in the low byte and a counter stepping with every
// reply in the high byte; all three NACK while sealed (a read of 0x50 stays
// the sampling counter). The static SBS values (0x18-0x1C, the blocks
// 0x20-0x22 by their length bytes) and the high byte of 0x2F come from the
// flash.
class GaugeModel : public QObject {
    Q_OBJECT
public:
    explicit GaugeModel(QObject *parent = nullptr);
    // `clock` stamps the log; it must outlive the model.
    explicit GaugeModel(Clock &clock, QObject *parent = nullptr);

    // Bus-level access: 0 or an SMBus error code such as 0x0304.
    CommStatus readWord(quint8 command, quint16 &word);
    CommStatus writeWord(quint8 command, quint16 word);
    CommStatus readBlock(quint8 command, QByteArray &data);

    // Register contents. Setting 0x2F also sets the seal state (bit 5 of the
    // low byte).
    void setWord(quint8 command, quint16 word);
    quint16 word(quint8 command) const;
    bool hasWord(quint8 command) const;
    void removeWord(quint8 command) { words_.remove(command); }
    // At most 32 bytes kept. A static block set here stands in for the flash
    // text until a flash write touches that text.
    void setBlock(quint8 command, const QByteArray &data);
    QByteArray block(quint8 command) const;

    // Data flash.
    static constexpr int kFlashSize = 256;
    quint8 flashByte(int address) const { return quint8(flash_.at(address & 0xFF)); }
    void setFlashByte(int address, quint8 value);
    const QByteArray &flash() const { return flash_; }
    void setFlash(const QByteArray &image); // 256 bytes
    // The image a fresh gauge holds: the default pack's static data, "vkSemi"
    // and "vk4410" blank-padded, Sense Resistor 15000, AFE Vref 1230, ...
    static QByteArray DefaultFlashImage();
    // The address that 0x51 selected last.
    quint8 flashAddress() const { return flashAddress_; }

    // Bits of a writable register (0x00-0x04) that a write can change; the
    // others keep their value, as read-only flags of BatteryMode do. All bits
    // unless set.
    void setWriteMask(quint8 command, quint16 mask) { writeMasks_.insert(command, mask); }

    // Fields of the ManufacturerData block (0x23).
    void setAfeStatus(quint8 status);
    quint8 afeStatus() const;
    void setCedv(quint16 cedv);
    quint16 cedv() const;

    bool sealed() const;
    void setSealed(bool sealed);
    quint8 packConfiguration() const { return quint8(word(0x2F) >> 8); }
    void setPackConfiguration(quint8 config);

    // A gauge that acknowledges the seal word and stays unsealed.
    void setSealWordIgnored(bool ignored) { sealWordIgnored_ = ignored; }

    // The two words that, written in this order to ManufacturerAccess, unseal.
    void setUnsealWords(quint16 first, quint16 second);
    quint16 unsealWord1() const { return unseal1_; }
    quint16 unsealWord2() const { return unseal2_; }

    // Resets done (ManufacturerAccess 0x0653, then 0x5E <- 0).
    int resetCount() const { return resets_; }
    // After ManufacturerAccess 0x0653, until 0x5E <- 0 (reset) ends it.
    bool specialModeArmed() const { return armed_; }
    // Offset sampling (counter read 0x50, sample 0x56, A/D block 0x53).
    OffsetSampler &sampler() { return sampler_; }
    const OffsetSampler &sampler() const { return sampler_; }

    // ManufacturerAccess 0x0F00 jumps to the boot ROM; the gauge then NACKs
    // every SBS transaction until it leaves it.
    bool inBootRom() const { return bootRom_; }
    void setInBootRom(bool on) { bootRom_ = on; }

    // Fault injection. `times` transactions are affected (-1: until cleared);
    // `command` -1 matches every command. `address` >= 0 matches only the
    // data-flash writes 0x50 and 0x51 whose low byte is that address; `skip`
    // lets that many matching transactions pass first.
    // The next matching transactions fail with `code` (0x0304 NACK, or another
    // board error code such as 0x0104) and have no effect.
    void injectError(CommStatus code, int times = 1, int command = -1, int address = -1,
                     int skip = 0);
    // The next matching writes are acknowledged but do not take effect.
    void injectFailingWrite(int times = 1, int command = -1, int address = -1, int skip = 0);
    // A data-flash byte write (0x50) that is acknowledged while the old byte
    // stays: the `which`-th write to `address` from now on (1 = the next),
    // and the `times` - 1 writes to it after that one.
    void injectKeptFlashByte(int address, int which = 1, int times = 1);
    // A data-flash byte read that fails: the `which`-th read of `address`
    // from now on (its address select 0x51 is not acknowledged), and the
    // `times` - 1 reads of it after that one.
    void injectFailingFlashRead(int address, int which = 1, int times = 1);
    // Random faults from a seeded generator: each transaction fails with
    // probability `rate` (a NACK, another board error code, or for a write an
    // acknowledged write that does not take effect). Rate 0 ends them.
    void setRandomFaults(quint32 seed, double rate);
    int randomFaultCount() const { return randomFaults_; }
    void clearFaults()
    {
        faults_.clear();
        randomRate_ = 0;
    }

    const QVector<GaugeTransaction> &log() const { return log_; }
    void clearLog() { log_.clear(); }

    // A plausible 3-cell Li-ion pack at rest, unsealed.
    void loadDefaults();

    // ---- Measurable values ----
    // What the pack really has, and how the gauge's own sensors see it:
    //   0x09 = true voltage x AFE Vref (flash 184..185) / reference Vref
    //   0x0A = true current x Sense Resistor (flash 186..187) / reference gain
    //   0x08 = true temperature + sensor error + Temperature Offset (flash 197)
    // each rounded to the nearest value, halves away from zero. The reference
    // Vref and gain default to what the default flash holds, so an untouched
    // gauge reads true. setWord() on these three commands sets the true value.
    void setTrueTemperature(double deciKelvin) { trueTemperature_ = deciKelvin; }
    double trueTemperature() const { return trueTemperature_; }
    void setTrueVoltage(double mV) { trueVoltage_ = mV; }
    double trueVoltage() const { return trueVoltage_; }
    void setTrueCurrent(double mA) { trueCurrent_ = mA; }
    double trueCurrent() const { return trueCurrent_; }
    // The Vref and gain at which the gauge reads true (must not be 0).
    void setReferenceVref(int vref) { referenceVref_ = vref; }
    int referenceVref() const { return referenceVref_; }
    void setReferenceGain(int gain) { referenceGain_ = gain; }
    int referenceGain() const { return referenceGain_; }
    // The temperature sensor's own error, 0.1 K.
    void setTemperatureSensorError(int deciKelvin) { sensorError_ = deciKelvin; }
    int temperatureSensorError() const { return sensorError_; }
    // The next successful reads of `command` answer these words, in order,
    // before the model's own value.
    void queueReadings(quint8 command, const QVector<quint16> &words);
    int queuedReadings(quint8 command) const { return queued_.value(command).size(); }

signals:
    void transactionDone(const GaugeTransaction &transaction);
    // A write that took effect (ManufacturerAccess words included).
    void wordWritten(quint8 command, quint16 word);

private:
    struct Fault {
        enum Kind { Error, IgnoreWrite };
        Kind kind = Error;
        CommStatus code = 0;
        int command = -1;
        int remaining = 0;
        int address = -1;
        int skip = 0;
    };
    // Takes one use of the first fault that matches (a random one when none
    // does); false when no fault applies.
    bool takeFault(quint8 command, bool isWrite, quint16 word, Fault &out);
    void record(GaugeTransaction::Kind kind, quint8 command, const QByteArray &data,
                CommStatus status);
    void manufacturerAccess(quint16 word);
    void samplingWrite(quint8 command);
    void samplingRead(quint8 command);
    bool flashCommand(quint8 command) const;
    void flashWritten(int address);

    Clock *clock_;
    OffsetSampler sampler_;
    QMap<quint8, quint16> words_;
    QMap<quint8, QByteArray> blocks_;
    QMap<quint8, quint16> writeMasks_;
    QByteArray flash_;
    quint8 flashAddress_ = 0;
    quint8 flashReplies_ = 0;
    QVector<Fault> faults_;
    QRandomGenerator random_;
    double randomRate_ = 0;
    int randomFaults_ = 0;
    QVector<GaugeTransaction> log_;
    quint16 unseal1_ = 0x0414;
    quint16 unseal2_ = 0x3672;
    quint16 lastMaWrite_ = 0;
    bool haveLastMaWrite_ = false;
    bool armed_ = false;
    bool bootRom_ = false;
    bool sealWordIgnored_ = false;
    int resets_ = 0;

    // Measurable values.
    static bool isMeasured(quint8 command);
    quint16 measuredWord(quint8 command) const;
    void setMeasuredWord(quint8 command, quint16 word);
    void resetMeasurements();
    bool takeQueuedReading(quint8 command, quint16 &word);
    double trueTemperature_ = 0;
    double trueVoltage_ = 0;
    double trueCurrent_ = 0;
    int referenceVref_ = 1;
    int referenceGain_ = 1;
    int sensorError_ = 0;
    QMap<quint8, QVector<quint16>> queued_;
};
