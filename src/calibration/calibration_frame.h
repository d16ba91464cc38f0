#pragma once

#include "offset_sampling.h"

#include <QString>
#include <functional>

// The three calibrations of the Calibration page.
enum class CalKind { Offset = 0, Current = 1, VltgTemp = 2 };

// The page's side of a calibration: its progress bar, its tick and the three
// Start buttons.
class CalPageControls {
public:
    virtual ~CalPageControls() = default;
    virtual void setProgressVisible(CalKind kind, bool visible) = 0;
    virtual void setProgress(CalKind kind, int value) = 0;
    virtual void setTickVisible(CalKind kind, bool visible) = 0;
    virtual void setStartButtonsEnabled(bool enabled) = 0;
};

// How one calibration runs in the frame.
struct CalFrameSetup {
    CalKind kind;
    float pauseSeconds; // before its first bus access
    bool holdsCommBusy; // CommBusy from the start to the end of the closing
};

// What a calibration's own steps report to the frame.
struct CalOutcome {
    // Show the frame's tick.
    bool tick = false;
    // A failed computation ("Overflow 6"): shown, then the closing, no tick.
    QString error;
};

// The frame every calibration runs in: refused while the gauge is sealed;
// otherwise the scan timer off, the Start buttons disabled and the tabs locked
// to the Calibration page before the pause (so a second click cannot start a
// second run), then the progress bar shown and the tick hidden; after the
// calibration's steps the closing: progress bar hidden, buttons enabled,
// tabs unlocked, scan timer on (the Calibration page always scans).
class CalibrationFrame {
public:
    using Steps = std::function<CalOutcome(const ProgressFn &progress)>;

    CalibrationFrame(CalLink link, CalPageControls &controls);

    // False when refused (sealed, or another long operation running).
    bool Run(const CalFrameSetup &setup, const Steps &steps);
    CalLink &link() { return link_; }

private:
    CalLink link_;
    CalPageControls &controls_;
};
