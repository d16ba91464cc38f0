#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// The gauge's offset-sampling mode: after ManufacturerAccess 0x0653 a write
// of 0 to 0x54 (internal) or 0x55 (external) starts it. The sample counter
// (word read of 0x50) steps modulo 256 with every new CC offset sample, whose
// value word 0x56 then holds; 0x63 := 0 puts the A/D offset into block 0x53;
// 0x5E := 0 ends the sampling and the close pair of ManufacturerAccess words
// brings the gauge back to normal mode.
class OffsetSampler {
public:
    // Period: one sample per samplePeriodMs() of the gauge's clock.
    // PerPoll: one sample just before each counter read is answered.
    enum class Pacing { Period, PerPoll };

    // Sample values, taken in turn and repeated; an empty list gives 0.
    void setSamples(bool external, const QVector<quint8> &values);
    void setAdOffset(quint8 value) { adOffset_ = value; }
    quint8 adOffset() const { return adOffset_; }
    void setCounter(quint8 value) { counter_ = value; }
    quint8 counter() const { return counter_; }
    // While stopped no new sample comes, so the counter stands still.
    void setStopped(bool stopped) { stopped_ = stopped; }
    void setSamplePeriodMs(int ms) { periodMs_ = ms > 0 ? ms : 1; }
    int samplePeriodMs() const { return periodMs_; }
    void setPacing(Pacing pacing) { pacing_ = pacing; }
    Pacing pacing() const { return pacing_; }

    bool sampling() const { return sampling_; }
    bool external() const { return external_; }
    // False from the start of a sampling until the close pair.
    bool normalMode() const { return normal_; }
    // Samples taken in the current (or last) sampling.
    int samplesTaken() const { return taken_; }

    void start(bool external, qint64 nowMs);
    void end() { sampling_ = false; }
    void closePair() { normal_ = true; }
    // Brings the samples up to `nowMs`; `counterRead` is a read of 0x50 about
    // to be answered.
    void advance(qint64 nowMs, bool counterRead);
    // The newest sample's value (word 0x56).
    quint8 latest() const { return latest_; }
    // Block 0x53 as the gauge fills it on 0x63 := 0: 12 bytes, the A/D offset
    // at data byte 9 counting from 0.
    QByteArray adBlock() const;

    // Internal 9, external 10, A/D 5, counter 0, 300 ms pacing.
    void reset();

private:
    void takeSample();

    QVector<quint8> internal_{9};
    QVector<quint8> externalValues_{10};
    quint8 adOffset_ = 5;
    quint8 counter_ = 0;
    quint8 latest_ = 0;
    bool stopped_ = false;
    int periodMs_ = 300;
    Pacing pacing_ = Pacing::Period;
    bool sampling_ = false;
    bool external_ = false;
    bool normal_ = true;
    int taken_ = 0;
    int next_ = 0;
    qint64 lastMs_ = 0;
};
