#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// What only the main window can do for the calibrations: its scan timer, the
// lock on its page tabs and the cells of its flash grids.
class CalibrationHost {
public:
    virtual ~CalibrationHost() = default;

    // Switches the scan timer tmrScan on or off.
    virtual void SetScanTimer(bool enabled) = 0;
    // 0..3 leaves only that page tab usable; 100 unlocks them all.
    virtual void SetMenuPattern(int iMode) = 0;
    // Puts a verified calibration result into gFlash(gridIndex), row, column 1,
    // with the bytes written and read back for it.
    virtual void showFlashResult(int gridIndex, int row, const QString &text,
                                 const QByteArray &bytes) = 0;
    // Parent for message boxes and dialogs.
    virtual QWidget *dialogParent() = 0;
};
