#pragma once

#include <array>

#include <QtGlobal>

// Where each calibration constant lives in data flash and in the flash grids.
enum CalConstant {
    CalCcOffset = 0,
    CalDscOffset = 1,
    CalAdcOffset = 2,
    CalAfeVref = 3,
    CalTemperatureOffset = 4,
    CalCcDelta = 5,
    CalSenseResistor = 6,
    CalBoardOffset = 7,
    CalConstantCount = 8,
};

struct CalTable {
    // Zero until InitCalFlashLocations() fills them.
    std::array<qint16, CalConstantCount> CalFlashAddr{};
    std::array<qint16, CalConstantCount> CalGridRow{};
    std::array<qint16, CalConstantCount> CalGridIndex{};

    void InitCalFlashLocations();
};
