#pragma once

#include "cal_read.h"
#include "calibration_frame.h"

struct CalTable;

// The current calibration's own steps: three Current readings averaged, the
// typed current checked, the Sense Resistor gain scaled by typed / average and
// written with read-back, then the CC Delta derived from the unrounded gain.
// An old gain that cannot be read (or reads 0) and a new gain outside
// 1..65535 are refused before anything is written. The tick after the CC
// Delta step, whether CC Delta was stored or not.
CalOutcome RunCurrentCalibration(CalLink &link, const CalTable &table, const CalEntry &txtCurrent,
                                 const ProgressFn &progress);

// The current calibration in its frame (0.1 s pause, no CommBusy).
constexpr CalFrameSetup kCurrentCalSetup{CalKind::Current, 0.1f, false};
