/*
 * Real and simulated time behind the Clock interface. SystemClock counts monotonic milliseconds
 * from its construction with clock_gettime. It waits in a nested event loop that ends on a
 * single-shot timer or on wake(); a loop that ends for neither reason marks the clock as stopping,
 * and from then on waits only dispatch pending events. FakeClock never sleeps: each wait
 * dispatches once and adds the time asked for.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <ctime>
#include <utility>

void Clock::processPending(QEventLoop::ProcessEventsFlags flags)
{
    // Does nothing while no QCoreApplication exists, so it may be called before one is made.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(flags);
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

static qint64 monotonicNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 500,000,000 ns give 2500 ms; the part below a millisecond is dropped.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

SystemClock::SystemClock() : origin_(monotonicNowMs()) {}

qint64 SystemClock::monotonicMs() const { return monotonicNowMs() - origin_; }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::waitEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    if (ms <= 0 || stopping_ || !QCoreApplication::instance()) {
        processPending(flags);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    // The wake count taken before the wait tells afterwards whether wake() ended this loop.
    const quint64 wakesBefore = wakes_;
    waiting_.append(&loop);
    loop.exec(flags);
    waiting_.removeOne(&loop);
    // Neither our timer nor wake() ended the loop: the application is quitting.
    if (timer.isActive() && wakes_ == wakesBefore)
        stopping_ = true;
}

void SystemClock::wake()
{
    ++wakes_;
    for (QEventLoop *loop : std::as_const(waiting_))
        loop->quit();
}

FakeClock::FakeClock(const QDateTime &start) : start_(start) {}

void FakeClock::waitEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    processPending(flags);
    if (ms > 0) {
        // Only positive waits move the time; waited_ counts waits, but not advance().
        ms_ += ms;
        waited_ += ms;
    }
}
