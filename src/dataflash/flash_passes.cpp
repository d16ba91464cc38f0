#include "flash_passes.h"

#include "flash_access.h"
#include "flash_rows.h"
#include "flash_table.h"

bool WriteAllWritesRow(int page, int row, int iIndex, const QString &valueText)
{
    if (page == kCalibrationPage) {
        if (iIndex == 1 && IsCalibrationRow(page, row))
            return false;
        if (iIndex != 0 && iIndex != 1)
            return false;
    }
    return !valueText.contains(MissingMarker());
}

QString FlashFailureMessage(bool write, const QList<FlashRowFailure> &failures)
{
    if (failures.isEmpty())
        return QString();
    QString text = write ? QStringLiteral("Data flash write failed:")
                         : QStringLiteral("Data flash read failed:");
    for (const FlashRowFailure &f : failures)
        text += QLatin1Char('\n') + f.name + QStringLiteral(" - ") + FlashStatusText(f.status);
    return text;
}
