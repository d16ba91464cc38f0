#pragma once

#include "calibration_frame.h"

struct CalTable;

// The offset calibration's own steps: an internal offset measurement of four
// samples, then CC Offset (16 x the CC sum), DSC Offset and ADC Offset (the
// A/D offset) written with read-back; each verified result goes to its grid
// row. A sampling that timed out stores nothing. An A/D offset a signed byte
// cannot hold is reported and not written. The tick only when all three were
// stored.
CalOutcome RunOffsetCalibration(CalLink &link, const CalTable &table, const ProgressFn &progress);

// The offset calibration in its frame (0.1 s pause, CommBusy held).
constexpr CalFrameSetup kOffsetCalSetup{CalKind::Offset, 0.1f, true};
