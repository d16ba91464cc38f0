#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QtGlobal>

#include <array>

// The production tester's framed text protocol, without any port or widget.
//
// Command frame: ESC, sequence (2 hex), text length (3 hex), text, checksum of
// the text (2 hex), CR. The tester answers with the same layout, echoing the
// sequence; its text starts with "AOK", "???" or "!!!" and the fields follow
// as TAG=value separated by ",".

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

// True when `collected` is exactly one whole reply frame to the command with
// sequence number `seq`: length and checksum right. Its text goes to `text`.
bool CheckTesterReply(const QByteArray &collected, int seq, QByteArray &text);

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

// One test record as the results list and the data log show it.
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
    std::array<QString, Count> f;
    bool passed = false;
    const QString &operator[](Field i) const { return f[i]; }
    QString verdict() const { return passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"); }
    // The module position (1..4 name a module; others name none).
    qint64 module() const;
    // One line of the results list, aligned under ResultsHeader().
    QString ListLine() const;
    // The production data-log record.
    QString LogText() const;
};
// Reads a record reply into `record`; false (record untouched) when any of
// the twenty fields is missing or malformed, or the status does not fit in
// 16 bits.
bool ParseTestRecord(const QByteArray &text, TestRecord &record);

// The header of the results list for the module test modes.
QString ResultsHeader();
