#pragma once

#include "clock.h"
#include "long_operation.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

#include "test_configuration.h"

// The program-wide flags and settings. Start-up creates one and hands it to
// every part that needs it; tests build a fresh one each. The test
// configuration is part of it, so the data-flash rows can set TestVoltage.
struct AppState : TestConfiguration {
    explicit AppState(Clock &clock) : clock(&clock) {}

    Clock *clock;

    // The program is ending (File > Exit, the window closed, or the
    // application told to quit): a handler that was waiting runs on to its
    // end, but no bus or tester operation reaches a device any more and no
    // setting is written.
    bool Ending = false;
    bool ending() const { return Ending || clock->stopping(); }

    // The long operation that runs now, taken and given back by an
    // OperationGuard; no other starts while it is not None.
    Operation RunningOperation = Operation::None;
    // Told when an operation starts and when it ends, so the window can hold
    // the controls whose input the running one must not meet.
    std::function<void()> OperationChanged;
    // A serial request waits, taking user input, for the line to settle
    // after the exchange before it; it holds the port meanwhile, so no long
    // operation starts (every bus access of it would be refused as busy).
    bool LinkSettling = false;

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

    // data flash
    // The program's copy of the data flash: two hex digits per address
    // (0..255 used), empty where nothing was put.
    QVector<QString> FlashImage = QVector<QString>(513);
    // Page and row of the flash cell last opened for editing.
    int EditGridIndex = 0;
    int EditFlashRow = 0;

    // settings
    QString IniFileName = QStringLiteral("vk4410EV.ini");
    QString DeviceName = QStringLiteral("vk4410");

    // production test
    qint16 iAutotestListLen = 0;
    QDateTime dtTestStart;
    // True while the test configuration is copied into the System page's
    // controls; their change handlers then copy nothing back.
    bool UpdatingTestControls = false;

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
