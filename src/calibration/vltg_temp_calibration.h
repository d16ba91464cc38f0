#pragma once

#include "cal_read.h"
#include "calibration_frame.h"

struct CalTable;

// What the operator entered in the voltage and temperature frame.
struct VltgTempEntries {
    CalEntry txtVoltage;
    CalEntry txtTemperature;
    bool temperatureOnly = false; // chkTemperatureOnly
};

// The voltage and temperature calibration's own steps. The Temperature Offset
// is read, then set to 0 so the gauge reports its raw temperature; unless only
// the temperature is calibrated, the AFE Vref is scaled by typed / average of
// two Voltage readings; then the new offset is typed - measured. A run that
// ends before its new offset is written, or whose new offset does not read
// back, puts the old offset back, so the pack never loses its temperature
// calibration. The tick after the temperature
// step, whether the offset was stored or not.
CalOutcome RunVltgTempCalibration(CalLink &link, const CalTable &table,
                                  const VltgTempEntries &entries, const ProgressFn &progress);

// The voltage and temperature calibration in its frame (0.5 s pause, no
// CommBusy).
constexpr CalFrameSetup kVltgTempCalSetup{CalKind::VltgTemp, 0.5f, false};
