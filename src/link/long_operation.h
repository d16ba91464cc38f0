#pragma once

struct AppState;

// The operations whose pauses dispatch user input, so that a click could
// start a second one inside the first. One of them runs at a time.
enum class Operation {
    None,
    ReadAll,
    WriteAll,
    ReadSelected,
    WriteSelected,
    OpenFlashFile,
    SaveFlashFile,
    HexDump,
    Repair,
    OffsetCal,
    CurrentCal,
    VltgTempCal,
    BoardOffset,
    MeasureOffset,
    OpenTestPlan,
    SaveTestPlan,
    Start,
    CommPort,
    Seal,
    Unseal,
    Reset,
    BootRom,
};

// Takes the program's one long-operation slot (AppState::RunningOperation)
// when it is free and gives it back when it goes out of scope, however the
// operation ends. Every entry point of a long operation takes one before it
// does anything and does nothing when it is refused:
//
//     const OperationGuard guard(state, Operation::ReadAll);
//     if (!guard)
//         return;
class OperationGuard {
public:
    OperationGuard(AppState &state, Operation op);
    ~OperationGuard();
    OperationGuard(const OperationGuard &) = delete;
    OperationGuard &operator=(const OperationGuard &) = delete;

    explicit operator bool() const { return taken_; }

    // Whether a long operation may start now: none runs, and no serial
    // request holds the port while its settle takes input. Entry points that
    // do some work of their own before the operation proper (a scan resume)
    // ask first.
    static bool Free(const AppState &state);

private:
    AppState &state_;
    bool taken_;
};

// Holds the scan loop off the link (AppState::CommBusy) for a command. It
// gives back only what it set itself: a flag that was already set when it
// took it (an SBS edit open, an operation around the command) is its
// owner's to clear, and a flag its owner cleared meanwhile stays clear.
class CommBusyHold {
public:
    // Takes the flag at once unless told otherwise.
    explicit CommBusyHold(AppState &state, bool take = true);
    ~CommBusyHold() { release(); }
    CommBusyHold(const CommBusyHold &) = delete;
    CommBusyHold &operator=(const CommBusyHold &) = delete;

    void take();
    void release();

private:
    AppState &state_;
    bool set_ = false;
};
