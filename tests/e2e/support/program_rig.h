#pragma once

#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "pack_simulation.h"
#include "scripted_dialogs.h"

#include <QTemporaryDir>

#include <memory>

// The whole program in evaluation mode on serial port 1, which is the
// simulated interface board with its gauge and a living pack, in this process.
// Settings live in a fresh folder.
struct ProgramRig {
    QTemporaryDir settings;
    SystemClock clock;
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    PackSimulation pack{gauge, clock};
    AppState state{clock};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    frmUSB usb;
    std::unique_ptr<Form2> form;

    ProgramRig()
    {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        pack.attach(board);
        pack.start();
        form = std::make_unique<Form2>(state, dialogs, rs232, usb);
    }
    ~ProgramRig()
    {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
};
