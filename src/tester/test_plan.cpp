/*
 * Reads and writes the INI test plan. One table of limit keys and one of flag keys map each key to
 * a TestConfiguration member, so the load and the save walk the same keys in the same order.
 * ReadPlan does the read for both the file reader and the in-memory reader: it checks the device
 * name, empties the flash image and row bytes, then fills the grid Value cells from the constants,
 * the image from the fixed values (with a default for each missing one) and the configuration.
 * WriteTestPlan first checks that each configuration text will read back unchanged, then writes
 * all keys in one pass with the row bytes last. The fixed-value addresses, their defaults and the
 * key names are each built once, on first use.
 */
#include "test_plan.h"

#include "default_flash_image.h"
#include "flash_file.h"
#include "flash_grid_access.h"
#include "flash_table.h"
#include "ini_file.h"
#include "read_ini.h"

#include <QRegularExpression>

#include <iterator>

namespace {

const QString kDevice = QStringLiteral("Device");
const QString kConstants = QStringLiteral("Gas Gauge Flash Constants");
const QString kFixed = QStringLiteral("Fixed Values");
const QString kConfig = QStringLiteral("Test Config");
const QString kLimits = QStringLiteral("Test Limits");

struct LimitKey {
    const char *key;
    QString TestConfiguration::*value;
};
// Reader and writer both walk this table in order, so its order is the order of the limit keys in
// a saved plan.
const LimitKey kLimitKeys[] = {
    {"Minimum Battery Voltage", &TestConfiguration::MinBatteryVoltage},
    {"Maximum Battery Voltage", &TestConfiguration::MaxBatteryVoltage},
    {"Maximum Charge Current", &TestConfiguration::MaxChargeCurrent},
    {"Maximum Discharge Current", &TestConfiguration::MaxDischargeCurrent},
    {"Minimum Vcc Pass Voltage", &TestConfiguration::MinVccPassVoltage},
    {"Maximum Vcc Pass Voltage", &TestConfiguration::MaxVccPassVoltage},
    {"Minimum Icc Pass Current", &TestConfiguration::MinIccPassCurrent},
    {"Maximum Icc Pass Current", &TestConfiguration::MaxIccPassCurrent},
};

struct FlagKey {
    const char *key;
    bool TestConfiguration::*value;
};
const FlagKey kFlagKeys[] = {
    {"LED Test Enable", &TestConfiguration::LedTestEnable},
    {"Serial Number Skip On Error", &TestConfiguration::SerialSkipOnError},
    {"Vcc Test Enable", &TestConfiguration::VccTestEnable},
    {"Icc Test Enable", &TestConfiguration::IccTestEnable},
};

// i is zero-based while the key counts from 1, so moduleKey(0) is "Module 1 Enable".
QString moduleKey(int i) { return QStringLiteral("Module %1 Enable").arg(i + 1); }

// Written flags read back as true only because the reader compares with exactly "True".
QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// A System-page text as the plan can give it back: one longer than the
// reader takes is written without the leading zeros that do not count in a
// number ("0000...0012.5" as "12.5"). False, with the reason in `error`,
// when the text would still come back otherwise: still too long, or cut at
// a ";".
bool planValueText(const QString &name, const QString &typed, QString &written, QString &error)
{
    // written always receives a result, either the shortened text or the text as typed, even when
    // the call fails.
    written = typed;
    static const QRegularExpression number(
        QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?$"));
    // Strips the zeros after an optional sign, while the lookahead keeps the last digit before
    // another digit. "-0007" becomes "-7", "0000" becomes "0", and "00.5" becomes "0.5" because a
    // zero before "." is kept.
    static const QRegularExpression zeros(QStringLiteral("^([+-]?)0+(?=[0-9])"));
    // Only an over-long text that is wholly a decimal number is shortened, so a short text keeps
    // its leading zeros.
    if (written.size() > kIniValueChars && number.match(written).hasMatch())
        written.replace(zeros, QStringLiteral("\\1"));
    // Length is checked first, so a text that is both too long and holds ";" reports only the
    // length.
    if (written.size() > kIniValueChars)
        error = QStringLiteral("\"%1\" has more than %2 characters, which a test plan cannot "
                               "give back")
                    .arg(name)
                    .arg(kIniValueChars);
    else if (written.contains(u';'))
        error = QStringLiteral("\"%1\" holds a \";\", after which a test plan gives nothing back")
                    .arg(name);
    // Success means error is still empty, so the caller must pass it in empty.
    return error.isEmpty();
}

// MfrDate's row on the first grid.
constexpr int kMfrDatePage = 0;
// ReadPlan uses this row twice: its bytes are dropped, and its Value cell is set to today's date
// after every other constant.
constexpr int kMfrDateRow = 6;

} // namespace

const std::array<int, kFixedValueCount> &FixedValueAddresses()
{
    // Ascending addresses. The 16 single addresses and the ranges (89 addresses) add up to 105,
    // which the assert checks in debug builds.
    static const std::array<int, kFixedValueCount> addresses = [] {
        std::array<int, kFixedValueCount> a{};
        int n = 0;
        auto add = [&](int from, int to) {
            for (int i = from; i <= to; ++i)
                a[n++] = i;
        };
        for (int single : {39, 51, 52, 68, 69, 76, 80, 82, 86, 87, 94, 95, 102, 103, 108, 109})
            add(single, single);
        add(112, 114);
        add(117, 119);
        add(122, 131);
        add(144, 154);
        add(156, 176);
        for (int single : {181, 192})
            add(single, single);
        add(199, 203);
        add(206, 206);
        add(213, 214);
        add(221, 226);
        add(230, 230);
        add(232, 255);
        Q_ASSERT(n == kFixedValueCount);
        return a;
    }();
    return addresses;
}

const std::array<QString, kFixedValueCount> &FixedValueDefaults()
{
    // Built from the default image, with certain addresses then overwritten. Each entry is the
    // text the image holds at the matching position of FixedValueAddresses.
    static const std::array<QString, kFixedValueCount> defaults = [] {
        QVector<QString> image(256);
        BuildDefaultFlashImage(image, 0);
        // The bytes a tester's plans rely on, whatever the default image says.
        image[39] = QStringLiteral("09");
        image[68] = QStringLiteral("1E");
        image[232] = QStringLiteral("14");
        image[233] = QStringLiteral("05");
        for (int a = 234; a <= 237; ++a)
            image[a] = QStringLiteral("FF");
        for (int a = 241; a <= 255; ++a)
            image[a] = QStringLiteral("FF");
        std::array<QString, kFixedValueCount> d;
        for (int i = 0; i < kFixedValueCount; ++i)
            d[i] = image[FixedValueAddresses()[i]];
        return d;
    }();
    return defaults;
}

namespace {

PlanReadResult ReadPlan(BatchIniReader &ini, const QString &deviceName, const QDate &today,
                        FlashGridAccess &grids, QVector<QString> &flashImage,
                        TestConfiguration &config, QVector<FlashRowBytes> *rowBytes)
{
    // A wrong name returns before anything is touched, so the grids, the image and the
    // configuration keep the previous plan.
    if (ini.read(kDevice, QStringLiteral("Name"), QString()) != deviceName)
        return PlanReadResult::WrongDevice;

    // Bytes of the previous plan must not survive where this one gives none.
    for (int a = 0; a < 256 && a < flashImage.size(); ++a)
        flashImage[a].clear();
    // One empty entry per constant; a row for which the plan gives no bytes stays empty.
    if (rowBytes)
        rowBytes->fill(FlashRowBytes(), kFlashConstants);

    // The constants' names and the fixed values' keys, made once.
    static const QVector<QString> names = [] {
        QVector<QString> n;
        for (const FlashConstant &c : FlashConstants())
            n.append(QString::fromLatin1(c.name));
        return n;
    }();
    static const QVector<QString> addressKeys = [] {
        QVector<QString> k;
        for (int address : FixedValueAddresses())
            k.append(QString::number(address));
        return k;
    }();
    for (int page = 0; page < 3; ++page) {
        // Rows start at 1, and a row with no constant is passed over.
        for (int row = 1; row < grids.rowCount(page); ++row) {
            const FlashConstant *c = FlashConstantAt(page, row);
            if (!c)
                continue;
            // The name's index is the constant's position in FlashConstants(), found by pointer
            // difference, so c must point into that array.
            const QString &name = names[int(c - FlashConstants().data())];
            FlashRowBytes bytes;
            QString text = ReadFlashFileValue(ini, name, bytes);
            if (page == kMfrDatePage && row == kMfrDateRow)
                bytes = FlashRowBytes(); // every load carries its own date
            if (rowBytes && !bytes.isEmpty())
                (*rowBytes)[(page * kFlashRowsPerPage) + row - 1] = bytes;
            grids.setValueText(page, row, text);
            // TestVoltage follows the Pack Configuration row's text through TestVoltageFor.
            if (c->conversion == FlashConversion::PackConfig)
                config.TestVoltage = TestVoltageFor(text);
        }
    }
    // Set after the loop, so it replaces whatever MfrDate value the plan held.
    grids.setValueText(kMfrDatePage, kMfrDateRow, today.toString(QStringLiteral("yyyy-MM-dd")));

    for (int i = 0; i < kFixedValueCount; ++i) {
        const int address = FixedValueAddresses()[i];
        // A missing key yields the default at the same index.
        const QString text = ini.read(kFixed, addressKeys[i], FixedValueDefaults()[i]);
        if (address < flashImage.size())
            flashImage[address] = text.left(2).leftJustified(2, u' ');
    }

    // Missing text keys become empty strings.
    config.TestMode = ini.read(kConfig, QStringLiteral("Test Mode"), QString());
    for (const LimitKey &l : kLimitKeys)
        config.*l.value = ini.read(kLimits, QString::fromLatin1(l.key), QString());
    config.StartingSerialNumber =
        ini.read(kConfig, QStringLiteral("Starting Serial Number"), QString());
    // Set on every load; the plan has no key for it.
    config.KatEnable = true;
    for (int i = 0; i < 4; ++i)
        config.ModuleEnable[i] = ini.read(kConfig, moduleKey(i), QString()) == u"True";
    for (const FlagKey &f : kFlagKeys)
        config.*f.value = ini.read(kConfig, QString::fromLatin1(f.key), QString()) == u"True";
    return PlanReadResult::Loaded;
}

} // namespace

// The reader is flushed whatever the result; on WrongDevice the read stopped before the fixed
// values. A flush failure goes only into writeError, and the read's result is returned either way.
PlanReadResult ReadTestPlan(const QString &path, const QString &deviceName, const QDate &today,
                            FlashGridAccess &grids, QVector<QString> &flashImage,
                            TestConfiguration &config, QString *writeError,
                            QVector<FlashRowBytes> *rowBytes)
{
    // One read of the plan for its two hundred keys; the fixed values it
    // lacks are written into it together at the end.
    BatchIniReader ini(path);
    const PlanReadResult result =
        ReadPlan(ini, deviceName, today, grids, flashImage, config, rowBytes);
    ini.flush(writeError);
    return result;
}

PlanReadResult ReadTestPlanText(const QByteArray &text, const QString &deviceName,
                                const QDate &today, FlashGridAccess &grids,
                                QVector<QString> &flashImage, TestConfiguration &config,
                                QVector<FlashRowBytes> *rowBytes)
{
    // No flush here, since the text has no file behind it.
    BatchIniReader ini(text);
    return ReadPlan(ini, deviceName, today, grids, flashImage, config, rowBytes);
}

bool WriteTestPlan(const QString &path, const QString &deviceName,
                   const QVector<FlashFileRow> &rows, const QVector<QString> &flashImage,
                   const TestConfiguration &config, QString *error)
{
    // The System page's texts first: a plan that could not give one back is
    // not written.
    QString failure;
    // After the first failure the lambda stops checking and returns empty texts. Only the first
    // failing key is reported, in the order Test Mode, limits, Test Voltage, Starting Serial
    // Number, and nothing is written.
    auto configText = [&failure](const QString &name, const QString &typed) {
        QString written;
        if (failure.isEmpty())
            planValueText(name, typed, written, failure);
        return written;
    };
    const QString testMode = configText(QStringLiteral("Test Mode"), config.TestMode);
    QStringList limits;
    for (const LimitKey &l : kLimitKeys)
        limits << configText(QString::fromLatin1(l.key), config.*l.value);
    const QString testVoltage = configText(QStringLiteral("Test Voltage"), config.TestVoltage);
    const QString serial =
        configText(QStringLiteral("Starting Serial Number"), config.StartingSerialNumber);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }

    // Entries follow the order a plan is read in: device, constants, fixed values, then the
    // configuration.
    QList<ProfileEntry> entries;
    entries.append({kDevice, QStringLiteral("Name"), deviceName});
    for (const FlashFileRow &row : rows)
        entries.append({kConstants, row.name, FlashFileValueText(row)});
    for (int address : FixedValueAddresses())
        entries.append({kFixed, QString::number(address),
                        address < flashImage.size() ? flashImage[address] : QString()});
    entries.append({kConfig, QStringLiteral("Test Mode"), testMode});
    // limits was filled in kLimitKeys' order, so index i matches key i.
    for (size_t i = 0; i < std::size(kLimitKeys); ++i)
        entries.append({kLimits, QString::fromLatin1(kLimitKeys[i].key), limits[int(i)]});
    entries.append({kConfig, QStringLiteral("Test Voltage"), testVoltage});
    for (int i = 0; i < 4; ++i)
        entries.append({kConfig, moduleKey(i), flagText(config.ModuleEnable[i])});
    for (const FlagKey &f : kFlagKeys)
        entries.append({kConfig, QString::fromLatin1(f.key), flagText(config.*f.value)});
    entries.append({kConfig, QStringLiteral("Starting Serial Number"), serial});
    // Last, so that the sections every reader knows keep their order.
    entries.append(FlashBytesEntries(rows, GetProfileKeys(FlashFile::BytesSection, path)));
    // One write for every entry; its result and message become the function's.
    return WriteProfileStrings(entries, path, error);
}
