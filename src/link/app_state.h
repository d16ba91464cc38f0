#pragma once

#include <QString>

class Clock;

// The program-wide flags and settings. Start-up creates one and hands it to
// every part that needs it; tests build a fresh one each.
struct AppState {
    explicit AppState(Clock &clock) : clock(&clock) {}

    Clock *clock;

    // transport and bus
    bool bUseUSB = false;
    bool CommBusy = false;
    int CommPort = 1;
    float fWriteDelay = 0.07f;

    // modes
    int ScanMode = 1;
    bool TesterMode = false;
    bool PartSealed = false;
    bool LoggedIn = false;
    bool CancelRequest = false;
    bool FlashDataLoaded = false;
    bool GridEditEnabled = true;

    // settings
    QString IniFileName = QStringLiteral("vk4410EV.ini");
    QString DeviceName = QStringLiteral("vk4410");
};
