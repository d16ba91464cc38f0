// Start's fetch of the records a tester holds, through the serial transport
// as Start fetches them, against the simulated production tester in its own
// process (`vk4410-sim --tester`, answering at once): 150 stored records, then
// 60 with a lone ESC on the line 5 ms behind every reply (noise that must cost
// no time). Prints the wall time and the time per record; fails above 0.1 s a
// record. Arguments go on to the simulated tester (`--sequence-period 1`:
// every reply numbered 00).
#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "production_test.h"
#include "test_page.h"
#include "tester_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kRecords = 150;
constexpr int kNoisyRecords = 60;

struct Host : TesterHost {
    void SetTesterPanelText(const QString &) override {}
    bool AutoTestLogging() const override { return false; }
    void LogAutoTestData(QString &) override {}
};

// One fetch of `records` stored records; 0 when all came in time.
int fetch(int records, const QStringList &simArguments)
{
    QProcess sim;
    sim.start(QStringLiteral(VK_SIM_PATH),
              QStringList{QStringLiteral("--tester"), QStringLiteral("--records"),
                          QString::number(records)} +
                  simArguments);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_start_fetch: the simulated tester did not start\n");
        return 1;
    }
    const QByteArray device = sim.readLine().trimmed();
    int result = 0;
    {
        AppState state(Clock::system());
        state.iAutotestListLen = 50;
        state.dtTestStart = state.clock->now();
        qputenv("VK4410_COM7", device);
        frmRS232 rs(state);
        rs.setCommPort(7);
        rs.setInputMode(frmRS232::comInputModeText);
        if (!rs.OpenPort()) {
            std::fprintf(stderr, "bench_start_fetch: cannot open %s\n", device.constData());
            return 1;
        }
        TestPage page;
        Host host;
        ProductionTest tester(state, rs, page, host);
        QElapsedTimer t;
        t.start();
        const ProductionTest::Fetch f = tester.FetchStoredRecords();
        const qint64 ms = t.elapsed();
        std::printf("Start's fetch of %d stored records (%s): %lld fetched of %lld, %lld ms, "
                    "%.1f ms per record (at most 100)\n",
                    records, qPrintable(simArguments.join(u' ')), static_cast<long long>(f.fetched),
                    static_cast<long long>(f.held), static_cast<long long>(ms),
                    f.fetched > 0 ? double(ms) / double(f.fetched) : 0.0);
        result = f.fetched == records && ms <= 100LL * records ? 0 : 1;
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList extra = app.arguments().mid(1);
    int result = fetch(kRecords, extra);
    result |= fetch(kNoisyRecords,
                    extra + QStringList{QStringLiteral("--trailing-esc"), QStringLiteral("5")});
    return result;
}
