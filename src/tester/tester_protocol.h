#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// The production tester's framed text protocol, without any port or widget.
//
// Command frame: ESC, sequence (2 hex), text length (3 hex), text, checksum of
// the text (2 hex), CR. The tester answers in the same layout (its sequence
// number and length are not relied on); its text starts with "AOK", "???" or
// "!!!" and the fields follow as TAG=value separated by ",".

namespace TesterReply {
constexpr qint32 Accepted = 0;
constexpr qint32 Failed = 94;   // no (valid) reply, or "!!!" with another code
constexpr qint32 NotReady = 95; // "!!!02"
constexpr qint32 BadFrame = 96; // "!!!01"
constexpr qint32 Unknown = 97;  // "???..."
} // namespace TesterReply

constexpr char kTesterEsc = 27;
constexpr char kTesterCr = 13;
// The length field has three hex digits.
constexpr int kTesterMaxText = 0xFFF;

// Low 8 bits of the sum of the character codes of the first iLen characters.
qint16 TesterChecksum(const QByteArray &sText, qint16 iLen);
// Upper-case hex of iValue (a negative value as its four-digit two's
// complement), padded with "0" to seven digits, of which the last iWidth.
QString HexPad(qint16 iValue, qint16 iWidth);
// The whole frame of a command text; iLen characters are covered.
QByteArray BuildTesterFrame(const QByteArray &sCommand, qint16 iLen, qint16 seq);

// Which replies a command takes: "STS" only a status, "LOG" only a test
// record; the others any reply.
enum class ReplyFor { Command, Status, Record };
ReplyFor ReplyForCommand(const QString &sCmd);

// One reply frame found in what the port collected.
struct TesterReplyFrame {
    QByteArray text;     // between the header and the checksum
    int seq = -1;        // the sequence field; -1 when it is not two hex digits
    qsizetype start = 0; // where its ESC is
    qsizetype size = 0;  // ESC to CR
};
// What the port collected, read as frames: each runs from ESC to the first CR
// after its start, sequence and length fields, and counts only when its
// checksum (the two characters before the CR) is right and it holds no
// second ESC (two frames run together when a CR was lost). Whatever comes
// between and after frames (the LF of a CR LF, blanks) is ignored.
struct TesterFrameScan {
    QList<TesterReplyFrame> frames;
    // Starts of frames that ended with a wrong checksum or were cut off by
    // the next ESC.
    QList<qsizetype> bad;
    // Start of a frame that has not ended yet; -1 when there is none.
    qsizetype rest = -1;
};
TesterFrameScan ScanTesterFrames(const QByteArray &collected);
// The texts of ScanTesterFrames' frames, in order.
QList<QByteArray> TesterReplyTexts(const QByteArray &collected);

// Whether one of a status's tags begins a field of a reply text.
bool HasStatusField(const QByteArray &text);
// Whether one of a record's tags does (IsRecordText), and whether one that
// only a record carries does: a command's echo ("AOKDEV=...,SSN=01000,...",
// "AOKTME=12:00:00,DAT=10/03/15") shares some of a record's tags, never STS,
// BSN, MOD, TVC, TIC, TBV, DCR, PCR, DBV, PBV or CCR.
bool IsRecordText(const QByteArray &text);
bool HasRecordOnlyField(const QByteArray &text);

// What a reply is, by its fields, wherever it comes: a test record (read,
// with a field only a record carries, more of a record's fields than of a
// status's), a status (read, with a status's field), or a plain reply: an
// acceptance with or without other fields, a refusal.
enum class TesterReplyKind { Plain, Status, Record };
TesterReplyKind KindOfTesterReply(const QByteArray &text);

// The reply code of a checked reply text, and whether its fields are read.
struct ReplyClass {
    qint32 code = TesterReply::Failed;
    bool parse = false;
};
ReplyClass ClassifyTesterReply(const QByteArray &text);

// The value of field `tag` in a reply text: after the tag and its separator up
// to the next ","; empty when the tag is missing. `fixedWidth` > 0 takes that
// many characters instead (the last field of a reply).
QString TesterField(const QByteArray &text, const char *tag, int fixedWidth = 0);

// Hexadecimal fields are unsigned 32-bit numbers: up to eight digits.
constexpr int kTesterHexDigits = 8;
// 1 to `maxDigits` hex digits, nothing else.
bool IsHexField(const QString &text, int maxDigits = kTesterHexDigits);

// The tester's last status reply.
struct TesterStatus {
    QString STA, DEV, LGI, LGO, LOG, MS1, MS2, MS3, MS4;
    const QString &ms(int n) const { return n == 1 ? MS1 : n == 2 ? MS2 : n == 3 ? MS3 : MS4; }
    // Stored test records waiting in the tester; a count that is not hex is 0.
    qint64 storedRecords() const;
};
TesterStatus ParseTesterStatus(const QByteArray &text);

// A lamp's look; `changes` false leaves the lamp as it is.
struct Lamp {
    bool changes = false;
    QColor fill;
    QString caption;
};
Lamp TesterLamp(const QString &sta);
Lamp ModuleLamp(const QString &ms);

// One test record as the results list and the data log show it. A field that
// cannot be read (tag missing, not hex, too wide, a raw text that would not
// stay as it is in the log) is kept as received and stored empty.
struct TestRecord {
    enum Field {
        TME,
        DAT,
        SSN,
        STS,
        BSN,
        MOD,
        LVC,
        TVC,
        MVC,
        LIC,
        TIC,
        MIC,
        LBV,
        TBV,
        MBV,
        DCR,
        PCR,
        DBV,
        PBV,
        CCR,
        Count
    };
    // Stored forms; empty for a field that could not be read.
    std::array<QString, Count> f;
    // Each field's text as received (empty when its tag is missing).
    std::array<QString, Count> received;
    std::array<bool, Count> unreadable{};
    // Only a status that reads as a pass passes.
    bool passed = false;
    const QString &operator[](Field i) const { return f[i]; }
    bool readable(Field i) const { return !unreadable[i]; }
    bool complete() const;
    // The tags of the fields that could not be read, in record order.
    QStringList unreadableTags() const;
    QString verdict() const { return passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"); }
    // The module position (1..4 name a module; others name none).
    qint64 module() const;
    // One line of the results list, aligned under ResultsHeader(); a field
    // that could not be read is blank over its column's width.
    QString ListLine() const;
    // The production data-log record, one line; a field that could not be
    // read has its text as received. Control characters, the apostrophe and
    // the backslash are written as a backslash, "x" and two hex digits (LF as
    // \x0A, "'" as \x27).
    QString LogText() const;
};
// Reads a record reply, whatever it holds.
TestRecord ParseTestRecord(const QByteArray &text);

// The header of the results list for the module test modes.
QString ResultsHeader();
