#pragma once

#include "pseudo_terminal.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <functional>

class GaugeModel;

// The serial interface board on a pseudo-terminal: the program opens
// slavePath() as its serial port, the board answers its request frames by
// talking to a GaugeModel.
//
// Requests: AA 20 cmd 00 00 (word read), AA 60 cmd lo hi 00 (word write),
// AA 30 cmd 00 00 (block read), AA b2 b3 b4 b5 (four-byte write; AA 41 level
// 00 00 switches the load/charger line).
// Replies: AA 00 00 lo hi (word read), AA 00 00 00 00 (word write),
// AA 00 00 N data... (block read), AA 00 00 00 (four-byte write); a gauge
// error gives AA 80 code-low code-high, then 00 for word frames, and
// AA 80 code-high 00 (no data) for a block.
class BoardSimulator : public QObject {
    Q_OBJECT
public:
    // What the board does wrong with its next replies.
    struct Fault {
        enum Kind {
            None,
            Silence,    // no reply, and the request never reaches the gauge
            ShortReply, // only the first `bytes` bytes of the reply
            WrongSync,  // first byte 0x55 instead of 0xAA
            Split,      // the reply in chunks of `bytes` bytes, `ms` apart, the
                        // first `startMs` after the request
            Late,       // the whole reply `ms` after the request
        };
        Kind kind = None;
        int bytes = 0;
        int ms = 0;
        // A stray byte sent at once, ahead of the reply (-1: none), as noise
        // or another device on the line would.
        int stray = -1;
        int startMs = 0; // Split
    };

    explicit BoardSimulator(GaugeModel &gauge, QObject *parent = nullptr);
    ~BoardSimulator() override;

    bool isOpen() const { return pty_.isOpen(); }
    // The board goes away, as a pulled cable or a killed simulator: the line
    // is closed, and the program's side of it fails from now on.
    void unplug() { pty_.unplug(); }
    QString errorString() const { return pty_.errorString(); }
    // The device the program opens as its serial port.
    QString slavePath() const { return pty_.slavePath(); }

    // Applies `fault` to the next `times` replies (-1: until clearFaults()).
    void injectFault(const Fault &fault, int times = 1);
    void clearFaults()
    {
        faults_.clear();
        randomRate_ = 0;
    }
    // Random faults from a seeded generator: each reply goes wrong with
    // probability `rate`: silence, a short reply, a wrong sync byte, or the
    // whole reply up to `maxLateMs` late. Rate 0 ends them.
    void setRandomFaults(quint32 seed, double rate, int maxLateMs);
    int randomFaultCount() const { return randomFaults_; }
    // The next request is answered with exactly these bytes (the gauge is not
    // asked); faults still apply to them.
    void scriptReply(const QByteArray &reply) { scripted_.append(reply); }
    // Bytes out of turn, as if a reply came late.
    void sendRaw(const QByteArray &bytes);
    // A noisy line: one stray `byte` every `everyMs` ms besides the replies,
    // never inside one (a wrong device on the port, a cable picking up
    // noise). 0 ends it.
    void setNoise(int everyMs, quint8 byte = 0x00);
    int noiseBytesSent() const { return noiseSent_; }
    // Every byte written to the line so far.
    qint64 bytesSent() const { return bytesSent_; }
    // No byte is on its way to or from the program (see PseudoTerminal).
    bool lineIdle() const { return pty_.idle(); }

    // Runs what the board does later (late and split replies, noise): `run`
    // after `ms` milliseconds. By default a timer; a test on a clock of its
    // own runs them in that clock's time.
    using Scheduler = std::function<void(int ms, std::function<void()> run)>;
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

    // Every request frame received, in order.
    const QList<QByteArray> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // The load/charger line: 1 load, 0 charger, -1 never switched.
    int loadLine() const { return loadLine_; }

    GaugeModel &gauge() { return gauge_; }

signals:
    void requestReceived(const QByteArray &frame);
    void loadLineChanged(int level);

private:
    void onReceived(const QByteArray &in);
    void handleFrame(const QByteArray &frame);
    QByteArray answer(const QByteArray &frame);
    void deliver(const QByteArray &reply);
    void writeOut(const QByteArray &bytes);
    void later(int ms, std::function<void()> run);
    void noiseAfter(int everyMs, int run);

    GaugeModel &gauge_;
    PseudoTerminal pty_;
    QByteArray rx_;
    qint64 lastRxMs_ = 0;
    struct PendingFault {
        Fault fault;
        int remaining;
    };
    QList<PendingFault> faults_;
    QRandomGenerator random_;
    double randomRate_ = 0;
    int maxLateMs_ = 0;
    int randomFaults_ = 0;
    QList<QByteArray> scripted_;
    QList<QByteArray> requests_;
    int loadLine_ = -1;
    Scheduler scheduler_;
    // Counts the noise settings: a tick of an earlier one does nothing.
    int noiseRun_ = 0;
    char noiseByte_ = 0;
    int noiseSent_ = 0;
    qint64 bytesSent_ = 0;
};
