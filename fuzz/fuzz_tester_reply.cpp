// The tester's replies: a reply is a frame from ESC to CR with the right
// checksum and no second ESC, whatever its sequence and length fields; a
// command's reply is whatever is no whole record; a test record is kept
// whatever it holds, its unreadable fields blank in the list and as received
// in the log, and it passes only on a readable passing status.
#include "fuzz_support.h"
#include "tester_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
// Decimal digits, at least `count` of them (a field's zero-padded width).
bool isDigits(const QString &s, int count)
{
    if (s.size() < count)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Printable ASCII without the log's field separator.
bool isPlain(const QString &s)
{
    for (QChar c : s)
        if (c < u' ' || c >= QChar(0x7F) || c == u'\'')
            return false;
    return true;
}

// The data log's form of a field's text: control characters, the apostrophe
// and the backslash as "\\x" and two upper-case hex digits.
QString logForm(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == u'\'' || u == u'\\')
            out += QStringLiteral("\\x") +
                   QStringLiteral("%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

void checkFrame(const QByteArray &collected)
{
    const QList<QByteArray> texts = TesterReplyTexts(collected);
    for (const QByteArray &text : texts) {
        check(collected.contains(text));
        check(!text.contains(kTesterCr));
        check(!text.contains(kTesterEsc));
    }
    // Frames, broken frames and an unended one, in order, each at an ESC.
    const TesterFrameScan scan = ScanTesterFrames(collected);
    QList<qsizetype> starts;
    for (const TesterReplyFrame &f : scan.frames)
        starts << f.start;
    starts += scan.bad;
    std::sort(starts.begin(), starts.end());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        check(collected.at(starts[i]) == kTesterEsc);
        check(i == 0 || starts[i] > starts[i - 1]);
        check(scan.rest < 0 || starts[i] < scan.rest);
    }
    check(scan.rest < 0 || collected.at(scan.rest) == kTesterEsc);
    // What the link makes of each frame: a record or a status is a read
    // reply with a field of its own; a refusal is plain.
    for (const QByteArray &text : texts) {
        const TesterReplyKind kind = KindOfTesterReply(text);
        if (kind != TesterReplyKind::Plain)
            check(ClassifyTesterReply(text).parse);
        if (kind == TesterReplyKind::Record)
            check(HasRecordOnlyField(text) && IsRecordText(text));
        if (kind == TesterReplyKind::Status)
            check(HasStatusField(text));
    }
}

void checkRecord(const QByteArray &text)
{
    const TestRecord record = ParseTestRecord(text);
    constexpr int digits[TestRecord::Count] = {0, 0, 5, -1, 5, 1, 4, 4, 4, 5,
                                               5, 5, 5, 5,  5, 5, 5, 5, 5, 4};
    for (int i = 0; i < TestRecord::Count; ++i) {
        if (record.unreadable[i]) {
            check(record.f[i].isEmpty());
            continue;
        }
        check(!record.f[i].isEmpty() && isPlain(record.f[i]));
        if (digits[i] > 0)
            check(isDigits(record.f[i], digits[i]));
    }
    const QString &sts = record[TestRecord::STS];
    if (record.readable(TestRecord::STS)) {
        check(sts.size() == 6);
        check(record.passed ? isDigits(sts, 6) : sts.startsWith(u'-') && isDigits(sts.mid(1), 5));
    } else {
        check(!record.passed);
    }
    check(record.module() >= 0 && record.module() <= 0xFFFFFFFF);

    const QString line = record.ListLine();
    // TME is shown as received: a double quote is as plain as any other.
    check(isPlain(line));
    check(line.endsWith(record.verdict()));
    const QString log = record.LogText();
    if (record.complete()) {
        check(log.count(u'\'') == TestRecord::Count - 1);
        for (const QString &pair : log.split(u'\''))
            check(pair.size() > 4 && pair.at(3) == u'=' && isPlain(pair));
    }
    // One line of twenty pairs, whatever the fields hold.
    check(log.count(u'\'') == TestRecord::Count - 1);
    check(std::none_of(log.begin(), log.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    }));
    // Nothing the tester sent for a field is lost from the log: it is there
    // in the log's escaped form.
    for (int i = 0; i < TestRecord::Count; ++i)
        if (record.unreadable[i])
            check(log.contains(logForm(record.received[i])));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int seq = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The input as what the port collected.
    checkFrame(rest);
    // The input as a reply text, framed as the tester would: taken back
    // whole, whatever the sequence, with an LF after it too (by a command
    // unless it is a whole record, which answers no command); not without its
    // end or with a wrong checksum. A text holding an ESC is two frames run
    // together, never one reply.
    if (rest.size() <= kTesterMaxText && !rest.contains(kTesterCr)) {
        const QByteArray frame = BuildTesterFrame(rest, qint16(rest.size()), qint16(seq));
        if (rest.contains(kTesterEsc)) {
            check(!TesterReplyTexts(frame).contains(rest));
        } else {
            check(TesterReplyTexts(frame).value(0) == rest);
            check(TesterReplyTexts(frame + "\n ").value(0) == rest);
            check(TesterReplyTexts(frame.chopped(1)).isEmpty());
            // Noise before a frame, a lone ESC included, never spoils it.
            for (const QByteArray &noise : {QByteArray("\x1b"),
                                            QByteArray("\x1b"
                                                       "0\r"),
                                            QByteArray("x\r\n"), frame.left(frame.size() / 2)})
                check(TesterReplyTexts(noise + frame).value(0) == rest);
            QByteArray wrong = frame;
            wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == '0' ? '1' : '0';
            check(TesterReplyTexts(wrong).isEmpty());
        }
        checkFrame(frame.left(frame.size() / 2) + frame.mid(frame.size() / 2 + 1));
    }

    const ReplyClass c = ClassifyTesterReply(rest);
    check((c.code == TesterReply::Accepted) == rest.startsWith("AOK"));
    check(c.code != TesterReply::Unknown || rest.startsWith("???"));
    if (c.code == TesterReply::BadFrame || c.code == TesterReply::NotReady)
        check(rest.startsWith("!!!0") && !c.parse);
    check(c.parse ==
          (rest.startsWith("AOK") || (rest.startsWith("!!!") && c.code == TesterReply::Failed)));

    const TesterStatus s = ParseTesterStatus(rest);
    check(!s.STA.isEmpty() && !s.MS1.isEmpty() && !s.MS4.isEmpty() && s.MS4.size() <= 4);
    check(s.storedRecords() >= 0 && s.storedRecords() <= 0xFFFFFFFF);
    TesterLamp(s.STA);
    for (int m = 1; m <= 4; ++m)
        ModuleLamp(s.ms(m));
    for (const char *tag : {"STA", "DEV", "LOG", "TME"})
        check(!TesterField(rest, tag).contains(u','));

    checkRecord(rest);
    // The input's pieces as the twenty fields of a record reply, so that
    // records that are nearly right come up often.
    const QList<QByteArray> pieces = rest.split(',');
    QByteArray record = "AOK";
    static const char *const tags[TestRecord::Count] = {
        "TME", "DAT", "SSN", "STS", "BSN", "MOD", "LVC", "TVC", "MVC", "LIC",
        "TIC", "MIC", "LBV", "TBV", "MBV", "DCR", "PCR", "DBV", "PBV", "CCR"};
    for (int i = 0; i < TestRecord::Count; ++i)
        record += QByteArray(",") + tags[i] + '=' + pieces.value(i);
    checkRecord(record);
    return 0;
}
