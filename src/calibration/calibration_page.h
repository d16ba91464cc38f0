#pragma once

#include <QWidget>

// The Calibration page: the calibrations and their read-outs.
class CalibrationPage : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPage(QWidget *parent = nullptr);

    // The data-flash places of the calibration constants (start-up).
    void InitCalFlashLocations();
    // "EVM Mfr": the Seal button cmdSeal hidden.
    void HideSealButton();
    // The completion marks imgCurrentCal, imgOffsetCal, imgVltgTempCal hidden.
    void HideCompletionMarks();
};
