/*
 * Runs the offset calibration's own steps: one internal offset measurement of four samples through
 * DoOffsetCal, then the CC, DSC and ADC offset constants written with read-back, each verified
 * value shown in its grid row. Every write is tried on its own, so one failure still lets the
 * others be stored, but any failure withholds the tick.
 */
#include "offset_calibration.h"

#include "app_state.h"
#include "bus.h"
#include "cal_constants.h"
#include "cal_write.h"
#include "calibration_host.h"
#include "delay.h"
#include "dialogs.h"
#include "flash_codec.h"

CalOutcome RunOffsetCalibration(CalLink &link, const CalTable &table, const ProgressFn &progress)
{
    AppState &state = link.bus.state();
    auto tell = [&](const QString &text) { link.dialogs.tell(link.host.dialogParent(), text); };

    progress(10);
    qint32 ccSum = 0;
    qint32 adOffset = 0;
    // After a timeout its message is the only report.
    if (!DoOffsetCal(link, false, 4, ccSum, adOffset, progress))
        return {};
    // The sampling turned the scan timer back on; CommBusy is still held
    // (by the frame, or by an SBS edit opened before it).
    link.host.SetScanTimer(false);
    Delay(0.5f, *state.clock);

    bool failed = false;
    // The stored CC Offset is 16 times the four-sample sum: a sum of 300 is written as 4800. The
    // widening to qint64 keeps the product out of 32-bit arithmetic.
    const QString ccText = QString::number(qint64(ccSum) * 16);
    CalReadBack back;
    if (WriteCalConstant(link, table, CalCcOffset, FlashUnsigned16, ccText, back)) {
        ShowCalResult(link, table, CalCcOffset, back.text, back);
    } else {
        tell(QStringLiteral("cc offset writing error. Wrote: ") + ccText +
             QStringLiteral("  Read: ") + back.text);
        failed = true;
    }

    const QString adText = QString::number(adOffset);
    const struct {
        int index;
        const char *error;
    } bytes[2] = {{CalDscOffset, "dsc offset writing error"},
                  {CalAdcOffset, "adc offset writing error"}};
    for (const auto &b : bytes) {
        // When FitsSigned8 rejects the A/D offset, neither byte is written and each of the two
        // constants reports its own error message.
        if (FitsSigned8(adOffset) &&
            WriteCalConstant(link, table, b.index, FlashSigned8, adText, back)) {
            ShowCalResult(link, table, b.index, back.text, back);
        } else {
            tell(QString::fromLatin1(b.error));
            failed = true;
        }
    }

    progress(100);
    CalOutcome outcome;
    // The tick is set only when all three writes read back; a failed one has already shown its
    // message.
    outcome.tick = !failed;
    return outcome;
}
