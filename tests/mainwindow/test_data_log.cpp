/*
 * Tests DataLog against a FakeLogHost that plays the SBS page, a FakeClock that starts at
 * 13:04:05, and ReentrantDialogs that hand back queued file names and answers. init builds every
 * object fresh for each test in a new temporary folder, with the ini file in that folder and a 10
 * second rate. Opening, closing and the rate dialog all go through mnuLog_Click and
 * mnuOptionsLograte_Click, and samples are written through tmrLogging_Timer. In the tester mode,
 * records are written through LogAutoTestData instead. Some tests force write errors with
 * /dev/full, RLIMIT_FSIZE or a scripted append call, then check the file bytes, the messages shown
 * and that the log is closed.
 */
#include "app_state.h"
#include "clock.h"
#include "data_log.h"
#include "file_bytes.h"
#include "ini_file.h"
#include "log_options_dialog.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Thirty-two names indexed by register. Entry 30 (CEDV) is a register only when numSbsRegs is 31,
// and "@RateEmp " keeps its trailing blank, which ends up in the ini key.
const char *const kShortNames[32] = {
    "MfAccess", "RmCapAlm", "RmTmeAlm", "BattMode", "@Rate",    "@RateFul", "@RateEmp ", "@RateOK",
    "Temp",     "Voltage",  "Current",  "AvgCurr",  "MaxError", "RSOC",     "ASOC",      "RemCap",
    "FCC",      "RT-Empty", "AvTm2Emp", "AvTm2Ful", "ChgCurr",  "ChgVltg",  "BattStat",  "CycleCnt",
    "PackStat", "PackConf", "Cell_V_1", "Cell_V_2", "Cell_V_3", "Cell_V_4", "CEDV",      "AFE Sts"};

// The SBS page as the data log sees it.
class FakeLogHost : public DataLogHost {
public:
    // With 30 registers, CEDV at index 30 is outside the scan unless a test sets 31.
    int regs = 30;
    // Filled in the constructor with 31 values, "1000" to "1030", one for each register up to
    // CEDV.
    QStringList values;
    QList<bool> logBoxes;
    QStringList statics;
    QString afe;
    QStringList captions;
    QStringList menuCaptions;
    // Counts resumeScan calls; in these tests opening a log adds one and closing it adds one,
    // whatever ends it.
    int resumes = 0;

    FakeLogHost()
    {
        for (int i = 0; i < 31; ++i) {
            values << QString::number(1000 + i);
            logBoxes << true;
        }
        // staticDataText takes a row from 1 up, so row 1 reads "2000"; a row past the list reads
        // empty.
        statics << "2000"
                << "14400"
                << "0031"
                << "2009-11-23"
                << "12345"
                << "Corvane"
                << "vk4410"
                << "LION";
    }
    QWidget *logDialogParent() override { return nullptr; }
    void setLogCaption(const QString &c) override { captions << c; }
    void setLogMenuCaption(const QString &c) override { menuCaptions << c; }
    void resumeScan() override { ++resumes; }
    int numSbsRegs() const override { return regs; }
    QString regShortName(int i) const override { return QString::fromLatin1(kShortNames[i]); }
    // QList::value gives false past the list, so a register without an entry is never logged.
    bool logBoxTicked(int i) const override { return logBoxes.value(i); }
    QString registerValueText(int i) const override { return values.value(i); }
    QString afeStatusHex() const override { return afe; }
    QString staticDataText(int row) const override { return statics.value(row - 1); }
};

// VK4410_TEST_DATA names the folder of golden files. If it is unset the path is wrong, and the
// golden read comes back empty, which goldenLog reports.
QString testData(const QString &name)
{
    return qEnvironmentVariable("VK4410_TEST_DATA") + QStringLiteral("/mainwindow/") + name;
}

// Runs a callback from inside a message box, as a timer or the tester poll
// could while a real box waits for the user.
class ReentrantDialogs : public ScriptedDialogs {
public:
    std::function<void()> insideBox;
    // The base records and answers the message first. insideBox is moved out and cleared before it
    // runs, so a message raised from inside the callback does not run it again.
    Answer message(QWidget *w, const QString &text, const QString &title, Buttons buttons,
                   Icon icon) override
    {
        const Answer a = ScriptedDialogs::message(w, text, title, buttons, icon);
        if (insideBox) {
            auto f = std::move(insideBox);
            insideBox = nullptr;
            f();
        }
        return a;
    }
};

} // namespace

class TestDataLog : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Every log stamp counts from 13:04:05, so 5 seconds later a sample is stamped 13:04:10.
    FakeClock clock{QDateTime(QDate(2010, 3, 15), QTime(13, 4, 5))};
    std::unique_ptr<AppState> state;
    std::unique_ptr<ReentrantDialogs> dialogs;
    std::unique_ptr<FakeLogHost> host;
    std::unique_ptr<DataLog> log;

    QString path(const QString &name) const { return dir->filePath(name); }
    QString ini() const { return state->IniFileName; }

    // Queues the name the file dialog will return and opens the log from the menu. A test stops at
    // once if the log did not open.
    void startLog(const QString &file)
    {
        dialogs->files << file;
        log->mnuLog_Click();
        QVERIFY(log->isOpen());
    }

private slots:
    // The application name is set here, before any test runs.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("vk4410EV"));
        // Fixed time texts whatever the machine's locale is.
        QLocale::setDefault(QLocale::c());
        // Going past RLIMIT_FSIZE sends SIGXFSZ, which would end the process. When it is ignored
        // the write fails with EFBIG instead, and the log shows that as "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The clock is set back to its start, because earlier tests advance it.
        clock = FakeClock(QDateTime(QDate(2010, 3, 15), QTime(13, 4, 5)));
        state = std::make_unique<AppState>(clock);
        state->IniFileName = path("vk4410EV.ini");
        state->LogInterval = "10";
        dialogs = std::make_unique<ReentrantDialogs>();
        host = std::make_unique<FakeLogHost>();
        // The log is built last, on the state, dialogs and host made just above.
        log = std::make_unique<DataLog>(*state, *dialogs, *host);
    }

    // The log is destroyed here, before the next init replaces the state, dialogs, host and folder
    // it was built on.
    void cleanup() { log.reset(); }

    // Header, titles and samples of an evaluation log, byte for byte.
    void goldenLog()
    {
        // Clears 21 of the 30 scanned registers, which leaves 9 ticked: 1, 6, 9, 10, 13, 15, 16,
        // 21 and 22.
        for (int i : {0, 2, 3, 4, 5, 7, 8, 11, 12, 14, 17, 18, 19, 20, 23, 24, 25, 26, 27, 28, 29})
            host->logBoxes[i] = false;
        host->values[6] = "123456789"; // cut to eight
        host->values[22] = "00C0";
        host->statics[5] = QString::fromUtf8("Corvané"); // Latin-1 in the file
        state->LogInterval = "10";
        startLog(path("golden.LOG"));
        // The rate "10" is read as seconds, so the timer runs every 10000 ms.
        QCOMPARE(log->tmrLogging().interval(), 10000);
        QVERIFY(log->tmrLogging().isActive());

        // The three samples fall 10000, 19999 and 110000 ms after the start.
        clock.advance(10000);
        log->tmrLogging_Timer(); // before the first 16th scan tick: AFE blank
        clock.advance(9999);
        host->values[9] = "7499";
        host->afe = "13";
        log->tmrLogging_Timer();
        clock.advance(90001);
        host->values[10] = "-1234";
        log->tmrLogging_Timer();
        QCOMPARE(log->sampleCount(), 3);

        // The file is compared byte for byte with the golden copy in the test-data folder.
        const QByteArray written = readFile(path("golden.LOG"));
        const QByteArray golden = readFile(testData("datalog_golden.log"));
        QVERIFY2(!golden.isEmpty(), "golden file missing");
        QCOMPARE(written, golden);

        // every line ends CR LF; titles end with a TAB, samples do not
        const QList<QByteArray> lines = written.split('\n');
        // Seventeen lines, each ending in CR LF, give 18 pieces; the last piece is the empty text
        // after the final '\n'.
        QCOMPARE(lines.size(), 18);
        for (int i = 0; i < 17; ++i)
            QVERIFY(lines[i].endsWith('\r'));
        QVERIFY(lines[12].endsWith("\t\r"));
        for (int i = 14; i < 17; ++i) {
            QVERIFY(!lines[i].endsWith("\t\r"));
            QCOMPARE(lines[i].count('\t'), 3 + 9); // 9 logged registers, then the AFE field
            // Sample is 8 wide, Stamp 11 and Elapsed 11, each followed by a TAB. Then come ten
            // fields of 8 plus a TAB (nine registers and the AFE field), with no TAB after the
            // last, and a closing CR: 8+1+11+1+11+1+89+1 = 123.
            QCOMPARE(lines[i].size(), 8 + 1 + 11 + 1 + 11 + 1 + 10 * 9 - 1 + 1);
        }
        // Thirteen TABs: three after the fixed columns, nine after the registers, and the trailing
        // one after AFE Sts.
        QCOMPARE(lines[12].count('\t'), 13);

        // the columns were stored, every register of the table whole
        QVERIFY(readFile(ini()).contains("\r\n@RateEmp =True\r\n")); // the key keeps its blank
        QCOMPARE(GetProfileString("Logging", "MfAccess", "", ini()), QString("False"));
        // One key for each of the 30 scanned registers, ticked or not, so CEDV is absent while
        // only 30 are scanned.
        QCOMPARE(GetProfileKeys("Logging", ini()).size(), 30);
        QVERIFY(!GetProfileKeys("Logging", ini()).contains("CEDV"));

        QCOMPARE(host->captions, QStringList{"vk4410EV [LOGGING]"});
        QCOMPARE(host->menuCaptions, QStringList{"&Close Data Log"});
        const auto &req = dialogs->fileRequests.first();
        QCOMPARE(req.title, QString("Name Datalog File"));
        QCOMPARE(req.filter, QString("Datalog Files (*.LOG *.log);;All Files (*)"));
        QCOMPARE(req.initialName, QString("*.LOG"));

        // A second click on the same menu closes the log. It stops the timer, clears the count,
        // and puts the captions back.
        log->mnuLog_Click();
        QVERIFY(!log->isOpen());
        QVERIFY(!log->tmrLogging().isActive());
        QCOMPARE(log->sampleCount(), 0);
        QCOMPARE(host->captions.last(), QString("vk4410EV"));
        QCOMPARE(host->menuCaptions.last(), QString("Start Data &Log"));
        QCOMPARE(host->resumes, 2);
        QVERIFY(dialogs->messages.isEmpty());
    }

    // With nothing ticked a line holds only Sample, Stamp, Elapsed and a blank AFE field. The
    // stamp 13:04:10 and the elapsed 5 come from the single 5 second advance.
    void noLogBoxTicked()
    {
        for (bool &b : host->logBoxes)
            b = false;
        startLog(path("none.log"));
        clock.advance(5000);
        log->tmrLogging_Timer();
        log->mnuLog_Click();
        const QList<QByteArray> lines = readFile(path("none.log")).split('\n');
        QCOMPARE(lines[12], QByteArray("Sample  \tStamp      \tElapsed(s) \tAFE Sts \t\r"));
        QCOMPARE(lines[14], QByteArray("1       \t13:04:10   \t5          \t        \r"));
        QCOMPARE(GetProfileString("Logging", "RemCap", "", ini()), QString("False"));
    }

    // With 31 registers, CEDV gets its column just before AFE Sts, and its key is stored as True.
    void cedvColumnOnlyWhenScanned()
    {
        host->regs = 31;
        for (bool &b : host->logBoxes)
            b = false;
        host->logBoxes[30] = true;
        host->values[30] = "4660";
        startLog(path("cedv.log"));
        log->tmrLogging_Timer();
        log->mnuLog_Click();
        const QList<QByteArray> lines = readFile(path("cedv.log")).split('\n');
        QVERIFY(lines[12].endsWith("CEDV    \tAFE Sts \t\r"));
        QVERIFY(lines[14].endsWith("\t4660    \t        \r"));
        QCOMPARE(GetProfileString("Logging", "CEDV", "", ini()), QString("True"));
    }

    // The first log runs for 30 seconds. The second log's first sample is then stamped 13:04:35,
    // yet it counts from 1 and from 0 seconds.
    void reopenRestartsCountAndElapsed()
    {
        startLog(path("a.log"));
        clock.advance(30000);
        log->tmrLogging_Timer();
        log->tmrLogging_Timer();
        log->mnuLog_Click();
        startLog(path("b.log"));
        log->tmrLogging_Timer();
        log->mnuLog_Click();
        QVERIFY(readFile(path("b.log")).contains("\r\n1       \t13:04:35   \t0          \t"));
    }

    // Two names are queued: No sends the user back to the file dialog, and Yes on the second pass
    // overwrites the file.
    void overwriteNoThenYes()
    {
        QFile f(path("old.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old contents\r\n");
        f.close();
        dialogs->files << path("old.log") << path("old.log");
        dialogs->answers << Dialogs::No << Dialogs::Yes;
        log->mnuLog_Click();
        QCOMPARE(dialogs->fileRequests.size(), 2);
        QCOMPARE(dialogs->messages.size(), 2);
        for (const auto &m : dialogs->messages) {
            QCOMPARE(m.text, QString("File Exists, Overwrite?"));
            QCOMPARE(m.title, QString("Overwrite File"));
            QCOMPARE(m.buttons, Dialogs::YesNoCancel);
            QCOMPARE(m.icon, Dialogs::Exclamation);
        }
        QVERIFY(log->isOpen());
        QVERIFY(!readFile(path("old.log")).contains("old contents"));
        // The new file starts with its header line, which replaces the old text.
        QVERIFY(readFile(path("old.log")).startsWith("PV7Q00-51 Version: 2.5.0\t"));
    }

    // Cancel ends the whole attempt: the file keeps its bytes, the caption stays, and no ini is
    // written.
    void overwriteCancelKeepsFile()
    {
        QFile f(path("keep.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep\r\n");
        f.close();
        dialogs->files << path("keep.log");
        dialogs->answers << Dialogs::Cancel;
        log->mnuLog_Click();
        QVERIFY(!log->isOpen());
        QCOMPARE(readFile(path("keep.log")), QByteArray("keep\r\n"));
        QVERIFY(host->captions.isEmpty());
        QVERIFY(!QFile::exists(ini())); // no columns stored either
    }

    // No file name is queued, so the single file request gets none, and no log opens and no
    // message shows.
    void fileDialogCancelled()
    {
        log->mnuLog_Click();
        QVERIFY(!log->isOpen());
        QCOMPARE(dialogs->fileRequests.size(), 1);
        QVERIFY(dialogs->messages.isEmpty());
    }

    // Rates are seconds with up to three decimals, turned into whole milliseconds. In these rows
    // 65.535 is the largest accepted and 0.001 the smallest, and anything that gives -1 is
    // refused.
    void rateCheckedBeforeAnyFile_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("ms");
        QTest::newRow("ten") << "10" << 10000;
        QTest::newRow("fraction") << "7.5" << 7500;
        QTest::newRow("largest") << "65.535" << 65535;
        QTest::newRow("smallest") << "0.001" << 1;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("no number") << "fast" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("rounds to zero") << "0.0005" << -1;
        QTest::newRow("too long for the timer") << "65.536" << -1;
    }
    void rateCheckedBeforeAnyFile()
    {
        QFETCH(QString, rate);
        QFETCH(int, ms);
        // LogRateMs is checked on its own first; the menu must then agree with it.
        QCOMPARE(LogRateMs(rate), ms);
        state->LogInterval = rate;
        dialogs->files << path("rate.log");
        log->mnuLog_Click();
        if (ms > 0) {
            QVERIFY(log->isOpen());
            QCOMPARE(log->tmrLogging().interval(), ms);
            QVERIFY(dialogs->messages.isEmpty());
        } else {
            QVERIFY(!log->isOpen());
            QVERIFY(dialogs->fileRequests.isEmpty());
            QVERIFY(!QFile::exists(path("rate.log")));
            QCOMPARE(dialogs->messageTexts(),
                     QStringList{"Error Opening Log File: Invalid logging rate"});
            QCOMPARE(dialogs->messages.first().title, QString("vk4410 Error"));
        }
    }

    // The folder does not exist, so opening fails. One error box shows and the caption stays as it
    // was.
    void openErrorLeavesNoLog()
    {
        dialogs->files << path("missing-folder/x.log");
        log->mnuLog_Click();
        QVERIFY(!log->isOpen());
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(dialogs->messages.first().text.startsWith("Error Opening Log File: "));
        QCOMPARE(dialogs->messages.first().title, QString("vk4410 Error"));
        QCOMPARE(dialogs->messages.first().icon, Dialogs::Exclamation);
        QVERIFY(host->captions.isEmpty());
    }

    // /dev/full already exists, so the overwrite prompt comes first and is answered Yes. The
    // header write then fails with ENOSPC, which gives the second message, and the log never
    // opens.
    void headerWriteErrorClosesFile()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        dialogs->files << "/dev/full";
        dialogs->answers << Dialogs::Yes; // it exists
        log->mnuLog_Click();
        QVERIFY(!log->isOpen());
        QVERIFY(!log->tmrLogging().isActive());
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(dialogs->messages[1].text,
                 QString("Error Opening Log File: No space left on device"));
        QVERIFY(host->captions.isEmpty());
        QVERIFY(host->menuCaptions.isEmpty());
    }

    // The file grows no further: the next sample fails, one box, log closed.
    void sampleWriteErrorClosesLog()
    {
        startLog(path("full.log"));
        log->tmrLogging_Timer();
        const qint64 size = QFileInfo(path("full.log")).size();
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = rlim_t(size);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool activeInBox = true;
        // While the error box shows, the timer must already be stopped, and a tick that comes in
        // must add no second box.
        dialogs->insideBox = [&] {
            activeInBox = log->tmrLogging().isActive();
            log->tmrLogging_Timer(); // a tick that sneaks in while the box shows
        };
        clock.advance(10000);
        log->tmrLogging_Timer();
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!activeInBox);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].text, QString("Error Logging Data: File too large"));
        QCOMPARE(dialogs->messages[0].title, QString("vk4410 System Error"));
        QCOMPARE(dialogs->messages[0].icon, Dialogs::Exclamation);
        QVERIFY(!log->isOpen());
        QVERIFY(!log->tmrLogging().isActive());
        QCOMPARE(host->captions.last(), QString("vk4410EV"));
        QCOMPARE(host->menuCaptions.last(), QString("Start Data &Log"));
        QCOMPARE(host->resumes, 2);
        // The failed sample leaves no bytes behind: the file keeps the size it had before that
        // sample.
        QCOMPARE(QFileInfo(path("full.log")).size(), size);
        // Once closed, a further tick writes nothing and shows no message.
        log->tmrLogging_Timer();
        QCOMPARE(dialogs->messages.size(), 1);
    }

    // A second log (another station) on the file a log holds is refused,
    // even after "File Exists, Overwrite?" Yes, before anything in the file
    // changes; the first logs on and loses no line. Once it is closed the
    // file can be taken.
    void aHeldLogIsRefused_data()
    {
        QTest::addColumn<bool>("tester");
        QTest::newRow("samples") << false;
        QTest::newRow("production records") << true;
    }
    void aHeldLogIsRefused()
    {
        // The tester rows write records through LogAutoTestData; the other rows write samples
        // through the timer.
        QFETCH(bool, tester);
        state->TesterMode = tester;
        const QString file = path("day.log");
        QString record;
        auto logOne = [&](int n) {
            record = QStringLiteral("record %1").arg(n);
            if (tester)
                log->LogAutoTestData(record);
            else
                log->tmrLogging_Timer();
        };
        startLog(file);
        logOne(1);
        logOne(2);
        const QByteArray before = readFile(file);

        // The second log has its own state, ini, dialogs and host, so the file is the only thing
        // the two logs share.
        AppState otherState(clock);
        otherState.IniFileName = path("other.ini");
        otherState.LogInterval = "10";
        otherState.TesterMode = tester;
        ReentrantDialogs otherDialogs;
        FakeLogHost otherHost;
        DataLog other(otherState, otherDialogs, otherHost);
        otherDialogs.files << file;
        otherDialogs.answers << Dialogs::Yes;
        other.mnuLog_Click();
        QVERIFY(!other.isOpen());
        // Yes is given to the overwrite prompt, and the refusal comes after it, yet the file's
        // bytes stay exactly as they were.
        QCOMPARE(otherDialogs.messageTexts(),
                 (QStringList{"File Exists, Overwrite?",
                              "Error Opening Log File: Another program has this file open for "
                              "its log"}));
        QCOMPARE(otherDialogs.messages[1].title, QString("vk4410 Error"));
        QVERIFY(otherHost.menuCaptions.isEmpty());
        QCOMPARE(readFile(file), before);

        logOne(3);
        log->mnuLog_Click();
        const QByteArray all = readFile(file);
        QVERIFY(all.startsWith(before));
        QVERIFY(!all.contains('\0'));
        // Exactly one more line: the third record or sample, written after the refusal.
        QCOMPARE(all.count("\r\n"), before.count("\r\n") + 1);
        QVERIFY(dialogs->messages.isEmpty());

        // After the first log closes, the same steps open the second log, and it overwrites the
        // file.
        otherDialogs.files << file;
        otherDialogs.answers << Dialogs::Yes;
        other.mnuLog_Click();
        QVERIFY(other.isOpen());
        other.mnuLog_Click();
        QVERIFY(!readFile(file).startsWith(before));
    }

    // Whatever another writer did to the file (a program that takes no lock,
    // an editor that emptied it), each line goes to its end, whole: none is
    // written over, and no gap of NUL bytes opens.
    void linesGoToTheEndOfTheFile()
    {
        // Production records are used, so each line's text is exactly what is passed in.
        state->TesterMode = true;
        const QString file = path("shared.log");
        startLog(file);
        QString a1 = "A1", a2 = "A2", a3 = "A3";
        log->LogAutoTestData(a1);
        auto otherWrites = [&](const QByteArray &line) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write(line);
        };
        otherWrites("B1\r\n");
        log->LogAutoTestData(a2);
        // A2 lands after the other writer's B1, not where A1 ended.
        QCOMPARE(readFile(file), QByteArray("A1\r\nB1\r\nA2\r\n"));
        QVERIFY(QFile::resize(file, 0));
        log->LogAutoTestData(a3);
        // After the file is emptied, A3 is written at offset 0, with no NUL gap where A1 and the
        // rest used to be.
        QCOMPARE(readFile(file), QByteArray("A3\r\n"));
        QVERIFY(dialogs->messages.isEmpty());
    }

    // A line the full disk cuts is taken back to where the file ended before
    // it, another writer's line included.
    void cutLineTakenBackToTheFilesEnd()
    {
        state->TesterMode = true;
        const QString file = path("full-shared.log");
        startLog(file);
        QString a1 = "A1", a2 = "A2 longer than the room left";
        log->LogAutoTestData(a1);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write("B1\r\n");
        }
        const QByteArray before = readFile(file);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only 4 bytes of room are left past the current end, so "A2 longer than the room left"
        // and its CR LF cannot fit.
        small.rlim_cur = rlim_t(before.size() + 4);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        log->LogAutoTestData(a2);
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(dialogs->messages[0].text.startsWith("Error Logging Data: "));
        // The partial line is taken back to the size the file had just before it, and B1 is kept.
        QCOMPARE(readFile(file), before);
    }

    // A write that fails takes back only its own bytes, and only while they
    // are still the file's last ones; another program's line that came
    // during the write is kept, and so is a part of this line that it lies
    // behind (the message says so). A write that put nothing in truncates
    // nothing. Each call of the write follows a script: "O" another program
    // appends its line, "R" another program empties the file and writes what
    // it held before this line and its own line, a digit writes that many of
    // the line's bytes, "E" is a full disk.
    void cutLineTakesBackOnlyItsOwnBytes_data()
    {
        QTest::addColumn<bool>("tester");
        QTest::addColumn<QStringList>("calls");
        // tail is what must follow the bytes the file held before the failing line; message is the
        // one error box expected.
        QTest::addColumn<QByteArray>("tail"); // the file after what it held before
        QTest::addColumn<QString>("message");
        const QString full = QStringLiteral("Error Logging Data: No space left on device");
        QTest::newRow("another line, then a part of this one")
            << true << QStringList{"O4", "E"} << QByteArray("B1\r\n") << full;
        QTest::newRow("another line, then nothing of this one")
            << true << QStringList{"OE"} << QByteArray("B1\r\n") << full;
        QTest::newRow("a sample: another line, then nothing of this one")
            << false << QStringList{"OE"} << QByteArray("B1\r\n") << full;
        QTest::newRow("a part of this line alone")
            << true << QStringList{"4", "E"} << QByteArray() << full;
        // "4" writes "A2 l", then B1 is appended and the disk fills. The own bytes are no longer
        // last, so they stay, and the message says so.
        QTest::newRow("a part of this line, then another line")
            << true << QStringList{"4", "OE"} << QByteArray("A2 lB1\r\n")
            << full + "; 4 bytes of the line stay in the file, as another program wrote after "
                      "them";
        // The rewrite adds "B1\r\n", 4 bytes, so the file is as long as if "A2 l" had stayed; the
        // change is still found, and only the rewrite's bytes remain.
        QTest::newRow("a part of this line, then the file emptied and written as long again")
            << true << QStringList{"4", "RE"} << QByteArray("B1\r\n")
            << full + "; 4 bytes of the line were written, and another program changed the file "
                      "after them";
        // "A2 l", then B1, then "ong" at the new end. B1 lies among the 7 own bytes, so all 7
        // stay, even the last 3.
        QTest::newRow("another line between two parts of this one")
            << true << QStringList{"4", "O3", "E"} << QByteArray("A2 lB1\r\nong")
            << full + "; 7 bytes of the line stay in the file, as another program wrote after "
                      "them";
    }
    // The first line is written with the normal append, so before holds the file as it was before
    // the scripted line.
    void cutLineTakesBackOnlyItsOwnBytes()
    {
        QFETCH(bool, tester);
        QFETCH(QStringList, calls);
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        state->TesterMode = tester;
        const QString file = path("two-writers.log");
        startLog(file);
        QString a1 = "A1", a2 = "A2 longer";
        if (tester)
            log->LogAutoTestData(a1);
        else
            log->tmrLogging_Timer();
        const QByteArray before = readFile(file);
        auto otherAppends = [&file] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write("B1\r\n");
        };
        auto otherRewrites = [&file, &before] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before + "B1\r\n");
        };
        int call = 0;
        // Each append call takes the next step of the script, and "E" once the script runs out.
        // The return value is the number of bytes the digits really wrote.
        log->setAppendCall([&](int fd, const char *data, qint64 size) -> qint64 {
            const QString step = calls.value(call++, QStringLiteral("E"));
            qint64 written = 0;
            for (const QChar c : step) {
                if (c == u'O') {
                    otherAppends();
                } else if (c == u'R') {
                    otherRewrites();
                } else if (c == u'E') {
                    errno = ENOSPC;
                    return -1;
                } else {
                    // A digit writes at most the bytes the call was given, starting from the front
                    // of the line, through the real descriptor.
                    const qint64 n = qMin<qint64>(c.digitValue(), size);
                    written += qint64(::write(fd, data, size_t(n)));
                }
            }
            return written;
        });
        if (tester)
            log->LogAutoTestData(a2);
        else
            log->tmrLogging_Timer();

        QCOMPARE(dialogs->messageTexts(), QStringList{message});
        QVERIFY(!log->isOpen());
        QCOMPARE(readFile(file), before + tail);
    }

    void productionRecords()
    {
        state->TesterMode = true;
        // "0" is refused in sample mode by rateCheckedBeforeAnyFile, but it does not stop a log
        // from opening here.
        state->LogInterval = "0"; // not used in production-test mode
        startLog(path("records.log"));
        QVERIFY(log->AutoTestLogging());
        QVERIFY(!log->tmrLogging().isActive());
        QCOMPARE(host->menuCaptions, QStringList{"&Close Data Log"});
        QVERIFY(host->captions.isEmpty());
        // Records mode writes no header, so the file is empty until the first record.
        QCOMPARE(readFile(path("records.log")), QByteArray());
        QString r1 = "SSN=1234 PASS";
        QString r2 = QString::fromUtf8("µ\tx");
        log->LogAutoTestData(r1);
        log->LogAutoTestData(r2);
        log->tmrLogging_Timer(); // no samples in this mode
        log->mnuLog_Click();
        QVERIFY(!log->AutoTestLogging());
        QCOMPARE(host->captions, QStringList{"vk4410EV"});
        // Each record ends in CR LF. The µ is written as the single Latin-1 byte 0xB5, and the TAB
        // is kept as it is.
        QCOMPARE(readFile(path("records.log")), QByteArray("SSN=1234 PASS\r\n\xb5\tx\r\n"));
        // Records mode stores no register columns in the ini.
        QVERIFY(!QFile::exists(ini()));
    }

    void recordWriteErrorOneBox()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        state->TesterMode = true;
        dialogs->files << "/dev/full";
        dialogs->answers << Dialogs::Yes;
        log->mnuLog_Click();
        QVERIFY(log->AutoTestLogging());
        QString record = "record";
        // The record written while the error box shows must add no second box.
        dialogs->insideBox = [&] { log->LogAutoTestData(record); };
        log->LogAutoTestData(record);
        QCOMPARE(dialogs->messageTexts(),
                 (QStringList{"File Exists, Overwrite?",
                              "Error Logging Data: No space left on device"}));
        QVERIFY(!log->isOpen());
        QVERIFY(!log->AutoTestLogging());
        // With the log closed, a record writes nothing and shows nothing.
        log->LogAutoTestData(record);
        QCOMPARE(dialogs->messages.size(), 2);
    }

    void rateDialog()
    {
        state->LogInterval = "10";
        startLog(path("rate.log"));
        QString title;
        QStringList items;
        QString shown;
        int resultAfterBadRate = -1;
        int intervalAfterBadRate = -1;
        // The callback types the invalid rate "0" and clicks cmdOk[1]. The dialog stays open with
        // one message, and the timer stays at 10000 ms. "2.5 s" is then accepted and stored as
        // "2.5".
        dialogs->dialogs << [&](QDialog &d) -> int {
            auto &dlg = static_cast<LogOptionsDialog &>(d);
            title = dlg.windowTitle();
            for (int i = 0; i < dlg.cboLog->count(); ++i)
                items << dlg.cboLog->itemText(i);
            shown = dlg.cboLog->currentText();
            dlg.cboLog->setEditText("0");
            dlg.cmdOk[1]->click();
            resultAfterBadRate = dlg.result(); // still open
            intervalAfterBadRate = log->tmrLogging().interval();
            dlg.cboLog->setEditText("2.5 s");
            dlg.cmdOk[1]->click();
            return dlg.result();
        };
        log->mnuOptionsLograte_Click();
        QCOMPARE(title, QString("Option Settings"));
        // The list offers these six rates, and the current rate "10" is shown.
        QCOMPARE(items, (QStringList{"5", "10", "15", "20", "30", "60"}));
        QCOMPARE(shown, QString("10"));
        QCOMPARE(resultAfterBadRate, int(QDialog::Rejected));
        QCOMPARE(intervalAfterBadRate, 10000);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(state->LogInterval, QString("2.5"));
        QCOMPARE(log->tmrLogging().interval(), 2500);
        QVERIFY(log->tmrLogging().isActive());
        QCOMPARE(GetProfileString("Logging", "Log Rate", "", ini()), QString("2.5"));
        // Two resumeScan calls in all, counting the one from opening the log.
        QCOMPARE(host->resumes, 2);

        // cmdOk[0] with "60" typed changes neither the rate nor the ini, which both stay at 2.5.
        dialogs->dialogs << [&](QDialog &d) -> int {
            auto &dlg = static_cast<LogOptionsDialog &>(d);
            shown = dlg.cboLog->currentText();
            dlg.cboLog->setEditText("60");
            dlg.cmdOk[0]->click();
            return dlg.result();
        };
        log->mnuOptionsLograte_Click();
        QCOMPARE(shown, QString("2.5"));
        QCOMPARE(state->LogInterval, QString("2.5"));
        QCOMPARE(GetProfileString("Logging", "Log Rate", "", ini()), QString("2.5"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot, with init and cleanup
// around every one.
QTEST_MAIN(TestDataLog)
#include "test_data_log.moc"
