// 500 word reads through the serial transport against the simulated board
// (in a child process, so that the processor time measured is the program's
// own), with "Write Delay" 0.07 s: first as the program runs, every wait
// lasting the whole delay, then with the wait ending on a complete reply.
#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kReads = 500;
constexpr float kWriteDelay = 0.07f;

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int serveBoard(int argc, char *argv[], int out)
{
    QCoreApplication app(argc, argv);
    GaugeModel gauge;
    BoardSimulator board(gauge);
    const QByteArray path = board.slavePath().toLocal8Bit() + '\n';
    if (::write(out, path.constData(), size_t(path.size())) != path.size())
        return 1;
    ::close(out);
    return app.exec();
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
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::close(pipeFd[0]);
        return serveBoard(argc, argv, pipeFd[1]);
    }
    ::close(pipeFd[1]);
    char buf[256] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof buf) - 1) {
        const ssize_t n = ::read(pipeFd[0], buf + got, sizeof buf - 1 - size_t(got));
        if (n <= 0)
            break;
        got += n;
        if (buf[got - 1] == '\n')
            break;
    }
    ::close(pipeFd[0]);
    const QByteArray path = QByteArray(buf).trimmed();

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
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return rc;
}
