#pragma once

#include "program_parts.h"

#include "board_simulator.h"
#include "calibration_frame.h"
#include "calibration_page.h"
#include "event_label.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "gauge_model.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The program in evaluation mode on the simulated interface board, showing
// the Calibration page; `setUp` prepares the gauge before the start-up.
struct CalibrationRig : ProgramParts<QuickClock> {
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};

    explicit CalibrationRig(const std::function<void(GaugeModel &)> &setUp = {})
    {
        rs232.setEndWaitOnReply(true);
        clock.setIdle([this] { return board.lineIdle(); });
        if (setUp)
            setUp(gauge);
        open(board.slavePath());
        form->Form_Load();
        form->txtPage_Click(3);
    }
    ~CalibrationRig()
    {
        form.reset();
        clock.setIdle({});
    }
    CalibrationPage &page() { return *form->picCalibration; }
    QString row(int r) const { return form->picFlash->gFlash[2]->TextMatrix(r, 1); }

    // After a run of `kind`: its progress bar hidden, and buttons, tabs and
    // scanning as before the run.
    void checkRestored(CalKind kind)
    {
        QProgressBar *bars[3] = {page().prgOffsetCal, page().prgCurrentCal, page().prgVltgTempCal};
        QVERIFY(bars[int(kind)]->isHidden());
        for (QPushButton *b : {page().cmdOffsetCal, page().cmdCurrentCal, page().cmdVltgTempCal})
            QVERIFY(b->isEnabled());
        for (int i = 0; i < 4; ++i)
            QVERIFY(form->txtPage[i]->isEnabled());
        QVERIFY(form->tmrScan->isActive());
        QVERIFY(!state.CommBusy);
    }
};
