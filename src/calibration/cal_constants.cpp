#include "cal_constants.h"

void CalTable::InitCalFlashLocations()
{
    static const struct {
        qint16 addr;
        qint16 row;
    } places[CalConstantCount] = {
        {193, 12}, // CC Offset
        {195, 13}, // DSC Offset
        {196, 14}, // ADC Offset
        {184, 9},  // AFE Vref
        {197, 15}, // Temperature Offset
        {188, 11}, // CC Delta
        {186, 10}, // Sense Resistor
        {198, 16}, // Board Offset
    };
    for (int i = 0; i < CalConstantCount; ++i) {
        CalFlashAddr[i] = places[i].addr;
        CalGridRow[i] = places[i].row;
        CalGridIndex[i] = 2; // all on the third grid
    }
}
