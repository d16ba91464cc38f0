// 500 word reads through the serial transport against the simulated board
// (in a child process, so that the processor time measured is the program's
// own), with "Write Delay" 0.07 s: first as the program runs, every wait
// lasting the whole delay, then with the wait ending on a complete reply.
#include "app_state.h"
#include "board_child.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kReads = 500;
constexpr float kWriteDelay = 0.07f;

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool run(frmRS232 &rs, const char *label)
{
    quint8 hi = 0, lo = 0;
    int failures = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuMs();
    for (int i = 0; i < kReads; ++i)
        if (rs.ReadSMBusWord(0x09, hi, lo) != 0)
            ++failures;
    const double cpu = cpuMs() - cpu0;
    const double perRead = wall.nsecsElapsed() / 1e6 / kReads;
    std::printf("%s: %d reads, %d failed; per transaction %.3f ms wall (%+.3f ms beyond the "
                "write delay), %.3f ms processor\n",
                label, kReads, failures, perRead, perRead - kWriteDelay * 1000.0, cpu / kReads);
    return failures == 0;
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
        QCoreApplication app(argc, argv);
        AppState state(Clock::system());
        state.fWriteDelay = kWriteDelay;
        qputenv("VK4410_COM1", path);
        frmRS232 rs(state);
        rs.setCommPort(1);
        if (path.isEmpty() || !rs.OpenPort()) {
            std::fprintf(stderr, "cannot open the simulated board at '%s'\n", path.constData());
        } else {
            rs.setEndWaitOnReply(false);
            const bool full = run(rs, "whole write delay");
            rs.setEndWaitOnReply(true);
            const bool early = run(rs, "wait ends on the reply");
            rc = full && early ? 0 : 1;
        }
    }
    return rc;
}
