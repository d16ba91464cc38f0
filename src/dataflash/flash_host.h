#pragma once

#include "comm_status.h"

// What the data-flash work needs of the main window. The window implements it;
// tests and window-less callers use NullFlashHost.
class FlashHost {
public:
    virtual ~FlashHost() = default;
    // 1: only the Data Flash tab usable; 100: every tab.
    virtual void SetMenuPattern(int iMode) = 0;
    // Reads the static SBS data into the SBS page (nothing in production test).
    virtual void ReadStaticData() = 0;
    // Switches the scan timer tmrScan on or off.
    virtual void SetScanTimer(bool enabled) = 0;
    // File > Save Gas Gauge Flash Constants.
    virtual void SetSaveFlashEnabled(bool enabled) = 0;
    // Shows the test configuration (after TestVoltage changed) on the test page.
    virtual void SyncTestConfig() = 0;
    // The gauge reset; the first failing status of its writes, or 0.
    virtual CommStatus ResetDevice() = 0;
};

class NullFlashHost : public FlashHost {
public:
    void SetMenuPattern(int) override {}
    void ReadStaticData() override {}
    void SetScanTimer(bool) override {}
    void SetSaveFlashEnabled(bool) override {}
    void SyncTestConfig() override {}
    CommStatus ResetDevice() override { return 0; }
};
