#pragma once

#include <QDateTime>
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

    // production test
    qint16 iAutotestListLen = 0;
    QDateTime dtTestStart;

    // auto-cycle
    qint16 ChgTrigMode = 0;
    qint16 DsgTrigMode = 0;
    float ChgTrigCapacity = 0.0f;
    float DsgTrigCapacity = 0.0f;
    float ChgTrigVoltage = 0.0f;
    bool AutoCycleOn = false;

    // logging and the SBS monitor
    QString LogInterval;
    bool LogInfoAutoUpdate = false;
    bool ScanCedv = false;
    bool EvmMfr = false;
};
