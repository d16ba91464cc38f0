#pragma once

#include "tester_protocol.h"
#include "tester_statistics.h"

#include <QByteArray>
#include <QString>

struct AppState;
class frmRS232;
class TesterHost;
class TesterView;

// The link to the production tester over the serial port shared with the
// interface board. One command is one transaction on the port: the frame goes
// out, the reply is awaited for half a second, then it is checked and, for
// "STS" and "LOG", read into the status, the lamps, the results list, the log
// and the statistics. A record reply is always kept, however little of it
// can be read, and whichever command's wait it comes in.
//
// The port is held from the send to the end of the wait, and the wait
// dispatches no user input; a command started inside any transaction's wait
// (gauge or tester) sends nothing and fails with 94.
class TesterLink {
public:
    static constexpr int kReplyWaitMs = 500;

    TesterLink(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host);

    // Frames sCommand (iLen characters covered; 0 means all of it, and iLen
    // then receives the length) with the current sequence number, sends it and
    // returns the reply code. The sequence number steps on after every command
    // that was tried, whatever its result.
    qint32 SendTesterCommand(QString &sCommand, const QString &sName, qint16 &iLen);
    // One frame out, its reply in and handled by sCmd ("STS", "LOG" are read).
    qint32 SendTesterFrame(const QByteArray &sFrame, const QString &sCmd);

    qint16 TesterSeq() const { return seq_; }
    const TesterStatus &status() const { return status_; }
    const TestRecord &record() const { return record_; }
    // Test records taken from the tester since the program started.
    qint64 recordsTaken() const { return recordsTaken_; }
    const TesterStatistics &statistics() const { return stats_; }
    // A new run: counts zeroed, start time now, the five figures emptied.
    void ResetStatistics();

    // The wait ends as soon as a whole reply is in (it is half a second
    // otherwise, however early the reply came); for tests.
    void setEndWaitOnReply(bool on) { endWaitOnReply_ = on; }

private:
    QByteArray awaitReply(ReplyFor kind);
    void keepRecordsSinceLastWait();
    // The record replies among `texts` from `from` on, but the one at `taken`.
    void applyOtherRecords(const QList<QByteArray> &texts, qsizetype from, qsizetype taken);
    void applyStatus(const QByteArray &text);
    void applyRecord(const QByteArray &text);

    AppState &state_;
    frmRS232 &port_;
    TesterView &view_;
    TesterHost &host_;
    qint16 seq_ = 0;
    bool endWaitOnReply_ = false;
    TesterStatus status_;
    TestRecord record_;
    qint64 recordsTaken_ = 0;
    TesterStatistics stats_;
    QByteArray looked_; // the reply text as the last command left it
};
