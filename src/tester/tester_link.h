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
// interface board. One command is one exchange on the port, one at a time and
// in order: the frame goes out only when the exchange before it is over (its
// reply taken, or, when its wait ended without it, that late reply in whole
// or the line quiet for a settle time, bounded), and its reply is awaited for
// at most half a second, then checked and, for "STS" and "LOG", read into the
// status, the lamps, the results list, the log and the statistics.
//
// What a frame is decides first, when it comes second:
// - A test record (a frame with a record's fields) is a record the tester has
//   given and dropped, whenever it comes: never the reply of STS, STP, CTE,
//   WEB or SRT. It is taken once, for the LOG that is owed one (the one in
//   its exchange, else an earlier one that got neither a record nor "none"),
//   else set aside, its serial numbers noted and panel 1 told.
// - A command's reply is the first whole frame of its kind that begins in its
//   wait: a status or a refusal for STS; a record or a plain reply (no
//   status) for LOG; any reply but a record for the others. A reply begun
//   when the half second ends is awaited until whole (bounded). The wait ends
//   once the reply is in and the line has been quiet for a short gap.
// - A copy is a frame with the same bytes as one taken lately, in the wait or
//   the settle alike. One that could
//   still be the command's own reply (a tester that numbers every reply
//   alike) is held: a reply of its kind after it is the command's, else it is.
// - Whatever else comes is set aside; the line's echo of a command is no
//   reply. Reply sequence numbers pick nothing.
//
// The port is held from the settle before the send to the end of the wait,
// and the wait dispatches no user input; a command started inside any
// transaction's wait (gauge or tester) sends nothing and fails with 94.
class TesterLink {
public:
    static constexpr int kReplyWaitMs = 500;
    // Quiet after a whole reply that ends its wait.
    static constexpr int kQuietGapMs = 30;
    // A reply begun when the half second ends: awaited while bytes keep
    // coming with pauses below kBegunQuietMs, at most kBegunLimitMs more.
    static constexpr int kBegunQuietMs = 300;
    static constexpr int kBegunLimitMs = 1000;
    // After a wait without its reply: quiet counted from the wait's end
    // before the next command goes out, and the bound of that settle however
    // much arrives.
    static constexpr int kSettleQuietMs = 700;
    static constexpr int kSettleLimitMs = 1500;
    // How long a reply taken is remembered for the copies of it a tester may
    // send; records are remembered by the bytes of the last
    // kRecordsRemembered, since no two records the tester gives are alike.
    static constexpr int kCopyHorizonMs = 2 * kSettleLimitMs;
    static constexpr int kRecordsRemembered = 256;
    // LOGs that may still get their record, at most.
    static constexpr int kOwedMost = 256;
    // Records awaited, one after another, when the program ends.
    static constexpr int kExitRecordsAwaited = 4;

    TesterLink(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host);

    // Frames sCommand (iLen characters covered; 0 means all of it, and iLen
    // then receives the length) with the current sequence number, sends it and
    // returns the reply code. The sequence number steps on after every command
    // that was tried, whatever its result.
    qint32 SendTesterCommand(QString &sCommand, const QString &sName, qint16 &iLen);
    // One frame out, its reply in and handled by sCmd ("STS", "LOG" are read).
    qint32 SendTesterFrame(const QByteArray &sFrame, const QString &sCmd);

    // Ends the last exchange now as the next command would before its send:
    // what it still owes comes in, or the line falls quiet (bounded).
    void Settle();
    // Once the program is ending: lets the records that LOGs are still owed
    // come (bounded), sending nothing.
    void AwaitOwedRecords();

    qint16 TesterSeq() const { return seq_; }
    const TesterStatus &status() const { return status_; }
    const TestRecord &record() const { return record_; }
    // Test records taken from the tester since the program started.
    qint64 recordsTaken() const { return recordsTaken_; }
    const TesterStatistics &statistics() const { return stats_; }
    // A new run: counts zeroed, start time now, the five figures emptied.
    void ResetStatistics();

    // Status replies taken since the program started.
    qint64 statusesTaken() const { return statusesTaken_; }
    // Texts put into panel 1 about records since the program started.
    qint64 recordNotices() const { return recordNotices_; }
    // Whole frames that were no reply, no copy and no record taken.
    qint64 framesSetAside() const { return setAside_; }

    // The code of the last command's answer, in its wait or after it (94
    // when none came).
    qint32 AnswerCode() const
    {
        return cur_.answered ? cur_.code : cur_.lateAnswer ? cur_.lateCode : TesterReply::Failed;
    }
    // Records set aside since the program started.
    qint64 recordsSetAside() const { return recordsSetAside_; }

private:
    // One command's exchange, from its send until the next one's.
    struct Exchange {
        ReplyFor kind = ReplyFor::Command;
        bool open = false;     // sent, and not yet settled
        bool waiting = false;  // in its wait
        bool answered = false; // its reply taken
        bool late = false;     // a frame, no copy, came after its wait
        // A LOG's: a record taken for it, or its answer said "none".
        bool recordTaken = false;
        bool saidNone = false;
        qint32 code = 0;
        // Its answer came after its wait: the command failed, but the answer
        // is read.
        bool lateAnswer = false;
        qint32 lateCode = 0;
        QByteArray sent; // the command's frame
        // A reply that may not be its own (a copy of one taken lately, or an
        // earlier command's late answer) and may still be: held until the
        // exchange tells.
        QByteArray held;
        QByteArray heldText;
        bool heldLate = false;  // held as an earlier command's answer
        qint64 sentAt = 0;      // stream positions: its first byte,
        qint64 deadlineAt = -1; // the first byte after its half second (-1: in it)
        qint64 endAt = 0;       // and the first after its wait
        qint64 endMs = 0;
        qint64 answeredMs = 0;
        qint64 number = 0; // counts the exchanges
        bool owesRecord() const { return kind == ReplyFor::Record && !recordTaken && !saidNone; }
    };

    void awaitReply();
    void settle();
    // Reads what came into frames, each handled by what it is; an unended
    // frame is kept for next time.
    void pull();
    void route(const TesterReplyFrame &frame, const QByteArray &raw, qint64 at);
    void routeRecord(const QByteArray &text, const QByteArray &raw, qint64 at);
    void routeBroken(const QByteArray &text, qint64 at);
    bool inWait(qint64 at) const;
    bool isCopy(const QByteArray &raw) const;
    // The exchange in which a record of these bytes was last taken; -1.
    qint64 recordTakenAt(const QByteArray &raw) const;
    void rememberRecord(const QByteArray &raw);
    void takeReply(const QByteArray &text, const QByteArray &raw);
    // A reply taken, remembered for the copies of it that may follow.
    void remember(const QByteArray &raw);
    // A held frame that turned out to be a copy.
    void dropHeld();
    // A held record that turned out to be a copy.
    void dropHeldRecord();
    void takeRecord(const QByteArray &text, const QByteArray &raw);
    void setAsideRecord(const QByteArray &text, const QByteArray &raw);
    // A record held as a possible copy: taken for a LOG that owes one when
    // its exchange ends with nothing else for it.
    void takeHeldRecord();
    void hold(const QByteArray &raw, const QByteArray &text, bool late);
    qint32 handleReply(const QByteArray &text);
    bool begunInWait() const;
    void applyStatus(const QByteArray &text);
    void applyRecord(const QByteArray &text);
    void note(const QString &text);
    // A record set aside: told unless panel 1 says more of a record already.
    void noteNotTaken();

    AppState &state_;
    frmRS232 &port_;
    TesterView &view_;
    TesterHost &host_;
    qint16 seq_ = 0;
    TesterStatus status_;
    TestRecord record_;
    qint64 recordsTaken_ = 0;
    qint64 statusesTaken_ = 0;
    qint64 recordNotices_ = 0;
    qint64 setAside_ = 0;
    qint64 recordsSetAside_ = 0;
    qint64 exchanges_ = 0;
    qint64 toldAt_ = -1; // the exchange of the last note other than noteNotTaken's
    TesterStatistics stats_;
    Exchange prev_;
    Exchange cur_;
    // The LOGs (by exchange number) whose exchange ended with neither a
    // record nor "none", oldest first.
    QList<qint64> owedLogs_;
    // A record that may be a copy or a LOG's own (a tester whose records
    // are alike), held until the exchange ends.
    QByteArray heldRecord_;
    QByteArray heldRecordText_;
    qint64 heldRecordFor_ = 0; // the LOG it would answer
    // Until then, a command that got no answer at all may still get it late.
    qint64 lateAnswerUntilMs_ = 0;
    // Replies taken lately (bytes, when).
    QList<QPair<QByteArray, qint64>> recentReplies_;
    // The last records taken or set aside, with the exchange that took them.
    QList<QPair<QByteArray, qint64>> recentRecords_;
    QByteArray pending_;   // from the start of a frame not yet ended
    qint64 pendingAt_ = 0; // stream position of pending_'s first byte
    qint64 received_ = 0;  // bytes read from the port since the program started
    qsizetype read_ = 0;   // of the port's reply text
};
