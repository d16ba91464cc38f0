#include "production_test.h"

#include "app_state.h"
#include "frm_rs232.h"
#include "tester_host.h"
#include "tester_view.h"

#include <algorithm>

ProductionTest::ProductionTest(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host)
    : state_(state), port_(port), view_(view), host_(host), link_(state, port, view, host)
{
}

bool ProductionTest::RunStep(const QString &sName, const BuildText &build, qint16 iLen)
{
    for (int i = 0; i < kTries; ++i) {
        // Inside Start the window takes input between tries, and Stop ends
        // the step there.
        if (startRunning_ && !TakeInput())
            return false;
        QString text;
        if (!build(text))
            continue;
        qint16 len = iLen;
        if (link_.SendTesterCommand(text, sName, len) == TesterReply::Accepted)
            return true;
    }
    host_.SetTesterPanelText(QStringLiteral("Communication Error"));
    return false;
}

bool ProductionTest::RunStep(const QString &sCommand)
{
    return RunStep(
        sCommand,
        [&sCommand](QString &text) {
            text = sCommand;
            return true;
        },
        qint16(sCommand.size()));
}

void ProductionTest::tmrAutotest_Timer()
{
    // A tick that comes inside another transaction's wait would only fail.
    if (port_.transactionActive())
        return;
    host_.SetTesterPanelText(QString());
    if (link_.status().storedRecords() > 0) {
        QString command = QStringLiteral("LOG");
        qint16 len = 3;
        link_.SendTesterCommand(command, QStringLiteral("LOG"), len);
    }
    RunStep(QStringLiteral("STS"));
}

ProductionTest::Fetch ProductionTest::FetchStoredRecords()
{
    Fetch f;
    // The tester's own count now: the last poll's status can be seconds old.
    const qint64 statuses = link_.statusesTaken();
    RunStep(QStringLiteral("STS"));
    f.known = link_.statusesTaken() != statuses;
    f.held = f.known ? std::min<qint64>(link_.status().storedRecords(), kMaxStoredRecords) : 0;
    if (f.known && f.held == 0)
        return f;
    // A running tester may have finished a module at each position since
    // that status; beyond that, one that never runs out cannot hold Start.
    constexpr int kPositions = 4;
    const qint64 most = f.known ? f.held + kPositions : qint64(kMaxStoredRecords);
    const bool showProgress = f.known && f.held > kFewRecords;
    // Panel 1 holds the progress while no record has said anything there.
    qint64 progressAt = -1;
    const auto progress = [&] {
        if (!showProgress || (progressAt >= 0 && link_.recordNotices() != progressAt))
            return;
        host_.SetTesterPanelText(FetchProgressText(f.fetched, f.held));
        progressAt = link_.recordNotices();
    };
    progress();
    int misses = 0;
    while (f.fetched < most) {
        if (!TakeInput()) {
            f.stopped = true;
            break;
        }
        const qint64 before = link_.recordsTaken();
        QString command = QStringLiteral("LOG");
        qint16 len = 3;
        const qint32 code = link_.SendTesterCommand(command, QStringLiteral("LOG"), len);
        // An answer later than its wait comes before anything else is decided.
        if (link_.recordsTaken() == before)
            link_.Settle();
        const qint64 came = link_.recordsTaken() - before;
        if (came > 0) {
            misses = 0;
            f.fetched += came;
            f.held = std::max(f.held, f.fetched);
            progress();
            continue;
        }
        // The tester has none (said in its wait or later). Silence is no
        // answer: the record may still be on its way.
        if (code == TesterReply::Unknown || link_.AnswerCode() == TesterReply::Unknown)
            break;
        if (++misses > kExtraTries) {
            // Neither its count nor its "none" came: silence is not "none".
            if (!f.known) {
                f.unanswered = true;
                host_.SetTesterPanelText(QStringLiteral("Communication Error"));
            }
            break;
        }
    }
    // A tester that finishes modules as fast as they are fetched still holds
    // some, whose serial numbers nobody has seen.
    f.cutShort = !f.stopped && f.fetched >= most;
    if (progressAt >= 0 && link_.recordNotices() == progressAt)
        host_.SetTesterPanelText(QString());
    return f;
}

QString ProductionTest::FetchShortText(const Fetch &fetch)
{
    if (fetch.unanswered)
        return QStringLiteral("The tester gave neither its status nor its stored test records, so "
                              "it may still hold records. They may carry serial numbers that this "
                              "run would give again.\n\n"
                              "Start anyway?");
    if (!fetch.fewerCame())
        return QStringLiteral("The tester still holds stored test records after %1 came. They may "
                              "carry serial numbers that this run would give again.\n\n"
                              "Start anyway?")
            .arg(fetch.fetched);
    return QStringLiteral("The tester reported %1 stored test records, but only %2 came. The "
                          "others may carry serial numbers that this run would give again.\n\n"
                          "Start anyway?")
        .arg(fetch.held)
        .arg(fetch.fetched);
}

QString ProductionTest::FetchProgressText(qint64 fetched, qint64 held)
{
    return QStringLiteral("Fetching Test Records: %1 of %2").arg(fetched).arg(held);
}

void ProductionTest::SetStartRunning(bool on)
{
    startRunning_ = on;
    if (on)
        stopRequested_ = false;
}

bool ProductionTest::TakeInput()
{
    state_.clock->processPending(QEventLoop::AllEvents);
    return !stopRequested_ && !state_.ending();
}

void ProductionTest::StopAfterStart()
{
    if (!stopRequested_)
        return;
    stopRequested_ = false;
    RunStep(QStringLiteral("STP"));
}

void ProductionTest::cmdStop_Click()
{
    // Nothing is sent inside Start: it ends at its next exchange instead, and
    // then this "STP" goes out.
    if (startRunning_) {
        stopRequested_ = true;
        return;
    }
    RunStep(QStringLiteral("STP"));
}

void ProductionTest::mnuClearResults_Click() { view_.ClearResults(); }
