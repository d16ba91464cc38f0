// The window on the simulated board when the board's replies go wrong: a
// block the gauge refuses or the board cuts, replies that come late, a line
// that never falls quiet.
#include "event_label.h"
#include "flex_grid.h"
#include "gauge_commands.h"
#include "pro_page.h"
#include "sbs_monitor.h"
#include "sbs_registers.h"
#include "sbs_write_editor.h"
#include "support/operation_rig.h"
#include "support/program_parts.h"

#include "board_simulator.h"
#include "gauge_model.h"
#include "lockstep_clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint8 kBlockRead = 0x30;
constexpr quint8 kWordRead = 0x20;
const QString kFailed = QStringLiteral("Target Board Not Responding ");

enum class BlockFault { Refused, Cut };

// A clock that also measures the longest stretch of its own time in which the
// window took no user input, from watchInput() on.
template <class Base> class InputWatch : public Base {
public:
    void watchInput()
    {
        watching_ = true;
        since_ = this->monotonicMs();
        longest_ = 0;
    }
    qint64 longestWithoutInput() const { return std::max(longest_, this->monotonicMs() - since_); }

    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        tookInput(flags);
        Base::waitEvents(ms, flags);
        tookInput(flags);
    }
    void processPending(QEventLoop::ProcessEventsFlags flags) override
    {
        tookInput(flags);
        Base::processPending(flags);
    }

private:
    void tookInput(QEventLoop::ProcessEventsFlags flags)
    {
        if (!watching_ || (flags & QEventLoop::ExcludeUserInputEvents))
            return;
        const qint64 now = this->monotonicMs();
        longest_ = std::max(longest_, now - since_);
        since_ = now;
    }

    bool watching_ = false;
    qint64 since_ = 0;
    qint64 longest_ = 0;
};

// Evaluation mode on the simulated board; the window is loaded by the test.
template <class ClockT> struct BoardRigOn : ProgramParts<ClockT> {
    GaugeModel gauge{this->clock};
    BoardSimulator board{gauge};

    BoardRigOn()
    {
        this->rs232.setEndWaitOnReply(true);
        this->open(board.slavePath());
    }
    ~BoardRigOn() { this->form.reset(); }

    // From now on every block read of `command` fails: the gauge refuses it,
    // or the board sends only the first 6 bytes of its reply.
    void failBlock(quint8 command, BlockFault fault)
    {
        if (fault == BlockFault::Refused) {
            gauge.injectError(Status::NoAcknowledge, -1, command);
            return;
        }
        QObject::connect(&board, &BoardSimulator::requestReceived, &board,
                         [this, command](const QByteArray &frame) {
                             if (quint8(frame[1]) == kBlockRead && quint8(frame[2]) == command)
                                 board.injectFault({BoardSimulator::Fault::ShortReply, 6, 0});
                         });
    }
};

// Real time, with the program's long pauses passed at once.
using BoardRig = BoardRigOn<InputWatch<QuickClock>>;
// Time that moves on only as the program waits.
using LockstepBoardRig = BoardRigOn<InputWatch<LockstepClock>>;

void addFaultRows()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("refused by the gauge") << int(BlockFault::Refused);
    QTest::newRow("cut by the board") << int(BlockFault::Cut);
}

QString scanValue(Form2 &f, int entry)
{
    const SbsScanEntry &e = SbsScanTable()[entry];
    return f.gSBS[e.grid]->TextMatrix(e.row, 1);
}

QStringList scanValues(Form2 &f)
{
    QStringList values;
    for (int i = 0; i < f.NumSbsRegs; ++i)
        values << scanValue(f, i);
    return values;
}

QList<bool> boldBits(Form2 &f)
{
    QList<bool> bold;
    for (QLabel *l : f.txtBitBold)
        bold << l->font().bold();
    return bold;
}

} // namespace

class TestSerialFaultsE2e : public QObject {
    Q_OBJECT
private slots:
    // The manufacturer data block fails on a 16th tick: panel 4, the AFE
    // status the log writes, the bit row and the CEDV value stay as the
    // last good block gave them, and panel 1 says the read failed.
    void afeStatusReadFailsWhileScanning_data() { addFaultRows(); }
    void afeStatusReadFailsWhileScanning()
    {
        QFETCH(int, fault);
        BoardRig rig;
        rig.gauge.setAfeStatus(0x13);
        Form2 &f = *rig.form;
        f.Form_Load();
        f.SetScanTimer(false);
        ScanLoop &loop = f.sbs->scanLoop();

        loop.TickCounter = 15;
        f.tmrScan_Timer();
        QCOMPARE(f.panelText(4), QStringLiteral("AFE Status: 13"));
        QCOMPARE(f.AfeStatusHex, QStringLiteral("13"));
        const qint32 cedv = loop.CedvValue;
        QVERIFY(cedv != 0);
        const QList<bool> bits = boldBits(f);
        QVERIFY(bits[24]);

        rig.failBlock(Gauge::ManufacturerData, BlockFault(fault));
        // panel 1 as the pack-status read after the block goes out
        QString panel1AfterBlock;
        bool afterBlock = false;
        connect(&rig.board, &BoardSimulator::requestReceived, this, [&](const QByteArray &frame) {
            if (afterBlock && quint8(frame[1]) == kWordRead &&
                quint8(frame[2]) == Gauge::PackStatus)
                panel1AfterBlock = f.panelText(1);
            afterBlock =
                quint8(frame[1]) == kBlockRead && quint8(frame[2]) == Gauge::ManufacturerData;
        });
        loop.TickCounter = 15;
        f.tmrScan_Timer();

        QCOMPARE(panel1AfterBlock, kFailed);
        QCOMPARE(f.panelText(4), QStringLiteral("AFE Status: 13"));
        QCOMPARE(f.AfeStatusHex, QStringLiteral("13"));
        QCOMPARE(loop.CedvValue, cedv);
        QCOMPARE(boldBits(f), bits);
        // the pack-status read of that tick is still made
        QCOMPARE(f.panelText(3), QStringLiteral("Pack is Unsealed"));
    }

    // Read SMBus Block on the Pro page: a failed read shows no response and
    // leaves the failure in panel 1.
    void rawPageBlockReadFails_data() { addFaultRows(); }
    void rawPageBlockReadFails()
    {
        QFETCH(int, fault);
        BoardRig rig;
        Form2 &f = *rig.form;
        f.Form_Load();
        f.show();
        QTest::mouseClick(f.txtPage[2], Qt::LeftButton);
        QVERIFY(f.picPro->isVisible());

        f.picPro->txtReadSMBusBlockAdr->setText(QStringLiteral("21"));
        f.picPro->cmdReadSMBusBlock->click();
        QCOMPARE(f.picPro->txtReadSMBusBlock->text(), QStringLiteral("766B34343130"));
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));

        rig.failBlock(Gauge::DeviceName, BlockFault(fault));
        f.picPro->cmdReadSMBusBlock->click();
        QCOMPARE(f.picPro->txtReadSMBusBlock->text(), QString());
        QCOMPARE(f.panelText(1), kFailed);
    }

    // The static data at start-up with a Device Name that fails: its row
    // stays empty, the rows around it are read.
    void deviceNameFailsInTheStaticData_data() { addFaultRows(); }
    void deviceNameFailsInTheStaticData()
    {
        QFETCH(int, fault);
        BoardRig rig;
        rig.failBlock(Gauge::DeviceName, BlockFault(fault));
        Form2 &f = *rig.form;
        f.Form_Load();
        const QStringList shown{"4400", "10800", "31", "2009-11-20", "291", "vkSemi", "", "LION"};
        for (int r = 1; r <= kStaticRows; ++r)
            QCOMPARE(f.gSBS[2]->TextMatrix(r, 1), shown[r - 1]);
    }

    // Every reply of the board comes 2 or 3 Write Delays late while the
    // window scans: reads fail, and no cell shows another register's word.
    void lateRepliesNeverReachAnotherCell_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::newRow("2 write delays") << 40;
        QTest::newRow("2.5 write delays") << 50;
        QTest::newRow("3 write delays") << 60;
    }
    void lateRepliesNeverReachAnotherCell()
    {
        QFETCH(int, lateMs);
        BoardRig rig;
        // every pause real: a late reply takes real time
        rig.clock.setRealPauses(true);
        Form2 &f = *rig.form;
        f.Form_Load();
        f.SetScanTimer(false);
        rig.state.fWriteDelay = 0.02f;
        for (int i = 0; i < f.NumSbsRegs; ++i)
            f.tmrScan_Timer();
        const QStringList before = scanValues(f);
        QVERIFY(!before.contains(QString()));

        rig.board.injectFault({BoardSimulator::Fault::Late, 0, lateMs}, -1);
        const int requests = int(rig.board.requests().size());
        for (int i = 0; i < 6; ++i)
            f.tmrScan_Timer();
        QVERIFY(rig.board.requests().size() >= requests + 6);
        const QStringList after = scanValues(f);
        for (int i = 0; i < f.NumSbsRegs; ++i)
            QVERIFY2(
                after[i] == before[i],
                qPrintable(QStringLiteral("entry %1: %2, was %3").arg(i).arg(after[i], before[i])));

        // replies in time again: the scan goes on with the right words
        rig.board.clearFaults();
        for (int i = 0; i < f.NumSbsRegs; ++i)
            f.tmrScan_Timer();
        QCOMPARE(scanValues(f), before);
    }

    // The board (or whatever is on the port) sends a stray byte every few
    // ms besides its replies, or one ahead of each reply: the scan goes on,
    // each read fails or shows its own word, the window takes input between
    // reads, and once the line is quiet every register shows its own value
    // with the status OK. A stray byte ahead of each reply fails every read;
    // how many reads timed noise meets depends on the machine.
    void noisyLineStopsNeitherTheScanNorTheWindow_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("strayAhead");
        QTest::newRow("a stray byte every 5 ms") << 5 << false;
        QTest::newRow("every 50 ms") << 50 << false;
        QTest::newRow("every 200 ms") << 200 << false;
        QTest::newRow("a stray byte ahead of every reply") << 0 << true;
    }
    void noisyLineStopsNeitherTheScanNorTheWindow()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, strayAhead);
        // One tick's reads without input between them: at most three (every
        // 16th tick reads the block and the seal state before its register),
        // each at most one settle (250 ms here) and one wait; with slack.
        constexpr int kTickMs = 3 * (250 + 20) + 150;
        BoardRig rig;
        // the whole wait, as the program waits
        rig.rs232.setEndWaitOnReply(false);
        Form2 &f = *rig.form;
        f.Form_Load();
        f.SetScanTimer(false);
        rig.state.fWriteDelay = 0.02f;
        for (int i = 0; i < f.NumSbsRegs; ++i)
            f.tmrScan_Timer();
        const QStringList before = scanValues(f);
        QVERIFY(!before.contains(QString()));
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));

        if (strayAhead) {
            BoardSimulator::Fault stray;
            stray.stray = 0x00;
            rig.board.injectFault(stray, -1);
        } else {
            rig.board.setNoise(gapMs);
            // The noise ends on its own, so that a scan that waits for a
            // quiet line comes back (too late) instead of hanging the test.
            QTimer::singleShot(5000, &rig.board, [&] { rig.board.setNoise(0); });
            QTRY_VERIFY(rig.board.noiseBytesSent() > 0);
        }
        const int requests = int(rig.board.requests().size());
        QStringList panel1;
        QElapsedTimer t;
        t.start();
        rig.clock.watchInput();
        while (t.elapsed() < 1000) {
            f.tmrScan_Timer();
            panel1 << f.panelText(1);
            // between ticks the window takes input
            rig.clock.processPending(QEventLoop::AllEvents);
        }
        const qint64 longest = rig.clock.longestWithoutInput();
        QVERIFY2(longest < kTickMs, qPrintable(QString::number(longest)));
        const int sent = int(rig.board.requests().size()) - requests;
        QVERIFY2(sent >= 3, qPrintable(QString::number(sent)));
        if (strayAhead)
            QVERIFY2(!panel1.contains(QStringLiteral("Communication Status OK")),
                     qPrintable(panel1.join(QStringLiteral(", "))));
        const QStringList during = scanValues(f);
        for (int i = 0; i < f.NumSbsRegs; ++i)
            QVERIFY2(during[i] == before[i],
                     qPrintable(
                         QStringLiteral("entry %1: %2, was %3").arg(i).arg(during[i], before[i])));

        rig.board.clearFaults();
        rig.board.setNoise(0);
        for (int i = 0; i < f.NumSbsRegs; ++i)
            f.tmrScan_Timer();
        QCOMPARE(scanValues(f), before);
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));
    }

    // A silent board: every request waits its whole Write Delay for nothing,
    // and the next one first lets the line settle (four Write Delays). The
    // settle takes input, so the window never goes longer than one Write
    // Delay without it, the help's advice of a longer delay for a slow board
    // included. Measured on the program's own clock, which no load changes.
    void silentBoardLeavesTheWindowItsInput_data()
    {
        QTest::addColumn<float>("writeDelay");
        QTest::newRow("Write Delay 0.5 s") << 0.5f;
        QTest::newRow("Write Delay 1 s") << 1.0f;
    }
    void silentBoardLeavesTheWindowItsInput()
    {
        QFETCH(float, writeDelay);
        // No reply arrives (nor any later, on the way): the wait after a
        // reply's last byte never comes into it.
        LockstepBoardRig rig;
        rig.rs232.setEndWaitOnReply(false);
        rig.board.injectFault({BoardSimulator::Fault::Silence}, -1);
        Form2 &f = *rig.form;
        f.Form_Load();
        f.SetScanTimer(false);
        rig.state.fWriteDelay = writeDelay;
        // the second tick is a 16th: the AFE block and the pack status first
        f.sbs->scanLoop().TickCounter = 14;
        const int requests = int(rig.board.requests().size());
        rig.clock.watchInput();
        for (int i = 0; i < 3; ++i) {
            f.tmrScan_Timer();
            rig.clock.processPending(QEventLoop::AllEvents);
        }
        const qint64 longest = rig.clock.longestWithoutInput();
        QVERIFY2(longest <= qint64(std::lround(writeDelay * 1000)),
                 qPrintable(QString::number(longest)));
        // every read of the three ticks went out, and failed: five tries of a
        // register each, and of the pack status, one of the AFE block
        QTRY_COMPARE(int(rig.board.requests().size()) - requests, 5 + (1 + 5 + 5) + 5);
        QCOMPARE(f.panelText(1), CommStatusText(Status::NoResponse));
    }

    // What a user does while a scan read lets the line settle after a reply
    // that did not come: the port stays held, so a bus command is refused as
    // busy (its result empty, nothing sent, nothing lost), an SBS edit's Enter
    // waits with the edit open, and ending the program sends nothing more.
    void inputInsideTheScansSettle_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("File > Exit") << 0;
        QTest::newRow("closing the window") << 1;
        QTest::newRow("Read SMBus Word on the Pro page") << 2;
        QTest::newRow("a new value and Enter in an SBS edit") << 3;
        QTest::newRow("a page switch") << 4;
    }
    void inputInsideTheScansSettle()
    {
        QFETCH(int, action);
        EvaluationRig r;
        Form2 &f = *r.form;
        int ends = 0;
        f.setEndProgram([&] { ++ends; });
        f.show();
        f.SetScanTimer(false);
        r.state.GridEditEnabled = true;
        const quint16 alarm = r.gauge.word(Gauge::RemainingCapacityAlarm);
        const QString panel3 = f.panelText(3);
        f.picPro->txtReadSMBusWordAdr->setText(QStringLiteral("09"));
        f.picPro->txtReadSMBusWordHex->setText(QStringLiteral("old"));
        r.board.injectFault({BoardSimulator::Fault::Silence});
        const int requests = int(r.board.requests().size());
        int sentInside = -1;
        r.clock.atPause(
            [&] {
                const int before = int(r.board.requests().size());
                switch (action) {
                case 0:
                    f.mnuFileExit->trigger();
                    break;
                case 1:
                    f.close();
                    break;
                case 2:
                    f.picPro->cmdReadSMBusWord->click();
                    break;
                case 3: {
                    FlexGrid *grid = f.gSBS[0];
                    f.sbsWriteEditor->gSBS_MouseDown(
                        grid->visualRect(grid->model()->index(2, 1)).center());
                    f.sbsWriteEditor->gSBS_MouseUp();
                    f.sbsWriteEditor->txtSbsWrite->setText(QStringLiteral("123"));
                    f.sbsWriteEditor->txtSbsWrite_KeyPress(13);
                    break;
                }
                case 4:
                    f.txtPage_Click(2);
                    break;
                }
                sentInside = int(r.board.requests().size()) - before;
            },
            [&] { return r.state.LinkSettling; });
        f.tmrScan_Timer();

        QVERIFY(!r.clock.armed());
        QCOMPARE(sentInside, 0);
        if (action <= 1) {
            // only the silent try went out
            QVERIFY(r.state.ending());
            QCOMPARE(ends, 1);
            QCOMPARE(int(r.board.requests().size()), requests + 1);
            return;
        }
        // the scan's read after the settle is answered
        QCOMPARE(int(r.board.requests().size()), requests + 2);
        QCOMPARE(f.panelText(1), QStringLiteral("Communication Status OK"));
        switch (action) {
        case 2:
            QCOMPARE(f.picPro->txtReadSMBusWordHex->text(), QString());
            f.picPro->cmdReadSMBusWord->click();
            QCOMPARE(f.picPro->txtReadSMBusWordHex->text(),
                     QStringLiteral("%1")
                         .arg(r.gauge.word(Gauge::Voltage), 4, 16, QChar('0'))
                         .toUpper());
            break;
        case 3:
            QCOMPARE(r.gauge.word(Gauge::RemainingCapacityAlarm), alarm);
            QVERIFY(!f.sbsWriteEditor->txtSbsWrite->isHidden());
            f.sbsWriteEditor->txtSbsWrite_KeyPress(13);
            QCOMPARE(r.gauge.word(Gauge::RemainingCapacityAlarm), quint16(123));
            QVERIFY(f.sbsWriteEditor->txtSbsWrite->isHidden());
            break;
        case 4:
            // the page is shown; the seal state it could not read stays as
            // it was shown
            QVERIFY(f.picPro->isVisible());
            QCOMPARE(f.panelText(3), panel3);
            break;
        }
    }
};

QTEST_MAIN(TestSerialFaultsE2e)
#include "test_serial_faults_e2e.moc"
