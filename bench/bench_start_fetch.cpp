// Start's fetch of the records a tester holds: 150 stored records in the
// simulated production tester (`vk4410-sim --tester --records 150`, its own
// process, answering at once), fetched through the serial transport as Start
// fetches them. Prints the wall time and the time per record. Arguments go
// on to the simulated tester (`--sequence-period 1`: every reply numbered 00).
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

struct Host : TesterHost {
    void SetTesterPanelText(const QString &) override {}
    bool AutoTestLogging() const override { return false; }
    void LogAutoTestData(QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QProcess sim;
    sim.start(QStringLiteral(VK_SIM_PATH),
              QStringList{QStringLiteral("--tester"), QStringLiteral("--records"),
                          QString::number(kRecords)} +
                  app.arguments().mid(1));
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
        std::printf("Start's fetch of %d stored records: %lld fetched of %lld, %lld ms, "
                    "%.1f ms per record (at most 100)\n",
                    kRecords, static_cast<long long>(f.fetched), static_cast<long long>(f.held),
                    static_cast<long long>(ms),
                    f.fetched > 0 ? double(ms) / double(f.fetched) : 0.0);
        result = f.fetched == kRecords && ms <= 100LL * kRecords ? 0 : 1;
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return result;
}
