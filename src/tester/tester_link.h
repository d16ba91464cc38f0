#pragma once

#include "tester_protocol.h"
#include "tester_statistics.h"

#include <QByteArray>
#include <QString>
#include <array>

struct AppState;
class frmRS232;
class TesterHost;
class TesterView;

// The link to the production tester over the serial port shared with the
// interface board. One command is one transaction on the port: the frame goes
// out, the reply is awaited for half a second, then it is checked and, for
// "STS" and "LOG", read into the status, the lamps, the results list, the log
// and the statistics.
//
// Which frame is a command's reply: once the tester has shown that it echoes
// each command's sequence number (several replies in a row numbered as
// their command), the one numbered for it, never a frame numbered for
// another; before that (and for a tester that numbers its replies itself)
// the first that fits the command. A test record is taken only from the
// answer to a "LOG": in that LOG's wait or, when that wait ended without it,
// once, later (in any command's wait or between two commands). Nothing
// received is dropped unread: what waits on the port before a send is read
// first, and a frame begun in one wait is joined with its end in the next.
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

    // While a record fetch's answer is still awaited, lets it come for up to
    // one reply wait (nothing is sent); true when a record was taken.
    bool AwaitLateRecord();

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

    // Whether the tester echoes each command's sequence number, as learnt.
    bool testerEchoes() const { return echoes_; }
    // Status replies taken since the program started.
    qint64 statusesTaken() const { return statusesTaken_; }
    // Texts put into panel 1 about records since the program started.
    qint64 recordNotices() const { return recordNotices_; }

    // Replies numbered as their command, in a row, that show a tester echoes;
    // commands in a row whose waits brought only frames numbered for others,
    // that show it no longer does.
    static constexpr int kEchoesAfter = 3;
    static constexpr int kEchoLostAfter = 6;
    // Record fetches whose answer is still awaited.
    static constexpr int kMaxOpenFetches = 16;

private:
    void awaitReply(ReplyFor kind, int seq, qsizetype before);
    // This command's reply among `frames` (those from `first` on came in its
    // wait); -1 when none.
    qsizetype ownReply(const QList<TesterReplyFrame> &frames, qsizetype first, ReplyFor kind,
                       int seq) const;
    // Reads what came since the last wait, before the send sets it aside.
    void keepRecordsSinceLastWait();
    // Frames that are no command's own reply: a late answer to a record fetch
    // is taken, once; a broken frame while a fetch awaits its answer is told.
    void takeLateFrame(const TesterReplyFrame &frame);
    void tellBrokenRecord();
    // Bytes to frames, the last frame's unended start kept for next time.
    TesterFrameScan scan(const QByteArray &bytes);
    qint32 handleOwn(const TesterReplyFrame &frame, ReplyFor kind);
    // A whole record that can only be the answer of a LOG, whatever its number.
    bool strayRecord(const TesterReplyFrame &frame) const;
    // The record last taken under this frame's number, sent again: no new
    // record, and no command's reply. A new record whose text equals an
    // earlier one's comes under another number.
    bool sentAgain(const TesterReplyFrame &frame) const;
    void learnNumbering(const QList<TesterReplyFrame> &frames, qsizetype first, int seq);
    void applyStatus(const QByteArray &text);
    void applyRecord(const TesterReplyFrame &frame);
    void note(const QString &text);

    AppState &state_;
    frmRS232 &port_;
    TesterView &view_;
    TesterHost &host_;
    qint16 seq_ = 0;
    bool endWaitOnReply_ = false;
    TesterStatus status_;
    TestRecord record_;
    qint64 recordsTaken_ = 0;
    qint64 statusesTaken_ = 0;
    qint64 recordNotices_ = 0;
    TesterStatistics stats_;
    QByteArray looked_; // the reply text as the last wait left it
    QByteArray tail_;   // a frame begun and not yet ended
    bool echoes_ = false;
    int echoRun_ = 0;
    int missRun_ = 0;
    // Sequence numbers of the record fetches whose answer has not come,
    // oldest first.
    QList<int> openFetches_;
    // The text of the record last taken under each reply number (the last
    // entry for a number that is no two hex digits).
    std::array<QByteArray, 257> takenUnder_;
    // What each sequence number was last sent with: which reply it asked for
    // (a number not yet sent counts as a status's).
    std::array<ReplyFor, 256> sentKind_;
};
