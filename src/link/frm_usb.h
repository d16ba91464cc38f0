#pragma once

#include "transport.h"
#include "velkor.h"

#include <memory>

// The USB transport: drives the interface control by its operations and
// hands each result on as the status. The control is created on first use;
// when it cannot be, every operation fails with UnavailableStatus.
class frmUSB : public Transport {
public:
    static constexpr CommStatus UnavailableStatus = Status::CheckCommPort;
    // 8-bit SMBus address of the gauge.
    static constexpr qint16 GaugeAddress = 0x16;

    // The Linux i2c-dev adapter.
    frmUSB();
    explicit frmUSB(VelkorFactory factory);
    // Uses a control owned elsewhere.
    explicit frmUSB(Velkor &control);
    ~frmUSB() override;

    bool OpenFirstFreeDevice();
    void CloseDevice();
    // Why the last open failed, in words; empty when nothing is known.
    QString LastError();
    // `message` with the reason of the last failed open after it.
    QString WithReason(const QString &message);

    CommStatus WriteSMBusWord(quint8 ySubCommand, quint8 yMSData, quint8 yLSData) override;
    CommStatus ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData) override;
    CommStatus ReadSMBusBlock(quint8 ySubCommand, QString &sResponse) override;
    CommStatus I2CWrite(qint16 iByte2, qint16 iByte3, qint16 iByte4, qint16 iByte5) override;

    // The control, created now if it was not; null when it cannot be had.
    Velkor *Velkor1();

private:
    VelkorFactory factory_;
    std::unique_ptr<Velkor> owned_;
    Velkor *control_ = nullptr;
    bool tried_ = false;
    bool open_ = false;
};
