#include "default_flash_image.h"

// A 2200 mAh 3S pack: 10800 mV design voltage, 12600 mV charging at 1500 mA,
// cell limits 4300/2700 mV, 20 mOhm sense resistor (gain 15312) with the CC
// Delta the current calibration derives from it (15312 / 32767 / 3600), AFE
// Vref 1230 mV, no calibration offsets yet; bytes that no constant uses are 00.
// clang-format off
const std::array<const char *, 256> DefaultFlashImage = {
    "00", "0A", "00", "DC", "2A", "30", "00", "31", "34", "C1", "00", "01", "00", "00", "0B", "76", // 0x00
    "6B", "53", "65", "6D", "69", "20", "49", "6E", "63", "2E", "06", "76", "6B", "34", "34", "31", // 0x10
    "30", "20", "04", "4C", "49", "4F", "4E", "09", "02", "08", "00", "03", "14", "0A", "19", "00", // 0x20
    "C8", "08", "98", "00", "00", "08", "98", "07", "08", "31", "38", "23", "28", "05", "DC", "00", // 0x30
    "64", "00", "64", "78", "1E", "00", "FF", "5F", "00", "FA", "00", "64", "00", "8E", "01", "2C", // 0x40
    "00", "FF", "00", "02", "58", "32", "00", "00", "13", "88", "01", "2C", "01", "F4", "00", "00", // 0x50
    "10", "CC", "0A", "8C", "23", "28", "00", "00", "34", "BC", "02", "EE", "00", "00", "2D", "B4", // 0x60
    "00", "00", "00", "2B", "F2", "00", "00", "00", "2A", "C6", "00", "00", "00", "00", "00", "00", // 0x70
    "00", "00", "00", "00", "29", "04", "25", "80", "26", "AC", "11", "94", "00", "FA", "0C", "0A", // 0x80
    "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "64", "00", "00", "00", "00", // 0x90
    "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", // 0xA0
    "00", "02", "0A", "0A", "0F", "00", "0C", "01", "04", "CE", "3B", "D0", "94", "08", "1C", "5F", // 0xB0
    "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "01", "10", "00", "10", // 0xC0
    "04", "0B", "B8", "00", "0A", "00", "00", "0F", "3C", "00", "32", "28", "14", "00", "00", "00", // 0xD0
    "00", "00", "00", "9A", "0A", "14", "00", "14", "14", "05", "FF", "FF", "FF", "FF", "00", "00", // 0xE0
    "00", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", "FF", // 0xF0
};
// clang-format on

void BuildDefaultFlashImage(QVector<QString> &flashImage, qint16 iVariant)
{
    Q_ASSERT(flashImage.size() >= int(DefaultFlashImage.size()));
    for (int i = 0; i < int(DefaultFlashImage.size()); ++i)
        flashImage[i] = QString::fromLatin1(DefaultFlashImage[i]);
    if (iVariant == 1)
        flashImage[kDefaultImageVariantAddress] = QString::fromLatin1(kDefaultImageVariant1Byte);
}
