/*
 * Decides which rows a Write All sends, and words what went wrong in a pass: FlashFailureList
 * builds one capped message from the failed rows, FlashFailureMessage picks its heading, and
 * IsFlashTextRefusal with FlashRefusalMessage cover one row whose text was refused before anything
 * was sent.
 */
#include "flash_passes.h"

#include "flash_access.h"
#include "flash_rows.h"
#include "flash_table.h"

#include <QStringList>

bool WriteAllWritesRow(int page, int row, int iIndex, const QString &valueText)
{
    // Only the calibration page depends on iIndex: 1 skips just its calibration rows, and any
    // value other than 0 or 1 skips the whole page; on every page a text holding the missing
    // marker is skipped.
    if (page == kCalibrationPage) {
        if (iIndex == 1 && IsCalibrationRow(page, row))
            return false;
        if (iIndex != 0 && iIndex != 1)
            return false;
    }
    return !valueText.contains(MissingMarker());
}

namespace {
QString FailureLine(const FlashRowFailure &f)
{
    QString line = f.name + QStringLiteral(" - ") + FlashStatusText(f.status);
    // The text is quoted only for faults of the text itself; NoValue and bus statuses get the
    // status text alone.
    if (f.status == FlashStatus::NoNumber || f.status == FlashStatus::NoDate ||
        f.status == FlashStatus::NoGain || f.status == FlashStatus::BadCharacters)
        line += QStringLiteral(": \"") + f.text + QLatin1Char('"');
    return line;
}
} // namespace

FlashFailureReport FlashFailureList(const QString &heading, const QList<FlashRowFailure> &failures)
{
    FlashFailureReport report;
    // No failures give an empty report, which isEmpty treats as nothing to show.
    if (failures.isEmpty())
        return report;
    QStringList lines;
    for (const FlashRowFailure &f : failures)
        lines << FailureLine(f);
    report.text = heading;
    for (int i = 0; i < lines.size() && i < kFailuresNamed; ++i)
        report.text += QLatin1Char('\n') + lines[i];
    // With 13 failures the text holds the heading, ten lines and "... and 3 more", and details
    // lists all 13; with exactly ten there are no details.
    if (lines.size() > kFailuresNamed) {
        report.text += QStringLiteral("\n... and %1 more; Show Details lists them all.")
                           .arg(lines.size() - kFailuresNamed);
        report.details = lines.join(QLatin1Char('\n'));
    }
    return report;
}

FlashFailureReport FlashFailureMessage(bool write, const QList<FlashRowFailure> &failures)
{
    return FlashFailureList(write ? QStringLiteral("Data flash write failed:")
                                  : QStringLiteral("Data flash read failed:"),
                            failures);
}

bool IsFlashTextRefusal(CommStatus status)
{
    return status == FlashStatus::NoNumber || status == FlashStatus::NoDate ||
           status == FlashStatus::NoValue || status == FlashStatus::NoGain ||
           status == FlashStatus::BadCharacters;
}

QString FlashRefusalMessage(const QString &name, CommStatus status, const QString &text)
{
    QString why;
    if (status == FlashStatus::NoNumber)
        why = QStringLiteral("is not a number");
    else if (status == FlashStatus::NoDate)
        why = QStringLiteral("is not a date YYYY-MM-DD of year 1980 to 2107, month 1 to 12 and "
                             "day 1 to 31");
    else if (status == FlashStatus::NoGain)
        why = QStringLiteral("is not a resistance from 0.0047 to 612 Ohm (a gain of 1 to 65535)");
    else if (status == FlashStatus::BadCharacters)
        why = QStringLiteral("holds characters the gauge cannot store");
    else
        why = QStringLiteral("is no value to write");
    return QStringLiteral("%1: \"%2\" %3. Nothing was written.").arg(name, text, why);
}
