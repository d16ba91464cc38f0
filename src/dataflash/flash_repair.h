#pragma once

#include "comm_status.h"

#include <QString>
#include <QVector>
#include <functional>

class Bus;

// The address range the repair writes: 0x00..0xE9.
constexpr int kRepairByteCount = 234;

// How a repair went: the first failure, if any.
struct FlashRepairResult {
    CommStatus status = Status::Ok; // of the first failing write, else of the reset
    int failedAddress = -1;         // first address whose write failed
    bool resetFailed = false;       // every byte went, the reset did not
    bool ok() const { return status == Status::Ok; }
};

// What the window says when a repair failed; empty after a good one.
QString RepairFailureText(const FlashRepairResult &result);

// Writes the default image of chip iVariant (BuildDefaultFlashImage into
// `flashImage` first) to data flash addresses 0..233 in order, after a pause
// of 0.5 s, then resets the gauge through `resetDevice`. `progress` gets each
// address before its write. A failed write does not stop the others, nor the
// reset; nothing is read back.
FlashRepairResult RepairDataFlash(Bus &bus, QVector<QString> &flashImage, qint16 iVariant,
                                  const std::function<void(int address)> &progress,
                                  const std::function<CommStatus()> &resetDevice);
