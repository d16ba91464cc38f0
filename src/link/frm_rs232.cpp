#include "frm_rs232.h"

#include "app_state.h"
#include "clock.h"
#include "helpers.h"
#include "serial_reply.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr quint8 kSync = 0xAA;
constexpr QEventLoop::ProcessEventsFlags kWaitFlags = QEventLoop::ExcludeUserInputEvents;
// After a request without its whole reply, the line must have been quiet this
// many Write Delays (and at least kLeastQuietMs) before the next request goes:
// a reply later than its own wait comes in that time and is dropped.
constexpr int kLateReplyDelays = 4;
constexpr qint64 kLeastQuietMs = 250;
// Waits for a late reply are made in steps of at most this, looking at the
// line after each.
constexpr qint64 kQuietStepMs = 100;
// A reply wait ends only once the line has been quiet this long after the
// latest byte, so that a reply still arriving when its Write Delay ends is
// read whole (a byte takes half a millisecond at 19200 baud, but a board may
// pause a few milliseconds inside a reply)...
constexpr qint64 kReplyGapMs = 8;
// ...but never later than this past the Write Delay, however much keeps
// coming.
constexpr qint64 kReplyOverrunMs = 10;

quint8 at(const QByteArray &b, int i) { return quint8(b[i]); }
} // namespace

// Holds the port for one operation and puts the input mode back afterwards.
class frmRS232::Hold {
public:
    Hold(frmRS232 &rs, bool byteMode) : rs_(rs), mode_(rs.inputMode_)
    {
        held_ = rs.tryBeginTransaction();
        if (held_ && byteMode)
            rs.inputMode_ = comInputModeBinary;
    }
    ~Hold()
    {
        if (held_) {
            rs_.inputMode_ = mode_;
            rs_.expecting_ = Reply::None;
            rs_.endTransaction();
        }
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    bool held() const { return held_; }

private:
    frmRS232 &rs_;
    InputMode mode_;
    bool held_ = false;
};

frmRS232::frmRS232(AppState &state, QObject *parent) : QObject(parent), state_(state)
{
    connect(&port_, &QSerialPort::readyRead, this, &frmRS232::MSComm1_OnComm);
    // The device has gone (cable pulled, board lost): a port left open would
    // retry its queued bytes without end. Closed, every later operation
    // fails at once until the port is chosen again.
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError && port_.isOpen())
            ClosePort();
    });
}

frmRS232::~frmRS232() { ClosePort(); }

QString frmRS232::DevicePath(int portNumber)
{
    const QString fromEnv =
        qEnvironmentVariable(qPrintable(QStringLiteral("VK4410_COM%1").arg(portNumber)));
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (portNumber < 1)
        return QString();
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

bool frmRS232::OpenPort()
{
    ClosePort();
    const QString path = DevicePath(commPort_);
    if (path.isEmpty())
        return false;
    port_.setPortName(path);
    port_.setBaudRate(QSerialPort::Baud19200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // A line opened afresh owes no late reply.
    drainBeforeNext_ = false;
    owed_ = Reply::None;
    late_.clear();
    if (port_.open(QIODevice::ReadWrite)) {
        emit openChanged(true);
        return true;
    }
    ReportOpenFailure(QStringLiteral("serial port %1 (%2)").arg(commPort_).arg(path),
                      port_.errorString());
    return false;
}

void frmRS232::ClosePort()
{
    if (!port_.isOpen())
        return;
    port_.close();
    emit openChanged(false);
}

bool frmRS232::tryBeginTransaction()
{
    if (transactionActive_ || state_.ending())
        return false;
    transactionActive_ = true;
    return true;
}

void frmRS232::MSComm1_OnComm()
{
    vRxBytes_.clear();
    const QByteArray input = port_.readAll();
    if (input.isEmpty())
        return;
    sTesterReply_.append(input);
    vRxBytes_ = input;
    lastInputMs_ = state_.clock->monotonicMs();
    // A settle looks at each arrival: a late reply that is now whole ends it.
    if (settling_)
        state_.clock->wake();
    if (expecting_ != Reply::None) {
        reply_.append(input);
        if (endWaitOnReply_ && replyComplete())
            state_.clock->wake();
    } else if (inputMode_ == comInputModeBinary) {
        // In byte mode all input is the board's: bytes outside an exchange
        // are a late reply, and the next request waits for the line to settle.
        if (!drainBeforeNext_) {
            owed_ = Reply::None;
            late_.clear();
        }
        drainBeforeNext_ = true;
        late_.append(input);
        lateSinceMs_ = state_.clock->monotonicMs();
        if (late_.size() == wholeReplySize(owed_, late_))
            state_.clock->wake();
    }
}

int frmRS232::wholeReplySize(Reply kind, const QByteArray &bytes)
{
    switch (kind) {
    case Reply::Word:
        return 5;
    case Reply::FourByteWrite:
        return 4;
    case Reply::Block:
        return bytes.size() >= 4 ? 4 + at(bytes, 3) : 0;
    case Reply::None:
        break;
    }
    return 0;
}

bool frmRS232::replyComplete() const
{
    const int whole = wholeReplySize(expecting_, reply_);
    return whole > 0 && reply_.size() >= whole;
}

qint64 frmRS232::lateReplyWindowMs() const
{
    const double delayMs = std::min(double(state_.fWriteDelay) * 1000.0, 1.0e9);
    return std::max(kLeastQuietMs, qint64(std::llround(std::max(0.0, delayMs) * kLateReplyDelays)));
}

void frmRS232::takeWaitingInput()
{
    // Input the event loop has not handed over yet is read, never cleared
    // unseen: it may be a late reply, which the line must settle from.
    if (port_.isOpen())
        port_.waitForReadyRead(0);
}

bool frmRS232::awaitQuietLine(qint64 quietMs, qint64 limitMs, qint64 sinceMs,
                              const std::function<bool()> &done,
                              QEventLoop::ProcessEventsFlags flags)
{
    Clock &clock = *state_.clock;
    const qint64 limit = clock.monotonicMs() + std::max<qint64>(0, limitMs);
    const bool wasSettling = settling_;
    settling_ = true;
    bool quiet = true;
    takeWaitingInput();
    while (port_.isOpen() && !clock.stopping() && !(done && done())) {
        const qint64 now = clock.monotonicMs();
        const qint64 toQuiet = std::max(sinceMs, lastInputMs_) + quietMs - now;
        if (toQuiet <= 0)
            break;
        const qint64 toLimit = limit - now;
        if (toLimit <= 0) {
            quiet = false;
            break;
        }
        clock.waitEvents(int(std::min({toQuiet, toLimit, kQuietStepMs})), flags);
        takeWaitingInput();
    }
    settling_ = wasSettling;
    return quiet;
}

void frmRS232::settleLine()
{
    // Bytes that came between exchanges count as a late reply too.
    takeWaitingInput();
    if (drainBeforeNext_) {
        const qint64 window = lateReplyWindowMs();
        // This waits on the exchange before, not on this request: the window
        // takes input meanwhile. The port stays held, so what the input
        // starts finds the bus busy, and no long operation starts.
        const bool wasSettling = state_.LinkSettling;
        state_.LinkSettling = true;
        // One window at most, whatever arrives: on a noisy line requests go
        // on (and fail), they never wait for a quiet that does not come.
        awaitQuietLine(
            window, window, lateSinceMs_,
            [this] {
                if (state_.ending())
                    return true;
                const int whole = wholeReplySize(owed_, late_);
                return whole > 0 && late_.size() == whole;
            },
            QEventLoop::AllEvents);
        state_.LinkSettling = wasSettling;
    }
    drainBeforeNext_ = false;
    owed_ = Reply::None;
    late_.clear();
}

bool frmRS232::beginReply(Reply kind)
{
    settleLine();
    // The program was ended during the settle: nothing more goes out.
    if (state_.ending())
        return false;
    reply_.clear();
    replyCut_ = false;
    expecting_ = kind;
    return true;
}

bool frmRS232::sendFrame(const QByteArray &frame)
{
    // The device can go while a caller waits between its check and this.
    if (!port_.isOpen())
        return false;
    // Bytes left over from a frame that failed never go out ahead of this one.
    if (port_.bytesToWrite() > 0)
        port_.clear(QSerialPort::Output);
    if (port_.write(frame) == frame.size() && port_.flush())
        return true;
    if (port_.isOpen())
        port_.clear(QSerialPort::Output);
    return false;
}

CommStatus frmRS232::sendFailure() const
{
    return PortOpen() ? Status::NoResponse : Status::CheckCommPort;
}

QByteArray frmRS232::awaitReply()
{
    Clock &clock = *state_.clock;
    sentMs_ = clock.monotonicMs();
    const double delayMs = std::min(double(state_.fWriteDelay) * 1000.0, 1.0e9);
    qint64 deadline = sentMs_;
    if (delayMs > 0.0)
        deadline += qint64(std::llround(delayMs));
    else
        clock.processPending(kWaitFlags);
    // Counted from the first look past the delay: a program woken late (a
    // loaded machine) reads only then what may have come long before.
    qint64 bound = -1;
    for (;;) {
        if (clock.stopping() || (endWaitOnReply_ && replyComplete()))
            break;
        qint64 now = clock.monotonicMs();
        const bool due = now >= deadline;
        if (due) {
            // Input the event loop has not handed over yet arrives now.
            takeWaitingInput();
            now = clock.monotonicMs();
            if (bound < 0)
                bound = now + kReplyOverrunMs;
            if (reply_.isEmpty() || now - lastInputMs_ >= kReplyGapMs)
                break;
            // Bytes keep coming: whose they are cannot be told.
            if (now >= bound) {
                replyCut_ = true;
                break;
            }
        }
        const qint64 until = due ? std::min(lastInputMs_ + kReplyGapMs, bound) : deadline;
        clock.waitEvents(int(std::clamp<qint64>(until - now, 1, 1000000)), kWaitFlags);
    }
    const int whole = wholeReplySize(expecting_, reply_);
    if (whole == 0 || reply_.size() < whole) {
        // The reply may still come: the next request lets it in first.
        drainBeforeNext_ = true;
        owed_ = expecting_;
        late_ = reply_;
        lateSinceMs_ = sentMs_;
    } else if (reply_.size() > whole || replyCut_) {
        // More than one reply came, or bytes were still coming: another may
        // still be on the way.
        drainBeforeNext_ = true;
        owed_ = Reply::None;
        late_.clear();
        lateSinceMs_ = clock.monotonicMs();
    }
    expecting_ = Reply::None;
    return reply_;
}

CommStatus frmRS232::settled(CommStatus status) const
{
    return status == Status::Ok && replyCut_ ? Status::LostSync : status;
}

CommStatus frmRS232::WriteSMBusWord(quint8 ySubCommand, quint8 yMSData, quint8 yLSData)
{
    Hold hold(*this, true);
    if (!hold.held())
        return Status::Busy;
    if (!PortOpen())
        return Status::CheckCommPort;
    const char frame[] = {char(kSync),   char(0x60),    char(ySubCommand),
                          char(yLSData), char(yMSData), 0};
    if (!beginReply(Reply::Word))
        return Status::Busy;
    if (!sendFrame(QByteArray(frame, sizeof frame)))
        return sendFailure();
    return settled(EvaluateSerialWrite(awaitReply(), 5));
}

CommStatus frmRS232::ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData)
{
    Hold hold(*this, true);
    if (!hold.held())
        return Status::Busy;
    if (!PortOpen())
        return Status::CheckCommPort;
    const char frame[] = {char(kSync), char(0x20), char(ySubCommand), 0, 0};
    if (!beginReply(Reply::Word))
        return Status::Busy;
    if (!sendFrame(QByteArray(frame, sizeof frame)))
        return sendFailure();
    quint8 high = 0, low = 0;
    const CommStatus status = settled(EvaluateSerialWordRead(awaitReply(), high, low));
    // A failed read leaves the caller's bytes alone.
    if (status == Status::Ok) {
        yMSData = high;
        yLSData = low;
    }
    return status;
}

CommStatus frmRS232::ReadSMBusBlock(quint8 ySubCommand, QString &sResponse)
{
    Hold hold(*this, true);
    if (!hold.held() || !PortOpen()) {
        sResponse.clear();
        return hold.held() ? Status::CheckCommPort : Status::Busy;
    }
    const char frame[] = {char(kSync), char(0x30), char(ySubCommand), 0, 0};
    if (!beginReply(Reply::Block)) {
        sResponse.clear();
        return Status::Busy;
    }
    sTesterReply_.clear();
    if (!sendFrame(QByteArray(frame, sizeof frame))) {
        sResponse.clear();
        return sendFailure();
    }
    const CommStatus evaluated = EvaluateSerialBlockRead(awaitReply(), sResponse);
    const CommStatus status = settled(evaluated);
    if (status != evaluated)
        sResponse.clear();
    return status;
}

CommStatus frmRS232::I2CWrite(qint16 iByte2, qint16 iByte3, qint16 iByte4, qint16 iByte5)
{
    Hold hold(*this, false);
    if (!hold.held())
        return Status::Busy;
    if (!PortOpen())
        return Status::CheckCommPort;
    yTxFrame[1] = quint8(iByte2);
    yTxFrame[2] = quint8(iByte3);
    yTxFrame[3] = quint8(iByte4);
    yTxFrame[4] = quint8(iByte5);
    if (!beginReply(Reply::FourByteWrite))
        return Status::Busy;
    if (!sendBlock(5))
        return sendFailure();
    return settled(EvaluateSerialWrite(awaitReply(), 4));
}

void frmRS232::SendRS232Block(int iNumBytes) { sendBlock(iNumBytes); }

bool frmRS232::sendBlock(int iNumBytes)
{
    yTxFrame[0] = kSync;
    const int n = std::clamp(iNumBytes, 0, int(sizeof yTxFrame));
    return n > 0 && PortOpen() &&
           sendFrame(QByteArray(reinterpret_cast<const char *>(yTxFrame), n));
}

bool frmRS232::SendText(const QByteArray &text)
{
    if (!PortOpen() || state_.ending())
        return false;
    return sendFrame(text);
}

bool frmRS232::SendTesterFrame(const QByteArray &frame)
{
    if (!PortOpen())
        return false;
    return sendFrame(frame);
}

void frmRS232::readWaiting()
{
    // The device can have gone during a wait: a closed port has nothing.
    if (!port_.isOpen())
        return;
    // Bytes the system holds that no receive event has brought in yet.
    port_.waitForReadyRead(0);
    MSComm1_OnComm();
}
