// The hex-dump window against the simulated interface board on a
// pseudo-terminal: what it reads, what it shows and copies, and what it
// leaves the rest of the program.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "flex_grid.h"
#include "frm_hex_dump.h"
#include "frm_rs232.h"
#include "gauge_model.h"
#include "long_operation.h"
#include "twips.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// The same number names the environment variable that is set to the simulator's slave path and is
// the port that rs opens.
constexpr int kPort = 7;

// Members are built in declaration order, so gauge exists before board binds to it, and rs exists
// before bus can ask for it; window is made last, in the constructor body, once the port is open.
struct DumpRig {
    AppState state{Clock::system()};
    GaugeModel gauge;
    BoardSimulator board{gauge};
    frmRS232 rs{state};
    Bus bus{state, [this] { return &rs; }, nullptr};
    QTimer tmrScan;
    // A QPointer turns null if the window is deleted elsewhere; the destructor's delete of a null
    // pointer then does nothing.
    QPointer<frmHexDump> window;

    DumpRig()
    {
        // Replies end each wait; a wait this long is never reached, however
        // loaded the machine.
        state.fWriteDelay = 10.0f;
        rs.setEndWaitOnReply(true);
        // The variable is set before setCommPort and OpenPort, so it is already in the environment
        // when the port is opened.
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        rs.OpenPort();
        // The timer never has a slot connected here; tests only look at whether it is active,
        // which the host callbacks let the window query and switch.
        tmrScan.setInterval(100);
        frmHexDump::Host host;
        host.scanTimerActive = [this] { return tmrScan.isActive(); };
        host.setScanTimer = [this](bool on) { on ? tmrScan.start() : tmrScan.stop(); };
        // The window has no parent, so the destructor deletes it.
        window = new frmHexDump(state, bus, host);
    }
    ~DumpRig() { delete window.data(); }

    // Each test checks this first, so a port that failed to open stops the test before any dump.
    bool ready() const { return rs.PortOpen(); }

    // Flash byte i is f(i).
    template <typename F> void fillFlash(F f)
    {
        QByteArray image(256, '\0');
        for (int i = 0; i < 256; ++i)
            image[i] = char(f(i));
        gauge.setFlash(image);
        // Clearing the log leaves only transactions from later dumps, so flashLog counts start at
        // zero.
        gauge.clearLog();
    }

    // Row 0 and column 0 of the grid are headers, so address a is at row a/16+1, column a%16+1;
    // for example, 0x1F is at row 2, column 16.
    QStringList cells() const
    {
        QStringList out;
        for (int a = 0; a < 256; ++a)
            out << window->gHexDump->TextMatrix(a / 16 + 1, a % 16 + 1);
        return out;
    }

    // Keeps only the address selections (0x51) and the reads (0x52), which come as two
    // transactions per byte, so a full dump logs 512.
    QVector<GaugeTransaction> flashLog() const
    {
        QVector<GaugeTransaction> out;
        for (const GaugeTransaction &t : gauge.log())
            if (t.command == 0x51 || t.command == 0x52)
                out << t;
        return out;
    }

    // Deactivating and then reactivating the window is the event pair that makes it dump again.
    void returnToWindow()
    {
        QEvent leave(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window, &leave);
        QEvent back(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &back);
    }
};

// Each byte is written as two uppercase hex digits, with a tab after it or CR LF after every 16th;
// for example, byte 0x0F ends the first line with "\r\n".
QString TextOf(const QByteArray &flash)
{
    QString text;
    for (int a = 0; a < 256; ++a)
        text += QString::asprintf("%02X", quint8(flash[a])) + (a % 16 == 15 ? "\r\n" : "\t");
    return text;
}
} // namespace

class TestHexDump : public QObject {
    Q_OBJECT
private slots:
    void erasedFlashShowsFFEverywhere()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int) { return 0xFF; });
        // The arguments 11 and 1 are the ones HexDumpShaded is tested with, where they shade 0xEA
        // to 0xFF.
        r.window->DoHexDump(11, 1);
        QVERIFY(r.window->isVisible());
        QCOMPARE(r.cells(), QStringList(QVector<QString>(256, "FF").toList()));
        QCOMPARE(r.window->DumpText, TextOf(QByteArray(256, '\xFF')));
        QVERIFY(r.window->lblUnread->text().isEmpty());
    }

    void copyGivesExactlyTheLastDump()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int i) { return i; });
        r.window->DoHexDump(11, 1);
        // The flash changes after the first dump, so a copy taken from that dump would no longer
        // match the gauge.
        r.fillFlash([](int i) { return (i * 7 + 3) & 0xFF; });
        r.returnToWindow(); // dumps again
        r.window->cmdCopy->click();
        const QString text = QGuiApplication::clipboard()->text();
        QCOMPARE(text, TextOf(r.gauge.flash()));
        // The trailing CR LF leaves an empty 17th piece after the split.
        QCOMPARE(text.split("\r\n").size(), 17);
        QCOMPARE(text.count('\t'), 16 * 15);
        // The new flash gives f(0)=3, f(1)=10=0x0A and f(2)=17=0x11.
        QVERIFY(text.startsWith("03\t0A\t11\t"));
    }

    void readsInAddressOrderCarryingTheHighByte()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int i) { return 255 - i; });
        r.window->DoHexDump(11, 1);
        const auto log = r.flashLog();
        QCOMPARE(log.size(), 512);
        quint8 carry = 0;
        bool carried = false;
        for (int a = 0; a < 256; ++a) {
            // Byte a is read as the pair at log positions 2a and 2a+1.
            const GaugeTransaction &select = log[2 * a];
            const GaugeTransaction &read = log[2 * a + 1];
            QCOMPARE(select.kind, GaugeTransaction::WriteWord);
            QCOMPARE(select.command, quint8(0x51));
            // The selection's low byte is the address, and its high byte is the high byte of the
            // previous read's reply, 0 before the first.
            QCOMPARE(select.word(), quint16(carry << 8 | a));
            QCOMPARE(read.kind, GaugeTransaction::ReadWord);
            QCOMPARE(read.command, quint8(0x52));
            QCOMPARE(read.word() & 0xFF, 255 - a);
            carry = quint8(read.word() >> 8);
            carried = carried || carry != 0;
        }
        // A high byte that stayed 0 would not tell carrying apart from always sending 0.
        QVERIFY(carried); // the gauge's high byte did change on the way
    }

    void shadesExactlyTheUnrepairedTail()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int) { return 0; });
        r.window->DoHexDump(11, 1);
        const QColor shade = r.window->palette().color(QPalette::Button);
        for (int a = 0; a < 256; ++a) {
            const QColor c = r.window->gHexDump->CellBackColor(a / 16 + 1, a % 16 + 1);
            // 0xEA is row 15, column 11 of the grid.
            if (a >= 0xEA)
                QCOMPARE(c, shade);
            else
                QVERIFY2(c != shade, qPrintable(QString::number(a, 16)));
        }
        QCOMPARE(r.window->gHexDump->TextMatrix(0, 16), QString("F"));
        // Row 11 holds addresses 0xA0 to 0xAF, hence the header "A".
        QCOMPARE(r.window->gHexDump->TextMatrix(11, 0), QString("A"));
        QCOMPARE(r.window->gHexDump->CellAlignment(7, 7), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(r.window->gHexDump->columnWidth(0), TwipsToPixels(400));
        QCOMPARE(r.window->gHexDump->columnWidth(16), TwipsToPixels(420));
        QCOMPARE(r.window->gHexDump->rowHeight(0), TwipsToPixels(300));
        QCOMPARE(r.window->gHexDump->rowHeight(16), TwipsToPixels(280));
    }

    void unreadByteShowsDashes()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int i) { return i; });
        // The 0x52 that follows the selection of address 0x10 is refused.
        QObject::connect(&r.board, &BoardSimulator::requestReceived, [&](const QByteArray &f) {
            // Frame byte 2 is compared with the command and byte 3 with the address, so the error
            // is armed only on the selection of 0x10.
            if (quint8(f[2]) == 0x51 && quint8(f[3]) == 0x10)
                r.gauge.injectError(0x0304, 1, 0x52);
        });
        r.window->DoHexDump(11, 1);
        QStringList expected;
        for (int a = 0; a < 256; ++a)
            expected << (a == 0x10 ? QString("--") : QString::asprintf("%02X", a));
        QCOMPARE(r.cells(), expected);
        // 48 characters is the first line up to its CR: 16 two-digit values and 15 tabs.
        QVERIFY(r.window->DumpText.startsWith(TextOf(r.gauge.flash()).left(48)));
        QVERIFY(r.window->DumpText.contains("\r\n--\t11\t"));
        QCOMPARE(r.window->lblUnread->text(), QString("1 byte could not be read; it shows --."));
        // The next selection carries the high byte of the last good reply.
        const auto log = r.flashLog();
        // The selection for 0x11 is compared with the high byte of the reply for 0x0F, not of the
        // failed read of 0x10.
        QCOMPARE(log[2 * 0x11].word(), quint16((log[2 * 0x0F + 1].word() & 0xFF00) | 0x11));
    }

    void returningDuringADumpStartsNothing()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.fillFlash([](int i) { return i; });
        // It starts true, so if the hook never ran, the check that it is false fails.
        bool closed = true;
        QObject::connect(&r.board, &BoardSimulator::requestReceived, [&](const QByteArray &f) {
            // The hook fires when the read of address 0x80 reaches the board, in the middle of the
            // dump.
            if (quint8(f[2]) == 0x52 && r.gauge.flashAddress() == 0x80) {
                r.returnToWindow();
                closed = r.window->close(); // the title bar's close
            }
        });
        r.window->DoHexDump(11, 1);
        // The dump still ends with all 512 transactions, so the return started no second dump and
        // the close did not cut the dump short.
        QCOMPARE(r.flashLog().size(), 512);
        QVERIFY(!closed);
        QVERIFY(r.window->isVisible());
        QCOMPARE(r.cells()[0x80], QString("80"));

        // Once it is over, a return is a new dump.
        r.gauge.clearLog();
        r.returnToWindow();
        QCOMPARE(r.flashLog().size(), 512);
    }

    void dumpHoldsTheLinkAndGivesItBack_data()
    {
        QTest::addColumn<bool>("scanOn");
        QTest::addColumn<bool>("commBusy");
        QTest::newRow("from a running scan") << true << false;
        QTest::newRow("inside the button's hold") << false << true;
    }

    // Each request overwrites held, so the result reflects the last request of the dump.
    void dumpHoldsTheLinkAndGivesItBack()
    {
        QFETCH(bool, scanOn);
        QFETCH(bool, commBusy);
        DumpRig r;
        QVERIFY(r.ready());
        if (scanOn)
            r.tmrScan.start();
        r.state.CommBusy = commBusy;
        bool held = false;
        QObject::connect(&r.board, &BoardSimulator::requestReceived, [&](const QByteArray &) {
            held = r.state.CommBusy && r.state.RunningOperation == Operation::HexDump &&
                   !r.tmrScan.isActive() && !r.window->cmdCopy->isEnabled() &&
                   !r.window->cmdClose->isEnabled();
        });
        r.window->DoHexDump(11, 1);
        QVERIFY(held);
        // Afterwards, the scan timer and CommBusy are back to what they were before the dump.
        QCOMPARE(r.tmrScan.isActive(), scanOn);
        QCOMPARE(r.state.CommBusy, commBusy);
        QCOMPARE(r.state.RunningOperation, Operation::None);
        QVERIFY(r.window->cmdCopy->isEnabled());
        QVERIFY(r.window->cmdClose->isEnabled());
    }

    void noDumpWhileAnotherFlashSequenceRuns()
    {
        DumpRig r;
        QVERIFY(r.ready());
        // The guard holds ReadAll as the running operation until the end of the test.
        const OperationGuard other(r.state, Operation::ReadAll);
        r.window->DoHexDump(11, 1);
        QVERIFY(r.flashLog().isEmpty());
        QCOMPARE(r.state.RunningOperation, Operation::ReadAll);
    }

    void productionTestModeShowsTheImageAsStored()
    {
        DumpRig r;
        QVERIFY(r.ready());
        r.state.TesterMode = true;
        r.state.FlashImage[0] = "1F";
        r.state.FlashImage[1] = "A"; // as a test plan gave it
        r.state.FlashImage[255] = "FF";
        // Both logs are cleared first, so any request or transaction seen afterwards comes from
        // the dump.
        r.gauge.clearLog();
        r.board.clearRequests();
        r.window->DoHexDump(11, 1);
        const QStringList cells = r.cells();
        QCOMPARE(cells[0], QString("1F"));
        QCOMPARE(cells[1], QString("A"));
        // An entry that was never set shows as an empty cell.
        QCOMPARE(cells[2], QString());
        QCOMPARE(cells[255], QString("FF"));
        QVERIFY(r.window->DumpText.startsWith("1F\tA\t\t"));
        QVERIFY(r.window->DumpText.endsWith("\tFF\r\n"));
        QVERIFY(r.board.requests().isEmpty());
        QVERIFY(r.gauge.log().isEmpty());
    }
};

QTEST_MAIN(TestHexDump)
#include "test_hex_dump.moc"
