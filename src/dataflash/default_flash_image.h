#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <array>

// The data flash of a fresh 3-cell Li-ion pack, one entry per address 0x00 to
// 0xFF as two upper-case hex digits (the form FlashImage keeps). Entry 0x20 is
// the last digit of the part number: "vk4410" here, "vk4417" in variant 1.
extern const std::array<const char *, 256> DefaultFlashImage;

// The only address in which the two chips' images differ, and variant 1's
// byte there.
constexpr int kDefaultImageVariantAddress = 0x20;
constexpr const char *kDefaultImageVariant1Byte = "37"; // "7"

// The repair writes 0x00..0xE9; the rest of the image is built but not
// written, and the hex dump shades it.
constexpr int kRepairFirstUnwritten = 0xEA;

// Fills entries 0..255 of `flashImage` with the default image of chip
// iVariant (1 = vk4417, any other value = vk4410); later entries are left
// alone. The image must have room for 256 entries.
void BuildDefaultFlashImage(QVector<QString> &flashImage, qint16 iVariant);
