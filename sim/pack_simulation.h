#pragma once

#include <QObject>
#include <QTimer>

class BoardSimulator;
class Clock;
class GaugeModel;

// A 3-cell Li-ion pack behind the simulated gauge: it discharges while the
// board's line is on the load, charges while it is on the charger, feeds a
// light load while the line was never switched, warms with its current and
// keeps every register the monitor reads in step. Time can run faster than the
// clock, so a whole charge/discharge cycle fits in a test. The pack starts
// from what the gauge holds (remaining and full-charge capacity, cycle count).
class PackSimulation : public QObject {
    Q_OBJECT
public:
    PackSimulation(GaugeModel &gauge, Clock &clock, QObject *parent = nullptr);

    // Simulated seconds per second of the clock.
    void setTimeScale(double factor) { timeScale_ = factor > 0 ? factor : 1.0; }
    double timeScale() const { return timeScale_; }

    // Follows the board's load/charger line from now on.
    void attach(BoardSimulator &board);

    // Currents in mA (all positive): the load, the charger, and the light
    // load before the line is first switched.
    void setLoadCurrent(int mA) { loadCurrent_ = mA; }
    void setChargeCurrent(int mA) { chargeCurrent_ = mA; }
    void setIdleCurrent(int mA) { idleCurrent_ = mA; }

    // 1 load, 0 charger, -1 never switched.
    int loadLine() const { return line_; }
    double remainingCapacity() const { return remCap_; }
    void setRemainingCapacity(double mAh);
    int fullChargeCapacity() const { return fcc_; }
    double current() const { return current_; }
    double temperature() const { return temperature_; }
    bool fullyCharged() const { return fullyCharged_; }
    bool fullyDischarged() const { return fullyDischarged_; }

    // Runs the pack on a timer of the given period (real milliseconds).
    void start(int periodMs = 200);
    void stop() { timer_.stop(); }

public slots:
    // The board's load/charger line: 1 HIGH (load), 0 LOW (charger), -1
    // never switched.
    void setLoadLine(int level);
    // Advances by the clock time since the last update and writes the
    // registers.
    void update();
    // Advances by `seconds` of simulated time and writes the registers.
    void advance(double seconds);

private:
    void step(double seconds);
    double targetCurrent() const;
    double cellVoltage(int cell) const;
    void writeRegisters();

    GaugeModel &gauge_;
    Clock &clock_;
    QTimer timer_;
    qint64 lastMs_ = 0;
    double timeScale_ = 1.0;

    bool discharging() const { return line_ != 0; }

    int line_ = -1;
    int loadCurrent_ = 2000;
    int idleCurrent_ = 300;
    int chargeCurrent_ = 2200;
    int fcc_ = 4300;
    int designCapacity_ = 4400;
    double remCap_ = 0;
    double current_ = 0;
    double averageCurrent_ = 0;
    double temperature_ = 25.0;
    double time_ = 0;       // simulated seconds since start
    double discharged_ = 0; // mAh towards the next cycle count
    int cycleCount_ = 0;
    bool fullyCharged_ = false;
    bool fullyDischarged_ = false;
};
