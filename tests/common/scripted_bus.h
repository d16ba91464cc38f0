#pragma once

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "scripted_dialogs.h"
#include "scripted_transport.h"

#include <QStringList>

// A bus on a scripted transport with a fake clock and scripted dialogs;
// panel 1's texts are collected in `panel1`.
struct ScriptedBus {
    FakeClock clock;
    AppState state{clock};
    ScriptedTransport link{&clock};
    Bus bus{state, [this] { return &link; }, nullptr};
    ScriptedDialogs dialogs;
    QStringList panel1;

    ScriptedBus()
    {
        bus.setStatusSink([this](const QString &t) { panel1 << t; });
    }
};
