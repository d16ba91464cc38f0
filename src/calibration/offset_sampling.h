#pragma once

#include <QtGlobal>
#include <functional>

class Bus;
class CalibrationHost;
class Dialogs;

// What every calibration works with: the bus (and through it the program
// state), the message boxes and the main window.
struct CalLink {
    Bus &bus;
    Dialogs &dialogs;
    CalibrationHost &host;
};

// Sets a progress bar's value (0..100).
using ProgressFn = std::function<void(int)>;

// The time limits of the two phases of the offset sampling.
constexpr qint64 kCcSamplingTimeoutMs = 30000;
constexpr qint64 kAdSamplingTimeoutMs = 20000;

// One offset measurement: starts the gauge's internal (0x54) or external
// (0x55) offset mode, sums `iSamples` CC offset samples into `lCCSum`, takes
// the A/D offset into `lADOffset`, and always ends the mode. CommBusy is held
// and the scan timer off for the whole run; the timer comes back when
// ScanMode is 1.
//
// A sample counts only when the counter read succeeded, moved above the
// previous value and its 0x56 read succeeded. The A/D offset comes only from
// a good block 0x53 of at least 10 bytes, after the counter has left the
// value it had when the phase began. A poll that fails or brings no new
// sample is followed by a short pause that dispatches events. A phase that
// times out shows its message and leaves its output (and every later one) as
// it was; so does a closed port ("Check Comm Port", at once, no timeout) and
// the program ending (at once, no message). The mode is ended in every case.
// True only when both outputs were set by this run.
bool DoOffsetCal(CalLink &link, bool bExternal, int iSamples, qint32 &lCCSum, qint32 &lADOffset,
                 const ProgressFn &objProgress);
