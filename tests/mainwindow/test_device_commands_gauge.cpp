// Seal, unseal, reset and the Pro page's write against the simulated gauge:
// the gauge's own state and transaction log are the evidence.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "device_commands.h"
#include "frm_login.h"
#include "frm_rs232.h"
#include "gauge_model.h"
#include "raw_smbus.h"
#include "sbs_write.h"
#include "scripted_dialogs.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// The gauge straight behind the bus, without a board or a port, so the
// gauge's log carries the fake clock's exact times.
class DirectGaugeLink : public Transport {
public:
    // Passes each word straight to GaugeModel, so the gauge's log carries the fake clock's times
    // with no serial framing in between.
    explicit DirectGaugeLink(GaugeModel &gauge) : gauge_(gauge) {}
    CommStatus WriteSMBusWord(quint8 command, quint8 high, quint8 low) override
    {
        // Joins the two bytes high first, so high 0x06 and low 0x2B give 0x062B.
        return gauge_.writeWord(command, quint16(high << 8 | low));
    }
    CommStatus ReadSMBusWord(quint8 command, quint8 &high, quint8 &low) override
    {
        quint16 word = 0;
        const CommStatus status = gauge_.readWord(command, word);
        // The output bytes are set only on success and are otherwise left as the caller passed
        // them.
        if (status == 0) {
            high = quint8(word >> 8);
            low = quint8(word & 0xFF);
        }
        return status;
    }
    // Block reads are always refused, and the text comes back cleared.
    CommStatus ReadSMBusBlock(quint8, QString &text) override
    {
        text.clear();
        return Status::NoAcknowledge;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return 0; }

private:
    GaugeModel &gauge_;
};

// The members depend on declaration order: the clock comes before the state and the gauge that
// take it, and the link comes before the bus, whose transport lambda returns it.
struct Rig {
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    DirectGaugeLink link{gauge};
    Bus bus{state, [this] { return &link; }, nullptr};
    ScriptedDialogs dialogs;
    QTimer tmrScan;
    QStringList panel3;
    DeviceCommands commands{bus, dialogs, nullptr,
                            [this](bool on) { on ? tmrScan.start() : tmrScan.stop(); },
                            [this](const QString &t) { panel3 << t; }};
    Rig() { gauge.loadDefaults(); }

    // Queues one dialog script that fills the login form with the given texts and confirms it.
    void typeUnsealWords(const QString &first, const QString &second)
    {
        dialogs.dialogs << [first, second](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtUID->setText(first);
            l.txtPW->setText(second);
            l.cmdOK_Click(0);
            return l.result();
        };
    }
};
} // namespace

class TestDeviceCommandsGauge : public QObject {
    Q_OBJECT
private slots:
    void sealThenUnsealWithTheRightPair()
    {
        Rig r;
        // Only this pair of words unseals the gauge.
        r.gauge.setUnsealWords(0x0414, 0x3672);
        QVERIFY(!r.gauge.sealed());
        r.dialogs.answers << Dialogs::Yes;
        r.commands.mnuOptionsSeal_Click();
        QVERIFY(r.gauge.sealed());
        QVERIFY(r.state.PartSealed);
        QCOMPARE(r.panel3, QStringList{"Pack is Sealed"});

        // A wrong pair leaves it sealed, read back from the gauge.
        r.typeUnsealWords("0414", "3673");
        r.commands.mnuOptionsUnseal_Click();
        QVERIFY(r.gauge.sealed());
        QVERIFY(r.state.PartSealed);

        // "414" also unseals, so the shorter text gives the same word 0x0414.
        r.typeUnsealWords("414", "3672");
        r.commands.mnuOptionsUnseal_Click();
        QVERIFY(!r.gauge.sealed());
        QVERIFY(!r.state.PartSealed);
        QCOMPARE(r.panel3.last(), QString("Pack is Unsealed"));
    }

    void unsealCancelledStillReadsTheState()
    {
        Rig r;
        r.gauge.setSealed(true);
        // The log is cleared so that only the handler's own transactions are counted.
        r.gauge.clearLog();
        r.commands.mnuOptionsUnseal_Click(); // no script: the window is cancelled
        QCOMPARE(r.gauge.log().size(), 1);
        QCOMPARE(r.gauge.log()[0].kind, GaugeTransaction::ReadWord);
        QCOMPARE(r.gauge.log()[0].command, quint8(0x2F));
        QVERIFY(r.state.PartSealed);
        QCOMPARE(r.panel3, QStringList{"Pack is Sealed"});
    }

    void sealWhoseWritesAreNackedClaimsNothing()
    {
        Rig r;
        // The injected error makes both seal writes fail, so the log holds the two refused writes
        // and then the read of 0x2F.
        r.gauge.injectError(0x0304, 2, 0x00);
        r.dialogs.answers << Dialogs::Yes;
        r.commands.mnuOptionsSeal_Click();
        QVERIFY(!r.gauge.sealed());
        QVERIFY(!r.state.PartSealed);
        // What the gauge reports after the two refused words.
        QCOMPARE(r.panel3, QStringList{"Pack is Unsealed"});
        QCOMPARE(r.gauge.log().size(), 3);
        QCOMPARE(r.gauge.log()[2].command, quint8(0x2F));
    }

    // Checks the fake-clock gaps on the gauge itself: 70 ms to the first write, 70 ms to the
    // second, then 1100 ms before the handler returns.
    void resetOrderAndWaits()
    {
        Rig r;
        r.tmrScan.start();
        r.gauge.clearLog();
        const qint64 start = r.clock.monotonicMs();
        r.commands.mnuSpecialOptionsReset_Click();
        const auto &log = r.gauge.log();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].kind, GaugeTransaction::WriteWord);
        QCOMPARE(log[0].command, quint8(0x00));
        QCOMPARE(log[0].word(), quint16(0x0653));
        QCOMPARE(log[0].timeMs - start, qint64(70));
        QCOMPARE(log[1].kind, GaugeTransaction::WriteWord);
        QCOMPARE(log[1].command, quint8(0x5E));
        QCOMPARE(log[1].word(), quint16(0x0000));
        QCOMPARE(log[1].timeMs - log[0].timeMs, qint64(70));
        QCOMPARE(r.clock.monotonicMs() - log[1].timeMs, qint64(1100));
        QCOMPARE(r.gauge.resetCount(), 1);
        QVERIFY(r.tmrScan.isActive());
    }

    void sbsWriteShowsWhatTheGaugeKept()
    {
        Rig r;
        r.gauge.setWord(0x03, 0x0081);
        // Only the masked bits take the written value: 0x7FFF & 0xE300 = 0x6300, merged with the
        // kept 0x0081, gives 0x6381.
        r.gauge.setWriteMask(0x03, 0xE300); // only the mode bits change
        // Row 4 writes to command 0x03, the register set up above. The returned cell shows the
        // read-back value, not the text that was written.
        const auto cell = WriteSbsRegister(r.bus, r.dialogs, nullptr, 4, "7FFF");
        QCOMPARE(cell.value_or("<kept>"), QString("6381"));
        QCOMPARE(r.gauge.log()[0].word(), quint16(0x7FFF));
    }

    // Runs the Pro page's write through a real frmRS232 port to the board simulator, so the test
    // checks the serial frames byte for byte.
    void rawWriteFrameOnTheSerialLine()
    {
        AppState state(Clock::system());
        state.fWriteDelay = 0.25f;
        GaugeModel gauge;
        gauge.loadDefaults();
        BoardSimulator board(gauge);
        QVERIFY(board.isOpen());
        // Points COM port 9 at the simulator's slave device before the port is opened.
        qputenv("VK4410_COM9", board.slavePath().toLocal8Bit());
        frmRS232 rs(state);
        rs.setCommPort(9);
        QVERIFY(rs.OpenPort());
        Bus bus(
            state, [&] { return &rs; }, nullptr);
        ScriptedDialogs dialogs;
        QStringList panel3;
        state.PartSealed = false;

        // The seal word written by hand seals the gauge, and the page says so.
        QVERIFY(ProWriteWord(bus, dialogs, nullptr, "", "062b",
                             [&](const QString &t) { panel3 << t; }));
        QCOMPARE(board.requests().size(), 2);
        QCOMPARE(board.requests()[0].toHex(' '), QByteArray("aa 60 00 2b 06 00"));
        // After the write comes a read of 0x2F, which refreshes the flag and the third panel.
        QCOMPARE(board.requests()[1].toHex(' '), QByteArray("aa 20 2f 00 00"));
        QVERIFY(gauge.sealed());
        QVERIFY(state.PartSealed);
        QCOMPARE(panel3, QStringList{"Pack is Sealed"});

        board.clearRequests();
        // Short texts are accepted, so "3" and "1" give command 0x03 and word 0x0001, and no panel
        // callback is needed.
        QVERIFY(ProWriteWord(bus, dialogs, nullptr, "3", "1", nullptr));
        QCOMPARE(board.requests()[0].toHex(' '), QByteArray("aa 60 03 01 00 00"));
        qunsetenv("VK4410_COM9");
    }
};

QTEST_MAIN(TestDeviceCommandsGauge)
#include "test_device_commands_gauge.moc"
