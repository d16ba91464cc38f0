// The Quick board offset (an external and an internal offset measurement of
// 64 samples each, then the write) against the simulated gauge sampling every
// 300 ms: once over the serial transport and the simulated board (in a child
// process, so that the processor time measured is the program's own), once
// over the USB transport and the simulated adapter. Prints wall time and
// processor time per run.
#include "app_state.h"
#include "board_child.h"
#include "bus.h"
#include "cal_constants.h"
#include "calibration_host.h"
#include "clock.h"
#include "dialogs.h"
#include "frm_calc_board_offset.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "sim_velkor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <ctime>

namespace {

// Returns the processor time of this process in seconds; for example, 3 s and 500000000 ns give
// 3.5.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Collects every message text instead of showing a box; quick() treats any collected text as a
// failed run and prints the texts.
class SilentDialogs : public Dialogs {
public:
    QStringList told;
    Answer message(QWidget *, const QString &text, const QString &, Buttons, Icon) override
    {
        told << text;
        return Ok;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override
    {
        return {};
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override
    {
        return {};
    }
    bool chooseColor(QWidget *, QColor &) override { return false; }
    bool showTextFile(const QString &) override { return false; }
    int execDialog(QDialog &) override { return 0; }
};

// Every host callback is empty, and dialogParent gives no parent.
struct QuietHost : CalibrationHost {
    void SetScanTimer(bool) override {}
    void SetMenuPattern(int) override {}
    void showFlashResult(int, int, const QString &, const QByteArray &) override {}
    QWidget *dialogParent() override { return nullptr; }
};

// Times one Quick board offset on the given bus. It passes only with no message, under 45 s of
// wall time, and processor time below 3 % of wall time. For example, 30 s of wall time with 0.6 s
// of processor time is 2 % and passes, while 0.9 s is 3 % and fails.
bool quick(const char *label, Bus &bus)
{
    SilentDialogs dialogs;
    QuietHost host;
    CalTable table;
    // The flash locations are set up before the dialog is built on this table.
    table.InitCalFlashLocations();
    frmCalcBoardOffset dialog(CalLink{bus, dialogs, host}, table);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    dialog.cmdCalcBoardOffset_Click();
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    // Prints the texts of lblOffset[4] and [5], then lblOffset[3] when no message came, or else
    // the messages joined by "; ".
    std::printf("%s: %.1f s wall, %.2f s processor (%.2f %%); %s, %s; %s\n", label, seconds, cpu,
                100.0 * cpu / seconds, qPrintable(dialog.lblOffset[4]->text()),
                qPrintable(dialog.lblOffset[5]->text()),
                dialogs.told.isEmpty() ? qPrintable(dialog.lblOffset[3]->text())
                                       : qPrintable(dialogs.told.join(QStringLiteral("; "))));
    // Flushed so that each run's line is out before the next run begins.
    std::fflush(stdout);
    return dialogs.told.isEmpty() && seconds < 45.0 && cpu / seconds < 0.03;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Forks here, before QApplication exists; a negative pid means the pipe or the fork failed.
    BoardChild board(argc, argv);
    if (board.pid < 0)
        return 1;
    const QByteArray path = board.path;

    bool ok = false;
    {
        QApplication app(argc, argv);
        {
            AppState state(Clock::system());
            // The child's device path goes into VK4410_COM1 before port 1 is chosen and opened.
            qputenv("VK4410_COM1", path);
            frmRS232 rs(state);
            rs.setCommPort(1);
            // An empty path means the child never reported its device.
            if (path.isEmpty() || !rs.OpenPort()) {
                std::fprintf(stderr, "cannot open the simulated board at '%s'\n", path.constData());
            } else {
                // Only a serial transport is given; the USB getter is null.
                Bus bus(
                    state, [&] { return &rs; }, nullptr);
                ok = quick("serial", bus);
            }
        }
        {
            // The serial objects were destroyed at the end of the block above, before this run
            // starts.
            AppState state(Clock::system());
            state.bUseUSB = true;
            GaugeModel gauge;
            SimVelkor adapter(gauge);
            frmUSB usb(adapter);
            usb.OpenFirstFreeDevice();
            // The simulated adapter runs in this process, so its work counts in the processor time
            // measured.
            Bus bus(state, nullptr, [&] { return &usb; });
            // quick runs first, so the USB run happens even when the serial run failed.
            ok = quick("USB", bus) && ok;
        }
    }
    // Returns 0 only when both runs passed; the child is ended when board is destroyed after this.
    return ok ? 0 : 1;
}
