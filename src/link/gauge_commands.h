#pragma once

#include <QtGlobal>

// Every command and word the program sends to the vk4410 gauge.
namespace Gauge {

constexpr quint8 kSmbusAddress = 0x16; // 8-bit form; 7-bit 0x0B

// Smart Battery Data registers (word access unless noted)
constexpr quint8 ManufacturerAccess = 0x00;
constexpr quint8 RemainingCapacityAlarm = 0x01;
constexpr quint8 RemainingTimeAlarm = 0x02;
constexpr quint8 BatteryMode = 0x03;
constexpr quint8 AtRate = 0x04;
constexpr quint8 AtRateTimeToFull = 0x05;
constexpr quint8 AtRateTimeToEmpty = 0x06;
constexpr quint8 AtRateOK = 0x07;
constexpr quint8 Temperature = 0x08;
constexpr quint8 Voltage = 0x09;
constexpr quint8 Current = 0x0A;
constexpr quint8 AverageCurrent = 0x0B;
constexpr quint8 MaxError = 0x0C;
constexpr quint8 RelativeStateOfCharge = 0x0D;
constexpr quint8 AbsoluteStateOfCharge = 0x0E;
constexpr quint8 RemainingCapacity = 0x0F;
constexpr quint8 FullChargeCapacity = 0x10;
constexpr quint8 RunTimeToEmpty = 0x11;
constexpr quint8 AverageTimeToEmpty = 0x12;
constexpr quint8 AverageTimeToFull = 0x13;
constexpr quint8 ChargingCurrent = 0x14;
constexpr quint8 ChargingVoltage = 0x15;
constexpr quint8 BatteryStatus = 0x16;
constexpr quint8 CycleCount = 0x17;
constexpr quint8 DesignCapacity = 0x18;
constexpr quint8 DesignVoltage = 0x19;
constexpr quint8 SpecificationInfo = 0x1A;
constexpr quint8 ManufactureDate = 0x1B;
constexpr quint8 SerialNumber = 0x1C;
constexpr quint8 ManufacturerName = 0x20; // block
constexpr quint8 DeviceName = 0x21;       // block
constexpr quint8 DeviceChemistry = 0x22;  // block
// block: data byte 10 AFE status, bytes 11 (low) and 12 (high) CEDV
constexpr quint8 ManufacturerData = 0x23;
// low byte pack status (bit 5 = sealed), high byte pack configuration
constexpr quint8 PackStatus = 0x2F;
constexpr quint8 PackStatusSealedBit = 0x20;
constexpr quint8 CellVoltage4 = 0x3C;
constexpr quint8 CellVoltage3 = 0x3D;
constexpr quint8 CellVoltage2 = 0x3E;
constexpr quint8 CellVoltage1 = 0x3F;

// Data-flash byte access
constexpr quint8 FlashWriteByte = 0x50;  // word write: high = data, low = address
constexpr quint8 FlashSetAddress = 0x51; // word write: low = address
constexpr quint8 FlashReadByte = 0x52;   // word read: low = the addressed byte

// Offset sampling
constexpr quint8 SampleCounter = 0x50;   // word read: low byte counts samples
constexpr quint8 InternalOffset = 0x54;  // word write 0
constexpr quint8 ExternalOffset = 0x55;  // word write 0
constexpr quint8 CcOffsetSample = 0x56;  // word read: low byte newest CC offset
constexpr quint8 AdOffsetRequest = 0x63; // word write 0
constexpr quint8 AdOffsetBlock = 0x53;   // block read: data byte 10 A/D offset
constexpr quint8 EndSampling = 0x5E;     // word write 0; also the reset follow-up

// ManufacturerAccess words, as the high and low bytes sent
struct Word {
    quint8 high;
    quint8 low;
};
constexpr Word SealWord{0x06, 0x2B};
constexpr Word ResetWord{0x06, 0x53};
constexpr Word SamplingStartWord{0x06, 0x53};
// Written in this order after the sampling has ended: back to normal mode.
constexpr Word SamplingCloseWord1{0x0C, 0x5A};
constexpr Word SamplingCloseWord2{0x0C, 0xA5};
constexpr Word BootRomWord{0x0F, 0x00};

} // namespace Gauge
