#include "production_test.h"

#include "frm_rs232.h"
#include "tester_host.h"
#include "tester_view.h"

#include <algorithm>

ProductionTest::ProductionTest(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host)
    : port_(port), view_(view), host_(host), link_(state, port, view, host)
{
}

bool ProductionTest::RunStep(const QString &sName, const BuildText &build, qint16 iLen)
{
    for (int i = 0; i < kTries; ++i) {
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

int ProductionTest::FetchStoredRecords()
{
    const qint64 reported = link_.status().storedRecords();
    if (reported <= 0)
        return 0;
    // A running tester may have finished a module at each position since its
    // last status; beyond that, one that never runs out cannot hold Start.
    constexpr int kPositions = 4;
    const qint64 most = std::min<qint64>(reported, kMaxStoredRecords) + kPositions;
    int fetched = 0;
    while (fetched < most) {
        const qint64 before = link_.recordsTaken();
        QString command = QStringLiteral("LOG");
        qint16 len = 3;
        const qint32 code = link_.SendTesterCommand(command, QStringLiteral("LOG"), len);
        if (link_.recordsTaken() == before || code == TesterReply::Unknown)
            break;
        ++fetched;
    }
    return fetched;
}

void ProductionTest::cmdStop_Click() { RunStep(QStringLiteral("STP")); }

void ProductionTest::mnuClearResults_Click() { view_.ClearResults(); }
