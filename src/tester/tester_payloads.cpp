/*
 * Builds the texts of the tester's configuration and data-block commands, and runs the checks
 * Start makes before sending them. StartCheckFailure checks everything BuildCteCommand and
 * BuildWebCommand will send: the scaled limits (through the same ScaleLimit), the serial number,
 * the typed currents, the test mode and the first kWebByteCount image entries. ScaleLimit writes
 * "0" back into an empty configuration field, so both the check and the builder can change
 * `config`. The kScaled table ties each command key to its member, its display name and its
 * factor.
 */
#include "tester_payloads.h"

#include "clock.h"
#include "flash_table.h"
#include "numbers.h"

#include <cmath>

namespace {

// One scaled command field: its key including "=", the name that messages show, the member holding
// the typed text, and the multiplier ScaleLimit applies.
struct ScaledField {
    const char *key;
    const char *name;
    QString TestConfiguration::*value;
    qint16 factor;
};

// The scaled fields of the configuration command, by key.
const ScaledField kScaled[] = {
    {"LBV=", "Minimum Battery Voltage", &TestConfiguration::MinBatteryVoltage, 1000},
    {"NBV=", "Test Voltage", &TestConfiguration::TestVoltage, 1000},
    {"MBV=", "Maximum Battery Voltage", &TestConfiguration::MaxBatteryVoltage, 1000},
    {"MCC=", "Maximum Charge Current", &TestConfiguration::MaxChargeCurrent, 100},
    {"MDC=", "Maximum Discharge Current", &TestConfiguration::MaxDischargeCurrent, 100},
    {"LVC=", "Minimum Vcc Pass Voltage", &TestConfiguration::MinVccPassVoltage, 1000},
    {"MVC=", "Maximum Vcc Pass Voltage", &TestConfiguration::MaxVccPassVoltage, 1000},
};

// Linear search by key contents; callers pass only keys listed in kScaled.
const ScaledField &scaled(const char *key)
{
    for (const ScaledField &f : kScaled)
        if (qstrcmp(f.key, key) == 0)
            return f;
    Q_UNREACHABLE();
}

// A text sent as typed must not add fields (",") or end the frame (CR).
bool IsPlainFieldText(const QString &text)
{
    // Only printable ASCII 0x20 to 0x7E, minus ",", passes, which also excludes CR and any
    // non-ASCII character; an empty text passes.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u',')
            return false;
    return true;
}

// Exactly two hex digits, in either case.
bool IsHexByte(const QString &text)
{
    if (text.size() != 2)
        return false;
    for (QChar c : text)
        if (!c.isDigit() && !(c >= u'A' && c <= u'F') && !(c >= u'a' && c <= u'f'))
            return false;
    return true;
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// The text is trimmed only for the test and the product, so " 4.2 " with factor 1000 gives "4200"
// while sValue keeps its blanks.
bool ScaleLimit(QString &sValue, qint16 iFactor, QString &scaled)
{
    if (sValue.isEmpty())
        sValue = QStringLiteral("0");
    const QString t = sValue.trimmed();
    if (!IsNumeric(t) || t.startsWith(u'&'))
        return false;
    const double product = Val(t) * iFactor;
    // A product that overflowed to infinity is refused, and `scaled` is left unchanged.
    if (!std::isfinite(product))
        return false;
    scaled = NumText(product);
    return true;
}

// The text is built in `out` and copied to `text` only on success, so a failure leaves `text`
// unchanged; empty scaled fields converted before the failure stay "0" in `config`.
bool BuildCteCommand(TestConfiguration &config, const Clock &clock, QString &text,
                     QString *failedName)
{
    QString out = QStringLiteral("CTEDEV=vk4410A");
    auto add = [&out](const char *key, const QString &value) {
        out += u',';
        out += QLatin1String(key);
        out += value;
    };
    auto addScaled = [&](const char *key) {
        const ScaledField &f = scaled(key);
        QString value;
        if (!ScaleLimit(config.*f.value, f.factor, value)) {
            if (failedName)
                *failedName = QString::fromLatin1(f.name);
            return false;
        }
        add(key, value);
        return true;
    };

    // The || chain stops at the first failing key, so `failedName` names the earliest field in
    // command order.
    if (!addScaled("LBV=") || !addScaled("NBV=") || !addScaled("MBV=") || !addScaled("MCC=") ||
        !addScaled("MDC="))
        return false;
    add("SSN=", config.StartingSerialNumber);
    if (!addScaled("LVC=") || !addScaled("MVC="))
        return false;
    add("LIC=", config.MinIccPassCurrent);
    add("MIC=", config.MaxIccPassCurrent);
    // KTO= is always sent with an empty value.
    add("KTO=", QString());
    add("SSE=", flag(config.SerialSkipOnError));
    add("TMO=", config.TestMode);
    add("KAT=", flag(config.KatEnable));
    // Fixed separators, whatever the desktop's regional settings say.
    const QDateTime now = clock.now();
    add("DTE=", now.date().toString(QStringLiteral("yy/MM/dd")));
    add("TME=", now.time().toString(QStringLiteral("HH:mm:ss")));
    add("PDC=", QStringLiteral("0"));
    // PEM is a bit mask with bit i for module index i; for example, modules at indices 0 and 2
    // give 1 + 4 = 5.
    int modules = 0;
    for (int i = 0; i < 4; ++i)
        if (config.ModuleEnable[i])
            modules += 1 << i;
    add("PEM=", QString::number(modules));
    // TEN adds 1 for the Vcc test and 2 for the Icc test, so both enabled gives 3.
    add("TEN=", QString::number((config.VccTestEnable ? 1 : 0) + (config.IccTestEnable ? 2 : 0)));
    add("LED=", flag(config.LedTestEnable));
    text = out;
    return true;
}

// For example, start 0 and count 2 over entries "0A" and "FF" give "WEBADD=0,BYT=2,DAT=0AFF". An
// address outside the image adds nothing, so DAT can be shorter than twice BYT.
QString BuildWebCommand(const QVector<QString> &flashImage, int iStartAddr, int vCount)
{
    QString out = QStringLiteral("WEBADD=%1,BYT=%2,DAT=").arg(iStartAddr).arg(vCount);
    for (int a = iStartAddr; a < iStartAddr + vCount; ++a)
        out += a >= 0 && a < flashImage.size() ? flashImage[a] : QString();
    return out;
}

// The order of the checks decides which single message is returned: scaled fields in table order,
// then the serial number, the typed currents, the test mode, and finally the image.
QString StartCheckFailure(TestConfiguration &config, const QVector<QString> &flashImage)
{
    for (const ScaledField &f : kScaled) {
        QString ignored;
        // This call is made only for its verdict, but it still turns an empty field into "0" in
        // `config`.
        if (!ScaleLimit(config.*f.value, f.factor, ignored))
            return QStringLiteral("\"%1\" is not a number: \"%2\". No test configuration was sent "
                                  "to the tester.")
                .arg(QString::fromLatin1(f.name), config.*f.value);
    }
    const QString serial = StartingSerialFailure(config);
    if (!serial.isEmpty())
        return serial;
    // These entries hold references into `config`, so the values tested are the stored ones.
    const struct {
        const char *name;
        const QString &value;
    } typed[] = {{"Minimum Icc Pass Current", config.MinIccPassCurrent},
                 {"Maximum Icc Pass Current", config.MaxIccPassCurrent}};
    for (const auto &t : typed)
        if (!IsPlainFieldText(t.value))
            return QStringLiteral("\"%1\" may hold only printable characters and no \",\". "
                                  "No test configuration was sent to the tester.")
                .arg(QString::fromLatin1(t.name));
    const QString testMode = TestModeCheckFailure(config);
    if (!testMode.isEmpty())
        return testMode;
    // Each address below kWebByteCount must exist and hold two hex digits. The first failing
    // address is reported, named by its flash constant when one is placed there.
    for (int a = 0; a < kWebByteCount; ++a) {
        if (a < flashImage.size() && IsHexByte(flashImage[a]))
            continue;
        if (const FlashConstant *c = FlashConstantAtAddress(a))
            return QStringLiteral("The data-flash image has no valid byte at address %1: \"%2\" "
                                  "was not put into it. Correct the value or load another test "
                                  "plan. No test configuration was sent to the tester.")
                .arg(a)
                .arg(QString::fromLatin1(c->name));
        return QStringLiteral(
                   "The data-flash image has no valid byte at address %1. "
                   "Load a test plan first. No test configuration was sent to the tester.")
            .arg(a);
    }
    return QString();
}

bool IsStartingSerial(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The limit is tested after each digit, so `value` never exceeds ten times kMaxSerialNumber
    // plus 9 and cannot overflow quint64. Leading zeros are kept harmlessly: "0004" reads as 4.
    quint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
        if (value > kMaxSerialNumber)
            return false;
    }
    return true;
}

QString StartingSerialFailure(const TestConfiguration &config)
{
    // The tester numbers from 1 when it cannot read the number; nothing but
    // a number it can take may go out.
    if (IsStartingSerial(config.StartingSerialNumber))
        return QString();
    return QStringLiteral("The Starting Serial Number must be a whole number from 0 to %1, "
                          "not \"%2\". No test configuration was sent to the tester.")
        .arg(kMaxSerialNumber)
        .arg(config.StartingSerialNumber);
}

// The comparison is exact, so " 1" and "01" are both refused.
QString TestModeCheckFailure(const TestConfiguration &config)
{
    // Anything else would reach the tester as it stands, extra fields included.
    for (const char *mode : {"1", "2", "3", "4"})
        if (config.TestMode == QLatin1String(mode))
            return QString();
    return QStringLiteral("The test mode must be 1, 2, 3 or 4, not \"%1\". "
                          "No test configuration was sent to the tester.")
        .arg(config.TestMode);
}

QString StartingSerialQuestion(const TestConfiguration &config, qint64 highestSerial)
{
    // A negative highest serial means no record has arrived yet, so there is no question. With a
    // highest of 1200, "1200" asks the question and "1201" does not.
    if (highestSerial < 0 || Val(config.StartingSerialNumber) > double(highestSerial))
        return QString();
    return QStringLiteral("The Starting Serial Number \"%1\" is not above %2, the highest serial "
                          "number the tester has given since the program started, so modules "
                          "could be given serial numbers that are already in use.\n\n"
                          "Start from %1 anyway?")
        .arg(config.StartingSerialNumber.trimmed(), QString::number(highestSerial));
}
