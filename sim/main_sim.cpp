// vk4410-sim: a simulated interface board with its gauge on a pseudo-terminal,
// or with --tester the production tester. Prints the device path on one line
// and serves it until SIGINT or SIGTERM.
#include "board_simulator.h"
#include "clock.h"
#include "gauge_model.h"
#include "pack_simulation.h"
#include "tester_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// Write end at [1] and read end at [0] of a socket pair, -1 until socketpair() succeeds; a signal
// writes one byte to [1], and the notifier on [0] then quits the event loop.
void onSignal(int)
{
    // The byte's value is never read: any readable data on [0] is enough to quit, and write() is
    // one of the few calls allowed inside a signal handler.
    const char c = 1;
    // A failed write cannot be handled from inside the handler, so its result is dropped.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vk4410-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a simulated interface board and vk4410 gauge on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Also make a symbolic link at <path> to the device."),
        QStringLiteral("path"));
    parser.addOption(linkOption);
    const QCommandLineOption timeScaleOption(
        QStringLiteral("time-scale"),
        QStringLiteral("Run the pack <factor> times faster than real time (default 1)."),
        QStringLiteral("factor"), QStringLiteral("1"));
    parser.addOption(timeScaleOption);
    const QCommandLineOption testerOption(
        QStringLiteral("tester"),
        QStringLiteral("Serve the production tester instead of the interface board: after "
                       "\"SRT\" it tests one module after another, one in five failing."));
    parser.addOption(testerOption);
    const QCommandLineOption moduleTimeOption(
        QStringLiteral("module-time"),
        QStringLiteral("With --tester: <seconds> per module (default %1).")
            .arg(TesterSimulator::DefaultModuleMs / 1000),
        QStringLiteral("seconds"), QString::number(TesterSimulator::DefaultModuleMs / 1000));
    parser.addOption(moduleTimeOption);
    const QCommandLineOption runOption(
        QStringLiteral("run"),
        QStringLiteral("With --tester: start a run on module positions 1 and 2 at once, as if "
                       "started at the tester itself."));
    parser.addOption(runOption);
    const QCommandLineOption ownSequenceOption(
        QStringLiteral("own-sequence"),
        QStringLiteral("With --tester: number the replies with the tester's own count instead "
                       "of echoing each command's sequence number."));
    parser.addOption(ownSequenceOption);
    const QCommandLineOption sequencePeriodOption(
        QStringLiteral("sequence-period"),
        QStringLiteral("With --tester: number the replies with the tester's own count from 00, "
                       "back to 00 after <n> replies (1: every reply 00)."),
        QStringLiteral("n"));
    parser.addOption(sequencePeriodOption);
    const QCommandLineOption lateOption(
        QStringLiteral("late"),
        QStringLiteral("With --tester: send every reply <min>-<max> ms after its command."),
        QStringLiteral("min-max"));
    parser.addOption(lateOption);
    const QCommandLineOption recordsOption(
        QStringLiteral("records"),
        QStringLiteral("With --tester: hold <n> test records at start (serial numbers from "
                       "1000)."),
        QStringLiteral("n"));
    parser.addOption(recordsOption);
    const QCommandLineOption crLfOption(
        QStringLiteral("crlf"), QStringLiteral("With --tester: end the replies with CR LF."));
    parser.addOption(crLfOption);
    const QCommandLineOption trailingEscOption(
        QStringLiteral("trailing-esc"),
        QStringLiteral("With --tester: a lone ESC on the line <ms> ms after every reply, as "
                       "noise."),
        QStringLiteral("ms"));
    parser.addOption(trailingEscOption);
    const QCommandLineOption noiseOption(
        QStringLiteral("noise"),
        QStringLiteral("A noisy line: the board also sends a stray byte every <ms> "
                       "milliseconds besides its replies."),
        QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOption(noiseOption);
    // process() prints help and exits for --help, and exits with an error for an unknown option,
    // before any value is checked.
    parser.process(app);
    bool scaleOk = false;
    const double timeScale = parser.value(timeScaleOption).toDouble(&scaleOk);
    if (!scaleOk || timeScale <= 0) {
        std::fprintf(stderr, "vk4410-sim: the time scale must be a number above 0\n");
        return 1;
    }
    bool moduleTimeOk = false;
    const double moduleSeconds = parser.value(moduleTimeOption).toDouble(&moduleTimeOk);
    // Written as a negated range so that any value failing both comparisons, NaN included, is
    // refused; 0.01 becomes a 10 ms pace further on.
    if (!moduleTimeOk || !(moduleSeconds >= 0.01 && moduleSeconds <= 3600)) {
        std::fprintf(stderr, "vk4410-sim: the module time must be seconds from 0.01 to 3600\n");
        return 1;
    }

    bool noiseOk = false;
    // Defaults to "0", so leaving out --noise passes the check.
    const int noiseMs = parser.value(noiseOption).toInt(&noiseOk);
    if (!noiseOk || noiseMs < 0) {
        std::fprintf(stderr, "vk4410-sim: the noise gap must be whole milliseconds, 0 or more\n");
        return 1;
    }

    // Exactly one of board or tester is made and the other stays null; --time-scale and --noise
    // only reach the board and the pack, so tester mode ignores them.
    const bool testerMode = parser.isSet(testerOption);
    GaugeModel gauge;
    std::unique_ptr<BoardSimulator> board;
    std::unique_ptr<TesterSimulator> tester;
    QString device;
    QString error;
    if (testerMode) {
        tester = std::make_unique<TesterSimulator>();
        // Seconds are rounded to whole milliseconds, e.g. 2.5 becomes 2500.
        tester->setPace(int(std::lround(moduleSeconds * 1000)));
        tester->setFailEvery(5);
        tester->setOwnSequence(parser.isSet(ownSequenceOption));
        // This comes after the plain --own-sequence call, so a given period always turns own
        // numbering on, whatever --own-sequence says.
        if (parser.isSet(sequencePeriodOption))
            tester->setOwnSequence(true, 0, parser.value(sequencePeriodOption).toInt());
        if (parser.isSet(lateOption)) {
            // "50-200" gives 50 and 200; a single "80" is one list item, so the first and last
            // items are the same and both bounds are 80; text that is not a number gives 0.
            const QStringList range = parser.value(lateOption).split(u'-');
            tester->setLateReplies(range.value(0).toInt(), range.value(range.size() - 1).toInt());
        }
        if (parser.isSet(recordsOption))
            tester->storeRecords(std::clamp(parser.value(recordsOption).toInt(), 0, 0xFFFF), 1000);
        tester->setCrLf(parser.isSet(crLfOption));
        if (parser.isSet(trailingEscOption)) {
            TesterSimulator::Fault noise;
            noise.trailer = QByteArray(1, '\x1b');
            // A negative delay is raised to 0.
            noise.trailerMs = std::max(0, parser.value(trailingEscOption).toInt());
            tester->injectFault(noise, -1);
        }
        if (parser.isSet(runOption))
            tester->startRun(0x3);
        device = tester->slavePath();
        error = tester->isOpen() ? QString() : tester->errorString();
    } else {
        board = std::make_unique<BoardSimulator>(gauge);
        board->setNoise(noiseMs);
        device = board->slavePath();
        error = board->isOpen() ? QString() : board->errorString();
    }
    // An open line with an empty path is treated as a failure as well.
    if (!error.isEmpty() || device.isEmpty()) {
        std::fprintf(stderr, "vk4410-sim: no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }

    QString linkPath;
    if (parser.isSet(linkOption)) {
        linkPath = parser.value(linkOption);
        const QFileInfo existing(linkPath);
        // Replace an old link, never a real file.
        if (existing.isSymLink())
            QFile::remove(linkPath);
        // An existing regular file at the path was not removed, so linking fails here and the
        // program exits.
        if (!QFile::link(device, linkPath)) {
            std::fprintf(stderr, "vk4410-sim: cannot make the link %s\n", qPrintable(linkPath));
            return 1;
        }
    }

    // The notifier is connected before the handlers are installed, so every signal's byte finds a
    // reader; until then SIGINT and SIGTERM keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // a living pack that follows the board's load/charger line
    PackSimulation pack(gauge, Clock::system());
    // The pack is made in both modes and its constructor writes the gauge registers, but it only
    // follows a line and runs its timer when a board exists.
    if (board) {
        pack.setTimeScale(timeScale);
        // attach() connects the board's line changes and applies the board's current line at once;
        // the setLoadLine(0) below then overrides it.
        pack.attach(*board);
        // The program's menu starts on the charger; so does the line here,
        // so the pack's current matches it from the first second.
        pack.setLoadLine(0);
        // Default timer period of 200 ms of real time; each tick advances the pack by the elapsed
        // time times the scale.
        pack.start();
    }

    // Flushed explicitly because stdout to a pipe is fully buffered, and a parent waits for this
    // line before opening the device.
    std::printf("%s\n", qPrintable(device));
    std::fflush(stdout);

    const int rc = app.exec();
    // Only a link is removed, never a file put at the path in the meantime.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath);
    return rc;
}
