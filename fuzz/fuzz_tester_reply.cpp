// The tester's replies: a reply counts only as one whole frame with the right
// length, checksum and sequence; a test record is taken only with all twenty
// fields well-formed, and what it shows and logs is plain text.
#include "fuzz_support.h"
#include "tester_protocol.h"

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

void checkFrame(const QByteArray &collected, int seq)
{
    QByteArray text = "untouched";
    if (!CheckTesterReply(collected, seq, text)) {
        check(text == "untouched");
        return;
    }
    // the frame that the text and sequence make, hex digits in either case
    const QByteArray frame = BuildTesterFrame(text, qint16(text.size()), qint16(seq & 0xFF));
    check(text.size() <= kTesterMaxText);
    check(collected.size() == frame.size());
    check(collected.mid(6, text.size()) == text);
    check(collected.left(6).toUpper() == frame.left(6));
    check(collected.right(3).toUpper() == frame.right(3));
}

void checkRecord(const QByteArray &text)
{
    TestRecord record;
    record.f.fill(QStringLiteral("old"));
    if (!ParseTestRecord(text, record)) {
        for (const QString &v : record.f)
            check(v == QLatin1String("old"));
        return;
    }
    for (const QString &v : record.f)
        check(!v.isEmpty() && isPlain(v));
    constexpr int digits[TestRecord::Count] = {0, 0, 5, -1, 5, 1, 4, 4, 4, 5,
                                               5, 5, 5, 5,  5, 5, 5, 5, 5, 4};
    for (int i = 0; i < TestRecord::Count; ++i)
        if (digits[i] > 0)
            check(isDigits(record.f[i], digits[i]));
    const QString &sts = record[TestRecord::STS];
    check(sts.size() == 6);
    check(record.passed ? isDigits(sts, 6) : sts.startsWith(u'-') && isDigits(sts.mid(1), 5));
    check(record.module() >= 0 && record.module() <= 0xFFFFFFFF);

    const QString line = record.ListLine();
    // TME is shown as received: a double quote is as plain as any other.
    check(isPlain(line));
    check(line.endsWith(record.verdict()));
    const QString log = record.LogText();
    check(log.count(u'\'') == TestRecord::Count - 1);
    for (const QString &pair : log.split(u'\''))
        check(pair.size() > 4 && pair.at(3) == u'=' && isPlain(pair));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int seq = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The input as what the port collected.
    checkFrame(rest, seq);
    // The input as a reply text, framed as the tester would: taken back whole,
    // and with any other sequence, or a byte more or less, not at all.
    if (rest.size() <= kTesterMaxText) {
        const QByteArray frame = BuildTesterFrame(rest, qint16(rest.size()), qint16(seq));
        QByteArray text;
        check(CheckTesterReply(frame, seq, text) && text == rest);
        check(!CheckTesterReply(frame, seq + 1, text));
        check(!CheckTesterReply(frame + char(kTesterCr), seq, text));
        check(!CheckTesterReply(frame.chopped(1), seq, text));
        checkFrame(frame.left(frame.size() / 2) + frame.mid(frame.size() / 2 + 1), seq);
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
