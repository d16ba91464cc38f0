#include "production_test.h"

#include "frm_rs232.h"
#include "tester_host.h"
#include "tester_view.h"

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

void ProductionTest::cmdStop_Click() { RunStep(QStringLiteral("STP")); }

void ProductionTest::mnuClearResults_Click() { view_.ClearResults(); }
