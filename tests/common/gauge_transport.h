#pragma once

#include "transport.h"

class GaugeModel;

// Puts a simulated gauge straight behind the bus, without a board or a port,
// so tests on a fake clock see the gauge's own log with exact times.
class GaugeTransport : public Transport {
public:
    explicit GaugeTransport(GaugeModel &gauge) : gauge_(gauge) {}
    CommStatus WriteSMBusWord(quint8 command, quint8 high, quint8 low) override;
    CommStatus ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) override;
    CommStatus ReadSMBusBlock(quint8 command, QString &text) override;
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return 0; }

private:
    GaugeModel &gauge_;
};
