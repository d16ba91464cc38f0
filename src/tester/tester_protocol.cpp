#include "tester_protocol.h"

#include "numbers.h"

#include <algorithm>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A fixed-width hex field of a frame; -1 when it is not all hex digits.
int hexNumber(const QByteArray &b, int from, int digits)
{
    if (from < 0 || from + digits > b.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexValue(b[from + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// Zero-padded decimal of a checked hex field.
QString decimal(const QString &hex, int digits)
{
    return QStringLiteral("%1").arg(hex.toUInt(nullptr, 16), digits, 10, QLatin1Char('0'));
}

// A raw text field goes into the log line as it stands: it must not split the
// line ("'", control characters) nor change in the file (non-ASCII).
bool isPlainText(const QString &s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c >= u' ' && c < QChar(0x7F) && c != u'\''; });
}

// A field's text in the log line: a character that would split the line or
// its pairs (a control character, "'") and the escape's own backslash become
// "\x" and two upper-case hex digits, so every record stays one line of 20
// pairs and its text can be read back; all else stays as received.
QString logEscaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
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

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

} // namespace

qint16 TesterChecksum(const QByteArray &sText, qint16 iLen)
{
    const int n = std::clamp<int>(iLen, 0, sText.size());
    unsigned sum = 0;
    for (int i = 0; i < n; ++i)
        sum = (sum + quint8(sText[i])) & 0xFF;
    return qint16(sum);
}

QString HexPad(qint16 iValue, qint16 iWidth)
{
    const QString digits =
        QStringLiteral("%1").arg(quint16(iValue), 7, 16, QLatin1Char('0')).toUpper();
    return digits.right(std::clamp<int>(iWidth, 0, 7));
}

QByteArray BuildTesterFrame(const QByteArray &sCommand, qint16 iLen, qint16 seq)
{
    QByteArray frame;
    frame.reserve(sCommand.size() + 9);
    frame.append(kTesterEsc);
    frame.append(HexPad(seq, 2).toLatin1());
    frame.append(HexPad(iLen, 3).toLatin1());
    frame.append(sCommand);
    frame.append(HexPad(TesterChecksum(sCommand, iLen), 2).toLatin1());
    frame.append(kTesterCr);
    return frame;
}

ReplyFor ReplyForCommand(const QString &sCmd)
{
    if (sCmd == QLatin1String("STS"))
        return ReplyFor::Status;
    if (sCmd == QLatin1String("LOG"))
        return ReplyFor::Record;
    return ReplyFor::Command;
}

TesterFrameScan ScanTesterFrames(const QByteArray &collected)
{
    TesterFrameScan scan;
    qsizetype start = collected.indexOf(kTesterEsc);
    while (start >= 0) {
        const qsizetype next = collected.indexOf(kTesterEsc, start + 1);
        const qsizetype from = start + 6;
        const qsizetype end = collected.indexOf(kTesterCr, from);
        if (end < 0 && next < 0) {
            scan.rest = start;
            break;
        }
        // An ESC before the end starts another frame: this one lost its end.
        if (end < 0 || (next >= 0 && next < end)) {
            scan.bad.append(start);
            start = next;
            continue;
        }
        const qsizetype sumAt = end - 2;
        bool whole = false;
        if (sumAt >= from) {
            const QByteArray text = collected.mid(from, sumAt - from);
            unsigned sum = 0;
            for (char c : text)
                sum = (sum + quint8(c)) & 0xFF;
            if (hexNumber(collected, int(sumAt), 2) == int(sum)) {
                scan.frames.append(
                    {text, hexNumber(collected, int(start + 1), 2), start, end + 1 - start});
                whole = true;
            }
        }
        if (!whole)
            scan.bad.append(start);
        start = collected.indexOf(kTesterEsc, end + 1);
    }
    return scan;
}

QList<QByteArray> TesterReplyTexts(const QByteArray &collected)
{
    QList<QByteArray> texts;
    for (const TesterReplyFrame &frame : ScanTesterFrames(collected).frames)
        texts.append(frame.text);
    return texts;
}

ReplyClass ClassifyTesterReply(const QByteArray &text)
{
    const QByteArray status = text.left(3);
    if (status == "AOK")
        return {TesterReply::Accepted, true};
    if (status == "???")
        return {TesterReply::Unknown, false};
    if (status == "!!!") {
        const QByteArray code = text.mid(3, 2);
        if (code == "01")
            return {TesterReply::BadFrame, false};
        if (code == "02")
            return {TesterReply::NotReady, false};
        return {TesterReply::Failed, true};
    }
    return {TesterReply::Failed, false};
}

QString TesterField(const QByteArray &text, const char *tag, int fixedWidth)
{
    // Tags are sought after the reply status, as in the whole frame from the
    // status's last character on.
    const int p = text.indexOf(tag, 2);
    if (p < 0)
        return QString();
    const int from = p + 4;
    if (from > text.size())
        return QString();
    if (fixedWidth > 0)
        return QString::fromLatin1(text.mid(from, fixedWidth));
    int end = text.indexOf(',', p);
    if (end < 0)
        end = text.size();
    return QString::fromLatin1(text.mid(from, std::max(0, end - from)));
}

namespace {
const char *const kStatusTags[] = {"STA", "DEV", "LGI", "LGO", "LOG", "MS1", "MS2", "MS3", "MS4"};
const char *const kRecordTags[] = {"TME", "DAT", "SSN", "STS", "BSN", "MOD", "LVC",
                                   "TVC", "MVC", "LIC", "TIC", "MIC", "LBV", "TBV",
                                   "MBV", "DCR", "PCR", "DBV", "PBV", "CCR"};
// The record's tags that no status and no command's configuration, data
// block or time carries.
const char *const kRecordOnlyTags[] = {"STS", "BSN", "MOD", "TVC", "TIC", "TBV",
                                       "DCR", "PCR", "DBV", "PBV", "CCR"};

// How many fields begin with one of `tags`: right after the reply status
// ("AOK", or "!!!" and its code) or right after a ",", with its separator
// following.
template <size_t N> int fieldsOf(const QByteArray &text, const char *const (&tags)[N])
{
    const auto at = [&](qsizetype p) {
        if (p + 3 >= text.size())
            return false;
        for (const char *tag : tags)
            if (text.mid(p, 3) == tag)
                return true;
        return false;
    };
    int n = 0;
    if (at(3) || (text.startsWith("!!!") && at(5)))
        ++n;
    for (qsizetype p = text.indexOf(','); p >= 0; p = text.indexOf(',', p + 1))
        if (at(p + 1))
            ++n;
    return n;
}
} // namespace

bool HasStatusField(const QByteArray &text) { return fieldsOf(text, kStatusTags) > 0; }

bool IsRecordText(const QByteArray &text) { return fieldsOf(text, kRecordTags) > 0; }

bool HasRecordOnlyField(const QByteArray &text) { return fieldsOf(text, kRecordOnlyTags) > 0; }

TesterReplyKind KindOfTesterReply(const QByteArray &text)
{
    if (!ClassifyTesterReply(text).parse)
        return TesterReplyKind::Plain;
    const int status = fieldsOf(text, kStatusTags);
    if (HasRecordOnlyField(text) && fieldsOf(text, kRecordTags) > status)
        return TesterReplyKind::Record;
    return status > 0 ? TesterReplyKind::Status : TesterReplyKind::Plain;
}

bool IsHexField(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && hexValue(char(c.unicode())) >= 0;
    });
}

qint64 TesterStatus::storedRecords() const
{
    return IsHexField(LOG) ? qint64(LOG.toUInt(nullptr, 16)) : 0;
}

TesterStatus ParseTesterStatus(const QByteArray &text)
{
    TesterStatus s;
    s.STA = TesterField(text, "STA");
    s.DEV = TesterField(text, "DEV");
    s.LGI = TesterField(text, "LGI");
    s.LGO = TesterField(text, "LGO");
    s.LOG = TesterField(text, "LOG");
    s.MS1 = TesterField(text, "MS1");
    s.MS2 = TesterField(text, "MS2");
    s.MS3 = TesterField(text, "MS3");
    s.MS4 = TesterField(text, "MS4", 4);
    const QString unknown = QStringLiteral("9");
    for (QString *v : {&s.STA, &s.MS1, &s.MS2, &s.MS3, &s.MS4})
        if (v->isEmpty())
            *v = unknown;
    return s;
}

Lamp TesterLamp(const QString &sta)
{
    // The state is read as any number in a text: blanks skipped, its leading
    // number. A text without one names no state.
    if (!StartsWithNumber(sta))
        return {true, kWhite, QStringLiteral("?")};
    const double state = Val(sta);
    if (state == 0)
        return {true, kYellow, QStringLiteral("Idle")};
    if (state == 1 || state == 3)
        return {true, kGreen, QStringLiteral("Test")};
    if (state == 2 || state == 4)
        return {true, kGreen, QStringLiteral("Verify")};
    if (state == 9)
        return {true, kWhite, QStringLiteral("?")};
    // Any other value, one too large for any integer included.
    return {};
}

Lamp ModuleLamp(const QString &ms)
{
    if (!IsHexField(ms))
        return {true, kWhite, QStringLiteral("?")};
    switch (ms.toUInt(nullptr, 16)) {
    case 0:
        return {true, kYellow, QStringLiteral("Idle")};
    case 1:
        return {true, kBlue, QStringLiteral("Test")};
    case 2:
        return {true, kGreen, QStringLiteral("Done")};
    case 9:
        return {true, kWhite, QStringLiteral("?")};
    default:
        return {true, kRed, QStringLiteral("Error")};
    }
}

namespace {
struct FieldSpec {
    const char *tag;
    const char *logKey;
    int digits; // decimal digits of a hex field; 0 raw text, -1 the record status
};
// In the order of TestRecord::Field.
constexpr FieldSpec kFields[TestRecord::Count] = {
    {"TME", "TME=", 0}, {"DAT", "DAT=", 0}, {"SSN", "GSN=", 5}, {"STS", "STS=", -1},
    {"BSN", "BSN=", 5}, {"MOD", "MOD=", 1}, {"LVC", "LVC=", 4}, {"TVC", "TVC=", 4},
    {"MVC", "MVC=", 4}, {"LIC", "LIC=", 5}, {"TIC", "TIC=", 5}, {"MIC", "MIC=", 5},
    {"LBV", "LBV=", 5}, {"TBV", "TBV=", 5}, {"MBV", "MBV=", 5}, {"DCR", "DCR=", 5},
    {"PCR", "PCR=", 5}, {"DBV", "DBV=", 5}, {"PBV", "PBV=", 5}, {"CCR", "CCR=", 4},
};
// The order of the pairs in the log record.
constexpr TestRecord::Field kLogOrder[TestRecord::Count] = {
    TestRecord::DAT, TestRecord::TME, TestRecord::SSN, TestRecord::BSN, TestRecord::MOD,
    TestRecord::STS, TestRecord::LVC, TestRecord::TVC, TestRecord::MVC, TestRecord::LIC,
    TestRecord::TIC, TestRecord::MIC, TestRecord::LBV, TestRecord::TBV, TestRecord::MBV,
    TestRecord::DCR, TestRecord::PCR, TestRecord::DBV, TestRecord::PBV, TestRecord::CCR,
};
} // namespace

qint64 TestRecord::module() const { return f[MOD].toLongLong(); }

bool TestRecord::complete() const
{
    return std::none_of(unreadable.begin(), unreadable.end(), [](bool u) { return u; });
}

QStringList TestRecord::unreadableTags() const
{
    QStringList tags;
    for (int i = 0; i < Count; ++i)
        if (unreadable[i])
            tags << QLatin1String(kFields[i].tag);
    return tags;
}

TestRecord ParseTestRecord(const QByteArray &text)
{
    TestRecord r;
    for (int i = 0; i < TestRecord::Count; ++i) {
        const FieldSpec &spec = kFields[i];
        const bool last = i == TestRecord::CCR;
        const QString raw = TesterField(text, spec.tag, last ? 4 : 0);
        r.received[i] = raw;
        bool ok = false;
        if (spec.digits == 0) {
            ok = isPlainText(raw);
            if (ok)
                r.f[i] = raw;
        } else if (IsHexField(raw) && (!last || raw.size() == 4)) {
            const uint u = raw.toUInt(nullptr, 16);
            if (spec.digits > 0) {
                ok = true;
                r.f[i] = decimal(raw, spec.digits);
            } else if (u <= 0xFFFF) {
                // The status is a 16-bit word, negative from 8000 on; a wider
                // value is no status, and a record never passes on a guess.
                ok = true;
                r.passed = u <= 32767;
                r.f[i] = r.passed ? QStringLiteral("%1").arg(u, 6, 10, QLatin1Char('0'))
                                  : QStringLiteral("-%1").arg(65536 - u, 5, 10, QLatin1Char('0'));
            }
        }
        r.unreadable[i] = !ok;
    }
    return r;
}

QString TestRecord::ListLine() const
{
    const auto gap = [](int n) { return QString(n, u' '); };
    // Column widths of the fields the list shows.
    const auto col = [this](Field i, int width) {
        return unreadable[i] ? QString(width, u' ') : f[i];
    };
    return col(TME, 8) + gap(3) + col(MOD, 1) + gap(4) + col(SSN, 5) + gap(2) + col(BSN, 5) +
           gap(2) + col(LVC, 4) + gap(3) + col(MVC, 4) + gap(3) + col(LIC, 5) + gap(3) +
           col(MIC, 5) + gap(3) + col(CCR, 4) + gap(3) + col(STS, 6) + gap(2) + verdict();
}

QString TestRecord::LogText() const
{
    QString text;
    for (int i = 0; i < Count; ++i) {
        if (i > 0)
            text += u'\'';
        const Field field = kLogOrder[i];
        text += QLatin1String(kFields[field].logKey) +
                logEscaped(unreadable[field] ? received[field] : f[field]);
    }
    return text;
}

QString ResultsHeader()
{
    return QStringLiteral("Time     Module Ser#   Bad#   LVC    MVC    LIC     MIC     CCR    "
                          "Status  P/F");
}
