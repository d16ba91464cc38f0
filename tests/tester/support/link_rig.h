#pragma once

// The tester link through the serial transport on a pseudo-terminal, with the
// simulated tester on its other end and the real Test page.
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "production_test.h"
#include "reply_frame.h"
#include "test_page.h"
#include "tester_host.h"
#include "tester_simulator.h"

#include <QByteArray>
#include <QListWidget>
#include <QStringList>

// The window's side of the link, recorded.
struct RecordingHost : TesterHost {
    QStringList panel; // every text put into panel 1
    bool logging = false;
    QStringList logged;
    void SetTesterPanelText(const QString &text) override { panel << text; }
    bool AutoTestLogging() const override { return logging; }
    void LogAutoTestData(QString &sTrace) override { logged << sTrace; }
    QString panel1() const { return panel.isEmpty() ? QString() : panel.last(); }
};

// A passed record of module 1, serial number 1A2B (06699).
inline const QByteArray kRecord = "TME=12:34:56,DAT=10/03/15,SSN=1A2B,STS=0001,BSN=0000,MOD=1,"
                                  "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,"
                                  "LBV=2EE0,TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,"
                                  "PBV=3841,CCR=0064";

// `text` with the value of field `tag` replaced.
inline QByteArray withField(QByteArray text, const QByteArray &tag, const QByteArray &value)
{
    const int p = text.indexOf(tag + '=');
    int end = text.indexOf(',', p);
    if (end < 0)
        end = text.size();
    return text.replace(p + 4, end - p - 4, value);
}

struct LinkRig {
    static constexpr int kPort = 6;
    AppState state{Clock::system()};
    TesterSimulator sim;
    frmRS232 rs{state};
    TestPage page;
    RecordingHost host;
    ProductionTest tester{state, rs, page, host};
    bool open = false;

    LinkRig()
    {
        state.iAutotestListLen = 50;
        state.dtTestStart = state.clock->now();
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                sim.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        rs.setInputMode(frmRS232::comInputModeText);
        open = sim.isOpen() && rs.OpenPort();
    }
    TesterLink &link() { return tester.link(); }
    // One command, its text whole; `name` selects its reply (the text's
    // first three letters when empty).
    qint32 send(const QString &command, const QString &name = QString())
    {
        QString text = command;
        qint16 len = 0;
        return link().SendTesterCommand(text, name.isEmpty() ? command.left(3) : name, len);
    }
    // The commands the tester got, by name.
    QStringList names() const
    {
        QStringList out;
        for (const TesterSimulator::Command &c : sim.commands())
            out << QString::fromLatin1(c.name());
        return out;
    }
    // The results list, and its serial-number column.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < page.lstStatusLog->count(); ++i)
            out << page.lstStatusLog->item(i)->text();
        return out;
    }
    QStringList serials() const
    {
        QStringList out;
        for (const QString &line : lines())
            out << line.mid(16, 5);
        return out;
    }
};
