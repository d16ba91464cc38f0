// Files on a full disk, as a user meets them in the window: every file the
// program writes is replaced whole or left as it was, a log keeps only whole
// lines, and the failure is reported where the command reports its errors.
// The disk fills through the kernel's file size limit (FileSizeLimit).
// Also: a constants file that is no regular file is refused, not read.
#include "file_bytes.h"
#include "support/operation_rig.h"

#include "file_size_limit.h"
#include "flash_page.h"
#include "frm_change_password.h"
#include "test_page.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kRecord = "TME=08:15:00,DAT=10/03/15,SSN=0101,STS=0001,BSN=0000,MOD=2,"
                           "LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8,LBV=2EE0,"
                           "TBV=3840,MBV=41A0,DCR=01F4,PCR=01F5,DBV=3700,PBV=3841,CCR=0064";

enum class Kind {
    FlashConstants,
    LogIn,
    ChangePassword,
    PlanLackingAKey,
    PlanSave,
    EvaluationLog,
    ProductionLog
};

// The production-test program without a master plan, its waits in real time
// as the poll timer's are.
struct PollingTesterRig : TesterRig {
    PollingTesterRig() : TesterRig(Plan::None, Pauses::Real) {}
};

// One file kind: the program on its simulator, brought to where the next
// user action writes `path`, which already holds a file.
struct Case {
    std::unique_ptr<EvaluationRig> evaluation;
    std::unique_ptr<TesterRig> tester;
    QString path;
    // The bytes the full disk still takes past the file's present end (a log
    // grows in place; a replaced file is written anew, from byte 0).
    qint64 room = -1;
    std::function<void()> act;   // the user's action on the full disk
    std::function<void()> after; // what must hold after it
    ScriptedDialogs &dialogs() { return evaluation ? evaluation->dialogs : tester->dialogs; }
};

void setUp(Kind kind, Case &c)
{
    switch (kind) {
    case Kind::FlashConstants: {
        c.evaluation = std::make_unique<EvaluationRig>();
        EvaluationRig &r = *c.evaluation;
        r.form->txtPage_Click(1);
        r.form->picFlash->cmdReadAllFlash->click();
        QVERIFY(r.form->mnuFileSaveDataFlash->isEnabled());
        c.path = r.settings.filePath("pack.gg");
        r.dialogs.files << c.path;
        r.form->mnuFileSaveDataFlash->trigger();
        QVERIFY(r.dialogs.messages.isEmpty());
        // another pack's values: the save has something to change
        QVERIFY(WriteProfileString("Gas Gauge Flash Constants", "Design Capacity", "1", c.path));
        c.act = [&r, path = c.path] {
            r.dialogs.files << path;
            r.dialogs.answers << Dialogs::Yes;
            r.form->mnuFileSaveDataFlash->trigger();
        };
        break;
    }
    case Kind::LogIn: {
        c.tester = std::make_unique<TesterRig>();
        TesterRig &r = *c.tester;
        c.path = r.settings.filePath("vk4410EV.ini");
        c.act = [&r] { r.logIn(); };
        c.after = [&r] { QVERIFY(r.state.LoggedIn); };
        break;
    }
    case Kind::ChangePassword: {
        c.tester = std::make_unique<TesterRig>();
        TesterRig &r = *c.tester;
        r.logIn();
        c.path = r.settings.filePath("vk4410EV.ini");
        c.act = [&r] {
            r.dialogs.dialogs << [](QDialog &d) {
                auto &p = static_cast<frmChangePassword &>(d);
                p.txtPW[0]->setText("new one");
                p.txtPW[1]->setText("new one");
                p.cmdOK_Click(0);
                p.cmdOK_Click(1);
                return p.result();
            };
            r.form->mnuChangePassword->trigger();
        };
        break;
    }
    case Kind::PlanLackingAKey: {
        c.tester = std::make_unique<TesterRig>();
        TesterRig &r = *c.tester;
        c.path = r.work.filePath("lacking.tst");
        QByteArray plan = readFile(TesterRig::SamplePlanPath());
        QVERIFY(plan.contains("\r\n39=09\r\n"));
        plan.replace("\r\n39=09\r\n", "\r\n");
        QFile f(c.path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(plan);
        f.close();
        c.act = [&r, path = c.path] {
            r.state.FlashImage[39].clear();
            r.dialogs.files << path;
            r.form->mnuFileOpenTestPlan->trigger();
        };
        // the load goes on with the default it could not store
        c.after = [&r, path = c.path] {
            QCOMPARE(r.state.FlashImage[39], QStringLiteral("09"));
            QVERIFY(r.form->windowTitle().endsWith(path));
        };
        break;
    }
    case Kind::PlanSave: {
        c.tester = std::make_unique<TesterRig>();
        TesterRig &r = *c.tester;
        r.logIn();
        c.path = r.otherPlan(QStringLiteral("39"), QStringLiteral("AA"));
        c.act = [&r, path = c.path] {
            r.dialogs.files << path;
            r.dialogs.answers << Dialogs::Yes;
            r.form->mnuFileSaveTestPlan->trigger();
        };
        break;
    }
    case Kind::EvaluationLog: {
        c.evaluation = std::make_unique<EvaluationRig>();
        EvaluationRig &r = *c.evaluation;
        c.path = r.settings.filePath("pack.LOG");
        r.dialogs.files << c.path;
        r.form->mnuLog->trigger();
        QVERIFY(r.form->tmrLogging->isActive());
        r.form->tmrLogging_Timer();
        c.room = 10; // the next line stops in its middle
        c.act = [&r] { r.form->tmrLogging_Timer(); };
        c.after = [&r] {
            QVERIFY(!r.form->tmrLogging->isActive());
            QCOMPARE(r.form->mnuLog->text(), QStringLiteral("Start Data &Log"));
        };
        break;
    }
    case Kind::ProductionLog: {
        c.tester = std::make_unique<PollingTesterRig>();
        TesterRig &r = *c.tester;
        c.path = r.settings.filePath("production.log");
        r.dialogs.files << c.path;
        r.form->mnuLog->trigger();
        QVERIFY(r.form->AutoTestLogging());
        r.sim.addRecord(kRecord);
        r.form->tmrAutotest_Timer();
        r.form->tmrAutotest_Timer();
        QCOMPARE(r.form->picTest->lstStatusLog->count(), 1);
        r.sim.addRecord(kRecord);
        c.room = 10;
        c.act = [&r] {
            r.form->tmrAutotest_Timer();
            r.form->tmrAutotest_Timer();
        };
        c.after = [&r] {
            QCOMPARE(r.form->picTest->lstStatusLog->count(), 2);
            QVERIFY(!r.form->AutoTestLogging());
        };
        break;
    }
    }
}

// A FIFO where the program expects a file. Should the program open it, a
// partner comes after 3 s and lets it go on, so that the test fails rather
// than hangs; `entered()` then says the program got in.
class FifoWatch {
public:
    enum class Program { Reads, Writes };
    FifoWatch(const QString &path, Program program) : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        // A log written into a FIFO its partner left would end the test.
        oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
        thread_ = std::thread([this, program] {
            const auto start = std::chrono::steady_clock::now();
            int reader = -1;
            while (!done_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (reader >= 0 ||
                    std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
                    continue;
                if (program == Program::Reads) {
                    // succeeds only while the program waits for a writer
                    const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        entered_ = true;
                        ::close(fd);
                    }
                } else {
                    reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
                }
            }
            if (reader >= 0) {
                char byte = 0;
                if (::read(reader, &byte, 1) > 0)
                    entered_ = true;
                ::close(reader);
            }
        });
    }
    ~FifoWatch()
    {
        stop();
        std::signal(SIGPIPE, oldPipe_);
    }
    bool made() const { return made_; }
    // Ends the watch; true when the program opened the FIFO.
    bool entered()
    {
        stop();
        return entered_;
    }
    // The FIFO is still there, not replaced by a file.
    bool stillAFifo() const
    {
        struct stat st {};
        return ::lstat(path_.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    void stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    QByteArray path_;
    bool made_ = false;
    void (*oldPipe_)(int) = nullptr;
    std::atomic<bool> done_{false};
    std::atomic<bool> entered_{false};
    std::thread thread_;
};

enum class FifoAt { FlashSave, PlanSave, MasterPlan, DataLog };

} // namespace

class TestFullDiskE2e : public QObject {
    Q_OBJECT
private slots:
    void aFullDiskLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("report"); // the message's start; empty: none
        QTest::addColumn<QString>("title");
        QTest::newRow("flash constants: Save over an existing file, Yes to overwrite")
            << int(Kind::FlashConstants) << "Error Saving Gas Gauge Flash Constant File: "
            << "vk4410 File Error";
        // a refused write to the settings file is not reported at a log-in
        QTest::newRow("settings file: a log-in") << int(Kind::LogIn) << ""
                                                 << "";
        QTest::newRow("settings file: Change Password")
            << int(Kind::ChangePassword) << "The new password could not be saved"
            << "";
        QTest::newRow("test plan: Open of a plan lacking a fixed value")
            << int(Kind::PlanLackingAKey) << "Error Opening Test or Data Flash File: "
            << "vk4410 File Error";
        QTest::newRow("test plan: Save over an existing plan, Yes to overwrite")
            << int(Kind::PlanSave) << "Error Saving Test Plan File: "
            << "vk4410 File Error";
        QTest::newRow("data log: a sample line")
            << int(Kind::EvaluationLog) << "Error Logging Data: "
            << "vk4410 System Error";
        QTest::newRow("data log: a production-test record")
            << int(Kind::ProductionLog) << "Error Logging Data: "
            << "vk4410 System Error";
    }
    void aFullDiskLeavesTheFileAsItWas()
    {
        QFETCH(int, kind);
        QFETCH(QString, report);
        QFETCH(QString, title);
        Case c;
        setUp(Kind(kind), c);
        if (QTest::currentTestFailed())
            return;
        const QByteArray before = readFile(c.path);
        QVERIFY(!before.isEmpty());
        const int messagesBefore = c.dialogs().messages.size();
        {
            FileSizeLimit full(c.room < 0 ? 0 : before.size() + c.room);
            QVERIFY(full.active());
            c.act();
        }
        QCOMPARE(readFile(c.path), before);

        const QList<ScriptedDialogs::Message> shown = c.dialogs().messages.mid(messagesBefore);
        QStringList texts;
        for (const auto &m : shown)
            if (m.text != QStringLiteral("File Exists, Overwrite?"))
                texts << m.text;
        if (report.isEmpty()) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(';')));
        } else {
            QCOMPARE(texts.size(), 1);
            // a message ending in ": " goes on with the reason
            QVERIFY2(texts[0].startsWith(report) && (!report.endsWith(QStringLiteral(": ")) ||
                                                     texts[0].size() > report.size()),
                     qPrintable(texts[0]));
            for (const auto &m : shown)
                if (m.text == texts[0] && !title.isEmpty()) {
                    QCOMPARE(m.title, title);
                    QCOMPARE(m.icon, Dialogs::Exclamation);
                }
        }
        if (c.after)
            c.after();
    }

    // Open of a constants file that is no regular file says it does not
    // exist; reading a FIFO would hold the window until some writer opened
    // it. A link to a file still opens.
    void openRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("FIFO") << "fifo" << QStringList{"File Does Not Exist"};
        QTest::newRow("device") << "device" << QStringList{"File Does Not Exist"};
        QTest::newRow("link to a saved file") << "link" << QStringList{};
    }
    void openRefusesWhatIsNoFile()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, messages);
        EvaluationRig r;
        r.form->txtPage_Click(1);
        QString path = r.settings.filePath("pack.gg");
        if (what == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == "device") {
            path = QStringLiteral("/dev/null");
        } else {
            r.form->picFlash->cmdReadAllFlash->click();
            const QString saved = r.settings.filePath("saved.gg");
            r.dialogs.files << saved;
            r.form->mnuFileSaveDataFlash->trigger();
            QVERIFY(QFile::link(saved, path));
        }
        QVERIFY(r.form->mnuFileOpenDataFlash->isEnabled());

        // Should the window open the FIFO, a writer comes after 5 s and
        // lets it go on, and the test fails rather than hangs.
        std::atomic<bool> done{false};
        std::atomic<bool> released{false};
        std::thread writer([&] {
            const auto start = std::chrono::steady_clock::now();
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (what != "fifo" ||
                    std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                    continue;
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released = true;
                    ::close(fd);
                }
            }
        });
        r.dialogs.files << path;
        r.form->mnuFileOpenDataFlash->trigger();
        done = true;
        writer.join();

        QVERIFY2(!released, "the window waited on the FIFO");
        QCOMPARE(r.dialogs.messageTexts(), messages);
        QCOMPARE(r.state.FlashDataLoaded, messages.isEmpty());
    }

    // A FIFO in place of a file the program reads or writes: it is refused,
    // it is not waited on (the window would hang until another program
    // opened it), and it stays a FIFO.
    void aFifoInPlaceOfAFileIsRefused_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("report"); // the message's start
        QTest::newRow("flash constants: Save over a FIFO, Yes to overwrite")
            << int(FifoAt::FlashSave) << "Error Saving Gas Gauge Flash Constant File: ";
        QTest::newRow("test plan: Save over a FIFO, Yes to overwrite")
            << int(FifoAt::PlanSave) << "Error Saving Test Plan File: ";
        QTest::newRow("master plan at start-up")
            << int(FifoAt::MasterPlan)
            << "Invalid Data File. Please insure vk4410EV.tst is installed in the application "
               "directory.";
        QTest::newRow("data log, Yes to overwrite")
            << int(FifoAt::DataLog) << "Error Opening Log File: ";
    }
    void aFifoInPlaceOfAFileIsRefused()
    {
        QFETCH(int, at);
        QFETCH(QString, report);
        QTemporaryDir dir;
        const QString path =
            dir.filePath(at == int(FifoAt::MasterPlan) ? "vk4410EV.tst" : "file.gg");
        std::unique_ptr<FifoWatch> watch;
        auto makeWatch = [&](FifoWatch::Program program) {
            watch = std::make_unique<FifoWatch>(path, program);
            QVERIFY(watch->made());
        };
        QStringList texts;
        switch (FifoAt(at)) {
        case FifoAt::FlashSave: {
            EvaluationRig r;
            r.form->txtPage_Click(1);
            r.form->picFlash->cmdReadAllFlash->click();
            makeWatch(FifoWatch::Program::Reads);
            r.dialogs.files << path;
            r.dialogs.answers << Dialogs::Yes;
            r.form->mnuFileSaveDataFlash->trigger();
            texts = r.dialogs.messageTexts();
            break;
        }
        case FifoAt::PlanSave: {
            TesterRig r;
            r.logIn();
            makeWatch(FifoWatch::Program::Reads);
            r.dialogs.files << path;
            r.dialogs.answers << Dialogs::Yes;
            r.form->mnuFileSaveTestPlan->trigger();
            texts = r.dialogs.messageTexts();
            break;
        }
        case FifoAt::MasterPlan: {
            TesterRig r(TesterRig::Plan::None, TesterRig::Pauses::Pass, [&](const QString &folder) {
                QVERIFY(QFile::link(path, folder + "/vk4410EV.tst"));
                makeWatch(FifoWatch::Program::Reads);
            });
            texts = r.dialogs.messageTexts();
            break;
        }
        case FifoAt::DataLog: {
            EvaluationRig r;
            makeWatch(FifoWatch::Program::Writes);
            r.dialogs.files << path;
            r.dialogs.answers << Dialogs::Yes;
            r.form->mnuLog->trigger();
            QVERIFY(!r.form->tmrLogging->isActive());
            texts = r.dialogs.messageTexts();
            break;
        }
        }
        QVERIFY(watch);
        QVERIFY2(!watch->entered(), "the program opened the FIFO");
        QVERIFY(watch->stillAFifo());
        texts.removeAll(QStringLiteral("File Exists, Overwrite?"));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(report), qPrintable(texts[0]));
    }
};

QTEST_MAIN(TestFullDiskE2e)
#include "test_full_disk_e2e.moc"
