/*
 * Tests the test-plan reader and writer behind the File menu's open and save commands. A PlanRig
 * supplies the plan object and the app state with its flash image of 256 two-character hex bytes.
 * It also supplies the value grids, a host that records calls and captions, and scripted dialogs.
 * The dialogs hand out queued file names and answers and record each message. Most tests write
 * SamplePlanLines, with a line or two changed, load it through LoadTestFile (0 on success, 1 when
 * refused) and inspect the image, grids and configuration. Save tests queue names and answers,
 * then read the INI back with GetProfileString and GetProfileKeys.
 */
#include "flash_table.h"
#include "ini_file.h"
#include "long_operation.h"
#include "plan_rig.h"
#include "test_plan.h"

#include <QFile>
#include <QtTest>

// Loading and saving test plans: the reader and writer and the File menu
// commands around them.
class TestTestPlans : public QObject {
    Q_OBJECT

    static QString cell(PlanRig &r, const char *name)
    {
        // Looks the constant up by name to find its grid page and row, then returns that cell's
        // text.
        const FlashConstant *c = FlashConstantNamed(QString::fromUtf8(name));
        return r.grids.valueText(c->page, c->row);
    }
    // Swaps every line starting with key= for line. An empty line removes the key, though
    // removeAll also drops every other empty line in the list.
    static QStringList replaced(QStringList lines, const QString &key, const QString &line)
    {
        for (QString &l : lines)
            if (l.startsWith(key + u'='))
                l = line;
        if (line.isEmpty())
            lines.removeAll(QString());
        return lines;
    }
    static QString writePlan(PlanRig &r, const QStringList &lines,
                             const QString &name = QStringLiteral("plan.tst"))
    {
        // The file is written into the rig's folder; PlanText turns the lines into the file's
        // text.
        const QString path = r.path(name);
        WriteFileText(path, PlanText(lines));
        return path;
    }

private slots:
    // The fixed-value table and the grid constants split the 256 flash bytes between them.
    void fixedValueTables()
    {
        const auto &a = FixedValueAddresses();
        QCOMPARE(a.front(), 39);
        QCOMPARE(a.back(), 255);
        // With the grid constants every address is covered; 232 to 236 twice.
        QVector<int> uses(256);
        for (int x : a)
            ++uses[x];
        for (const FlashConstant &c : FlashConstants()) {
            // Bytes each constant covers, by type. Types 0x81 and up cover type - 0x80 bytes
            // starting one before the address, so type 0x83 at address 50 covers 49 to 51. Type 6
            // covers 4 bytes, types up to 2 cover 2, and the rest cover 1.
            int bytes = c.type >= 0x81 ? c.type - 0x80 : c.type == 6 ? 4 : c.type <= 2 ? 2 : 1;
            const int first = c.type >= 0x81 ? c.address - 1 : c.address;
            for (int i = 0; i < bytes; ++i)
                ++uses[first + i];
            // A BatteryLow conversion also takes the byte at kBatteryLowLowAddress.
            if (c.conversion == FlashConversion::BatteryLow)
                ++uses[kBatteryLowLowAddress];
        }
        // Every address is used exactly once, except 232 to 236, which both tables cover.
        for (int x = 0; x < 256; ++x)
            QCOMPARE(uses[x], x >= 232 && x <= 236 ? 2 : 1);

        const auto &d = FixedValueDefaults();
        // The defaults run parallel to the addresses, so an address's default sits at that
        // address's index in FixedValueAddresses.
        auto byteAt = [&](int address) {
            return d[size_t(std::find(a.begin(), a.end(), address) - a.begin())];
        };
        QCOMPARE(byteAt(39), QStringLiteral("09"));
        QCOMPARE(byteAt(68), QStringLiteral("1E"));
        QCOMPARE(byteAt(232), QStringLiteral("14"));
        QCOMPARE(byteAt(233), QStringLiteral("05"));
        for (int x : {234, 235, 236, 237, 241, 250, 255})
            QCOMPARE(byteAt(x), QStringLiteral("FF"));
    }

    void loadsAWholePlan()
    {
        PlanRig r;
        const QString path = writePlan(r, SamplePlanLines());
        // Success returns 0. The host sees the form closed, synced twice and then enabled, in that
        // order.
        QCOMPARE(r.plans.LoadTestFile(path), 0);
        QCOMPARE(r.host.calls, (QStringList{"close", "sync to form", "sync to form", "enable"}));
        QCOMPARE(r.host.caption, "vk4410 Smart Battery Test System   -   " + path);
        QVERIFY(r.state.FlashDataLoaded);
        QCOMPARE(cell(r, "Design Capacity"), QStringLiteral("2200"));
        QCOMPARE(cell(r, "MfrDate(yyyy-mm-dd)"), QStringLiteral("2011-02-03"));
        // today's date in the image too: (2011-1980)*512 + 2*32 + 3 = 15939 = 0x3E43
        QCOMPARE(r.state.FlashImage[8], QStringLiteral("3E"));
        QCOMPARE(r.state.FlashImage[9], QStringLiteral("43"));
        QCOMPARE(r.state.FlashImage[49], QStringLiteral("08")); // 2200 = 0x0898
        QCOMPARE(r.state.FlashImage[50], QStringLiteral("98"));
        QCOMPARE(r.state.FlashImage[39], QStringLiteral("09"));
        // After a full load, every one of the 256 image entries holds two characters.
        for (int a = 0; a < 256; ++a)
            QVERIFY2(r.state.FlashImage[a].size() == 2, qPrintable(QString::number(a)));
        QCOMPARE(r.state.TestMode, QStringLiteral("1"));
        QCOMPARE(r.state.MaxChargeCurrent, QStringLiteral("1.5"));
        QCOMPARE(r.state.StartingSerialNumber, QStringLiteral("1000"));
        QCOMPARE(r.state.TestVoltage, QStringLiteral("14.4"));
        QVERIFY(r.state.KatEnable);
        QCOMPARE(r.state.ModuleEnable[0], true);
        QCOMPARE(r.state.ModuleEnable[2], false);
        QVERIFY(r.state.LedTestEnable && r.state.VccTestEnable);
        QVERIFY(!r.state.SerialSkipOnError && !r.state.IccTestEnable);
        QCOMPARE(r.dialogs.messages.size(), 0);
    }

    // A plan an editor saved with a UTF-8 byte-order mark first loads as it
    // does without the mark; its first section ("Device") counts.
    void byteOrderMarkedPlanLoads()
    {
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.first().prepend(QString::fromLatin1("\xEF\xBB\xBF"));
        const QString path = writePlan(r, lines);
        const QString before = ReadFileText(path);
        QCOMPARE(r.plans.LoadTestFile(path), 0);
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        QCOMPARE(cell(r, "Design Capacity"), QStringLiteral("2200"));
        QCOMPARE(r.state.StartingSerialNumber, QStringLiteral("1000"));
        // Loading leaves the file unchanged, mark included.
        QCOMPARE(ReadFileText(path), before);
    }

    // Each row spoils the device check. The name compare is case-sensitive, an empty line drops
    // the Name key, another device name is refused, and so is a missing file.
    void refusedPlansChangeNothing_data()
    {
        QTest::addColumn<QString>("deviceLine");
        QTest::addColumn<bool>("exists");
        QTest::newRow("other case") << "Name=VK4410" << true;
        QTest::newRow("no name") << "" << true;
        QTest::newRow("other device") << "Name=vk4417" << true;
        QTest::newRow("no file") << "" << false;
    }
    void refusedPlansChangeNothing()
    {
        QFETCH(QString, deviceLine);
        QFETCH(bool, exists);
        PlanRig r;
        // A good plan is loaded first, so the snapshot shows whether the refused load changes any
        // of it.
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, SamplePlanLines(), "good.tst")), 0);
        const QVector<QString> image = r.state.FlashImage;
        const QString capacity = cell(r, "Design Capacity");
        r.host.calls.clear();

        QStringList lines = SamplePlanLines();
        lines.replace(1, deviceLine);
        lines.replaceInStrings(QStringLiteral("Design Capacity=2200"),
                               QStringLiteral("Design Capacity=1000"));
        lines.replaceInStrings(QStringLiteral("Test Mode=1"), QStringLiteral("Test Mode=2"));
        const QString path = exists ? writePlan(r, lines, "bad.tst") : r.path("none.tst");
        QCOMPARE(r.plans.LoadTestFile(path), 1);
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Invalid Data File. Please insure vk4410EV.tst is installed in the "
                             "application directory."});
        QCOMPARE(r.state.FlashImage, image);
        QCOMPARE(cell(r, "Design Capacity"), capacity);
        QCOMPARE(r.state.TestMode, QStringLiteral("1"));
        // The form is not enabled again, and a missing file is not created by the attempt.
        QVERIFY(!r.host.calls.contains("enable"));
        QCOMPARE(QFileInfo::exists(path), exists);
    }

    void missingFixedValuesGetDefaultsAndAreWrittenBack()
    {
        PlanRig r;
        QStringList lines = SamplePlanLines();
        // In the sample, the fixed values follow their header directly, so the kFixedValueCount
        // lines after it are exactly those values.
        const int from = lines.indexOf("[Fixed Values]");
        lines.erase(lines.begin() + from + 1, lines.begin() + from + 1 + kFixedValueCount);
        const QString path = writePlan(r, lines);
        QCOMPARE(r.plans.LoadTestFile(path), 0);
        QCOMPARE(r.state.FlashImage[39], QStringLiteral("09"));
        QCOMPARE(r.state.FlashImage[68], QStringLiteral("1E"));
        QCOMPARE(r.state.FlashImage[250], QStringLiteral("FF"));
        // The load writes each default back into the file, keyed and ordered by address.
        const QStringList keys = GetProfileKeys(QStringLiteral("Fixed Values"), path);
        QCOMPARE(keys.size(), kFixedValueCount);
        for (int i = 0; i < kFixedValueCount; ++i) {
            QCOMPARE(keys[i], QString::number(FixedValueAddresses()[i]));
            QCOMPARE(GetProfileString("Fixed Values", keys[i], "?", path), FixedValueDefaults()[i]);
        }
    }

    void fixedValueTextsAreTwoCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // A short text is padded with a blank, a long one is cut to two characters, and case is
        // kept.
        QTest::newRow("short") << "A"
                               << "A ";
        QTest::newRow("long") << "ABC"
                              << "AB";
        QTest::newRow("as given") << "7f"
                                  << "7f";
    }
    void fixedValueTextsAreTwoCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings(QRegularExpression("^240=.*"), "240=" + text);
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.state.FlashImage[240], stored);
    }

    // Addresses 232 to 236 are the bytes both tables cover. Setting the fixed values to 00 means
    // only the grid values can give the results below.
    void gridConstantsWinOverSharedFixedValues()
    {
        PlanRig r;
        QStringList lines = SamplePlanLines();
        for (int a = 232; a <= 236; ++a)
            lines.replaceInStrings(QRegularExpression(QStringLiteral("^%1=.*").arg(a)),
                                   QStringLiteral("%1=00").arg(a));
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.state.FlashImage[232], QStringLiteral("14")); // Shutdown Timer 20
        QCOMPARE(r.state.FlashImage[233], QStringLiteral("05"));
        // 4660 is 0x1234, high byte first.
        QCOMPARE(r.state.FlashImage[234], QStringLiteral("12")); // Autocal/Sleep 4660
        QCOMPARE(r.state.FlashImage[235], QStringLiteral("34"));
        QCOMPARE(r.state.FlashImage[236], QStringLiteral("0F"));
    }

    void testVoltageFollowsPackConfiguration_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("voltage");
        QTest::newRow("bit 0 set") << "03"
                                   << "14.4";
        QTest::newRow("bit 0 clear") << "02"
                                     << "10.8";
    }
    // The file's Test Voltage is changed to 99 and ignored: bit 0 of Pack Configuration picks the
    // voltage, so 03 gives 14.4 and 02 gives 10.8.
    void testVoltageFollowsPackConfiguration()
    {
        QFETCH(QString, pack);
        QFETCH(QString, voltage);
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings("Pack Configuration=03", "Pack Configuration=" + pack);
        lines.replaceInStrings("Test Voltage=14.4", "Test Voltage=99");
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.state.TestVoltage, voltage);
        // already right when the page is first filled
        QCOMPARE(r.host.syncedVoltages.first(), voltage);
    }

    // Only the exact text True turns a flag on. A missing key is made by blanking its line and
    // then removing the blank.
    void flagsAreTrueOnlyForTrue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("lower case") << "true" << false;
        QTest::newRow("number") << "1" << false;
        QTest::newRow("missing") << "" << false;
    }
    void flagsAreTrueOnlyForTrue()
    {
        QFETCH(QString, text);
        QFETCH(bool, on);
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings("Module 2 Enable=True",
                               text.isEmpty() ? QString() : "Module 2 Enable=" + text);
        lines.removeAll(QString());
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.state.ModuleEnable[1], on);
        // Another flag stays on, so only the changed key is affected.
        QVERIFY(r.state.KatEnable);
    }

    void testModeAsRead_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("2") << "2";
        QTest::newRow("3") << "3";
        QTest::newRow("5") << "5";
        QTest::newRow("empty") << "";
    }
    // The mode text is kept as read, even 5 or empty, with no check against the buttons.
    void testModeAsRead()
    {
        QFETCH(QString, mode);
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings("Test Mode=1", "Test Mode=" + mode);
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.state.TestMode, mode);
    }

    // A bad hex row still lets the load return 0. That row's bytes are cleared, not kept from the
    // earlier load, while the neighbouring byte keeps its value.
    void badHexRowAfterAGoodPlanLeavesItsBytesEmpty()
    {
        PlanRig r;
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, SamplePlanLines(), "good.tst")), 0);
        QCOMPARE(r.state.FlashImage[41], QStringLiteral("08"));
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings("Gauge Configuration=08", "Gauge Configuration=XY");
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines, "bad.tst")), 0);
        QCOMPARE(r.dialogs.messageTexts(),
                 (QStringList{"Bad Hex Entry!", "Test plan values not put into the flash image:\n"
                                                "Gauge Configuration - Entry refused"}));
        QCOMPARE(r.state.FlashImage[41], QString());
        QCOMPARE(r.state.FlashImage[40], QStringLiteral("03"));
    }

    // A value its row cannot take (a missing key gives no number) leaves its
    // bytes empty and is named in one message.
    void valuesThatAreNoNumbersAreNamed()
    {
        // A removed key reads as empty text and is reported as not a number. Both problems go into
        // a single message with no details, and their bytes stay empty.
        PlanRig r;
        QStringList lines = SamplePlanLines();
        lines.replaceInStrings("Design Capacity=2200", "Design Capacity=abc");
        lines.removeAll("Cycle Count=0");
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, lines)), 0);
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Test plan values not put into the flash image:\n"
                             "Cycle Count - Not a number: \"\"\n"
                             "Design Capacity - Not a number: \"abc\""});
        QCOMPARE(r.dialogs.messages[0].details, QString());
        for (int a : {12, 13, 49, 50})
            QCOMPARE(r.state.FlashImage[a], QString());
        QCOMPARE(r.state.FlashImage[4], QStringLiteral("2A")); // Design Voltage 10800
    }

    // Without LoggedIn, the save stops at a message and never asks for a file.
    void saveNeedsALogIn()
    {
        PlanRig r;
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Please log in first"});
        QVERIFY(r.dialogs.fileRequests.isEmpty());
    }

    void saveAsksBeforeOverwriting()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        const QString path = writePlan(r, {"[Device]", "Name=old"}, "old.tst");
        // Both queued names point at the existing file: No asks for a name again, and Cancel ends
        // the save.
        r.dialogs.files << path << path;
        r.dialogs.answers << Dialogs::No << Dialogs::Cancel;
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(r.dialogs.fileRequests.size(), 2);
        QCOMPARE(r.dialogs.fileRequests[0].title, QStringLiteral("Store Test Plan File"));
        QVERIFY(r.dialogs.fileRequests[0].save);
        QCOMPARE(r.dialogs.messageTexts(),
                 (QStringList{"File Exists, Overwrite?", "File Exists, Overwrite?"}));
        QCOMPARE(r.dialogs.messages[0].title, QStringLiteral("Overwrite File"));
        // Neither answer wrote anything to the file.
        QCOMPARE(ReadFileText(path), PlanText({"[Device]", "Name=old"}));
    }

    // The master name is refused even though no such file exists. The save ends there, asking for
    // a file only once and creating nothing.
    void saveNeverOverwritesTheMasterPlan()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        r.dialogs.files << r.path(MasterConfigFileName());
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"vk4410EV.tst is the master configuration file for Tolmar version "
                             "1.2.0 - cannot overwrite it. Please choose a different file name."});
        QCOMPARE(r.dialogs.fileRequests.size(), 1);
        QVERIFY(!QFileInfo::exists(r.path(MasterConfigFileName())));
    }

    // Saving over a plan writes only the program's own keys, so keys and sections it does not know
    // stay in the file.
    void saveOverAPlanKeepsItsOtherKeys()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        const QString path =
            writePlan(r, {"[Device]", "Name=vk4410", "Note=keep me", "[Own]", "x=1"}, "p.tst");
        r.dialogs.files << path;
        r.dialogs.answers << Dialogs::Yes;
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(GetProfileString("Device", "Note", "", path), QStringLiteral("keep me"));
        QCOMPARE(GetProfileString("Own", "x", "", path), QStringLiteral("1"));
        QCOMPARE(GetProfileKeys("Fixed Values", path).size(), kFixedValueCount);
    }

    // A plan saved over one that held a row's bytes, the row standing for
    // none: the old bytes stay behind in no form that a load could take
    // for the row's text, though it is what they read back as.
    void saveOverAPlanLeavesNoOldBytes()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        // The sample's name line gets a value containing a semicolon, and a bytes row for the name
        // is added to the file.
        QStringList lines =
            replaced(SamplePlanLines(), "Manufacturer Name", "Manufacturer Name=Ac;me");
        lines << "[Gas Gauge Flash Bytes]"
              << "Manufacturer Name=05 41 63 3B 6D 65 20 20 20 20 20 20";
        const QString path = writePlan(r, lines, "p.tst");
        const FlashConstant *c = FlashConstantNamed("Manufacturer Name");
        // The grid text is shortened before saving, so the saved bytes must be rebuilt from the
        // new text.
        r.grids.setValueText(c->page, c->row, "Ac");
        r.dialogs.files << path;
        r.dialogs.answers << Dialogs::Yes;
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"File Exists, Overwrite?"});

        PlanRig fresh;
        QCOMPARE(fresh.plans.LoadTestFile(path), 0);
        QCOMPARE(cell(fresh, "Manufacturer Name"), QStringLiteral("Ac"));
        // The image at the name's bytes holds what the new text gives, not the old row's bytes.
        QCOMPARE(fresh.state.FlashImage.mid(c->address - 1, 4),
                 (QVector<QString>{"02", "41", "63", "20"}));
    }

    // Saving to a new file asks no overwrite question.
    void newPlanLayout()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, SamplePlanLines(), "in.tst")), 0);
        const QString path = r.path("new.tst");
        r.dialogs.files << path;
        r.plans.mnuFileSaveTestPlan_Click();
        QCOMPARE(r.dialogs.messages.size(), 0);
        QCOMPARE(r.host.caption, "vk4410 Smart Battery Test System   -   " + path);
        // The writer ends lines with CRLF.
        const QStringList lines = ReadFileText(path).split(QStringLiteral("\r\n"));
        QStringList sections;
        for (const QString &l : lines)
            if (l.startsWith(u'['))
                sections << l;
        // the rows' bytes last, after the sections every reader knows
        QCOMPARE(sections,
                 (QStringList{"[Device]", "[Gas Gauge Flash Constants]", "[Fixed Values]",
                              "[Test Config]", "[Test Limits]", "[Gas Gauge Flash Bytes]"}));
        QCOMPARE(lines[1], QStringLiteral("Name=vk4410"));
        QCOMPARE(lines[3], QStringLiteral("Version=01.10"));
        QCOMPARE(lines[3 + 83], QStringLiteral("SOV Time=15"));
        QCOMPARE(lines[3 + 84], QStringLiteral("[Fixed Values]"));
        QCOMPARE(lines[3 + 85], QStringLiteral("39=09"));
        QCOMPARE(GetProfileKeys("Test Config", path),
                 (QStringList{"Test Mode", "Test Voltage", "Module 1 Enable", "Module 2 Enable",
                              "Module 3 Enable", "Module 4 Enable", "LED Test Enable",
                              "Serial Number Skip On Error", "Vcc Test Enable", "Icc Test Enable",
                              "Starting Serial Number"}));
        QCOMPARE(GetProfileKeys("Test Limits", path).first(),
                 QStringLiteral("Minimum Battery Voltage"));
        QCOMPARE(GetProfileString("Test Config", "Module 3 Enable", "", path),
                 QStringLiteral("False"));
        // The count is 2 for [Device] and its name, and 85 for each section of 84 rows plus its
        // header. It adds 106 for the fixed values and their header, 12 and 9 for the
        // configuration and limit sections with their 11 and 8 keys, and 1 for the piece after the
        // final CRLF.
        QCOMPARE(lines.size(), 2 + 85 + 106 + 12 + 9 + 85 + 1); // 84 rows with their bytes
    }

    // One row hands the writer a value it refuses; the other hands it a file that cannot be
    // replaced.
    void saveFailuresAreReported_data()
    {
        QTest::addColumn<bool>("refusedKey");
        QTest::newRow("refused key") << true;
        QTest::newRow("file error") << false;
    }
    void saveFailuresAreReported()
    {
        QFETCH(bool, refusedKey);
        PlanRig r;
        r.state.LoggedIn = true;
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, SamplePlanLines(), "in.tst")), 0);
        const QString before = PlanText({"[Device]", "Name=vk4410"});
        QString path;
        if (refusedKey) {
            path = writePlan(r, {"[Device]", "Name=vk4410"}, "p.tst");
            // A value holding a line break and a section header is refused by the writer.
            r.state.StartingSerialNumber = QStringLiteral("12\n[Device]");
        } else {
            // The file cannot be replaced: its folder takes no new entries
            // (or, with rights that ignore that, the name is a folder).
            QVERIFY(QDir(r.dir.path()).mkdir("ro"));
            path = r.path("ro/p.tst");
            WriteFileText(path, before);
            // The folder loses its write right. Where the process can write anyway, a folder under
            // the file's name blocks the replace instead.
            QFile::setPermissions(r.path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(r.path("ro")).isWritable()) {
                path = r.path("ro/folder.tst");
                QVERIFY(QDir().mkdir(path));
            }
        }
        r.dialogs.files << path;
        r.dialogs.answers << Dialogs::Yes;
        r.plans.mnuFileSaveTestPlan_Click();
        // The overwrite question comes first, then the error with its own title and icon.
        QCOMPARE(r.dialogs.messages.size(), 2);
        QVERIFY2(r.dialogs.messages[1].text.startsWith("Error Saving Test Plan File: "),
                 qPrintable(r.dialogs.messages[1].text));
        QVERIFY(r.dialogs.messages[1].text.size() > 30);
        QCOMPARE(r.dialogs.messages[1].title, QStringLiteral("vk4410 File Error"));
        QCOMPARE(r.dialogs.messages[1].icon, Dialogs::Exclamation);
        // A failed save leaves the old file unchanged, or the folder in place.
        if (QFileInfo(path).isFile())
            QCOMPARE(ReadFileText(path), before);
        else
            QVERIFY(QFileInfo(path).isDir());
        // Write rights are restored so the temporary folder can be removed.
        QFile::setPermissions(r.path("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }

    // A fixed value, a module flag and a limit are changed after loading, so the round trip covers
    // edits as well as loaded values.
    void saveThenLoadReproducesThePlan()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        QCOMPARE(r.plans.LoadTestFile(writePlan(r, SamplePlanLines(), "in.tst")), 0);
        r.state.FlashImage[240] = QStringLiteral("5A");
        r.state.ModuleEnable[2] = true;
        r.state.MinIccPassCurrent = QStringLiteral("12");
        const QVector<QString> image = r.state.FlashImage;
        const TestConfiguration config = r.state;
        QVector<QString> cells;
        // The grids hold 3 pages of 28 rows, 84 in all.
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                cells << r.grids.valueText(p, row);
        const QString path = r.path("copy.tst");
        r.dialogs.files << path;
        r.plans.mnuFileSaveTestPlan_Click();

        // A fresh rig loads the saved file, so nothing carries over from the first rig.
        PlanRig fresh;
        QCOMPARE(fresh.plans.LoadTestFile(path), 0);
        QCOMPARE(fresh.state.FlashImage, image);
        int i = 0;
        for (int p = 0; p < 3; ++p)
            for (int row = 1; row <= 28; ++row)
                QCOMPARE(fresh.grids.valueText(p, row), cells[i++]);
        const TestConfiguration &back = fresh.state;
        QCOMPARE(back.TestMode, config.TestMode);
        QCOMPARE(back.MinIccPassCurrent, QStringLiteral("12"));
        QCOMPARE(back.MaxChargeCurrent, config.MaxChargeCurrent);
        QCOMPARE(back.StartingSerialNumber, config.StartingSerialNumber);
        QCOMPARE(back.TestVoltage, config.TestVoltage);
        QVERIFY(back.ModuleEnable == config.ModuleEnable);
        QCOMPARE(back.LedTestEnable, config.LedTestEnable);
        QCOMPARE(back.VccTestEnable, config.VccTestEnable);
    }

    // The hook runs inside the load's syncs while RunningOperation is OpenTestPlan. An open, a
    // save and a second load tried from there are all refused.
    void nothingElseRunsInsideALoad()
    {
        PlanRig r;
        r.state.LoggedIn = true;
        const QString path = writePlan(r, SamplePlanLines());
        r.dialogs.files << path << path;
        QList<bool> loading;
        QList<qint32> nested;
        r.host.duringSync = [&] {
            loading << (r.state.RunningOperation == Operation::OpenTestPlan);
            r.plans.mnuFileOpenTestPlan_Click();
            r.plans.mnuFileSaveTestPlan_Click();
            nested << r.plans.LoadTestFile(path);
        };
        QCOMPARE(r.plans.LoadTestFile(path), 0);
        QVERIFY(!loading.isEmpty());
        QVERIFY(!loading.contains(false));
        // The queued file names are never taken, no message is shown, and the operation is cleared
        // afterwards.
        QVERIFY(!nested.contains(0));
        QVERIFY(r.dialogs.fileRequests.isEmpty());
        QVERIFY(r.dialogs.messages.isEmpty());
        QCOMPARE(r.state.RunningOperation, Operation::None);
    }

    void openChecksTheFile()
    {
        PlanRig r;
        r.plans.mnuFileOpenTestPlan_Click(); // cancelled: nothing
        QCOMPARE(r.dialogs.messages.size(), 0);
        // The open dialog filters for .TST files.
        QCOMPARE(r.dialogs.fileRequests[0].title, QStringLiteral("Open Test Plan File"));
        QVERIFY(r.dialogs.fileRequests[0].filter.contains("*.TST"));
        // A name that does not exist is reported and nothing is loaded.
        r.dialogs.files << r.path("gone.tst");
        r.plans.mnuFileOpenTestPlan_Click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"File Does Not Exist"});
        r.dialogs.files << writePlan(r, SamplePlanLines());
        r.plans.mnuFileOpenTestPlan_Click();
        QVERIFY(r.state.FlashDataLoaded);
    }
};

// QTEST_MAIN creates the application object before the slots run.
QTEST_MAIN(TestTestPlans)
#include "test_test_plans.moc"
