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
    if (expecting_ != Reply::None) {
        reply_.append(input);
        if (endWaitOnReply_ && replyComplete())
            state_.clock->wake();
    }
}

bool frmRS232::replyComplete() const
{
    const int n = reply_.size();
    switch (expecting_) {
    case Reply::Word:
        return n >= 5;
    case Reply::FourByteWrite:
        return n >= 4;
    case Reply::Block:
        return n >= 4 && n >= 4 + at(reply_, 3);
    case Reply::None:
        break;
    }
    return false;
}

void frmRS232::beginReply(Reply kind)
{
    if (drainBeforeNext_) {
        drainBeforeNext_ = false;
        expecting_ = Reply::None;
        Clock &clock = *state_.clock;
        const qint64 deadline =
            clock.monotonicMs() +
            qint64(std::llround(std::min(double(state_.fWriteDelay) * 1000.0, 1.0e9)));
        for (qint64 left = deadline - clock.monotonicMs(); left > 0 && !clock.stopping();
             left = deadline - clock.monotonicMs())
            clock.waitEvents(int(std::min<qint64>(left, 1000000)), kWaitFlags);
    }
    // Whatever waits now belongs to an earlier exchange: it is read (into
    // the collected text, where the tester link may still want it), never
    // dropped unread.
    readWaiting();
    reply_.clear();
    expecting_ = kind;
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
    const double delayMs = std::min(double(state_.fWriteDelay) * 1000.0, 1.0e9);
    if (!(delayMs > 0.0)) {
        clock.processPending(kWaitFlags);
    } else {
        const qint64 deadline = clock.monotonicMs() + qint64(std::llround(delayMs));
        for (;;) {
            if (endWaitOnReply_ && replyComplete())
                break;
            const qint64 left = deadline - clock.monotonicMs();
            if (left <= 0 || clock.stopping())
                break;
            clock.waitEvents(int(std::min<qint64>(left, 1000000)), kWaitFlags);
        }
    }
    // A word reply is exactly 5 bytes; more means a late one came in too.
    drainBeforeNext_ = !replyComplete() || (expecting_ == Reply::Word && reply_.size() > 5);
    expecting_ = Reply::None;
    return reply_;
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
    beginReply(Reply::Word);
    if (!sendFrame(QByteArray(frame, sizeof frame)))
        return sendFailure();
    return EvaluateSerialWrite(awaitReply(), 5);
}

CommStatus frmRS232::ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData)
{
    Hold hold(*this, true);
    if (!hold.held())
        return Status::Busy;
    if (!PortOpen())
        return Status::CheckCommPort;
    const char frame[] = {char(kSync), char(0x20), char(ySubCommand), 0, 0};
    beginReply(Reply::Word);
    if (!sendFrame(QByteArray(frame, sizeof frame)))
        return sendFailure();
    return EvaluateSerialWordRead(awaitReply(), yMSData, yLSData);
}

CommStatus frmRS232::ReadSMBusBlock(quint8 ySubCommand, QString &sResponse)
{
    Hold hold(*this, true);
    if (!hold.held() || !PortOpen()) {
        sResponse.clear();
        return hold.held() ? Status::CheckCommPort : Status::Busy;
    }
    const char frame[] = {char(kSync), char(0x30), char(ySubCommand), 0, 0};
    beginReply(Reply::Block);
    sTesterReply_.clear();
    if (!sendFrame(QByteArray(frame, sizeof frame))) {
        sResponse.clear();
        return sendFailure();
    }
    return EvaluateSerialBlockRead(awaitReply(), sResponse);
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
    beginReply(Reply::FourByteWrite);
    if (!sendBlock(5))
        return sendFailure();
    return EvaluateSerialWrite(awaitReply(), 4);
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
