#include "clock.h"
#include "delay.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <ctime>

// A pause running when the application is told to quit ends at once instead
// of spinning to its deadline.
class TestDelayQuit : public QObject {
    Q_OBJECT
private slots:
    void pauseEndsWhenTheApplicationQuits()
    {
        SystemClock clock;
        qint64 pauseMs = -1;
        double cpuMs = -1;
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(50, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
            timespec a{}, b{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
            QElapsedTimer wall;
            wall.start();
            Delay(5.0f, clock);
            Delay(5.0f, clock); // a second pause after the quit returns at once too
            pauseMs = wall.elapsed();
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
            cpuMs = (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_nsec - a.tv_nsec) / 1e6;
        });
        QCoreApplication::exec();
        QVERIFY(clock.stopping());
        QVERIFY2(pauseMs >= 0 && pauseMs < 2000, qPrintable(QString::number(pauseMs)));
        QVERIFY2(cpuMs < 500, qPrintable(QString::number(cpuMs)));
    }
};

QTEST_GUILESS_MAIN(TestDelayQuit)
#include "test_delay_quit.moc"
