#pragma once

#include <QDateTime>
#include <QtGlobal>

// Pass/fail figures of the running test. Start resets them; each fetched
// record counts once.
struct TesterStatistics {
    qint32 lModulesTested = 0;
    qint32 lModulesPassed = 0;
    qint32 lModulesFailed = 0;
    // Serial numbers are 32-bit unsigned on the tester's side.
    qint64 lLastGoodSerial = 0;
    qint16 iPassedPerHour = 0;
    // The highest serial number any record has brought since the program
    // started, passed or failed; -1 before the first.
    qint64 highestSerial = -1;

    // Zeroes the three counts (the last good serial number and the per-hour
    // figure are only ever overwritten).
    void ResetCounts();
    // Notes a serial number that a record brought.
    void NoteSerial(qint64 serial);
    // Counts one record and works out the per-hour figure from the run's start.
    void Count(bool passed, const QDateTime &dtTestStart, const QDateTime &now);

    // Clock minutes from start to now: the minute boundaries crossed, at least 1.
    static qint64 ClockMinutes(const QDateTime &start, const QDateTime &now);
    // passed x 60 / minutes, halves to even, kept within 16 bits.
    static qint16 PassedPerHour(qint32 passed, qint64 minutes);
};
