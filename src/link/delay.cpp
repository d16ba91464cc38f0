/*
 * Waits against a deadline, calling waitEvents in slices, so returns cut short by wake() go on
 * waiting until the time is up or the clock stops.
 */
#include "delay.h"

#include "clock.h"

#include <algorithm>
#include <cmath>

void Delay(float sngSeconds, Clock &clock, QEventLoop::ProcessEventsFlags flags)
{
    // The negated comparison also turns NaN away.
    if (!(sngSeconds > 0.0f))
        return;
    // Capped at 1e12 ms so the deadline cannot overflow qint64.
    const double totalMs = std::min(double(sngSeconds) * 1000.0, 1.0e12);
    const qint64 end = clock.monotonicMs() + qint64(std::llround(totalMs));
    for (;;) {
        const qint64 left = end - clock.monotonicMs();
        if (left <= 0 || clock.stopping())
            return;
        clock.waitEvents(int(std::min<qint64>(left, 1000000)), flags);
    }
}

void Delay(float sngSeconds) { Delay(sngSeconds, Clock::system()); }
