// Test plans: any file of another device (or none) changes nothing; a plan of
// the device leaves every fixed value as exactly two characters, the other
// bytes of the flash image empty, the image beyond the flash untouched, and
// every Value cell at most 59 characters; a row given bytes shows their text.
// fuzz_test_plan.dict holds the sections' names.
#include "flash_grid_access.h"
#include "flash_row_bytes.h"
#include "flash_table.h"
#include "fuzz_support.h"
#include "test_plan.h"

#include <array>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Two thirds of the inputs behind the head of a plan of this device, so
    // that the constants, fixed values and configuration are really read,
    // half of those in the bytes section.
    static const QByteArray heads[3] = {QByteArray(), "[Device]\nName=vk4410\n",
                                        "[Device]\nName=vk4410\n[Gas Gauge Flash Bytes]\n"};
    const QByteArray text = heads[size % 3] + bytes;

    // The grids and the image, built once and set back before each input.
    static const QString untouched = QStringLiteral("untouched");
    static const QString zz = QStringLiteral("zz");
    static FlashGridTexts grids;
    for (int p = 0; p < 3; ++p)
        for (int row = 1; row <= 28; ++row)
            grids.setValueText(p, row, untouched);
    static QVector<QString> image(513, zz);
    for (int a = 0; a < 256; ++a)
        image[a] = zz;
    const QVector<QString> &shown = image; // read without a detach
    TestConfiguration config;
    const TestConfiguration before = config;

    QVector<FlashRowBytes> rowBytes;
    const PlanReadResult r = ReadTestPlanText(text, QStringLiteral("vk4410"), QDate(2026, 12, 17),
                                              grids, image, config, &rowBytes);
    if (r == PlanReadResult::WrongDevice) {
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                check(grids.valueText(p, row) == untouched);
        for (const QString &e : shown)
            check(e == zz);
        check(config.TestVoltage == before.TestVoltage);
        return 0;
    }
    static const std::array<bool, 256> fixed = [] {
        std::array<bool, 256> f{};
        for (int a : FixedValueAddresses()) {
            check(a >= 0 && a < 256);
            f[size_t(a)] = true;
        }
        return f;
    }();
    for (int a = 0; a < 256; ++a)
        check(fixed[size_t(a)] ? shown[a].size() == 2 : shown[a].isEmpty());
    for (int a = 256; a < 513; ++a)
        check(shown[a] == zz);
    check(rowBytes.size() == kFlashConstants);
    for (int p = 0; p < 3; ++p)
        for (int row = 1; row <= 28; ++row) {
            check(grids.valueText(p, row).size() <= 59);
            const FlashRowBytes &bytes = rowBytes[p * kFlashRowsPerPage + row - 1];
            if (bytes.isEmpty())
                continue;
            const FlashConstant *c = FlashConstantAt(p, row);
            check(c && FlashRowBytesFit(*c, bytes));
            check(grids.valueText(p, row) == FlashRowBytesShown(*c, bytes));
        }
    return 0;
}
