/*
 * Runs the current calibration's own steps inside the frame's callback. It checks a three-sample
 * Current average and the typed current, then reads the old Sense Resistor gain and scales it. It
 * writes and verifies the new gain, then writes CC Delta from the unrounded gain. Refusals show
 * their own message and return an empty outcome, while arithmetic failures go back as the
 * outcome's error for the frame to show.
 */
#include "current_calibration.h"

#include "app_state.h"
#include "bus.h"
#include "cal_arithmetic.h"
#include "cal_constants.h"
#include "cal_write.h"
#include "calibration_host.h"
#include "delay.h"
#include "dialogs.h"
#include "flash_codec.h"
#include "gauge_commands.h"
#include "numbers.h"

CalOutcome RunCurrentCalibration(CalLink &link, const CalTable &table, const CalEntry &txtCurrent,
                                 const ProgressFn &progress)
{
    AppState &state = link.bus.state();
    // Returns an outcome with neither tick nor error, so after the message the frame just closes.
    auto refuse = [&](const char *text) {
        link.dialogs.tell(link.host.dialogParent(), QString::fromLatin1(text));
        return CalOutcome{};
    };
    auto calcError = [](CalcStatus status) {
        CalOutcome outcome;
        outcome.error = CalcErrorText(status);
        return outcome;
    };

    progress(0);
    // Text that is not numeric is replaced by "0" in the box itself before it is read.
    if (!IsNumeric(txtCurrent.text()))
        txtCurrent.setText(QStringLiteral("0"));
    progress(10);

    int readings[3] = {};
    // Three readings, with a 1.1 s pause after each of the first two and progress at 20, 30 and
    // 40.
    for (int i = 0; i < 3; ++i) {
        quint8 high = 0;
        quint8 low = 0;
        if (link.bus.CommReadWordRetry(Gauge::Current, high, low) != 0)
            return refuse("Error reading calibration current");
        readings[i] = SignedCurrentReading(high, low);
        if (i < 2)
            Delay(1.1f, *state.clock);
        progress(20 + 10 * i);
    }
    const double average = CurrentAverage(readings[0], readings[1], readings[2]);
    if (!CurrentAverageInRange(average))
        return refuse("Please supply a calibration load current of approximately 2 Amperes.");
    // Read from the box after any replacement above.
    const double typed = Val(txtCurrent.text());
    if (!TypedCurrentInRange(typed))
        return refuse("Please connect a discharge load between 1 and 3 Amps.");

    progress(50);
    QString oldText;
    // A gain of 0 would be scaled to 0 and written.
    if (!ReadCalConstant(link, table, CalSenseResistor, FlashUnsigned16, oldText) ||
        Val(oldText) == 0)
        return refuse("Error Reading Old Calibration Factor");
    double newGain = 0;
    CalcStatus status = NewCurrentGain(Val(oldText), typed, average, newGain);
    if (status != CalcStatus::Ok)
        return calcError(status);

    progress(70);
    QString gainText;
    status = GainText(newGain, gainText);
    if (status != CalcStatus::Ok)
        return calcError(status);
    CalReadBack back;
    // The constant cannot hold it, and 0 cannot be shown: nothing is written.
    if (!GainInRange(Val(gainText)) ||
        !WriteCalConstant(link, table, CalSenseResistor, FlashUnsigned16, gainText, back))
        return refuse("sense resistor gain writing error");
    // The cell shows the value as read back, not the value computed.
    ShowCalResult(link, table, CalSenseResistor, SenseResistorCellText(Val(back.text)), back);
    progress(80);

    // Compared byte for byte: an old CC Delta the gauge kept can lie within
    // any tolerance of the new one.
    const QString deltaText = CcDeltaText(CcDelta(newGain));
    if (WriteCalConstant(link, table, CalCcDelta, FlashFloat, deltaText, back))
        ShowCalResult(link, table, CalCcDelta, CcDeltaCellText(Val(back.text)), back);
    else
        link.dialogs.tell(link.host.dialogParent(), QStringLiteral("cc delta writing error"));

    // Reached whether or not CC Delta was stored; only the message tells the two cases apart.
    progress(100);
    CalOutcome outcome;
    outcome.tick = true;
    return outcome;
}
