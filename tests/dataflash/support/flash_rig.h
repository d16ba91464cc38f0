#pragma once

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flash_access.h"
#include "gauge_model.h"
#include "scripted_dialogs.h"
#include "transport.h"

#include <QList>
#include <QStringList>

// The simulated gauge straight behind the transport interface: fast, and
// every transaction lands in the gauge's log.
struct GaugeLink : Transport {
    explicit GaugeLink(GaugeModel &g) : gauge(g) {}
    GaugeModel &gauge;
    CommStatus WriteSMBusWord(quint8 cmd, quint8 hi, quint8 lo) override;
    CommStatus ReadSMBusWord(quint8 cmd, quint8 &hi, quint8 &lo) override;
    CommStatus ReadSMBusBlock(quint8 cmd, QString &text) override;
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return 0; }
};

// A program state and bus on the simulated gauge, with a fake clock and
// scripted dialogs.
struct FlashRig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    GaugeLink transport{gauge};
    Bus bus{state, [this] { return &transport; }, nullptr};
    ScriptedDialogs dialogs;
    FlashLink link{bus, dialogs, nullptr};

    // The data-flash transactions so far: "50:hhll" (word written), "51:hhll",
    // "52" (a read), a failed one with "!" appended.
    QStringList flashLog() const;
    // Flash-byte writes (0x50) so far as (address, data).
    QList<QPair<int, int>> flashWrites() const;
};
