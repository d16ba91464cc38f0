/*
 * Plays the serial interface board on a pseudo-terminal. Incoming bytes are gathered into request
 * frames, each of which is logged, signalled and given a fault: the first queued one, or else a
 * random one drawn from the seeded generator. The reply comes from the scripted list, or else from
 * the gauge model. It is written at once, or later through either a timer or the injected
 * scheduler. Partial input lives in rx_, stamped with the time of its last chunk, and each noise
 * setting bumps noiseRun_ so that older noise chains stop.
 */
#include "board_simulator.h"

#include "gauge_model.h"

#include <QPointer>
#include <QTimer>

#include <ctime>

namespace {
constexpr quint8 kSync = 0xAA;
constexpr quint8 kWordRead = 0x20;
constexpr quint8 kBlockRead = 0x30;
// Word-write requests are six bytes; every other request is five (see onReceived).
constexpr quint8 kWordWrite = 0x60;
constexpr quint8 kLoadLine = 0x41;
// A partial frame older than this is dropped: the next byte starts afresh.
constexpr qint64 kInterByteTimeoutMs = 100;

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// An error code goes out low byte first: code 0x0102 gives AA 80 02 01. The trailing zero makes a
// word-frame error reply as long as a success reply.
QByteArray errorReply(CommStatus code, bool trailingByte)
{
    QByteArray b = bytes({kSync, 0x80, code & 0xFF, (code >> 8) & 0xFF});
    if (trailingByte)
        b.append('\0');
    return b;
}

// A monotonic clock keeps the inter-byte timeout immune to changes of the wall clock.
qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

BoardSimulator::BoardSimulator(GaugeModel &gauge, QObject *parent) : QObject(parent), gauge_(gauge)
{
    connect(&pty_, &PseudoTerminal::received, this, &BoardSimulator::onReceived);
}

BoardSimulator::~BoardSimulator() = default;

void BoardSimulator::injectFault(const Fault &fault, int times)
{
    // Zero queues nothing. A negative count is never decremented in handleFrame, so that fault
    // stays until clearFaults().
    if (times != 0)
        faults_.append({fault, times});
}

void BoardSimulator::setRandomFaults(quint32 seed, double rate, int maxLateMs)
{
    random_.seed(seed);
    randomRate_ = rate;
    maxLateMs_ = maxLateMs;
    randomFaults_ = 0;
}

void BoardSimulator::sendRaw(const QByteArray &bytes) { writeOut(bytes); }

void BoardSimulator::setNoise(int everyMs, quint8 byte)
{
    noiseByte_ = char(byte);
    // Bumping the run number stops any earlier noise chain, even when everyMs is 0 and no new
    // chain starts.
    ++noiseRun_;
    if (everyMs > 0)
        noiseAfter(everyMs, noiseRun_);
}

void BoardSimulator::noiseAfter(int everyMs, int run)
{
    // Each tick reschedules itself, so the chain runs until a later setNoise changes noiseRun_.
    later(everyMs, [this, everyMs, run] {
        if (run != noiseRun_)
            return;
        ++noiseSent_;
        writeOut(QByteArray(1, noiseByte_));
        noiseAfter(everyMs, run);
    });
}

void BoardSimulator::later(int ms, std::function<void()> run)
{
    if (!scheduler_) {
        // With the board as the timer's context, a pending call is dropped if the board is
        // destroyed first.
        QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(run));
        return;
    }
    // The scheduler may outlive the board.
    scheduler_(ms, [board = QPointer<BoardSimulator>(this), run = std::move(run)] {
        if (board)
            run();
    });
}

void BoardSimulator::onReceived(const QByteArray &in)
{
    const qint64 now = monotonicMs();
    // A partial frame is discarded when the new chunk arrives more than 100 ms after the last one.
    if (!rx_.isEmpty() && now - lastRxMs_ > kInterByteTimeoutMs)
        rx_.clear();
    rx_.append(in);
    lastRxMs_ = now;
    for (;;) {
        // Bytes before a sync byte are thrown away. For example, 00 AA 60 05 34 12 00 drops the
        // 00, then yields a six-byte write frame; an incomplete frame waits for more input.
        const int start = rx_.indexOf(char(kSync));
        if (start < 0) {
            rx_.clear();
            break;
        }
        rx_.remove(0, start);
        if (rx_.size() < 2)
            break;
        const int length = quint8(rx_[1]) == kWordWrite ? 6 : 5;
        if (rx_.size() < length)
            break;
        const QByteArray frame = rx_.left(length);
        rx_.remove(0, length);
        handleFrame(frame);
    }
}

void BoardSimulator::handleFrame(const QByteArray &frame)
{
    requests_.append(frame);
    emit requestReceived(frame);

    Fault fault;
    // Queued faults take precedence; a random fault is drawn only when the queue is empty.
    if (!faults_.isEmpty()) {
        fault = faults_.first().fault;
        int &remaining = faults_.first().remaining;
        if (remaining > 0 && --remaining == 0)
            faults_.removeFirst();
    } else if (randomRate_ > 0 && random_.generateDouble() < randomRate_) {
        ++randomFaults_;
        switch (random_.bounded(4)) {
        case 0:
            fault.kind = Fault::Silence;
            break;
        case 1:
            fault.kind = Fault::ShortReply;
            // A random short reply keeps 0 to 3 bytes.
            fault.bytes = random_.bounded(4);
            break;
        case 2:
            fault.kind = Fault::WrongSync;
            break;
        default:
            fault.kind = Fault::Late;
            // qMax keeps the bound positive when maxLateMs_ is 0, giving a 1 ms delay.
            fault.ms = 1 + random_.bounded(qMax(1, maxLateMs_));
            break;
        }
    }
    // The stray byte goes out even when the fault is Silence.
    if (fault.stray >= 0)
        writeOut(QByteArray(1, char(fault.stray)));
    // Returning here leaves any scripted reply queued for the next request, and the gauge is never
    // asked.
    if (fault.kind == Fault::Silence)
        return;

    QByteArray reply = scripted_.isEmpty() ? answer(frame) : scripted_.takeFirst();
    switch (fault.kind) {
    case Fault::ShortReply:
        reply = reply.left(fault.bytes);
        break;
    case Fault::WrongSync:
        if (!reply.isEmpty())
            reply[0] = char(0x55);
        break;
    case Fault::Split: {
        // Chunk i leaves startMs + i*ms after the request. Two-byte chunks of a five-byte reply
        // with startMs 0 and ms 10 go at 0, 10 and 20 ms, and the first is written at once.
        const int size = qMax(1, fault.bytes);
        int delay = qMax(0, fault.startMs);
        for (int i = 0; i < reply.size(); i += size, delay += fault.ms) {
            const QByteArray chunk = reply.mid(i, size);
            if (delay == 0)
                writeOut(chunk);
            else
                later(delay, [this, chunk] { writeOut(chunk); });
        }
        return;
    }
    case Fault::Late:
        later(fault.ms, [this, reply] { writeOut(reply); });
        return;
    case Fault::None:
    case Fault::Silence:
        break;
    }
    writeOut(reply);
}

QByteArray BoardSimulator::answer(const QByteArray &frame)
{
    // onReceived only passes frames of five or six bytes, so indexes up to 4 exist.
    const quint8 kind = quint8(frame[1]);
    const quint8 command = quint8(frame[2]);
    switch (kind) {
    case kWordRead: {
        quint16 word = 0;
        const CommStatus status = gauge_.readWord(command, word);
        if (status != Status::Ok)
            return errorReply(status, true);
        return bytes({kSync, 0x00, 0x00, word & 0xFF, word >> 8});
    }
    case kWordWrite: {
        // The word arrives low byte at index 3, high byte at index 4.
        const quint16 word = quint16(quint8(frame[4]) << 8 | quint8(frame[3]));
        const CommStatus status = gauge_.writeWord(command, word);
        if (status != Status::Ok)
            return errorReply(status, true);
        return bytes({kSync, 0x00, 0x00, 0x00, 0x00});
    }
    case kBlockRead: {
        QByteArray data;
        const CommStatus status = gauge_.readBlock(command, data);
        if (status != Status::Ok)
            return bytes({kSync, 0x80, (status >> 8) & 0xFF, 0x00});
        return bytes({kSync, 0x00, 0x00, int(data.size())}) + data;
    }
    default:
        break;
    }
    // Any other kind gets the four-byte acknowledgement; only a load-line frame also changes the
    // line, and the signal fires only on a real change.
    if (kind == kLoadLine) {
        const int level = quint8(frame[2]);
        if (level != loadLine_) {
            loadLine_ = level;
            emit loadLineChanged(level);
        }
    }
    return bytes({kSync, 0x00, 0x00, 0x00});
}

void BoardSimulator::writeOut(const QByteArray &data)
{
    // The count includes noise and stray bytes, not only replies.
    bytesSent_ += data.size();
    pty_.write(data);
}
