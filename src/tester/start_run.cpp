#include "start_run.h"

#include "app_state.h"
#include "delay.h"
#include "dialogs.h"
#include "long_operation.h"
#include "production_test.h"
#include "tester_host.h"
#include "tester_payloads.h"

StartRun::StartRun(AppState &state, ProductionTest &tester, TesterHost &host, Dialogs &dialogs,
                   QWidget *parent, Hooks hooks)
    : state_(state), tester_(tester), host_(host), dialogs_(dialogs), parent_(parent),
      hooks_(std::move(hooks))
{
}

void StartRun::cmdStart_Click()
{
    const OperationGuard guard(state_, Operation::Start);
    if (!guard)
        return;
    if (!state_.LoggedIn) {
        dialogs_.tell(parent_, QStringLiteral("Please log in first"));
        return;
    }

    hooks_.setStartEnabled(false);
    host_.SetTesterPanelText(QString());
    hooks_.setPoll(false);
    tester_.SetStartRunning(true);
    run();
    tester_.SetStartRunning(false);
    // Stop clicked during Start: Start went no further, and Stop's own
    // command goes out now.
    tester_.StopAfterStart();
    hooks_.setPoll(true);
    hooks_.setStartEnabled(true);
}

void StartRun::run()
{
    Delay(0.2f, *state_.clock);
    // Stop, or the program ending, ends Start between any two exchanges.
    const auto stopped = [this] { return tester_.StopRequested() || state_.ending(); };
    if (stopped())
        return;

    // The records of the last run still in the tester belong to that run, and
    // the serial numbers they carry to the question below: all it holds now,
    // whatever the last poll's status said. (Without a log-in Start ends
    // below, and the poll fetches them.)
    ProductionTest::Fetch fetched;
    if (state_.LoggedIn)
        fetched = tester_.FetchStoredRecords();
    if (fetched.stopped || stopped())
        return;

    // Nothing goes to the tester unless all of it can be sent as it stands.
    // Checked after the pause, whose events could have changed it (a Log Off
    // included). The question is modal and the guard is held, so nothing
    // checked can change while it is open.
    const bool loggedIn = state_.LoggedIn;
    if (!loggedIn)
        dialogs_.tell(parent_, QStringLiteral("Please log in first"));
    const QString failure = loggedIn ? StartCheckFailure(state_, state_.FlashImage) : QString();
    if (!failure.isEmpty())
        dialogs_.tell(parent_, failure, QString(), Dialogs::Exclamation);
    if (!loggedIn || !failure.isEmpty() || !allFetchedOrConfirmed(fetched) ||
        !startingSerialConfirmed() || stopped())
        return;

    const qint64 highest = tester_.link().statistics().highestSerial;
    tester_.RunStep(QStringLiteral("STP"));
    // A record that came late, after the question, is asked about too.
    if (stopped() ||
        (tester_.link().statistics().highestSerial != highest && !startingSerialConfirmed()))
        return;
    // The tester must never run with the configuration or image of an earlier
    // run: without CTE and WEB accepted there is no SRT.
    // Stop ends each step before its send (RunStep).
    const bool configured = tester_.RunStep(QStringLiteral("CTE"), [this](QString &text) {
        return BuildCteCommand(state_, *state_.clock, text);
    });
    const bool imaged = configured && tester_.RunStep(QStringLiteral("WEB"), [this](QString &text) {
        text = BuildWebCommand(state_.FlashImage, 0, kWebByteCount);
        return true;
    });
    if (imaged)
        tester_.RunStep(QStringLiteral("SRT"));
    // Stopped before SRT went out: no run began.
    if (stopped())
        return;
    tester_.link().ResetStatistics();
}

bool StartRun::allFetchedOrConfirmed(const ProductionTest::Fetch &fetched)
{
    return !fetched.mayHoldMore() ||
           dialogs_.message(parent_, ProductionTest::FetchShortText(fetched), QString(),
                            Dialogs::YesNoDefaultNo, Dialogs::Exclamation) == Dialogs::Yes;
}

bool StartRun::startingSerialConfirmed()
{
    const QString question =
        StartingSerialQuestion(state_, tester_.link().statistics().highestSerial);
    return question.isEmpty() ||
           dialogs_.message(parent_, question, QString(), Dialogs::YesNoDefaultNo,
                            Dialogs::Exclamation) == Dialogs::Yes;
}
