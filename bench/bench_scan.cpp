// The SBS scan loop of the program (main window offscreen, default settings)
// against the simulated interface board, which runs as vk4410-sim in its own
// process, over the serial transport. Prints registers read per second,
// processor time per wall-clock second and peak resident memory.
//   bench_scan [seconds]   (default 30)
#include "app_state.h"
#include "clock.h"
#include "dialogs.h"
#include "form2.h"
#include "frm_rs232.h"
#include "port_control.h"
#include "transport.h"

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

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Counts the successful reads that pass through the serial transport.
class CountingTransport : public Transport {
public:
    explicit CountingTransport(Transport &inner) : inner_(inner) {}
    long words = 0;
    long blocks = 0;
    QMap<CommStatus, long> failures;
    CommStatus WriteSMBusWord(quint8 c, quint8 h, quint8 l) override {
        return inner_.WriteSMBusWord(c, h, l);
    }
    CommStatus ReadSMBusWord(quint8 c, quint8 &h, quint8 &l) override {
        const CommStatus s = inner_.ReadSMBusWord(c, h, l);
        words += s == 0;
        if (s != 0)
            failures[s] += 1;
        return s;
    }
    CommStatus ReadSMBusBlock(quint8 c, QString &text) override {
        const CommStatus s = inner_.ReadSMBusBlock(c, text);
        blocks += s == 0;
        return s;
    }
    CommStatus I2CWrite(qint16 a, qint16 b, qint16 c, qint16 d) override {
        return inner_.I2CWrite(a, b, c, d);
    }

private:
    Transport &inner_;
};

class SerialPort : public SerialPortControl {
public:
    SerialPort(frmRS232 &port, Transport &counted) : port_(port), counted_(counted) {}
    Transport &transport() override { return counted_; }
    void setCommPort(int port) override { port_.setCommPort(port); }
    int commPort() const override { return port_.commPort(); }
    bool OpenPort() override { return port_.OpenPort(); }
    void ClosePort() override { port_.ClosePort(); }
    bool PortOpen() const override { return port_.PortOpen(); }
    void setInputMode(InputMode mode) override {
        port_.setInputMode(mode == comInputModeText ? frmRS232::comInputModeText
                                                    : frmRS232::comInputModeBinary);
    }

private:
    frmRS232 &port_;
    Transport &counted_;
};

class NoUsb : public UsbControl {
public:
    Transport &transport() override { return none_; }
    bool OpenFirstFreeDevice() override { return false; }
    void CloseDevice() override {}

private:
    NullTransport none_;
};

// No message box may stop the run.
class SilentDialogs : public Dialogs {
public:
    Answer message(QWidget *, const QString &, const QString &, Buttons, Icon) override {
        return Ok;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override {
        return {};
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &,
                     const QString &) override {
        return {};
    }
    bool chooseColor(QWidget *, QColor &) override { return false; }
    void showTextFile(const QString &) override {}
    int execDialog(QDialog &) override { return 0; }
};

} // namespace

int main(int argc, char *argv[]) {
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
    CountingTransport counted(rs232);
    SerialPort serial(rs232, counted);
    NoUsb usb;
    int rc = 0;
    {
        Form2 form(state, dialogs, serial, usb);
        form.Form_Load();
        form.show();
        if (!rs232.PortOpen()) {
            std::fprintf(stderr, "bench_scan: cannot open %s\n", qPrintable(device));
            rc = 1;
        } else {
            counted.words = counted.blocks = 0;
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
                std::printf("registers read per second: %.1f (%ld words, %ld blocks)\n",
                            (counted.words + counted.blocks) / elapsed, counted.words,
                            counted.blocks);
                for (auto it = counted.failures.begin(); it != counted.failures.end(); ++it)
                    std::printf("failed word reads with status 0x%X: %ld\n", unsigned(it.key()),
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
