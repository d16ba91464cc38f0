#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "data_log.h"
#include "file_bytes.h"
#include "form2.h"
#include "form2_logging.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "ini_file.h"
#include "pack_simulation.h"
#include "sbs_registers.h"
#include "scripted_dialogs.h"
#include "sim_velkor.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Real time, in short slices, for the reply waits on the pseudo-terminal; the
// program's
// longer pauses pass at once. Time stamps come from a fixed start that only
// the test moves, so a data log is the same on every run.
class StampClock : public Clock {
public:
    qint64 monotonicMs() const override { return real_.monotonicMs() + skipped_; }
    QDateTime now() const override
    {
        return QDateTime(QDate(2010, 3, 15), QTime(12, 0)).addMSecs(stampMs_);
    }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        if (ms >= 150) {
            skipped_ += ms;
            processPending(flags);
        } else {
            // short slices, so that a reply wait ends soon after its reply
            real_.waitEvents(qMin(ms, 2), flags);
        }
    }
    void advanceStamp(qint64 ms) { stampMs_ += ms; }

private:
    SystemClock real_;
    qint64 skipped_ = 0;
    qint64 stampMs_ = 0;
};

// The whole program in evaluation mode on serial port 1: the simulated
// interface board with the simulated gauge; settings in a fresh folder.
struct Rig {
    QTemporaryDir dir;
    StampClock clock;
    AppState state{clock};
    ScriptedDialogs dialogs;
    GaugeModel gauge;
    BoardSimulator board{gauge};
    SimVelkor adapter{gauge};
    frmRS232 serial{state};
    frmUSB usb{adapter};
    std::unique_ptr<Form2> form;

    Rig()
    {
        qputenv("VK4410_CONFIG_DIR", dir.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        gauge.loadDefaults();
        serial.setEndWaitOnReply(true);
    }
    ~Rig()
    {
        form.reset();
        serial.ClosePort();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void setting(const char *section, const char *key, const char *value)
    {
        WriteProfileString(section, key, value, path("vk4410EV.ini"));
    }
    // Started, then the scan timer held so that the test runs each tick.
    Form2 &start()
    {
        form = std::make_unique<Form2>(state, dialogs, serial, usb);
        form->Form_Load();
        form->SetScanTimer(false);
        state.ScanMode = 0;
        return *form;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form->tmrScan_Timer();
    }
};

} // namespace

class TestLoggingE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("vk4410EV"));
        QLocale::setDefault(QLocale::c());
    }

    // A data log of the simulated pack: header with its static data, every
    // register a column, the AFE column blank until the 16th scan tick.
    void dataLogOfTheSimulatedGauge()
    {
        Rig rig;
        rig.gauge.setAfeStatus(0x13);
        Form2 &f = rig.start();
        QVERIFY(f.mnuLog->isEnabled());

        QFile old(rig.path("pack.LOG"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        rig.dialogs.files << rig.path("pack.LOG") << rig.path("pack.LOG");
        rig.dialogs.answers << Dialogs::No << Dialogs::Yes;
        f.mnuLog_Click();
        QCOMPARE(rig.dialogs.fileRequests.size(), 2);
        QCOMPARE(f.windowTitle(), QString("vk4410EV [LOGGING]"));
        QCOMPARE(f.mnuLog->text(), QString("&Close Data Log"));
        QVERIFY(f.tmrLogging->isActive());
        QCOMPARE(f.tmrLogging->interval(), 10000);

        rig.ticks(15);
        rig.clock.advanceStamp(10000);
        f.tmrLogging_Timer();
        rig.ticks(31);
        rig.clock.advanceStamp(10000);
        f.tmrLogging_Timer();
        rig.gauge.setWord(Gauge::Voltage, 10987);
        rig.ticks(31);
        rig.clock.advanceStamp(10500);
        f.tmrLogging_Timer();

        f.mnuLog_Click();
        QVERIFY(!f.tmrLogging->isActive());
        QCOMPARE(f.windowTitle(), QString("vk4410EV"));
        QCOMPARE(f.mnuLog->text(), QString("Start Data &Log"));
        QCOMPARE(rig.dialogs.messageTexts(),
                 (QStringList{"File Exists, Overwrite?", "File Exists, Overwrite?"}));

        const QByteArray written = readFile(rig.path("pack.LOG"));
        const QByteArray golden = readFile(qEnvironmentVariable("VK4410_TEST_DATA") +
                                           "/mainwindow/datalog_simulated_gauge.log");
        if (qEnvironmentVariableIsSet("VK4410_WRITE_GOLDEN")) {
            QFile g(qEnvironmentVariable("VK4410_WRITE_GOLDEN"));
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(written);
        }
        QCOMPARE(written, golden);
    }

    // A register whose last read failed is logged blank (8 blanks), while one
    // read fine repeats until its next read: a log of a board that stopped
    // answering shows it. Scanned: Temp, Voltage, Current and CEDV in turn,
    // one a tick; the manufacturer data block (AFE status, CEDV) every 16th
    // tick, before that tick's register.
    void failedReadsAreLoggedBlank_data()
    {
        QTest::addColumn<int>("answeredBefore"); // ticks before the silence
        QTest::addColumn<int>("silentTicks");
        QTest::addColumn<QStringList>("blankWhileSilent");
        QTest::addColumn<int>("answeredTicks");
        QTest::addColumn<QStringList>("blankAfter");
        const QStringList all{"Temp", "Voltage", "Current", "CEDV", "AFE Sts"};
        const QStringList block{"CEDV", "AFE Sts"};
        // Tick 17 reads Temp and fails; the others repeat.
        QTest::newRow("one read fails")
            << 16 << 1 << QStringList{"Temp"} << 1 << QStringList{"Temp"};
        QTest::newRow("read again") << 16 << 1 << QStringList{"Temp"} << 4 << QStringList{};
        // Tick 32 reads the block and fails; CEDV comes from it.
        QTest::newRow("block read fails") << 31 << 1 << block << 4 << block;
        QTest::newRow("all reads fail") << 31 << 4 << all << 16 << QStringList{};
    }
    void failedReadsAreLoggedBlank()
    {
        QFETCH(int, answeredBefore);
        QFETCH(int, silentTicks);
        QFETCH(QStringList, blankWhileSilent);
        QFETCH(int, answeredTicks);
        QFETCH(QStringList, blankAfter);
        Rig rig;
        rig.setting("System", "Scan CEDV", "True");
        rig.gauge.setAfeStatus(0x13);
        rig.gauge.setCedv(3000);
        Form2 &f = rig.start();
        rig.state.LogInfoAutoUpdate = false;
        for (int i = 0; i < kSbsScanEntries; ++i)
            f.chkSbsScan[size_t(i)]->setChecked(i == 8 || i == 9 || i == 10 || i == kCedvEntry);
        rig.state.LogInfoAutoUpdate = true;
        rig.dialogs.files << rig.path("pack.LOG");
        f.mnuLog_Click();
        QVERIFY(f.tmrLogging->isActive());
        f.tmrLogging->stop(); // the test writes each sample

        rig.ticks(answeredBefore);
        f.tmrLogging_Timer();
        rig.board.injectFault({BoardSimulator::Fault::Silence, 0, 0}, -1);
        rig.ticks(silentTicks);
        QVERIFY(f.panelText(1) != QStringLiteral("Communication Status OK"));
        f.tmrLogging_Timer();
        rig.board.clearFaults();
        rig.ticks(answeredTicks);
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));
        f.tmrLogging_Timer();
        f.mnuLog_Click();

        const QList<QByteArray> lines = readFile(rig.path("pack.LOG")).split('\n');
        QCOMPARE(lines.size(), 14 + 3 + 1);
        const QList<QByteArray> titles = lines[12].trimmed().split('\t');
        // Each logged column's field in the three samples, by its title.
        const auto fields = [&](int sample) {
            QMap<QString, QString> byTitle;
            const QList<QByteArray> cells = lines[14 + sample].chopped(1).split('\t');
            for (int c = 3; c < titles.size(); ++c)
                byTitle[QString::fromLatin1(titles[c]).trimmed()] = QString::fromLatin1(cells[c]);
            return byTitle;
        };
        const QMap<QString, QString> before = fields(0), silent = fields(1), after = fields(2);
        QCOMPARE(before.value("Temp"), QStringLiteral("25.05   "));
        QCOMPARE(before.value("CEDV"), QStringLiteral("3000    "));
        QCOMPARE(before.value("AFE Sts"), QStringLiteral("13      "));
        for (const char *title : {"Temp", "Voltage", "Current", "CEDV", "AFE Sts"}) {
            QCOMPARE(silent.value(title),
                     blankWhileSilent.contains(title) ? QString(8, u' ') : before.value(title));
            QCOMPARE(after.value(title),
                     blankAfter.contains(title) ? QString(8, u' ') : before.value(title));
        }
    }

    // Auto-cycling on the simulated board and pack: the load/charger line
    // follows the triggers through a whole cycle.
    void autoCycleFollowsTheTriggers()
    {
        Rig rig;
        rig.setting("AutoCycle", "ChgTrigCapacity", "40");
        rig.setting("AutoCycle", "DsgTrigCapacity", "60");
        PackSimulation pack(rig.gauge, rig.clock);
        pack.attach(rig.board);
        pack.setIdleCurrent(2000);
        pack.setRemainingCapacity(0.42 * pack.fullChargeCapacity());
        pack.advance(1);
        Form2 &f = rig.start();
        QCOMPARE(rig.state.ChgTrigCapacity, 40.0f);
        // only what the decision needs is scanned (the boxes saved once, as
        // the page's bulk buttons do)
        rig.state.LogInfoAutoUpdate = false;
        for (QCheckBox *box : f.chkSbsScan)
            if (box)
                box->setChecked(false);
        rig.state.LogInfoAutoUpdate = true;

        f.mnuOptionsAutoCycleOnOff_Click(1);
        QVERIFY(rig.state.AutoCycleOn);
        QCOMPARE(f.panelText(2), QString("AutoCycle On"));
        QCOMPARE(rig.state.ScanMode, 1);
        QVERIFY(f.tmrScan->isActive());
        f.SetScanTimer(false); // the test runs the ticks
        for (int i : {9, 10, 15, 16, 22})
            QVERIFY(f.chkSbsScan[i]->isChecked());
        QVERIFY(!f.mnuOptionsManualLoadOnOff[0]->isEnabled());
        QVERIFY(!f.mnuOptionsManualLoadOnOff[1]->isEnabled());
        QCOMPARE(rig.board.loadLine(), -1);

        // Run until the line has gone to the charger, the load and the charger
        // again; note the charge at each switch.
        QList<int> lines;
        QList<double> percentAtSwitch;
        int line = rig.board.loadLine();
        for (int tick = 0; tick < 2000 && lines.size() < 3; ++tick) {
            pack.advance(60);
            f.tmrScan_Timer();
            if (rig.board.loadLine() != line) {
                line = rig.board.loadLine();
                lines << line;
                percentAtSwitch << pack.remainingCapacity() * 100.0 / pack.fullChargeCapacity();
                QCOMPARE(f.panelText(2), line == 0 ? QString("AutoCycle On - Charging")
                                                   : QString("AutoCycle On - Discharging"));
            }
        }
        QCOMPARE(lines, (QList<int>{0, 1, 0}));
        // the decision lags the pack by the few ticks a register waits for its
        // read (more when a read on a busy machine misses its reply)
        QVERIFY2(percentAtSwitch[0] < 40.0 && percentAtSwitch[0] > 30.0,
                 qPrintable(QString::number(percentAtSwitch[0])));
        QVERIFY2(percentAtSwitch[1] > 60.0 && percentAtSwitch[1] < 70.0,
                 qPrintable(QString::number(percentAtSwitch[1])));
        QVERIFY(percentAtSwitch[2] < 40.0);

        // one line command per switch
        int lineFrames = 0;
        for (const QByteArray &frame : rig.board.requests())
            lineFrames += frame.size() >= 2 && quint8(frame[1]) == 0x41;
        QCOMPARE(lineFrames, 3);

        // Stop: the charger, the hand items show it
        pack.advance(600);
        f.tmrScan_Timer();
        f.mnuOptionsAutoCycleOnOff_Click(0);
        QVERIFY(!rig.state.AutoCycleOn);
        QCOMPARE(rig.board.loadLine(), 0);
        QCOMPARE(f.panelText(2), QString("AutoCycle Off"));
        QVERIFY(f.mnuOptionsManualLoadOnOff[0]->isChecked());
        QVERIFY(!f.mnuOptionsManualLoadOnOff[0]->isEnabled());
        QVERIFY(f.mnuOptionsManualLoadOnOff[1]->isEnabled());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[0]->isChecked());
        QVERIFY(f.mnuOptionsAutoCycleOnOff[1]->isEnabled());

        // by hand
        f.mnuOptionsManualLoadOnOff_Click(1);
        QCOMPARE(rig.board.loadLine(), 1);
    }
};

QTEST_MAIN(TestLoggingE2e)
#include "test_logging_e2e.moc"
