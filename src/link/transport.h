#pragma once

#include "comm_status.h"

#include <QString>
#include <QtGlobal>

// What the serial and the USB transport both offer. Block data come back as
// two upper-case hex digits per data byte, no separators, no length byte.
class Transport {
public:
    virtual ~Transport() = default;
    virtual CommStatus WriteSMBusWord(quint8 ySubCommand, quint8 yMSData, quint8 yLSData) = 0;
    virtual CommStatus ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData) = 0;
    virtual CommStatus ReadSMBusBlock(quint8 ySubCommand, QString &sResponse) = 0;
    virtual CommStatus I2CWrite(qint16 iByte2, qint16 iByte3, qint16 iByte4, qint16 iByte5) = 0;
};

// Stands where no transport can be reached: every call fails.
class NullTransport : public Transport {
public:
    explicit NullTransport(CommStatus status = Status::CheckCommPort) : status_(status) {}
    CommStatus WriteSMBusWord(quint8, quint8, quint8) override { return status_; }
    CommStatus ReadSMBusWord(quint8, quint8 &, quint8 &) override { return status_; }
    CommStatus ReadSMBusBlock(quint8, QString &sResponse) override
    {
        sResponse.clear();
        return status_;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return status_; }

private:
    CommStatus status_;
};
