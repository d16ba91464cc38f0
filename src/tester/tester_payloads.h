#pragma once

#include "test_configuration.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class Clock;

// The payloads of the tester's "CTE" and "WEB" commands, and the checks that
// Start makes before it sends anything.

// A limit as the tester wants it: the text read as one decimal number (blanks
// around it allowed) times `iFactor`, written with up to 15 significant digits.
// An empty text is first replaced by "0" in the caller's variable. False (and
// `scaled` untouched) when the text is no number or the product is not finite.
bool ScaleLimit(QString &sValue, qint16 iFactor, QString &scaled);

// "CTE" and its 21 fields from the configuration, with the date and time of
// `clock` in "yy/mm/dd" and "hh:mm:ss". Empty scaled values become "0" in
// `config`. False when a scaled value is no number; `failedName` then names it.
bool BuildCteCommand(TestConfiguration &config, const Clock &clock, QString &text,
                     QString *failedName = nullptr);

// "WEB", the start address, the count and the image entries from iStartAddr
// on, each as its two stored characters.
QString BuildWebCommand(const QVector<QString> &flashImage, int iStartAddr, int vCount);

// The bytes Start sends: entries 0 to 239.
constexpr int kWebByteCount = 240;

// Everything Start checks before the first frame: the seven scaled values
// (empty ones become "0"), the starting serial number, the texts sent as
// typed (printable ASCII, no ","),
// the test mode, and image entries 0 to 239 (two hex digits each). Empty when
// all is well, else the message to show.
QString StartCheckFailure(TestConfiguration &config, const QVector<QString> &flashImage);

// Serial numbers have 32 bits on the tester's side.
constexpr quint64 kMaxSerialNumber = 4294967295u;
// A starting serial number the tester can take: decimal digits only (leading
// zeros allowed), 0 to kMaxSerialNumber.
bool IsStartingSerial(const QString &text);
// Empty when the starting serial number is one, else the message to show.
QString StartingSerialFailure(const TestConfiguration &config);

// The test mode goes out as stored and must be "1" to "4"; empty when it is,
// else the message to show.
QString TestModeCheckFailure(const TestConfiguration &config);

// The Yes/No question Start asks when the starting serial number (read as a
// number) is at or below `highestSerial`, the highest serial number a record
// has brought (-1: none yet), so a run could number modules again; empty when
// there is nothing to ask.
QString StartingSerialQuestion(const TestConfiguration &config, qint64 highestSerial);
