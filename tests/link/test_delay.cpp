/*
 * Tests Delay, which pauses for a number of seconds while keeping the Qt event loop running, and
 * the Clock it waits on. With a FakeClock, a pause only moves the clock's time forward by the
 * exact amount. With the system clock it really waits: it dispatches timers without busy-looping,
 * ignores wake(), and copes with nested pauses.
 */
#include "clock.h"
#include "delay.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <ctime>

class TestDelay : public QObject {
    Q_OBJECT
private slots:
    void zeroOrLessReturnsWithoutEvents()
    {
        FakeClock clock;
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        // Zero and negative pauses return before touching the clock or the event queue, so the
        // posted timer waits for processEvents.
        Delay(0.0f, clock);
        Delay(-1.0f, clock);
        QCOMPARE(clock.monotonicMs(), 0);
        QVERIFY(!fired);
        QCoreApplication::processEvents();
        QVERIFY(fired);
    }

    void fakeClockAdvancesExactly()
    {
        // starts just before midnight: the pause is not cut at the day's end
        FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 500)));
        Delay(30.0f, clock);
        QCOMPARE(clock.monotonicMs(), 30000);
        // 0.07 s becomes exactly 70 ms, and a start at 23:59:59.500 plus 30.07 s lands on the next
        // day in now().
        Delay(0.07f, clock);
        QCOMPARE(clock.monotonicMs(), 30070);
        QCOMPARE(clock.now().date(), QDate(2026, 12, 17));
    }

    void dispatchesTimerWhileWaiting()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        QElapsedTimer wall;
        wall.start();
        // A 20 ms timer over a 250 ms pause could fire about twelve times; the check only asks for
        // three.
        Delay(0.25f);
        QVERIFY2(wall.elapsed() >= 249, qPrintable(QString::number(wall.elapsed())));
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    }

    void doesNotSpin()
    {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        Delay(0.3f);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        const double cpuMs = (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_nsec - a.tv_nsec) / 1e6;
        // Under 100 ms of CPU time for a 300 ms pause shows the wait blocks rather than polls.
        QVERIFY2(cpuMs < 100.0, qPrintable(QString::number(cpuMs)));
    }

    void nestedDelayInsideHandler()
    {
        // a handler that pauses inside another pause still lets both end
        bool inner = false;
        QTimer::singleShot(10, this, [&] {
            // This pause runs inside the outer one and must end for inner to be set before the
            // outer pause returns.
            Delay(0.05f);
            inner = true;
        });
        Delay(0.1f);
        QVERIFY(inner);
    }

    void wakeEndsWaitsButNotDelay()
    {
        // a woken wait returns early; Delay still lasts its whole time
        Clock &clock = Clock::system();
        QTimer::singleShot(20, this, [&] { clock.wake(); });
        QElapsedTimer wall;
        wall.start();
        // waitEvents returns once woken, well before its 2000 ms limit.
        clock.waitEvents(2000, QEventLoop::AllEvents);
        QVERIFY2(wall.elapsed() < 1000, qPrintable(QString::number(wall.elapsed())));
        QTimer::singleShot(20, this, [&] { clock.wake(); });
        wall.restart();
        Delay(0.2f);
        QVERIFY2(wall.elapsed() >= 199, qPrintable(QString::number(wall.elapsed())));
    }

    void excludedUserInputStillRunsTimers()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        // Excluding user input still lets the 10 ms timer tick at least twice in 100 ms.
        Delay(0.1f, Clock::system(), QEventLoop::ExcludeUserInputEvents);
        QVERIFY(ticks >= 2);
    }
};

QTEST_MAIN(TestDelay)
#include "test_delay.moc"
