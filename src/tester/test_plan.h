#pragma once

#include "test_configuration.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <array>

class FlashGridAccess;
struct FlashFileRow;
struct FlashRowBytes;

// The test-plan file (*.tst): an INI file with the device name, the 84 flash
// constants as the grids show them (with the bytes behind them, as in a
// flash-constant file), the data-flash bytes that no constant covers ("Fixed
// Values"), and the test configuration.

// The master plan, loaded from the working folder at start-up; a save never
// overwrites a file of this name.
inline QString MasterConfigFileName() { return QStringLiteral("vk4410EV.tst"); }

constexpr int kFixedValueCount = 105;
// The addresses of the "Fixed Values" section, in the order both the load and
// the save walk them.
const std::array<int, kFixedValueCount> &FixedValueAddresses();
// The byte given to each fixed-value address (same order) when a plan lacks
// it: the vk4410 default image with its telling rows.
const std::array<QString, kFixedValueCount> &FixedValueDefaults();

enum class PlanReadResult { Loaded = 0, WrongDevice = 1 };

// Reads a plan into the flash grids' Value cells, FlashImage and the test
// configuration, as the load does before the grids are turned into bytes:
// - refused (nothing changed) unless "Device"/"Name" is exactly `deviceName`;
// - FlashImage 0 to 255 is emptied, then the fixed values are stored, each
//   left-aligned in two characters; a missing one gets its default, which is
//   also written into the plan;
// - "MfrDate(yyyy-mm-dd)" becomes `today`; TestVoltage follows bit 0 of
//   "Pack Configuration"; KatEnable is set; flags are true only for "True".
// - `rowBytes` (when given) receives for each constant (page * 28 + row - 1)
//   the bytes the plan keeps for its value, when the value is what they read
//   back as (its cell then shows their text); none for MfrDate.
// When the missing values cannot be written into the plan, `writeError`
// (when given) receives the reason; the plan file is then as it was and the
// read stands.
PlanReadResult ReadTestPlan(const QString &path, const QString &deviceName, const QDate &today,
                            FlashGridAccess &grids, QVector<QString> &flashImage,
                            TestConfiguration &config, QString *writeError = nullptr,
                            QVector<FlashRowBytes> *rowBytes = nullptr);

// The same read of a plan's text held in memory; nothing is written.
PlanReadResult ReadTestPlanText(const QByteArray &text, const QString &deviceName,
                                const QDate &today, FlashGridAccess &grids,
                                QVector<QString> &flashImage, TestConfiguration &config,
                                QVector<FlashRowBytes> *rowBytes = nullptr);

// Writes the plan's keys in their order with one write of the file, the
// flash rows (FlashFileRowsOf, file order) with their bytes; keys the plan
// already holds are replaced where they stand and others are kept. A
// test-configuration text longer than the reader gives back is written
// without the leading zeros that do not count in a number. False with the
// reason in `error` when a key is refused, a configuration text could still
// not be read back as it is (too long, or holding ";"), or the file cannot be
// written; the file is then as it was.
bool WriteTestPlan(const QString &path, const QString &deviceName,
                   const QVector<FlashFileRow> &rows, const QVector<QString> &flashImage,
                   const TestConfiguration &config, QString *error = nullptr);
