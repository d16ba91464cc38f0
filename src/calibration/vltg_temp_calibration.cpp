/*
 * Runs the voltage and temperature calibration through a single-use object that keeps the old
 * temperature offset and a flag saying whether the pack's offset may differ from it. run() reads
 * the offset, writes 0, optionally rescales the AFE Vref from two voltage readings, then computes
 * and writes a new offset. Every early exit goes through end(), whose restoreOffset() writes the
 * old value back at most once. fail() shows a message and makes a step return false; refuse()
 * shows a message and ends the run without a tick.
 */
#include "vltg_temp_calibration.h"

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

namespace {

const char kOffsetWritingError[] = "temperature offset writing error";

class VltgTempRun {
public:
    VltgTempRun(CalLink &link, const CalTable &table, const VltgTempEntries &entries,
                const ProgressFn &progress)
        : link_(link), table_(table), entries_(entries), progress_(progress)
    {
    }

    CalOutcome run()
    {
        // A non-numeric entry is replaced in the field itself. The later Val call then reads 0,
        // which calibrateTemperature checks like any typed value.
        if (!IsNumeric(entries_.txtTemperature.text()))
            entries_.txtTemperature.setText(QStringLiteral("0"));
        progress_(10);

        // The gauge must measure without its offset; the old one is kept
        // so that a run ending early can put it back.
        if (!ReadCalConstant(link_, table_, CalTemperatureOffset, FlashSigned8, oldOffset_))
            return refuse("Error reading old temperature offset");
        const bool resetKept = writeOffset(QStringLiteral("0"));
        if (!resetKept)
            tell(kOffsetWritingError);
        // The flag is set even when the zero did not read back, so any early end still writes the
        // old offset.
        offsetChanged_ = true;

        // A failed voltage step ends the run through end(), putting the old offset back. The
        // temperature step is then never reached.
        if (!entries_.temperatureOnly && !calibrateVoltage())
            return end();
        // Measured with an offset still applied, the temperature would give
        // a wrong one: no new offset, no tick (the message is shown).
        if (!resetKept)
            return end();
        return calibrateTemperature();
    }

private:
    // False when the run ends here.
    bool calibrateVoltage()
    {
        QString oldText;
        // A stored factor of 0 is treated like a failed read, and the voltage step ends.
        if (!ReadCalConstant(link_, table_, CalAfeVref, FlashUnsigned16, oldText) ||
            Val(oldText) == 0)
            return fail("Error Reading Old Calibration Factor");
        quint16 first = 0;
        if (!readWord(Gauge::Voltage, first))
            return fail("Error reading calibration voltage");
        Delay(1.1f, *link_.bus.state().clock);
        progress_(20);
        quint16 second = 0;
        if (!readWord(Gauge::Voltage, second))
            return fail("Error reading calibration voltage");
        // The two Voltage readings, taken 1.1 s apart, are averaged before the typed value is
        // compared with them.
        const float average = VoltageAverage(first, second);
        const float typed = float(Val(entries_.txtVoltage.text()));
        if (!TypedVoltageInRange(typed))
            return fail("battery voltage out of limits. Insure entry is correct");

        progress_(30);
        qint16 newVref = 0;
        const CalcStatus status = NewVref(typed, average, Val(oldText), newVref);
        if (status != CalcStatus::Ok)
            return fail(CalcErrorText(status));
        progress_(40);
        const QString text = QString::number(newVref);
        CalReadBack back;
        if (WriteCalConstant(link_, table_, CalAfeVref, FlashUnsigned16, text, back))
            ShowCalResult(link_, table_, CalAfeVref, back.text, back);
        else
            tell("afe ref writing error");
        // Returns true even when the Vref write failed. The message has been shown, and the
        // temperature step still runs.
        return true;
    }

    CalOutcome calibrateTemperature()
    {
        const double typed = Val(entries_.txtTemperature.text());
        if (!TypedTemperatureInRange(typed))
            return refuse("Please enter a reasonable temperature!");
        quint16 word = 0;
        if (!readWord(Gauge::Temperature, word))
            return refuse("Error reading calibration temperature");
        qint16 offset = 0;
        const CalcStatus status = TemperatureOffset(typed, MeasuredTemperature(word), offset);
        if (status != CalcStatus::Ok)
            return refuse(CalcErrorText(status));

        // An offset outside the signed byte's range is never written. The pack gets its old offset
        // back instead.
        if (!TemperatureOffsetInRange(offset)) {
            // The signed byte cannot hold it: nothing of it is written.
            tell(kOffsetWritingError);
            restoreOffset();
        } else {
            const QString text = QString::number(offset);
            if (writeOffset(text)) {
                // Clearing the flag marks the new offset as the one to keep, so no later
                // restoreOffset overwrites it.
                offsetChanged_ = false;
                // The grid cell is built from the read-back value, not from the computed offset.
                ShowCalResult(link_, table_, CalTemperatureOffset,
                              TemperatureOffsetCellText(Val(readBack_.text)), readBack_);
            } else {
                // The new offset did not hold: the pack keeps its old one
                // rather than the 0 of the reset.
                tell(kOffsetWritingError);
                restoreOffset();
            }
        }
        CalOutcome outcome;
        // The tick is given whenever this point is reached, even when the new offset was rejected
        // and the old one restored.
        outcome.tick = true;
        return outcome;
    }

    bool readWord(quint8 command, quint16 &word)
    {
        quint8 high = 0;
        quint8 low = 0;
        if (link_.bus.CommReadWordRetry(command, high, low) != 0)
            return false;
        // The high byte comes first: high 0x0B and low 0xB8 give 0x0BB8, which is 3000.
        word = quint16(high << 8 | low);
        return true;
    }

    bool writeOffset(const QString &text)
    {
        return WriteCalConstant(link_, table_, CalTemperatureOffset, FlashSigned8, text, readBack_);
    }

    // Puts back the offset the run found, when the run has changed it.
    void restoreOffset()
    {
        if (!offsetChanged_)
            return;
        // The flag is cleared before the write, so a failed restore is reported once and not
        // retried. A second call does nothing.
        offsetChanged_ = false;
        if (!writeOffset(oldOffset_))
            tell(kOffsetWritingError);
    }

    void tell(const QString &text) { link_.dialogs.tell(link_.host.dialogParent(), text); }
    void tell(const char *text) { tell(QString::fromLatin1(text)); }

    // The message, then the old offset back; the run ends without a tick.
    CalOutcome refuse(const QString &text)
    {
        tell(text);
        return end();
    }
    CalOutcome refuse(const char *text) { return refuse(QString::fromLatin1(text)); }
    bool fail(const QString &text)
    {
        tell(text);
        return false;
    }
    bool fail(const char *text) { return fail(QString::fromLatin1(text)); }
    CalOutcome end()
    {
        restoreOffset();
        return {};
    }

    CalLink &link_;
    const CalTable &table_;
    const VltgTempEntries &entries_;
    const ProgressFn &progress_;
    QString oldOffset_;
    CalReadBack readBack_;
    bool offsetChanged_ = false;
};

} // namespace

CalOutcome RunVltgTempCalibration(CalLink &link, const CalTable &table,
                                  const VltgTempEntries &entries, const ProgressFn &progress)
{
    // A fresh object per call means the old offset and the flag never carry over from one run to
    // the next.
    return VltgTempRun(link, table, entries, progress).run();
}
