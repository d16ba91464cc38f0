#include "calibration_page.h"

CalibrationPage::CalibrationPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picCalibration"));
    setAutoFillBackground(true);
}

void CalibrationPage::InitCalFlashLocations() {}

void CalibrationPage::HideSealButton() {}

void CalibrationPage::HideCompletionMarks() {}
