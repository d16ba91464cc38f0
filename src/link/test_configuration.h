#pragma once

#include <QString>

#include <array>

// What the production tester is told before a run. The limits, the test
// voltage and the serial number are kept as typed; they are scaled only when
// the configuration command is built.
struct TestConfiguration {
    // "1" Module Test, "2" Module Verify, "3" Pack Test, "4" Pack Verify
    QString TestMode;
    QString MinBatteryVoltage;
    QString MaxBatteryVoltage;
    QString MaxChargeCurrent;
    QString MaxDischargeCurrent;
    QString MinVccPassVoltage;
    QString MaxVccPassVoltage;
    QString MinIccPassCurrent;
    QString MaxIccPassCurrent;
    // "14.4" or "10.8", from bit 0 of the "Pack Configuration" constant.
    QString TestVoltage;
    // Entries 0 to 3: module positions 1 to 4.
    std::array<bool, 6> ModuleEnable{};
    bool LedTestEnable = false;
    bool SerialSkipOnError = false;
    bool VccTestEnable = false;
    bool IccTestEnable = false;
    QString StartingSerialNumber;
    // Set by every test-plan load.
    bool KatEnable = false;
};
