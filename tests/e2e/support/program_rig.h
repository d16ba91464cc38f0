#pragma once

#include "program_parts.h"

#include "board_simulator.h"
#include "gauge_model.h"
#include "pack_simulation.h"

// The whole program in evaluation mode on serial port 1, which is the
// simulated interface board with its gauge and a living pack, in this process.
// Settings live in a fresh folder.
struct ProgramRig : ProgramParts<QuickClock> {
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    PackSimulation pack{gauge, clock};

    ProgramRig()
    {
        // Real time throughout, but no reply on its way is missed.
        clock.setRealPauses(true);
        clock.setIdle([this] { return board.lineIdle(); });
        pack.attach(board);
        pack.start();
        open(board.slavePath());
    }
    ~ProgramRig()
    {
        form.reset();
        clock.setIdle({});
    }
};
