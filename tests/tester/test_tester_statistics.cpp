// Pass/fail figures of a run against a fake clock.
#include "clock.h"
#include "tester_statistics.h"

#include <QTest>

class TestTesterStatistics : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a start time, the time elapsed, the modules passed by then and the expected
    // passes per hour.
    void perHour_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("perHour");
        // 60 / 8 = 7.5 goes to the even 8
        QTest::newRow("8 clock minutes") << QTime(12, 0, 30) << qint64(8 * 60000) << 1 << 8;
        // 59 s inside one clock minute counts as that single minute: 1 pass over 1 minute gives
        // 60.
        QTest::newRow("first minute") << QTime(12, 0, 0) << qint64(59000) << 1 << 60;
        QTest::newRow("hh:mm:59 plus a second") << QTime(12, 0, 59) << qint64(1000) << 1 << 60;
        // 61 seconds across two boundaries: two minutes
        QTest::newRow("hh:mm:59 plus 61 s") << QTime(12, 0, 59) << qint64(61000) << 1 << 30;
        // 23:59:30 to 00:01:30 crosses two minute boundaries, so 3 passes over 2 minutes gives 90.
        QTest::newRow("over midnight") << QTime(23, 59, 30) << qint64(2 * 60000) << 3 << 90;
        // 60 / 24 = 2.5 goes to the even 2.
        QTest::newRow("halves to even") << QTime(12, 0, 0) << qint64(24 * 60000) << 1 << 2;
        // 2,000,000 passes in one minute would be 120,000,000 per hour; the figure is held at
        // 32767.
        QTest::newRow("a long good run stays in 16 bits")
            << QTime(12, 0, 0) << qint64(30000) << 2000000 << 32767;
    }
    void perHour()
    {
        QFETCH(QTime, start);
        QFETCH(qint64, afterMs);
        QFETCH(int, passed);
        QFETCH(int, perHour);
        FakeClock clock(QDateTime(QDate(2010, 3, 15), start));
        const QDateTime t0 = clock.now();
        clock.advance(afterMs);
        TesterStatistics s;
        // Starting one short lets the single Count(true) below bring the total to passed.
        s.lModulesPassed = passed - 1;
        s.Count(true, t0, clock.now());
        QCOMPARE(int(s.iPassedPerHour), perHour);
    }

    void counts()
    {
        FakeClock clock;
        TesterStatistics s;
        const QDateTime t0 = clock.now();
        // All three counts fall in the same instant, which counts as one minute: 2 passes give
        // 120.
        s.Count(true, t0, clock.now());
        s.Count(false, t0, clock.now());
        s.Count(true, t0, clock.now());
        QCOMPARE(s.lModulesTested, 3);
        QCOMPARE(s.lModulesPassed, 2);
        QCOMPARE(s.lModulesFailed, 1);
        QCOMPARE(int(s.iPassedPerHour), 120);
        s.lLastGoodSerial = 42;
        // The reset zeroes the three module counters but keeps the last good serial and the
        // per-hour figure.
        s.ResetCounts();
        QCOMPARE(s.lModulesTested + s.lModulesPassed + s.lModulesFailed, 0);
        QCOMPARE(s.lLastGoodSerial, 42);
        QCOMPARE(int(s.iPassedPerHour), 120);
    }

    void minutesOfALongRun()
    {
        const QDateTime start(QDate(2010, 1, 1), QTime(0, 0));
        const QDateTime later = start.addDays(40);
        QCOMPARE(TesterStatistics::ClockMinutes(start, later), qint64(40 * 24 * 60));
        // 40 days is 57,600 minutes; 1000 passes over that is about 1.04 per hour, shown as 1.
        QCOMPARE(int(TesterStatistics::PassedPerHour(1000, 40 * 24 * 60)), 1);
        // a clock set back counts as the first minute
        QCOMPARE(TesterStatistics::ClockMinutes(later, start), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestTesterStatistics)
#include "test_tester_statistics.moc"
