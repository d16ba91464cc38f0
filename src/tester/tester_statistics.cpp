/*
 * Keeps the tester's running pass/fail counts and a passed-per-hour figure. Count raises the
 * tested count and one of passed or failed, then works out the rate from whole clock minutes
 * between the run's start and now.
 */
#include "tester_statistics.h"

#include "numbers.h"

#include <algorithm>
#include <limits>

void TesterStatistics::ResetCounts()
{
    lModulesTested = 0;
    lModulesPassed = 0;
    lModulesFailed = 0;
}

void TesterStatistics::NoteSerial(qint64 serial)
{
    highestSerial = std::max(highestSerial, serial);
}

void TesterStatistics::Count(bool passed, const QDateTime &dtTestStart, const QDateTime &now)
{
    constexpr qint32 top = std::numeric_limits<qint32>::max();
    // Saturating increment: at the qint32 maximum, min gives top - 1 and the +1 brings it back to
    // top, so the count stays there instead of overflowing.
    lModulesTested = std::min(lModulesTested, top - 1) + 1;
    if (passed)
        lModulesPassed = std::min(lModulesPassed, top - 1) + 1;
    else
        lModulesFailed = std::min(lModulesFailed, top - 1) + 1;
    iPassedPerHour = PassedPerHour(lModulesPassed, ClockMinutes(dtTestStart, now));
}

qint64 TesterStatistics::ClockMinutes(const QDateTime &start, const QDateTime &now)
{
    if (!start.isValid() || !now.isValid())
        return 1;
    const auto minuteOf = [](const QDateTime &t) {
        // Drops the seconds so both ends sit on a minute boundary: 10:00:59 to 10:01:00 counts as
        // one minute, and 10:00:00 to 10:00:59 gives 0, which is raised to 1.
        return t.toSecsSinceEpoch() - qint64(t.time().second());
    };
    return std::max<qint64>(1, (minuteOf(now) - minuteOf(start)) / 60);
}

qint16 TesterStatistics::PassedPerHour(qint32 passed, qint64 minutes)
{
    const double perHour =
        RoundHalfEven(double(passed) * 60.0 / double(std::max<qint64>(1, minutes)));
    return qint16(std::clamp<double>(perHour, 0, std::numeric_limits<qint16>::max()));
}
