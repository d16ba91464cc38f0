#pragma once

#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "flash_host.h"
#include "flash_page.h"
#include "frm_rs232.h"
#include "gauge_model.h"
#include "scripted_dialogs.h"

#include <QList>

// The main window's side of the data-flash work, recorded.
struct RecordingFlashHost : FlashHost {
    QList<int> menuPatterns;
    QList<bool> scanTimer;
    int staticReads = 0;
    int syncs = 0;
    bool saveEnabled = false;
    void SetMenuPattern(int iMode) override { menuPatterns << iMode; }
    void ReadStaticData() override { ++staticReads; }
    void SetScanTimer(bool enabled) override { scanTimer << enabled; }
    void SetSaveFlashEnabled(bool enabled) override { saveEnabled = enabled; }
    void SyncTestConfig() override { ++syncs; }
    CommStatus ResetDevice() override { return 0; }
};

// The Data Flash page on the real serial transport, talking to the simulated
// board and gauge on a pseudo-terminal. Each wait ends on its reply, so a
// whole pass takes well under a second.
struct FlashPageRig {
    SystemClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    frmRS232 serial{state};
    Bus bus{state, [this]() -> Transport * { return &serial; }, nullptr};
    ScriptedDialogs dialogs;
    RecordingFlashHost host;
    FlashPage page{state, bus, dialogs, host};

    FlashPageRig();
    ~FlashPageRig();

    QString value(int page, int row) const;
    void setValue(int page, int row, const QString &text);
    // Addresses written with 0x50 that the gauge took, in order.
    QList<int> writtenAddresses() const;
    // Flash transactions the board passed to the gauge.
    int flashTransactions() const;
};
