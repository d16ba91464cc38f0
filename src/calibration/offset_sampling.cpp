#include "offset_sampling.h"

#include "app_state.h"
#include "bus.h"
#include "calibration_host.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "gauge_commands.h"
#include "numbers.h"

#include <QString>
#include <algorithm>
#include <optional>

namespace {

// Repeated while the gauge refuses, three calls at most; the run goes on
// after a third failure.
void WriteWithAttempts(Bus &bus, quint8 command, quint8 high, quint8 low)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (bus.CommWriteWord(command, high, low) <= 0)
            return;
}

// The low byte of a good word read; nothing when the read failed.
std::optional<quint8> ReadLowByte(Bus &bus, quint8 command)
{
    quint8 high = 0, low = 0;
    if (bus.CommReadWord(command, high, low) != 0)
        return std::nullopt;
    return low;
}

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
    auto pollPause = [&] {
        // On USB nothing else paces the polling.
        if (state.bUseUSB)
            Delay(0.08f, clock);
    };

    state.CommBusy = true;
    link.host.SetScanTimer(false);
    Delay(0.5f, clock);
    progress(30);

    WriteWithAttempts(bus, Gauge::ManufacturerAccess, Gauge::SamplingStartWord.high,
                      Gauge::SamplingStartWord.low);
    Delay(0.5f, clock);
    if (bExternal) {
        WriteWithAttempts(bus, Gauge::ExternalOffset, 0, 0);
    } else {
        WriteWithAttempts(bus, Gauge::InternalOffset, 0, 0);
        Delay(0.5f, clock);
    }

    bool complete = false;
    [&] {
        progress(50);
        qint64 t0 = clock.monotonicMs();
        std::optional<quint8> prev = ReadLowByte(bus, Gauge::SampleCounter);
        int count = 1;
        qint32 sum = 0;
        while (count < iSamples + 1) {
            const std::optional<quint8> cur = ReadLowByte(bus, Gauge::SampleCounter);
            pollPause();
            // A wrap from 255 to 0 is not taken as a sample.
            if (cur && prev && *cur > *prev) {
                if (const std::optional<quint8> sample = ReadLowByte(bus, Gauge::CcOffsetSample)) {
                    ++count;
                    sum += *sample;
                }
            }
            progress(CcProgress(count, iSamples));
            if (cur)
                prev = cur;
            if (clock.monotonicMs() - t0 > kCcSamplingTimeoutMs) {
                link.dialogs.tell(link.host.dialogParent(),
                                  QStringLiteral("CC Offset Calibration Timeout"));
                return;
            }
        }
        lCCSum = sum;

        t0 = clock.monotonicMs();
        std::optional<quint8> base = ReadLowByte(bus, Gauge::SampleCounter);
        for (;;) {
            if (clock.monotonicMs() - t0 > kAdSamplingTimeoutMs) {
                link.dialogs.tell(link.host.dialogParent(),
                                  QStringLiteral("A/D Offset Calibration Timeout"));
                return;
            }
            const std::optional<quint8> cur = ReadLowByte(bus, Gauge::SampleCounter);
            if (cur && !base)
                base = cur;
            // Any change is a new sample, so a base of 255 still ends.
            if (!cur || *cur == *base) {
                pollPause();
                continue;
            }
            bus.CommWriteWord(Gauge::AdOffsetRequest, 0, 0);
            Delay(0.5f, clock);
            QString block;
            if (bus.CommReadBlock(Gauge::AdOffsetBlock, block) != 0)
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
    state.CommBusy = false;
    if (state.ScanMode == 1)
        link.host.SetScanTimer(true);
    return complete;
}
