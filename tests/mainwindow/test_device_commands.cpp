/*
 * Tests DeviceCommands' seal, unseal, reset and boot-monitor handlers against a scripted bus whose
 * link replays queued statuses and word values and records every call with its fake-clock time.
 * Each test builds a Fixture, sets the app state, queues dialog answers and link statuses, calls
 * one handler, then checks the recorded writes, the sealed flag, the status panel texts and the
 * dialogs shown. The scan timer and the third panel are injected into DeviceCommands as callbacks,
 * so the tests can see whether a handler stopped or restarted the scan and what it reported.
 */
#include "device_commands.h"
#include "frm_login.h"
#include "raw_smbus.h"
#include "scripted_bus.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// Adds the scan timer and a log of the third panel's texts to the scripted bus, and wires both
// into DeviceCommands through its callbacks.
struct Fixture : ScriptedBus {
    QTimer tmrScan;
    QStringList panel3;
    // Declared after tmrScan and panel3, so both are already constructed when DeviceCommands is
    // built with callbacks that reach them through this.
    DeviceCommands commands{bus, dialogs, nullptr,
                            [this](bool on) { on ? tmrScan.start() : tmrScan.stop(); },
                            [this](const QString &t) { panel3 << t; }};
    // Gives the timer a nonzero interval before any handler starts it.
    Fixture() { tmrScan.setInterval(1000); }
    // Renders each recorded write as "CC:HHLL" in upper-case hex, so command 0x00 with high 0x06
    // and low 0x2B becomes "00:062B".
    QStringList writes() const
    {
        QStringList out;
        for (const auto &c : link.writes())
            out << QString("%1:%2%3")
                       .arg(c.command, 2, 16, QChar('0'))
                       .arg(c.high, 2, 16, QChar('0'))
                       .arg(c.low, 2, 16, QChar('0'))
                       .toUpper();
        return out;
    }
};
// The exact confirmation text the seal handler must ask before it writes.
const QString kSealQuestion =
    "Do you want to continue? This will disable access to the data flash and calibration. "
    "Also, the ability to reprogram the device will be limited.";
} // namespace

class TestDeviceCommands : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the starting seal flag, the queued answer (-1 queues none), the write
    // statuses, the low byte of word 0x2F, the expected write count, the final flag and the
    // expected panel texts.
    void seal_data()
    {
        QTest::addColumn<bool>("sealedBefore");
        QTest::addColumn<int>("answer"); // Dialogs::Answer for the question
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("packStatus"); // 0x2F low byte the gauge reports
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("sealedAfter");
        QTest::addColumn<QStringList>("panel3");
        QTest::addColumn<QString>("panel1");
        const QString ok = "Communication Status OK";
        QTest::newRow("already sealed")
            << true << -1 << QList<int>{} << 0x20 << 0 << true << QStringList{} << "";
        QTest::newRow("answered No") << false << int(Dialogs::No) << QList<int>{} << 0x20 << 0
                                     << false << QStringList{} << "";
        QTest::newRow("sealed") << false << int(Dialogs::Yes) << QList<int>{0} << 0x20 << 1 << true
                                << QStringList{"Pack is Sealed"} << ok;
        // A failed first write is retried once, and the second write succeeds.
        QTest::newRow("first write fails") << false << int(Dialogs::Yes) << QList<int>{3, 0} << 0x20
                                           << 2 << true << QStringList{"Pack is Sealed"} << ok;
        // The flag follows the read of 0x2F rather than the write's status.
        QTest::newRow("word acknowledged, gauge stays unsealed")
            << false << int(Dialogs::Yes) << QList<int>{0} << 0x00 << 1 << false
            << QStringList{"Pack is Unsealed"} << ok;
        QTest::newRow("both writes fail")
            << false << int(Dialogs::Yes) << QList<int>{3, 0x0304} << 0x00 << 2 << false
            << QStringList{"Pack is Unsealed"} << "No Acknowledge from device";
        // Even when both writes fail, the flag still follows the read, while panel 1 keeps the
        // write failure.
        QTest::newRow("both writes fail, yet the gauge reports sealed")
            << false << int(Dialogs::Yes) << QList<int>{3, 0x0304} << 0x20 << 2 << true
            << QStringList{"Pack is Sealed"} << "No Acknowledge from device";
        // The one write succeeds and every later read fails, so the flag and the third panel stay
        // as they were.
        QTest::newRow("seal state not read")
            << false << int(Dialogs::Yes) << QList<int>{0, 3, 3, 3, 3, 3} << 0x20 << 1 << false
            << QStringList{} << "No RS-232 Response";
    }
    void seal()
    {
        QFETCH(bool, sealedBefore);
        QFETCH(int, answer);
        QFETCH(QList<int>, statuses);
        QFETCH(int, packStatus);
        QFETCH(int, writes);
        QFETCH(bool, sealedAfter);
        QFETCH(QStringList, panel3);
        QFETCH(QString, panel1);
        // Every row runs twice, once through the menu item and once through the button, and both
        // must give the same result.
        for (bool fromMenu : {true, false}) {
            Fixture f;
            f.state.PartSealed = sealedBefore;
            f.link.words[0x2F] = quint16(packStatus);
            if (answer >= 0)
                f.dialogs.answers << Dialogs::Answer(answer);
            for (int s : statuses)
                f.link.statuses << s;
            if (fromMenu) {
                f.commands.mnuOptionsSeal_Click();
                // From the menu the scan is restarted afterwards, because ScanMode starts at 1.
                QVERIFY(f.tmrScan.isActive()); // ScanMode 1
            } else {
                // The timer is started beforehand, so a handler that stopped it without restarting
                // would fail the check below.
                f.tmrScan.start();
                f.commands.cmdSeal_Click();
                QVERIFY(f.tmrScan.isActive()); // never touched
            }
            QCOMPARE(f.state.PartSealed, sealedAfter);
            QCOMPARE(f.panel3, panel3);
            // An empty first panel compares as a null string, which matches the "" rows.
            QCOMPARE(f.panel1.isEmpty() ? QString() : f.panel1.last(), panel1);
            // Builds the expected list from n copies of the seal write, so n = 2 means exactly one
            // retry.
            QCOMPARE(f.writes(), QStringList(writes, "00:062B"));
            QCOMPARE(f.dialogs.messages.size(), 1);
            const auto &m = f.dialogs.messages[0];
            if (sealedBefore) {
                QCOMPARE(m.text, QString("Part is already sealed"));
                QCOMPARE(m.buttons, Dialogs::OkOnly);
            } else {
                QCOMPARE(m.text, kSealQuestion);
                QCOMPARE(m.title, QString("WARNING!"));
                QCOMPARE(m.buttons, Dialogs::YesNoDefaultNo);
                QCOMPARE(m.icon, Dialogs::Critical);
            }
            // The retry carries the same fake-clock time as the first write, so no wait comes
            // between them.
            if (writes == 2)
                QCOMPARE(f.link.calls[1].atMs, f.link.calls[0].atMs); // no pause
            if (writes > 0) { // the seal state is read after the writes
                QVERIFY(f.link.calls.size() > writes);
                QCOMPARE(f.link.calls[writes].command, quint8(0x2F));
            }
        }
    }

    // With ScanMode 0 the menu seal still seals the part but must not restart the scan.
    void sealFromMenuWithScanOffLeavesTimerOff()
    {
        Fixture f;
        f.state.ScanMode = 0;
        f.link.words[0x2F] = 0x0020;
        f.dialogs.answers << Dialogs::Yes;
        f.commands.mnuOptionsSeal_Click();
        QVERIFY(!f.tmrScan.isActive());
        QVERIFY(f.state.PartSealed);
    }

    // Traces the wait sequence: 70 ms before each write puts them at 70 and 140, and a further
    // 1100 ms settle brings the clock to 1240.
    void reset()
    {
        for (int scanMode : {1, 0}) {
            Fixture f;
            f.state.ScanMode = scanMode;
            f.tmrScan.start();
            // Both writes are refused, yet both are sent and no message is shown.
            f.link.statuses = {0x0304, 0x0304}; // statuses are not examined
            f.commands.mnuSpecialOptionsReset_Click();
            QCOMPARE(f.writes(), (QStringList{"00:0653", "5E:0000"}));
            QCOMPARE(f.link.calls.size(), 2);
            QCOMPARE(f.link.calls[0].atMs, qint64(70));
            QCOMPARE(f.link.calls[1].atMs, qint64(140));
            QCOMPARE(f.clock.monotonicMs(), qint64(1240));
            // The scan is restarted only when ScanMode is 1.
            QCOMPARE(f.tmrScan.isActive(), scanMode == 1);
            QVERIFY(f.panel3.isEmpty());
            QVERIFY(f.dialogs.messages.isEmpty());
        }
    }

    // ResetDevice returns the first nonzero status of its two writes. For example, 3 then 0x0304
    // gives 3.
    void resetStatusIsTheFirstFailure_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("both answered") << 0 << 0 << 0;
        QTest::newRow("first refused") << 0x0304 << 0 << 0x0304;
        QTest::newRow("second refused") << 0 << 3 << 3;
        QTest::newRow("both refused") << 3 << 0x0304 << 3;
    }

    void resetStatusIsTheFirstFailure()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, expected);
        Fixture f;
        f.link.statuses = {first, second};
        QCOMPARE(f.commands.ResetDevice(), CommStatus(expected));
        // A failed first word does not hold back the second.
        QCOMPARE(f.writes(), (QStringList{"00:0653", "5E:0000"}));
    }

    // activeAtWrite starts true, so the check passes only if the zero-delay shot is handled during
    // ResetDevice's first wait and sees the timer already stopped.
    void resetStopsTheScanBeforeItsWrites()
    {
        Fixture f;
        f.tmrScan.start();
        bool activeAtWrite = true;
        // Watch the timer from inside the first wait.
        QTimer::singleShot(0, [&] { activeAtWrite = f.tmrScan.isActive(); });
        ResetDevice(f.bus, [&](bool on) { on ? f.tmrScan.start() : f.tmrScan.stop(); });
        QVERIFY(!activeAtWrite);
    }

    // Cancelling the unseal dialog still triggers a read of 0x2F, and only bit 5 of the low byte
    // sets the flag.
    void sealStateRead_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QStringList>("panel3");
        QTest::newRow("bit 5 set") << 0x20 << 0 << false << true << QStringList{"Pack is Sealed"};
        QTest::newRow("bit 5 clear")
            << 0xDF << 0 << true << false << QStringList{"Pack is Unsealed"};
        QTest::newRow("failed read keeps sealed") << 0x00 << 3 << true << true << QStringList{};
        QTest::newRow("failed read keeps unsealed") << 0x20 << 3 << false << false << QStringList{};
    }
    void sealStateRead()
    {
        QFETCH(int, low);
        QFETCH(int, status);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(QStringList, panel3);
        Fixture f;
        f.state.PartSealed = before;
        // Setting the high byte to all ones shows that only the low byte's bit 5 is tested.
        f.link.words[0x2F] = quint16(0xFF00 | low);
        // A failed read is tried five times, so five failing statuses are queued; afterwards the
        // flag and the third panel are left alone.
        if (status)
            f.link.statuses = {status, status, status, status, status};
        // Unseal cancelled: the read still happens.
        f.commands.mnuOptionsUnseal_Click();
        QCOMPARE(f.dialogs.dialogTitles, QStringList{"Set Unseal Passwords"});
        QCOMPARE(f.writes(), QStringList{});
        QCOMPARE(f.link.calls.size(), status ? 5 : 1);
        QCOMPARE(f.link.calls[0].command, quint8(0x2F));
        QCOMPARE(f.state.PartSealed, after);
        QCOMPARE(f.panel3, panel3);
        QVERIFY(!f.tmrScan.isActive());
    }

    // The script types the two words into the login form and presses OK, and each typed text is
    // sent as a hex word to command 0x00.
    void unsealSendsTheTypedWords()
    {
        Fixture f;
        f.state.PartSealed = true;
        f.link.words[0x2F] = 0x0000;
        f.dialogs.dialogs << [](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtUID->setText("0414");
            l.txtPW->setText("3672");
            l.cmdOK_Click(0);
            return l.result();
        };
        f.commands.mnuOptionsUnseal_Click();
        QCOMPARE(f.writes(), (QStringList{"00:0414", "00:3672"}));
        QVERIFY(!f.state.PartSealed);
        QCOMPARE(f.panel3, QStringList{"Pack is Unsealed"});
    }

    // The sealed case refuses without a question, No sends nothing, and Yes sends 0x0F00 to
    // command 0x00.
    void bootRom_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("sealed") << true << -1 << QStringList{};
        QTest::newRow("No") << false << int(Dialogs::No) << QStringList{};
        QTest::newRow("Yes") << false << int(Dialogs::Yes) << QStringList{"00:0F00"};
    }
    void bootRom()
    {
        QFETCH(bool, sealed);
        QFETCH(int, answer);
        QFETCH(QStringList, writes);
        Fixture f;
        f.state.PartSealed = sealed;
        if (answer >= 0)
            f.dialogs.answers << Dialogs::Answer(answer);
        f.commands.mnuSpecialOptionsMonitor_Click();
        QCOMPARE(f.writes(), writes);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].text,
                 sealed ? QString("Part is sealed, cannot jump to rom monitor")
                        : QString("Do you want to continue? This will disable the program "
                                  "operation if the security byte is not set!"));
        if (!writes.isEmpty())
            QCOMPARE(f.link.calls[0].atMs, qint64(1000));
        // The scan timer is active afterwards in every row.
        QVERIFY(f.tmrScan.isActive());
    }
};

QTEST_MAIN(TestDeviceCommands)
#include "test_device_commands.moc"
