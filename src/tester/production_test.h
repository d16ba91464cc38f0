#pragma once

#include "tester_link.h"

#include <QString>
#include <functional>

// Running the production tester from the Test page: the commands of a step
// (up to three tries), the poll that fetches status and records, Stop and
// Clear Results List. The window forwards its button, timer and menu item.
class ProductionTest {
public:
    static constexpr int kTries = 3;
    // The stored-record count of a status has four hex digits.
    static constexpr int kMaxStoredRecords = 0xFFFF;

    ProductionTest(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host);

    TesterLink &link() { return link_; }

    // Builds the command text for one try; false when it cannot be built
    // (the try then counts as failed and nothing is sent).
    using BuildText = std::function<bool(QString &text)>;
    // Up to three tries of one command, stopping at the first accepted one;
    // "Communication Error" in panel 1 after the third failure. iLen as for
    // SendTesterCommand (0: the whole text).
    bool RunStep(const QString &sName, const BuildText &build, qint16 iLen = 0);
    // A step of a command without payload ("STP", "SRT", "STS").
    bool RunStep(const QString &sCommand);

    // The poll: one stored record fetched when the last status reported any,
    // then the status.
    void tmrAutotest_Timer();
    // The records the tester holds now: its status asked first (a step of
    // three tries), then LOG one after another while it holds records. A
    // fetch without a record is tried again while the count says more are
    // held, or while no status came (a few more tries at most); a tester
    // that finishes modules meanwhile may give up to one a position beyond
    // its count. Between exchanges the window takes input: Stop, or the
    // program ending, ends the fetch there. While more than kFewRecords are
    // fetched, panel 1 shows how far it has come.
    struct Fetch {
        qint64 fetched = 0;
        qint64 held = 0;    // as the status said, raised by records beyond it
        bool known = false; // the status came
        // Every fetch still brought a record when the fetching stopped.
        bool cutShort = false;
        // No status came and the fetches ended without an answer: what the
        // tester holds is not known.
        bool unanswered = false;
        // Stop was clicked or the program is ending.
        bool stopped = false;
        // Fewer came than the status said: the tester may hold more.
        bool fewerCame() const { return known && fetched < held; }
        bool mayHoldMore() const { return cutShort || fewerCame() || unanswered; }
    };
    Fetch FetchStoredRecords();
    static constexpr int kFewRecords = 4;
    static constexpr int kExtraTries = 3;
    static QString FetchShortText(const Fetch &fetch);
    static QString FetchProgressText(qint64 fetched, qint64 held);

    // Start marks its run here, so that Stop clicked meanwhile ends it
    // instead of sending inside it; Stop's own "STP" then goes out when
    // Start has ended (StopAfterStart).
    void SetStartRunning(bool on);
    bool StopRequested() const { return stopRequested_; }
    // Lets the window take input between two of Start's exchanges; false
    // when Start must go no further (Stop clicked, or the program ending).
    bool TakeInput();
    // Sends Stop's "STP" when Stop was clicked during Start.
    void StopAfterStart();
    // The Stop button: "STP", up to three tries; during Start, Start ends at
    // its next exchange and this "STP" follows.
    void cmdStop_Click();
    void mnuClearResults_Click();

private:
    AppState &state_;
    frmRS232 &port_;
    TesterView &view_;
    TesterHost &host_;
    TesterLink link_;
    bool startRunning_ = false;
    bool stopRequested_ = false;
};
