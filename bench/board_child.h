#pragma once

// The simulated board and gauge served from a child process, so that the
// processor time a benchmark measures is the program's own.
#include "board_simulator.h"
#include "gauge_model.h"

#include <QByteArray>
#include <QCoreApplication>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

struct BoardChild {
    pid_t pid = -1;
    QByteArray path; // the board's device; empty when it could not be started

    // Forks; the child serves the board until it is ended and never returns.
    BoardChild(int argc, char *argv[])
    {
        int pipeFd[2];
        if (::pipe(pipeFd) != 0)
            return;
        pid = ::fork();
        if (pid < 0) {
            ::close(pipeFd[0]);
            ::close(pipeFd[1]);
            return;
        }
        if (pid == 0) {
            ::close(pipeFd[0]);
            ::_exit(serve(argc, argv, pipeFd[1]));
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
        path = QByteArray(buf).trimmed();
    }
    ~BoardChild()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BoardChild(const BoardChild &) = delete;
    BoardChild &operator=(const BoardChild &) = delete;

private:
    static int serve(int argc, char *argv[], int out)
    {
        QCoreApplication app(argc, argv);
        GaugeModel gauge;
        BoardSimulator board(gauge);
        const QByteArray line = board.slavePath().toLocal8Bit() + '\n';
        if (::write(out, line.constData(), size_t(line.size())) != line.size())
            return 1;
        ::close(out);
        return app.exec();
    }
};
