#pragma once

#include "clock.h"

#include <functional>
#include <map>

// Time that moves on only as the program waits, while the serial line and the
// simulators beside it run for real. Before its time moves on, a wait lets
// everything on its way arrive (until `settled` holds), and what a simulator
// scheduled for later (a late byte, noise) runs at its moment, in order, each
// followed by the same. A test on this clock gives the same result however
// slow or loaded the machine is.
class LockstepClock : public Clock {
public:
    explicit LockstepClock(const QDateTime &start = QDateTime(QDate(2010, 3, 15), QTime(12, 0)));
    qint64 monotonicMs() const override { return ms_; }
    QDateTime now() const override { return start_.addMSecs(ms_); }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override;
    void processPending(QEventLoop::ProcessEventsFlags flags) override;
    void wake() override;

    // Runs `action` once the clock has moved `ms` on from now.
    void after(qint64 ms, std::function<void()> action);
    // Holds once nothing is on its way (every byte written has been read);
    // without it, a wait dispatches what is pending once.
    void setSettled(std::function<bool()> settled) { settled_ = std::move(settled); }

private:
    void letArrive(QEventLoop::ProcessEventsFlags flags);

    QDateTime start_;
    qint64 ms_ = 0;
    int waiting_ = 0;
    quint64 wakes_ = 0;
    std::multimap<qint64, std::function<void()>> due_;
    std::function<bool()> settled_;
};
