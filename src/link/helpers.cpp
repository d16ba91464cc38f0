/*
 * Turns typed hex or decimal text into the high and low bytes of a 16-bit word, formats numbers as
 * upper-case hex, packs and unpacks SBS dates, and positions or selects in widgets. The three text
 * converters share one contract: 0 for success, 1 for a rejected text.
 */
#include "helpers.h"

#include "numbers.h"

#include <QAbstractSpinBox>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

qint16 HexByteValue(const QString &sHex)
{
    // Empty text skips the loop and yields 0.
    if (sHex.size() > 2)
        return -1;
    qint16 value = 0;
    for (QChar c : sHex) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return -1;
        // With at most two digits the value stays within 0..255, so the qint16 cannot overflow.
        value = qint16(value * 16 + d);
    }
    return value;
}

int HexTextToBytes(const QString &sHex, qint16 &iMSData, qint16 &iLSData)
{
    const int n = sHex.size();
    if (n == 0 || n > 4)
        return 1;
    QString high;
    QString low;
    // Short texts are left-padded to four digits: "ABC" gives high "0A" and low "BC", so 0x0A and
    // 0xBC.
    switch (n) {
    case 1:
        low = QStringLiteral("0") + sHex;
        break;
    case 2:
        low = sHex;
        break;
    case 3:
        high = QStringLiteral("0") + sHex.left(1);
        low = sHex.mid(1, 2);
        break;
    default:
        high = sHex.left(2);
        low = sHex.mid(2, 2);
        break;
    }
    // One or two digits leave the high byte 0 without parsing the empty high text.
    iMSData = n <= 2 ? 0 : HexByteValue(high);
    if (iMSData < 0) {
        iMSData = 0;
        return 1;
    }
    iLSData = HexByteValue(low);
    if (iLSData < 0) {
        iLSData = 0;
        return 1;
    }
    return 0;
}

int DecTextToBytes(const QString &text, qint16 &iMSData, qint16 &iLSData)
{
    const double v = Val(text);
    // The negated test also rejects NaN, which a plain range test would let through.
    if (!(v >= 0 && v <= 65535))
        return 1;
    if (!IsNumeric(text))
        return 1;
    const qint32 word = CLng(v);
    iLSData = qint16(word & 0xFF);
    iMSData = qint16((word >> 8) & 0xFF);
    return 0;
}

int SignedDecTextToBytes(const QString &text, qint16 &iMSData, qint16 &iLSData)
{
    const double v = Val(text);
    if (!(v >= -32768 && v <= 32767))
        return 1;
    if (!IsNumeric(text))
        return 1;
    // Negative values become their 16-bit two's complement: -1 gives 65535, so bytes 0xFF and
    // 0xFF; floor makes -1.5 give 65534.
    const qint32 word = v < 0 ? qint32(std::floor(v)) + 65536 : CLng(v);
    iLSData = qint16(word & 0xFF);
    iMSData = qint16((word >> 8) & 0xFF);
    return 0;
}

static QString hexDigits(qint64 v)
{
    // Negative values are cut to 32 bits, so -1 prints as FFFFFFFF.
    if (v < 0)
        v &= 0xFFFFFFFFLL;
    return QString::number(v, 16).toUpper();
}

QString Hex2(qint64 vValue) { return hexDigits(vValue).rightJustified(2, u'0'); }
QString Hex4(qint64 vValue) { return hexDigits(vValue).rightJustified(4, u'0'); }
QString Hex2(double vValue) { return Hex2(qint64(CLng(vValue))); }
QString Hex4(double vValue) { return Hex4(qint64(CLng(vValue))); }

QString DecodeDate(qint32 lDate)
{
    // Example: 10785 = 21*512 + 1*32 + 1 decodes to 2001-01-01; month is clamped to 1..12 and day
    // 0 becomes 1.
    const qint32 year = ((lDate / 512) & 127) + 1980;
    qint32 month = (lDate / 32) & 15;
    qint32 day = lDate & 31;
    if (month < 1)
        month = 1;
    if (month > 12)
        month = 12;
    if (day == 0)
        day = 1;
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

qint32 EncodeDate(const QString &sDate)
{
    // Reads fixed positions of a "YYYY-MM-DD" text.
    const double year = Val(sDate.mid(0, 4));
    const double month = Val(sDate.mid(5, 2));
    const double day = Val(sDate.mid(8, 2));
    const double packed = RoundHalfEven((year - 1980) * 512 + month * 32 + day);
    // A value outside 32 bits returns the sentinel rather than wrapping.
    if (!std::isfinite(packed) || packed > 2147483647.0 || packed <= -2147483648.0)
        return kEncodeDateOverflow;
    return qint32(packed);
}

void MidScreen(QWidget *frm)
{
    if (!frm)
        return;
    QScreen *screen = frm->screen() ? frm->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The frame geometry is used so the window's border and title bar are centred too.
    frm->move(area.width() / 2 - frm->frameGeometry().width() / 2 + area.left(),
              area.height() / 2 - frm->frameGeometry().height() / 2 + area.top());
}

void SelectAllText(QWidget *ctl)
{
    // Any other kind of widget is left untouched.
    if (auto *line = qobject_cast<QLineEdit *>(ctl))
        line->selectAll();
    else if (auto *text = qobject_cast<QTextEdit *>(ctl))
        text->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(ctl))
        plain->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(ctl))
        spin->selectAll();
}

void ReportOpenFailure(const QString &device, const QString &reason)
{
    qWarning().noquote() << device + QStringLiteral(": ") + reason;
}
