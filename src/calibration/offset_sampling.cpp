#include "offset_sampling.h"

#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "gauge_commands.h"
#include "long_operation.h"
#include "numbers.h"

#include <QString>
#include <algorithm>
#include <optional>

namespace {

// Repeated while the gauge refuses, three calls at most; the run goes on
// after a third failure. Returns the last status.
CommStatus WriteWithAttempts(Bus &bus, quint8 command, quint8 high, quint8 low)
{
    CommStatus status = Status::Ok;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((status = bus.CommWriteWord(command, high, low)) <= 0)
            break;
    return status;
}

// Reads a word; `low` gets its low byte only when the read succeeded.
CommStatus ReadLowByte(Bus &bus, quint8 command, std::optional<quint8> &low)
{
    quint8 high = 0, byte = 0;
    const CommStatus status = bus.CommReadWord(command, high, byte);
    low = status == 0 ? std::optional<quint8>(byte) : std::nullopt;
    return status;
}

// Pause after a poll that failed or brought nothing new. On USB it also
// follows every CC poll: nothing else paces the polling there.
constexpr float kPollPauseSeconds = 0.08f;

int CcProgress(int count, int samples)
{
    const double p = RoundHalfEven(double(count) / double(samples) * 45.0 + 49.0);
    return int(std::min(p, 100.0));
}

// Data byte 9 (from 0) of a good block of at least 10 bytes.
std::optional<quint8> AdOffsetFromBlock(const QString &hex)
{
    if (hex.size() < 20)
        return std::nullopt;
    bool ok = false;
    const uint v = hex.mid(18, 2).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return quint8(v);
}

} // namespace

bool DoOffsetCal(CalLink &link, bool bExternal, int iSamples, qint32 &lCCSum, qint32 &lADOffset,
                 const ProgressFn &objProgress)
{
    Bus &bus = link.bus;
    AppState &state = bus.state();
    Clock &clock = *state.clock;
    auto progress = [&](int value) {
        if (objProgress)
            objProgress(value);
    };
    // The port is closed or the program is ending: no later poll can
    // succeed, so the run ends at once instead of waiting out its timeouts.
    auto linkLost = [&](CommStatus status) {
        return status == Status::CheckCommPort || state.ending();
    };
    auto tell = [&](const QString &text) {
        // Nobody is left to read a message once the program is ending.
        if (!state.ending())
            link.dialogs.tell(link.host.dialogParent(), text);
    };

    CommBusyHold hold(state);
    link.host.SetScanTimer(false);
    Delay(0.5f, clock);
    progress(30);

    bool complete = false;
    [&] {
        CommStatus status =
            WriteWithAttempts(bus, Gauge::ManufacturerAccess, Gauge::SamplingStartWord.high,
                              Gauge::SamplingStartWord.low);
        if (linkLost(status))
            return tell(CommStatusText(status));
        Delay(0.5f, clock);
        status =
            WriteWithAttempts(bus, bExternal ? Gauge::ExternalOffset : Gauge::InternalOffset, 0, 0);
        if (linkLost(status))
            return tell(CommStatusText(status));
        if (!bExternal)
            Delay(0.5f, clock);

        progress(50);
        qint64 t0 = clock.monotonicMs();
        std::optional<quint8> prev;
        status = ReadLowByte(bus, Gauge::SampleCounter, prev);
        if (linkLost(status))
            return tell(CommStatusText(status));
        int count = 1;
        qint32 sum = 0;
        while (count < iSamples + 1) {
            std::optional<quint8> cur;
            status = ReadLowByte(bus, Gauge::SampleCounter, cur);
            if (linkLost(status))
                return tell(CommStatusText(status));
            if (state.bUseUSB)
                Delay(kPollPauseSeconds, clock);
            // A wrap from 255 to 0 is not taken as a sample.
            const bool fresh = cur && prev && *cur > *prev;
            if (fresh) {
                std::optional<quint8> sample;
                status = ReadLowByte(bus, Gauge::CcOffsetSample, sample);
                if (linkLost(status))
                    return tell(CommStatusText(status));
                if (sample) {
                    ++count;
                    sum += *sample;
                }
            }
            progress(CcProgress(count, iSamples));
            if (cur)
                prev = cur;
            if (clock.monotonicMs() - t0 > kCcSamplingTimeoutMs)
                return tell(QStringLiteral("CC Offset Calibration Timeout"));
            // On serial a good poll waits for its reply, a failed one does
            // not: without this a lost board would spin the processor.
            if (!fresh && !state.bUseUSB)
                Delay(kPollPauseSeconds, clock);
        }
        lCCSum = sum;

        t0 = clock.monotonicMs();
        std::optional<quint8> base;
        status = ReadLowByte(bus, Gauge::SampleCounter, base);
        if (linkLost(status))
            return tell(CommStatusText(status));
        for (;;) {
            if (clock.monotonicMs() - t0 > kAdSamplingTimeoutMs)
                return tell(QStringLiteral("A/D Offset Calibration Timeout"));
            std::optional<quint8> cur;
            status = ReadLowByte(bus, Gauge::SampleCounter, cur);
            if (linkLost(status))
                return tell(CommStatusText(status));
            if (cur && !base)
                base = cur;
            // Any change is a new sample, so a base of 255 still ends.
            if (!cur || *cur == *base) {
                Delay(kPollPauseSeconds, clock);
                continue;
            }
            status = bus.CommWriteWord(Gauge::AdOffsetRequest, 0, 0);
            if (linkLost(status))
                return tell(CommStatusText(status));
            Delay(0.5f, clock);
            QString block;
            status = bus.CommReadBlock(Gauge::AdOffsetBlock, block);
            if (linkLost(status))
                return tell(CommStatusText(status));
            if (status != 0)
                continue;
            if (const std::optional<quint8> ad = AdOffsetFromBlock(block)) {
                lADOffset = *ad;
                complete = true;
                return;
            }
        }
    }();

    bus.CommWriteWord(Gauge::EndSampling, 0, 0);
    Delay(0.2f, clock);
    progress(100);
    bus.CommWriteWord(Gauge::ManufacturerAccess, Gauge::SamplingCloseWord1.high,
                      Gauge::SamplingCloseWord1.low);
    bus.CommWriteWord(Gauge::ManufacturerAccess, Gauge::SamplingCloseWord2.high,
                      Gauge::SamplingCloseWord2.low);
    Delay(0.2f, clock);
    hold.release();
    if (state.ScanMode == 1)
        link.host.SetScanTimer(true);
    return complete;
}
