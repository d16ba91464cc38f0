#pragma once

#include <QString>
#include <QtGlobal>

struct AppState;
class Dialogs;
class FlashRows;
class QWidget;

// What loading and saving test plans needs of the main window.
class TestPlanHost {
public:
    virtual ~TestPlanHost() = default;
    // Ends an in-place flash edit, so a load does not race an open editor.
    virtual void CloseFlashEditing() = 0;
    virtual void SetWindowCaption(const QString &caption) = 0;
    // Copies the test configuration into the System page (true) or back.
    virtual void SyncTestConfig(bool bToForm) = 0;
    // A plan is in force: Start and File > Save Test Plan are enabled.
    virtual void EnablePlanCommands() = 0;
};

// File > Open Test Plan, File > Save Test Plan and the load of the master
// plan at start-up.
class TestPlans {
public:
    TestPlans(AppState &state, FlashRows &rows, Dialogs &dialogs, TestPlanHost &host,
              QWidget *parent);

    // Loads a plan into the grids, FlashImage and the test configuration:
    // 0 when loaded, 1 when refused (its device name differs, or another long
    // operation runs; nothing changed). The load's row pass dispatches
    // events, so it holds the long-operation slot throughout.
    qint32 LoadTestFile(const QString &sFilename);
    void mnuFileOpenTestPlan_Click();
    void mnuFileSaveTestPlan_Click();

private:
    qint32 load(const QString &sFilename);
    QString chooseSaveFile();

    AppState &state_;
    FlashRows &rows_;
    Dialogs &dialogs_;
    TestPlanHost &host_;
    QWidget *parent_;
};
