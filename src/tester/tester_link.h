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
// A command's reply is the first whole frame (ESC to CR, checksum right) that
// begins in its wait; noise and broken frames before it are skipped. One
// begun when the half second ends is awaited until it is whole (bounded).
// The wait ends once the reply is in and the line has been quiet for a short
// gap, so that a copy sent right after it falls into the same exchange. A
// frame equal to the one the exchange before took may be a later copy of it:
// a reply after it in the wait (for a LOG, STP, CTE, WEB or SRT, up to the
// end of its settle), or a broken record or acceptance after it before the
// exchange is over, is the command's, else it is.
// What comes outside a command's wait belongs to the exchange before it: a
// whole record is taken when that was a LOG whose wait brought no record
// (once); a byte-identical copy of the frame taken is a copy; anything else
// is set aside. A record is taken only in answer to a LOG. Reply sequence
// numbers pick nothing: a tester may number its replies as it likes.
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

private:
    // One command's exchange, from its send until the next one's.
    struct Exchange {
        ReplyFor kind = ReplyFor::Command;
        bool open = false;     // sent, and not yet settled
        bool waiting = false;  // in its wait
        bool answered = false; // its reply taken
        bool recordTaken = false;
        qint32 code = 0;
        QByteArray sent;  // the command's frame
        QByteArray taken; // the frame taken (reply or record)
        // A frame in its wait equal to the one the exchange before took: a
        // copy of that, or its own reply; held until the wait ends.
        QByteArray held;
        QByteArray heldText;
        qint64 sentAt = 0;      // stream positions: its first byte,
        qint64 deadlineAt = -1; // the first byte after its half second (-1: in it)
        qint64 endAt = 0;       // and the first after its wait
        qint64 endMs = 0;
        qint64 answeredMs = 0;
        int lateFrames = 0; // whole frames after its wait
        qint64 number = 0;  // counts the exchanges
    };

    void awaitReply();
    void settle();
    // Reads what came into frames, each handed to the exchange it belongs to;
    // an unended frame is kept for next time.
    void pull();
    void route(const TesterReplyFrame &frame, const QByteArray &raw, qint64 at);
    void routeBroken(const QByteArray &text, qint64 at);
    void takeReply(const QByteArray &text, const QByteArray &raw);
    // An exchange's frame that is not its reply.
    void takeOther(Exchange &x, const TesterReplyFrame &frame, const QByteArray &raw);
    qint32 handleReply(Exchange &x, const QByteArray &text);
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
    qint64 exchanges_ = 0;
    qint64 toldAt_ = -1; // the exchange of the last note other than noteNotTaken's
    TesterStatistics stats_;
    Exchange prev_;
    Exchange cur_;
    QByteArray pending_;   // from the start of a frame not yet ended
    qint64 pendingAt_ = 0; // stream position of pending_'s first byte
    qint64 received_ = 0;  // bytes read from the port since the program started
    qsizetype read_ = 0;   // of the port's reply text
};
