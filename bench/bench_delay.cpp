// Processor time that Delay uses while waiting 2 s with the window alive.
#include "clock.h"
#include "delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>

// Returns the processor time this process has used so far, in seconds; for example, 1 s and
// 250000000 ns give 1.25.
static double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int ticks = 0;
    QTimer timer;
    // Counts the events dispatched while Delay waits; at 100 ms a tick, 2 s of dispatching gives
    // about 20 ticks.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);

    QElapsedTimer wall;
    wall.start();
    // Processor time is taken around the Delay call alone.
    const double cpu0 = cpuSeconds();
    Delay(2.0f);
    const double cpu = cpuSeconds() - cpu0;
    std::printf("Delay(2.0): wall %.3f s, processor %.2f ms, timer ticks dispatched %d\n",
                wall.elapsed() / 1000.0, cpu * 1000.0, ticks);
    return 0;
}
