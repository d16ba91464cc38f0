/*
 * Models the gauge's offset-sampling mode: start() begins a run and advance() adds samples by
 * elapsed clock time or once per counter read, cycling through the list for the chosen source.
 */
#include "offset_sampler.h"

void OffsetSampler::setSamples(bool external, const QVector<quint8> &values)
{
    (external ? externalValues_ : internal_) = values;
}

void OffsetSampler::reset()
{
    internal_ = {9};
    externalValues_ = {10};
    adOffset_ = 5;
    counter_ = 0;
    latest_ = 0;
    stopped_ = false;
    periodMs_ = 300;
    pacing_ = Pacing::Period;
    sampling_ = false;
    external_ = false;
    normal_ = true;
    taken_ = 0;
    next_ = 0;
}

// counter_ and latest_ are kept, so the counter goes on from its last value.
void OffsetSampler::start(bool external, qint64 nowMs)
{
    sampling_ = true;
    external_ = external;
    normal_ = false;
    taken_ = 0;
    next_ = 0;
    lastMs_ = nowMs;
}

void OffsetSampler::takeSample()
{
    const QVector<quint8> &values = external_ ? externalValues_ : internal_;
    // The list is used in turn, e.g. {9, 12} gives 9, 12, 9; an empty list gives 0.
    latest_ = values.isEmpty() ? 0 : values.at(next_ % values.size());
    ++next_;
    ++taken_;
    counter_ = quint8(counter_ + 1);
}

void OffsetSampler::advance(qint64 nowMs, bool counterRead)
{
    // The time base follows the clock while idle, so resuming does not catch up on missed periods.
    if (!sampling_ || stopped_) {
        lastMs_ = nowMs;
        return;
    }
    if (pacing_ == Pacing::PerPoll) {
        if (counterRead)
            takeSample();
        return;
    }
    // Catches up one sample per whole period, e.g. a 300 ms period from 1000 to 1700 gives two
    // samples and leaves lastMs_ at 1600.
    while (nowMs - lastMs_ >= periodMs_) {
        lastMs_ += periodMs_;
        takeSample();
    }
}

QByteArray OffsetSampler::adBlock() const
{
    QByteArray b(12, '\0');
    b[9] = char(adOffset_);
    return b;
}
