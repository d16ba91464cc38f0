#pragma once

#include "pseudo_terminal.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <optional>

// The production tester on its own pseudo-terminal.
//
// Frames both ways: ESC, sequence (2 hex), text length (3 hex), text, checksum
// (2 hex: low 8 bits of the sum of the text's character codes), CR. A reply
// echoes the command's sequence number (or, set so, carries the tester's own
// count, and may end with CR LF); its text starts with "AOK", "???" or
// "!!!" and carries TAG=value fields separated by ",".
//
// Commands: STP (stops a run), CTE (configuration, kept), WEB (data block,
// kept), SRT (starts a run; "!!!02" before CTE and WEB), STS (status), LOG
// (the oldest stored record, which is then dropped; "???EMPTY" when none).
// Anything else gets "???"; a bad checksum, length or end "!!!01".
//
// A run tests the enabled module positions (PEM of the configuration) in turn:
// the position's state goes to 1 while it is tested, then to 2 when the module
// passed or FailedModuleState when it failed, and one test record is stored.
// Records are numbered from the configuration's SSN on, past 65535 too (serial
// numbers have 32 bits). Steps come at a set pace or on request (testNext()).
class TesterSimulator : public QObject {
    Q_OBJECT
public:
    // What the tester does wrong with its next replies.
    struct Fault {
        enum Kind {
            None,
            Silence,       // no reply (the command is still carried out)
            WrongChecksum, // checksum field off by one
            WrongSequence, // sequence field of the next number
            BareAok,       // the text is just "AOK", whatever the command
            Error,         // the text is "!!!" followed by `code`
            Late,          // the whole reply `ms` after the command
            Split,         // the reply in chunks of `bytes` bytes, `ms` apart
            Pieces,        // the reply in `pieces`: so many bytes, so many ms after the command
            Twice,         // the reply, and again `ms` later
            Missed,        // the command never reached the tester: not carried out, no reply
        };
        Kind kind = None;
        QByteArray code;
        int ms = 0;
        int bytes = 0;
        QList<QPair<int, int>> pieces;
        // Only replies to this command (empty: any).
        QByteArray command;
        // Bytes on the line `noiseMs` after the command, ahead of the reply.
        QByteArray noise;
        int noiseMs = 0;
        // Bytes on the line `trailerMs` after the reply.
        QByteArray trailer;
        int trailerMs = 0;
    };

    // One command frame as received.
    struct Command {
        int seq = -1;      // -1: the field was not hex
        QByteArray text;   // the covered text
        int checksum = -1; // as the frame carries it
        QByteArray frame;  // the whole frame
        QByteArray name() const { return text.left(3); }
    };

    explicit TesterSimulator(QObject *parent = nullptr);

    bool isOpen() const { return pty_.isOpen(); }
    QString errorString() const { return pty_.errorString(); }
    QString slavePath() const { return pty_.slavePath(); }

    // Applies `fault` to the next `times` replies (-1: until clearFaults()).
    void injectFault(const Fault &fault, int times = 1);
    void clearFaults() { faults_.clear(); }
    // The next reply carries exactly this text (framed as usual).
    void scriptReplyText(const QByteArray &text) { scriptedText_.append(text); }
    // The next reply is exactly these bytes.
    void scriptReplyBytes(const QByteArray &bytes) { scriptedBytes_.append(bytes); }
    // Replies numbered by the tester's own count (from `first` on, back to
    // 00 after FF or after `period` replies) instead of echoing the command's
    // sequence number; a period of 1 numbers every reply 00.
    void setOwnSequence(bool on, int first = kOwnSequenceStart, int period = 256)
    {
        ownSequence_ = on;
        ownSeq_ = first & 0xFF;
        ownPeriod_ = std::clamp(period, 1, 256);
    }
    static constexpr int kOwnSequenceStart = 0xA0;
    // Replies end with CR LF instead of CR.
    void setCrLf(bool on) { crLf_ = on; }
    // Replies numbered `lag` behind the command's number (a tester whose own
    // count runs behind the program's).
    void setSequenceLag(int lag) { lag_ = lag; }
    // Fields after the "AOK" of replies to `command` (STP, CTE, WEB, SRT).
    void setReplyFields(const QByteArray &command, const QByteArray &fields)
    {
        replyFields_.insert(command, fields);
    }
    // CTE's "AOK" followed by the configuration it received, as some testers
    // echo it.
    void setEchoConfiguration(bool on) { echoConfiguration_ = on; }
    // Every reply to `command` `ms` after it (0: at once).
    void setReplyDelay(const QByteArray &command, int ms) { delays_.insert(command, ms); }
    // Every reply from `minMs` to `maxMs` after its command (a fixed seed).
    void setLateReplies(int minMs, int maxMs)
    {
        lateMin_ = minMs;
        lateMax_ = std::max(minMs, maxMs);
    }
    // Each command frame sent back as received, before its reply (a line
    // with a local echo).
    void setLocalEcho(bool on) { localEcho_ = on; }
    // Bytes out of turn.
    void sendRaw(const QByteArray &bytes) { pty_.write(bytes); }
    // Every command on the line has been read and answered, and every reply
    // due later (a late one, a copy) has gone out.
    bool doneSending() const { return pty_.allReceived() && outQueue_.isEmpty(); }

    const QList<Command> &commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }
    QByteArray configuration() const { return cte_; }
    QByteArray dataBlock() const { return web_; }
    // The last configuration's fields in the order received, keys without "=".
    QList<QPair<QByteArray, QByteArray>> configurationFields() const;
    // One field of the last configuration (empty when missing).
    QByteArray configurationValue(const QByteArray &key) const { return configValue(key); }
    // The bytes of the last data block: "DAT=" read as two hex digits a byte;
    // empty when the block holds anything else or its count disagrees.
    QByteArray dataBytes() const;

    // Status fields: a set value replaces the tester's own; std::nullopt
    // leaves the field out of the reply.
    void setStatusField(const QByteArray &tag, std::optional<QByteArray> value);
    void clearStatusFields() { statusFields_.clear(); }

    // Stored records: whole record texts (after "AOK").
    void addRecord(const QByteArray &fields) { records_.append(fields); }
    // `count` records of modules tested before, passed, serial numbers from
    // `firstSerial` on, positions 1 to 4 in turn.
    void storeRecords(int count, quint32 firstSerial);
    int storedRecords() const { return int(records_.size()); }
    // Status values of the next tested modules (0x0001 passes, 0xFFFE
    // fails); when none is queued, every `failEvery`-th module fails (0: none).
    void queueRecordStatus(quint16 status) { statusQueue_.append(status); }
    void setFailEvery(int n) { failEvery_ = n; }

    // A position's state after its module failed: no "done" state.
    static constexpr int FailedModuleState = 3;
    // The time of one module, from the start of its test to the start of the
    // next: a real tester's pace, longer than the program's poll, which
    // fetches at most one record every 5 s.
    static constexpr int DefaultModuleMs = 10000;

    // Run control: the time of one module (half testing, half done). pace 0:
    // steps only on request.
    void setPace(int ms);
    // Starts a run over the positions of `mask` (bit 0 position 1).
    void startRun(int mask);
    void stopRun();
    bool running() const { return running_; }
    // Tests the next enabled position at once (one record).
    void testNext();

signals:
    void commandReceived(const TesterSimulator::Command &command);

private:
    void onReceived(const QByteArray &bytes);
    void handle(Command command, bool frameOk);
    QByteArray answer(const QByteArray &text);
    QByteArray statusText() const;
    // The status of the next tested module.
    quint16 nextStatus();
    QByteArray makeRecord(int position, quint16 status);
    // The fault for the next reply to `command`, counted off.
    Fault takeFault(const QByteArray &command);
    void reply(int seq, const QByteArray &text, const QByteArray &command, const Fault &fault);
    void writeAt(int ms, const QByteArray &bytes);
    void writeDue();
    void step();
    QByteArray configValue(const QByteArray &key) const;

    PseudoTerminal pty_;
    QByteArray rx_;
    qint64 lastRxMs_ = 0;
    struct PendingFault {
        Fault fault;
        int remaining;
    };
    QList<PendingFault> faults_;
    QList<QByteArray> scriptedText_;
    QList<QByteArray> scriptedBytes_;
    QList<Command> commands_;
    QByteArray cte_;
    QByteArray web_;
    QMap<QByteArray, std::optional<QByteArray>> statusFields_;
    QList<QByteArray> records_;
    QList<quint16> statusQueue_;
    int failEvery_ = 0;
    bool ownSequence_ = false;
    int ownSeq_ = kOwnSequenceStart;
    int ownPeriod_ = 256;
    int ownCount_ = 0;
    int lateMin_ = 0;
    int lateMax_ = 0;
    quint32 lateSeed_ = 40;
    bool crLf_ = false;
    bool localEcho_ = false;
    int lag_ = 0;
    QMap<QByteArray, QByteArray> replyFields_;
    bool echoConfiguration_ = false;
    QMap<QByteArray, int> delays_;
    qint64 lineFreeAtMs_ = 0; // when the last bytes given go out
    QList<QPair<qint64, QByteArray>> outQueue_;
    QTimer outTimer_;

    bool running_ = false;
    int mask_ = 0;
    int position_ = 0;        // 1..4 under test, 0 none
    int moduleState_[4] = {}; // MS1..MS4
    quint32 serial_ = 1;
    int tested_ = 0;
    QTimer paceTimer_;
};
