#include "lockstep_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <algorithm>

namespace {
// Real time a wait gives the line to bring what is on its way.
constexpr qint64 kLongestArrivalMs = 10000;
} // namespace

LockstepClock::LockstepClock(const QDateTime &start) : start_(start) {}

void LockstepClock::after(qint64 ms, std::function<void()> action)
{
    // Equal times run in the order they were asked for.
    due_.emplace_hint(due_.upper_bound(ms_ + std::max<qint64>(0, ms)),
                      ms_ + std::max<qint64>(0, ms), std::move(action));
}

void LockstepClock::wake()
{
    if (waiting_ > 0)
        ++wakes_;
}

void LockstepClock::processPending(QEventLoop::ProcessEventsFlags flags) { letArrive(flags); }

void LockstepClock::waitEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    ++waiting_;
    const quint64 wakes = wakes_;
    const qint64 until = ms_ + std::max(0, ms);
    letArrive(flags);
    while (wakes_ == wakes && !due_.empty() && due_.begin()->first <= until) {
        auto next = due_.begin();
        ms_ = std::max(ms_, next->first);
        const std::function<void()> action = std::move(next->second);
        due_.erase(next);
        action();
        letArrive(flags);
    }
    // Woken: the wait ends at the moment of what woke it.
    if (wakes_ == wakes)
        ms_ = until;
    --waiting_;
}

void LockstepClock::letArrive(QEventLoop::ProcessEventsFlags flags)
{
    QElapsedTimer real;
    real.start();
    for (;;) {
        QCoreApplication::processEvents(flags);
        if (!settled_ || settled_())
            return;
        if (real.elapsed() > kLongestArrivalMs) {
            qWarning("LockstepClock: the line did not settle");
            return;
        }
        QThread::usleep(100);
    }
}
