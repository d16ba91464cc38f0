// The SBS scan loop of the program (main window offscreen, default settings)
// against the simulated interface board, which runs as vk4410-sim in its own
// process, over the serial transport. Prints registers read per second,
// processor time per wall-clock second and peak resident memory.
//   bench_scan [seconds]   (default 30)
#include "app_state.h"
#include "clock.h"
#include "comm_status.h"
#include "dialogs.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// No message box may stop the run.
class SilentDialogs : public Dialogs {
public:
    Answer message(QWidget *, const QString &, const QString &, Buttons, Icon) override
    {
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
    bool showTextFile(const QString &) override { return true; }
    int execDialog(QDialog &) override { return 0; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;

    QProcess sim;
    sim.start(QStringLiteral(VK_SIM_PATH), {});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_scan: vk4410-sim did not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();

    QTemporaryDir settings;
    qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
    qputenv("VK4410_COM1", device.toLocal8Bit());

    SystemClock clock;
    AppState state(clock);
    SilentDialogs dialogs;
    frmRS232 rs232(state);
    frmUSB usb;
    int rc = 0;
    {
        Form2 form(state, dialogs, rs232, usb);
        // Every bus transaction reports its status once: count the good ones.
        long reads = 0;
        QMap<QString, long> failures;
        const QString ok = CommStatusText(Status::Ok);
        form.bus().setStatusSink([&](const QString &text) {
            if (text == ok)
                ++reads;
            else
                ++failures[text];
            form.setPanelText(1, text);
        });
        form.Form_Load();
        form.show();
        if (!rs232.PortOpen()) {
            std::fprintf(stderr, "bench_scan: cannot open %s\n", qPrintable(device));
            rc = 1;
        } else {
            reads = 0;
            failures.clear();
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = cpuSeconds();
            // Measured before quitting: a wait inside a tick returns at once
            // once the application quits.
            QTimer::singleShot(seconds * 1000, &app, [&] {
                const double elapsed = wall.elapsed() / 1000.0;
                const double cpu = cpuSeconds() - cpu0;
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("scan for %.1f s, tick %d ms, write delay %.3f s\n", elapsed,
                            form.tmrScan->interval(), double(state.fWriteDelay));
                std::printf("registers read per second: %.1f (%ld reads)\n", reads / elapsed,
                            reads);
                for (auto it = failures.begin(); it != failures.end(); ++it)
                    std::printf("failed transactions \"%s\": %ld\n", qPrintable(it.key()),
                                it.value());
                std::printf("processor time per wall-clock second: %.2f %%\n",
                            100.0 * cpu / elapsed);
                std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
                form.tmrScan->stop();
                app.quit();
            });
            app.exec();
        }
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return rc;
}
