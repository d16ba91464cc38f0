/*
 * Restores data flash to the default image of a chip variant by writing it byte by byte over the
 * bus and then resetting the gauge; the result keeps only the first failure, which
 * RepairFailureText turns into the window's message.
 */
#include "flash_repair.h"

#include "app_state.h"
#include "bus.h"
#include "default_flash_image.h"
#include "delay.h"
#include "gauge_commands.h"

QString RepairFailureText(const FlashRepairResult &result)
{
    if (result.ok())
        return QString();
    if (result.resetFailed)
        return QStringLiteral("Device reset failed: ") + CommStatusText(result.status);
    return QStringLiteral("Data flash repair failed at address %1: ").arg(result.failedAddress) +
           CommStatusText(result.status);
}

FlashRepairResult RepairDataFlash(Bus &bus, QVector<QString> &flashImage, qint16 iVariant,
                                  const std::function<void(int)> &progress,
                                  const std::function<CommStatus()> &resetDevice)
{
    FlashRepairResult result;
    Delay(0.5f, *bus.state().clock);
    BuildDefaultFlashImage(flashImage, iVariant);
    for (int a = 0; a < kRepairByteCount; ++a) {
        if (progress)
            progress(a);
        const quint8 data = quint8(flashImage[a].toUInt(nullptr, 16));
        const CommStatus status = bus.CommWriteWord(Gauge::FlashWriteByte, data, quint8(a));
        // Only the first failing write is recorded; the loop still goes on to the last address.
        if (status != Status::Ok && result.ok()) {
            result.status = status;
            result.failedAddress = a;
        }
    }
    const CommStatus reset = resetDevice ? resetDevice() : Status::Ok;
    // A reset failure counts only when every write went, so resetFailed never hides a write
    // failure; without resetDevice the reset counts as Ok.
    if (reset != Status::Ok && result.ok()) {
        result.status = reset;
        result.resetFailed = true;
    }
    return result;
}
