#pragma once

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flash_access.h"
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_rows.h"
#include "scripted_dialogs.h"
#include "test_plans.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// The window's side of plan loading and saving, recorded.
struct RecordingPlanHost : TestPlanHost, NullFlashHost {
    QStringList calls;
    QString caption;
    AppState *state = nullptr;
    // What SyncTestConfig(true) found in the configuration, each time.
    QStringList syncedVoltages;

    void CloseFlashEditing() override { calls << QStringLiteral("close"); }
    void SetWindowCaption(const QString &c) override { caption = c; }
    // Runs inside the load (where a click dispatched by the row pass would).
    std::function<void()> duringSync;

    void SyncTestConfig(bool bToForm) override
    {
        calls << (bToForm ? QStringLiteral("sync to form") : QStringLiteral("sync from form"));
        syncedVoltages << state->TestVoltage;
        if (duringSync)
            duringSync();
    }
    void SyncTestConfig() override { SyncTestConfig(true); }
    void EnablePlanCommands() override { calls << QStringLiteral("enable"); }
};

// Program state, the flash rows over window-less grids and the plan commands,
// on a fake clock with scripted dialogs; files go to a temporary folder.
struct PlanRig {
    FakeClock clock{QDateTime(QDate(2011, 2, 3), QTime(10, 0, 0))};
    AppState state{clock};
    Bus bus{state, [] { return nullptr; }, [] { return nullptr; }};
    ScriptedDialogs dialogs;
    FlashGridTexts grids;
    RecordingPlanHost host;
    FlashRows rows{FlashLink{bus, dialogs, nullptr}, grids, host};
    TestPlans plans{state, rows, dialogs, host, nullptr};
    QTemporaryDir dir;

    PlanRig()
    {
        host.state = &state;
        state.TesterMode = true;
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// The text of a whole plan as the tests write it (CR LF lines).
QString PlanText(const QStringList &lines);
void WriteFileText(const QString &path, const QString &text);
QString ReadFileText(const QString &path);
// A complete plan for the device vk4410, as a save would write it; the
// values of the simulated pack.
QStringList SamplePlanLines();
