#pragma once

#include "production_test.h"

#include <functional>

struct AppState;
class Dialogs;
class TesterHost;
class QWidget;

// The Start button: the log-in gate, the poll paused, the checks of what will
// be sent, then "STP", "CTE", "WEB" and "SRT", then a fresh run's statistics.
class StartRun {
public:
    struct Hooks {
        // Switches the tester poll on or off.
        std::function<void(bool)> setPoll;
        // Enables or disables the Start button.
        std::function<void(bool)> setStartEnabled;
    };

    StartRun(AppState &state, ProductionTest &tester, TesterHost &host, Dialogs &dialogs,
             QWidget *parent, Hooks hooks);

    void cmdStart_Click();

private:
    // From the pause to the run's fresh statistics; ends early when Stop was
    // clicked or the program is ending.
    void run();
    // Asks before a run could number modules with serial numbers that records
    // have already brought; false when the operator says No.
    bool startingSerialConfirmed();
    // Asks before a run while the tester may still hold records that did
    // not come; false when the operator says No.
    bool allFetchedOrConfirmed(const ProductionTest::Fetch &fetched);

    AppState &state_;
    ProductionTest &tester_;
    TesterHost &host_;
    Dialogs &dialogs_;
    QWidget *parent_;
    Hooks hooks_;
};
