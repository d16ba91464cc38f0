#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <functional>

// Lets every byte on its way between the program and the simulators in this
// process arrive: `idle` holds once none is, `dispatch` delivers what is
// pending. A closed port never reads what it was sent, so real time bounds it.
template <typename Dispatch>
void letLineArrive(const std::function<bool()> &idle, Dispatch dispatch)
{
    constexpr qint64 kLongestArrivalMs = 2000;
    if (!idle)
        return;
    QElapsedTimer real;
    real.start();
    while (!idle()) {
        if (real.elapsed() > kLongestArrivalMs) {
            qWarning("QuickClock: the line did not settle");
            return;
        }
        QThread::usleep(100);
        dispatch();
    }
}
