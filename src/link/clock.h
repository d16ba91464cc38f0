#pragma once

#include <QDateTime>
#include <QEventLoop>
#include <QVector>
#include <QtGlobal>

// Source of time for every wait and time stamp in the program. Tests install a
// fake so that long specified waits (seconds, tens of seconds) pass at once.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in milliseconds; never jumps with the time of day.
    virtual qint64 monotonicMs() const = 0;

    // Wall-clock time for time stamps (status bar, logs, plans).
    virtual QDateTime now() const = 0;

    // Dispatches events for up to `ms` milliseconds, sleeping while nothing
    // happens (no busy loop). A fake clock advances its time instead. Returns
    // early after wake(), so callers check their own deadline or condition.
    virtual void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) = 0;

    // Ends every waitEvents() in progress, so a waiter whose condition came true
    // inside an event handler need not sit out its whole time.
    virtual void wake() {}

    // True once the application has been told to quit: event loops no longer
    // wait, so waiters end at once instead of spinning to their deadline.
    virtual bool stopping() const { return false; }

    // Dispatches what is pending without waiting.
    virtual void processPending(QEventLoop::ProcessEventsFlags flags);

    // The real clock, shared by everything that is not given another one.
    static Clock &system();
};

// Real time: QElapsedTimer for the monotonic part, a local event loop with a
// single-shot timer for waiting.
class SystemClock : public Clock {
public:
    SystemClock();
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override;
    void wake() override;
    bool stopping() const override { return stopping_; }

private:
    qint64 origin_ = 0;
    quint64 wakes_ = 0;
    bool stopping_ = false;
    QVector<QEventLoop *> waiting_; // innermost last
};

// Simulated time for tests: waiting advances the clock by the time asked and
// dispatches what is pending once.
class FakeClock : public Clock {
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2010, 3, 15), QTime(12, 0, 0)));
    qint64 monotonicMs() const override { return ms_; }
    QDateTime now() const override { return start_.addMSecs(ms_); }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override;
    void advance(qint64 ms) { ms_ += ms; }
    qint64 totalWaitedMs() const { return waited_; }

private:
    QDateTime start_;
    qint64 ms_ = 0;
    qint64 waited_ = 0;
};
