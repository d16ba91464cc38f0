// The data-flash repair window: through the simulated USB adapter (a fake
// clock times the pauses), and once from the menu of the main window on the
// simulated interface board.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "default_flash_image.h"
#include "device_commands.h"
#include "flash_host.h"
#include "form2.h"
#include "frm_repair_flash.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "lockstep_board.h"
#include "long_operation.h"
#include "main_window_fixture.h"
#include "scripted_dialogs.h"
#include "sim_velkor.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {
// The main window's side: the scan timer and the real reset sequence.
struct RepairHost : NullFlashHost {
    // Set by each rig after construction; ResetDevice dereferences it.
    Bus *bus = nullptr;
    // The repair window stops and restarts this timer through SetScanTimer, and tests check that
    // it runs again afterwards.
    QTimer tmrScan;
    QStringList calls; // "reset", "static data"
    void SetScanTimer(bool on) override { on ? tmrScan.start() : tmrScan.stop(); }
    // Records the call, then runs the shared reset sequence with a callback that toggles this
    // host's timer, so the reset pauses scanning the same way the window does.
    CommStatus ResetDevice() override
    {
        calls << "reset";
        return ::ResetDevice(*bus, [this](bool on) { SetScanTimer(on); });
    }
    void ReadStaticData() override { calls << "static data"; }
};

// A repair over USB on a fake clock, so every pause is measured in exact milliseconds. The flash
// is set to all 0xFF and the gauge log is cleared before the window is built, so writes() sees
// only the repair.
struct UsbRig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    SimVelkor adapter{gauge};
    frmUSB usb{adapter};
    Bus bus{state, nullptr, [this] { return &usb; }};
    ScriptedDialogs dialogs;
    RepairHost host;
    QPointer<frmRepairFlash> window;

    UsbRig()
    {
        // USB is selected before the device is opened, and host.bus is set before the window is
        // built, since the window's reset goes through it.
        state.bUseUSB = true;
        usb.OpenFirstFreeDevice();
        host.bus = &bus;
        host.tmrScan.setInterval(100);
        host.tmrScan.start();
        gauge.setFlash(QByteArray(256, '\xFF'));
        gauge.clearLog();
        window = new frmRepairFlash(state, bus, dialogs, host);
        window->show();
    }
    // If the window closed and deleted itself, the QPointer is null and deleting nullptr does
    // nothing.
    ~UsbRig() { delete window.data(); }

    // Keeps only the WriteWord transactions from the gauge log, in order.
    QVector<GaugeTransaction> writes() const
    {
        QVector<GaugeTransaction> out;
        for (const GaugeTransaction &t : gauge.log())
            if (t.kind == GaugeTransaction::WriteWord)
                out << t;
        return out;
    }
};

// Expected image byte at an address: variant 1 differs only at kDefaultImageVariantAddress; each
// image entry is hex text, and its first decoded byte is used.
quint8 ImageByte(int address, int variant)
{
    if (address == kDefaultImageVariantAddress && variant == 1)
        return quint8(QByteArray::fromHex(kDefaultImageVariant1Byte)[0]);
    return quint8(QByteArray::fromHex(DefaultFlashImage[size_t(address)])[0]);
}

// The board on a pseudo-terminal, on a clock that moves on only as the
// program waits: a late reply is late by the board's own reckoning, never by
// the machine's load.
struct BoardRig : LockstepBoard {
    ScriptedDialogs dialogs;
    RepairHost host;

    // Resets go over the board's own bus.
    BoardRig() : LockstepBoard(8, 0.04f, true) { host.bus = &bus; }
};

const QString kDone = "New Data Flash has been written and the device has been reset.";
} // namespace

class TestRepairFlash : public QObject {
    Q_OBJECT
private slots:
    // Variant 0 and 1 select the first and the second repair button.
    void repairWritesTheImageThenResets_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("Repair vk4410 Flash") << 0;
        QTest::newRow("Repair vk4417 Flash") << 1;
    }

    void repairWritesTheImageThenResets()
    {
        QFETCH(int, variant);
        UsbRig r;
        QCOMPARE(r.window->cmdRepairFlash[variant]->text(),
                 variant ? QString("Repair vk4417 Flash") : QString("Repair vk4410 Flash"));
        const qint64 start = r.clock.monotonicMs();
        r.window->cmdRepairFlash[variant]->click();

        const auto writes = r.writes();
        // 236 writes: one per image address 0..233 to command 0x50, then one to 0x00 and one to
        // 0x5E. Each image word packs the byte high and the address low; e.g. byte 0x12 at address
        // 5 gives 0x1205.
        QCOMPARE(writes.size(), 236);
        for (int a = 0; a < 234; ++a) {
            QCOMPARE(writes[a].command, quint8(0x50));
            QCOMPARE(writes[a].word(), quint16(ImageByte(a, variant) << 8 | a));
        }
        QCOMPARE(writes[234].command, quint8(0x00));
        QCOMPARE(writes[234].word(), quint16(0x0653));
        QCOMPARE(writes[235].command, quint8(0x5E));
        QCOMPARE(writes[235].word(), quint16(0x0000));
        // On the fake clock the first write comes 500 ms after the click, each of the last two
        // comes 70 ms after the write before it, and the click returns 1100 ms after the last
        // write.
        QCOMPARE(writes[0].timeMs - start, qint64(500));
        QCOMPARE(writes[234].timeMs - writes[233].timeMs, qint64(70));
        QCOMPARE(writes[235].timeMs - writes[234].timeMs, qint64(70));
        QCOMPARE(r.clock.monotonicMs() - writes[235].timeMs, qint64(1100));

        // The gauge holds the image where it was written, and nothing else
        // changed; FlashImage holds all of it.
        for (int a = 0; a < 256; ++a) {
            // Addresses from 234 up keep 0xFF from setFlash, yet FlashImage holds two-digit
            // upper-case hex for all 256 addresses.
            QCOMPARE(r.gauge.flashByte(a), a < 234 ? ImageByte(a, variant) : quint8(0xFF));
            QCOMPARE(r.state.FlashImage[a], QString::asprintf("%02X", ImageByte(a, variant)));
        }

        // On success the window stays open with the done text and the progress label hidden; only
        // OK is enabled, scanning runs again and the busy flags are cleared.
        QVERIFY(r.window->isVisible());
        QVERIFY(r.window->Label2[2]->isVisible());
        QCOMPARE(r.window->Label2[2]->text(), kDone);
        QVERIFY(!r.window->Label2[0]->isVisible());
        QVERIFY(r.window->cmdOK->isEnabled());
        QVERIFY(!r.window->cmdRepairFlash[0]->isEnabled());
        QVERIFY(!r.window->cmdRepairFlash[1]->isEnabled());
        QVERIFY(r.dialogs.messages.isEmpty());
        QVERIFY(r.host.tmrScan.isActive());
        QVERIFY(!r.state.CommBusy);
        QCOMPARE(r.state.RunningOperation, Operation::None);
        // the reset pack's static data are read again
        QCOMPARE(r.host.calls, (QStringList{"reset", "static data"}));

        r.window->cmdOK->click();
        // QTRY_VERIFY spins the event loop until deferred deletion nulls the QPointer.
        QTRY_VERIFY(r.window.isNull()); // unloaded
    }

    void oneRefusedByteFailsTheRepair()
    {
        UsbRig r;
        // The error is armed once address 99's write has completed, so it lands on the next 0x50
        // write, address 100, which the message names.
        QObject::connect(&r.gauge, &GaugeModel::transactionDone, [&](const GaugeTransaction &t) {
            if (t.command == 0x50 && t.kind == GaugeTransaction::WriteWord &&
                (t.word() & 0xFF) == 99)
                r.gauge.injectError(0x0304, 1, 0x50);
        });
        r.window->cmdRepairFlash[0]->click();
        QCOMPARE(r.writes().size(), 236); // the rest and the reset still went
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY2(r.dialogs.messages[0].text.startsWith("Data flash repair failed at address 100: "),
                 qPrintable(r.dialogs.messages[0].text));
        QTRY_VERIFY(r.window.isNull()); // closed as after any failure
        QVERIFY(!r.state.CommBusy);
        QCOMPARE(r.state.RunningOperation, Operation::None);
        QCOMPARE(r.host.calls, (QStringList{"reset", "static data"}));
    }

    void refusedResetFailsTheRepair()
    {
        UsbRig r;
        // The refusal is armed on the reset command before the click, so every image write
        // succeeds and only the reset fails.
        r.gauge.injectError(0x0304, 1, 0x5E);
        r.window->cmdRepairFlash[0]->click();
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY(r.dialogs.messages[0].text.startsWith("Device reset failed: "));
        QTRY_VERIFY(r.window.isNull());
    }

    void runningRepairKeepsItsWindowAndTheFlashToItself()
    {
        UsbRig r;
        bool closed = true;
        int nestedWrites = -1;
        // Once address 50 has been written, the operation, the busy flag and the stopped timer are
        // checked, then a close and a second repair are tried from inside the running one.
        QObject::connect(&r.gauge, &GaugeModel::transactionDone, [&](const GaugeTransaction &t) {
            if (t.command == 0x50 && (t.word() & 0xFF) == 50 && nestedWrites < 0) {
                QVERIFY(r.state.RunningOperation == Operation::Repair && r.state.CommBusy &&
                        !r.host.tmrScan.isActive());
                QCOMPARE(r.window->Label2[0]->text(), QString("50"));
                // QWidget::close returns false when the window ignores its close event.
                closed = r.window->close();
                const int before = r.writes().size();
                r.window->cmdRepairFlash_Click(1); // a second repair inside the first
                nestedWrites = r.writes().size() - before;
            }
        });
        r.window->cmdRepairFlash[0]->click();
        QVERIFY(!closed);
        QCOMPARE(nestedWrites, 0);
        QCOMPARE(r.writes().size(), 236);
        QVERIFY(r.window->Label2[2]->isVisible());
    }

    void noRepairWhileAnotherFlashPassRuns()
    {
        UsbRig r;
        // The guard holds ReadAll for the whole test, so the click writes nothing and the button
        // stays enabled.
        const OperationGuard other(r.state, Operation::ReadAll);
        r.window->cmdRepairFlash[0]->click();
        QVERIFY(r.writes().isEmpty());
        QVERIFY(r.window->cmdRepairFlash[0]->isEnabled());
    }

    // Link faults on the board and NACKs from the gauge: whatever happens, the
    // done text stands only for a flash that holds the image.
    void repairUnderFaultsClaimsOnlyWhatHappened()
    {
        BoardRig r;
        QVERIFY(r.rs.PortOpen());
        int done = 0, failed = 0;
        // Twelve seeds mix link faults, NACKs on random image addresses and a refused reset; the
        // checks hold whichever outcome a seed gives.
        for (quint32 seed = 1; seed <= 12; ++seed) {
            QRandomGenerator pick(seed);
            r.gauge.clearFaults();
            r.gauge.setFlash(QByteArray(256, '\xFF'));
            r.dialogs.messages.clear();
            // Seeds divisible by 3 have no random link faults; the others get a rate of 0.01.
            r.board.setRandomFaults(seed, seed % 3 == 0 ? 0.0 : 0.01, 60);
            const int nacks = int(pick.bounded(3)); // 0, 1 or 2
            for (int i = 0; i < nacks; ++i)
                r.gauge.injectError(0x0304, 1, 0x50, int(pick.bounded(234)));
            // Every fourth seed also refuses the reset.
            if (seed % 4 == 0)
                r.gauge.injectError(0x0304, 1, 0x5E);
            const int variant = int(seed % 2);

            QPointer<frmRepairFlash> w = new frmRepairFlash(r.state, r.bus, r.dialogs, r.host);
            w->show();
            w->cmdRepairFlash[variant]->click();
            // Link faults are cleared as soon as the repair returns, before the next seed.
            r.board.clearFaults();

            bool holdsImage = true;
            for (int a = 0; a < 234; ++a)
                holdsImage = holdsImage && r.gauge.flashByte(a) == ImageByte(a, variant);
            // A window that closed itself after a failure is null and counts as not done.
            const bool doneShown = w && w->Label2[2]->isVisible();
            // The done text may show only for a flash holding the image; done shows exactly when
            // no message was raised; and a wrong image must raise a repair-failed message.
            QVERIFY2(!doneShown || holdsImage, qPrintable(QString("seed %1").arg(seed)));
            QCOMPARE(doneShown, r.dialogs.messages.isEmpty());
            if (!holdsImage)
                QVERIFY2(r.dialogs.messages.value(0).text.startsWith("Data flash repair failed"),
                         qPrintable(QString("seed %1").arg(seed)));
            doneShown ? ++done : ++failed;
            QVERIFY(!r.state.CommBusy && r.state.RunningOperation == Operation::None);
            delete w.data();
        }
        // Both outcomes were met.
        QVERIFY(done > 0);
        QVERIFY(failed > 0);
    }

    void repairFromTheMenuOnTheBoard()
    {
        MainWindowFixture fx;
        CountingForm2 &f = fx.start();
        // The flash starts at zero, so bytes from 234 up must still be zero after the repair.
        fx.gauge.setFlash(QByteArray(256, '\0'));
        fx.serial.setEndWaitOnReply(true); // the board answers at once
        const int staticReads = f.staticReads;
        QVERIFY(f.mnuRepairFlash->isEnabled());
        f.mnuRepairFlash_Click();
        // RepairWindow returns the window the menu opened.
        frmRepairFlash *w = f.RepairWindow();
        QVERIFY(w && w->isVisible());
        QVERIFY(f.tmrScan->isActive()); // resumed after the window opened
        QCOMPARE(w->windowTitle(), QString("Repair Data Flash"));
        QCOMPARE(w->Label2[1]->text(),
                 QString("This procedure will repair the values in data flash."));
        w->cmdRepairFlash[0]->click();
        for (int a = 0; a < 256; ++a)
            QCOMPARE(fx.gauge.flashByte(a), a < 234 ? ImageByte(a, 0) : quint8(0));
        QVERIFY(w->Label2[2]->isVisible());
        QCOMPARE(fx.gauge.resetCount(), 1);
        QVERIFY(f.tmrScan->isActive());
        // The SBS page is told about the repaired pack.
        QCOMPARE(f.staticReads, staticReads + 1);
        // The menu brings the open window back instead of a second one.
        f.mnuRepairFlash_Click();
        // A second menu click returns the same window.
        QCOMPARE(f.RepairWindow(), w);
    }
};

QTEST_MAIN(TestRepairFlash)
#include "test_repair_flash.moc"
