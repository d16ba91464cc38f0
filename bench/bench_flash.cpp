// Read All, Write All, Write All - Preserve Calib., the hex dump and the
// data-flash repair through the serial
// transport against the simulated board and gauge (in a child process), with
// "Write Delay" 0.07 s: first as the program runs, every wait lasting the
// whole delay, then with the wait ending on a complete reply. Prints the wall
// time, the flash transactions, the pacing floor (the pass's own pauses +
// transactions x Write Delay) and the 19200-baud wire floor.
#include "app_state.h"
#include "board_child.h"
#include "bus.h"
#include "clock.h"
#include "device_commands.h"
#include "dialogs.h"
#include "flash_host.h"
#include "flash_page.h"
#include "frm_hex_dump.h"
#include "frm_repair_flash.h"
#include "frm_rs232.h"
#include "gauge_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>

namespace {

constexpr float kWriteDelay = 0.07f;

// Counts the frames that go to the board.
class CountingTransport : public Transport {
public:
    explicit CountingTransport(Transport &inner) : inner_(inner) {}
    int writes = 0, reads = 0, failures = 0;
    CommStatus WriteSMBusWord(quint8 c, quint8 h, quint8 l) override
    {
        ++writes;
        return count(inner_.WriteSMBusWord(c, h, l));
    }
    CommStatus ReadSMBusWord(quint8 c, quint8 &h, quint8 &l) override
    {
        ++reads;
        return count(inner_.ReadSMBusWord(c, h, l));
    }
    CommStatus ReadSMBusBlock(quint8 c, QString &s) override { return inner_.ReadSMBusBlock(c, s); }
    CommStatus I2CWrite(qint16 a, qint16 b, qint16 c, qint16 d) override
    {
        return inner_.I2CWrite(a, b, c, d);
    }
    void reset() { writes = reads = failures = 0; }

private:
    CommStatus count(CommStatus s)
    {
        if (s != 0)
            ++failures;
        return s;
    }
    Transport &inner_;
};

class PrintingDialogs : public Dialogs {
public:
    int messages = 0;
    Answer message(QWidget *, const QString &text, const QString &, Buttons, Icon) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Ok;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override
    {
        return QString();
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override
    {
        return QString();
    }
    bool chooseColor(QWidget *, QColor &) override { return false; }
    bool showTextFile(const QString &) override { return false; }
    int execDialog(QDialog &) override { return 0; }
};

// The main window's side of the repair: its reset, with no scan timer.
struct BenchHost : NullFlashHost {
    Bus *bus = nullptr;
    CommStatus ResetDevice() override { return ::ResetDevice(*bus, nullptr); }
};

// `pauses`: the seconds the pass waits of its own besides the replies.
bool pass(const char *label, CountingTransport &counter, const std::function<void()> &run,
          double pauses = 0.2)
{
    counter.reset();
    QElapsedTimer wall;
    wall.start();
    run();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const int n = counter.writes + counter.reads;
    const double pacing = pauses + n * double(kWriteDelay);
    // a word write is 6 bytes out and 5 back, a word read 5 and 5; 10 bits a byte
    const double wire = pauses + (counter.writes * 11 + counter.reads * 10) * 10.0 / 19200.0;
    std::printf("  %-28s %7.3f s, %3d transactions (%d failed); pacing floor %7.3f s "
                "(%+.3f ms a transaction), wire floor %6.3f s\n",
                label, seconds, n, counter.failures, pacing, (seconds - pacing) * 1000.0 / n, wire);
    return counter.failures == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    BoardChild board(argc, argv);
    if (board.pid < 0)
        return 1;
    const QByteArray path = board.path;

    int rc = 1;
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        AppState state(Clock::system());
        state.fWriteDelay = kWriteDelay;
        qputenv("VK4410_COM1", path);
        frmRS232 rs(state);
        rs.setCommPort(1);
        if (path.isEmpty() || !rs.OpenPort()) {
            std::fprintf(stderr, "cannot open the simulated board at '%s'\n", path.constData());
        } else {
            CountingTransport counter(rs);
            Bus bus(
                state, [&]() -> Transport * { return &counter; }, nullptr);
            PrintingDialogs dialogs;
            NullFlashHost host;
            FlashPage page(state, bus, dialogs, host);
            BenchHost repairHost;
            repairHost.bus = &bus;
            page.InitFlashGrids();
            bool ok = true;
            for (bool early : {false, true}) {
                rs.setEndWaitOnReply(early);
                std::printf("%s:\n", early ? "wait ends on the reply" : "whole write delay");
                ok &= pass("Read All", counter, [&] { page.ReadAllFlash(); });
                ok &= pass("Write All", counter, [&] { page.WriteAllFlash(0); });
                ok &= pass("Write All - Preserve Calib.", counter, [&] { page.WriteAllFlash(1); });
                // The button's 0.5 s, then 512 transactions.
                ok &= pass(
                    "Hex Dump", counter, [&] { page.cmdDataFlashHexDump_Click(); }, 0.5);
                ok &= page.hexDumpWindow() && page.hexDumpWindow()->lblUnread->text().isEmpty();
                // 0.5 s, 234 writes, then the reset's 0.07 + 0.07 + 1.1 s.
                ok &= pass(
                    "Repair vk4410 Flash", counter,
                    [&] {
                        frmRepairFlash repair(state, bus, dialogs, repairHost);
                        repair.cmdRepairFlash_Click(0);
                        ok &= repair.Label2[2]->isVisibleTo(&repair);
                    },
                    0.5 + 0.07 + 0.07 + 1.1);
            }
            rc = ok && dialogs.messages == 0 ? 0 : 1;
        }
    }
    return rc;
}
