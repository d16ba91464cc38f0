#pragma once

#include "comm_status.h"
#include "transport.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

struct AppState;

// The serial transport: the interface board on a serial port. Each operation
// sends one request frame, waits for the board's reply and evaluates exactly
// the bytes that arrived after its own request. The same port and receive
// handler also carry the production-tester link (SendText, sTesterReply).
//
// One transaction at a time: the reply wait dispatches events except user
// input, and an operation started from inside that wait returns Status::Busy
// without touching the port. The settle before a request, which waits on the
// exchange before it, takes user input: the port stays held, so what the
// input starts is refused the same way, and no long operation starts then
// (AppState::LinkSettling). The reply comes over a real line: the clock in
// AppState must let its bytes in while it waits.
class frmRS232 : public QObject, public Transport {
    Q_OBJECT
public:
    enum InputMode { comInputModeText = 0, comInputModeBinary = 1 };

    explicit frmRS232(AppState &state, QObject *parent = nullptr);
    ~frmRS232() override;

    // Port number N is the device $VK4410_COMn when that is set, else
    // /dev/ttyS(N-1).
    static QString DevicePath(int portNumber);
    void setCommPort(int n) { commPort_ = n; }
    int commPort() const { return commPort_; }
    // Opens the device of commPort() at 19200 baud, 8N1, no flow control;
    // false when it cannot be opened (nothing is shown).
    bool OpenPort();
    void ClosePort();
    bool PortOpen() const { return port_.isOpen(); }
    // Bytes handed to the port and not yet written to the device.
    qint64 pendingOutput() const { return port_.isOpen() ? port_.bytesToWrite() : 0; }

    // How collected input is meant: bytes or characters. Both end up as bytes
    // in sTesterReply; the gauge operations switch to bytes and back.
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode inputMode() const { return inputMode_; }

    CommStatus WriteSMBusWord(quint8 ySubCommand, quint8 yMSData, quint8 yLSData) override;
    CommStatus ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData) override;
    CommStatus ReadSMBusBlock(quint8 ySubCommand, QString &sResponse) override;
    CommStatus I2CWrite(qint16 iByte2, qint16 iByte3, qint16 iByte4, qint16 iByte5) override;

    // Everything received since it was last cleared, in arrival order.
    QByteArray &sTesterReply() { return sTesterReply_; }
    void clearTesterReply() { sTesterReply_.clear(); }
    // The bytes of the latest receive event.
    const QByteArray &vRxBytes() const { return vRxBytes_; }

    // Frame of the four-byte write; position 0 is always 0xAA.
    quint8 yTxFrame[7] = {0xAA, 0, 0, 0, 0, 0, 0};
    // Sends the first iNumBytes bytes of yTxFrame (at most 7).
    void SendRS232Block(int iNumBytes);
    // Sends text as it stands (the tester link); false when the port is not
    // open or the text could not be handed to it.
    bool SendText(const QByteArray &text);
    // Reads the input waiting into sTesterReply, now.
    void readWaiting();
    // The tester link's send: writes the frame. The link reads the input
    // waiting (readWaiting) and empties sTesterReply first, so that the reply
    // to this frame is collected apart and nothing is dropped unread.
    bool SendTesterFrame(const QByteArray &frame);

    // Lets the line settle after an exchange whose reply may still come, on
    // both peers of the port: waits until `done` says the late reply is in
    // whole, or nothing has arrived for quietMs (counted from sinceMs or the
    // latest byte, whichever is later), and never longer than limitMs from
    // now, however much keeps arriving: a noisy line cannot hold the port.
    // What arrives is read by the receive handler as always, never cleared
    // unseen. The wait dispatches events with `flags` (no user input unless
    // asked). False when the limit cut it short.
    bool awaitQuietLine(qint64 quietMs, qint64 limitMs, qint64 sinceMs,
                        const std::function<bool()> &done,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);
    // When the latest byte arrived (monotonic ms; 0 when none has).
    qint64 lastInputMs() const { return lastInputMs_; }

    // A transaction holds the port from its request to the end of its reply
    // wait. The tester link holds it around its own send and wait.
    bool transactionActive() const { return transactionActive_; }
    bool tryBeginTransaction();
    void endTransaction() { transactionActive_ = false; }

    // Every reply wait lasts the whole "Write Delay", which also paces polling
    // loops on this port, and ends only once the line has been quiet for a few
    // milliseconds after the latest byte (a reply still arriving is read
    // whole), at most a few milliseconds past the delay while bytes keep
    // coming. On: the wait ends as soon as a complete reply is in (5 bytes for
    // a word, 4 for the four-byte write, 4 + N for a block), without that
    // quiet gap; for tests and benchmarks on the simulated board, whose
    // replies come whole at once.
    void setEndWaitOnReply(bool on) { endWaitOnReply_ = on; }
    bool endWaitOnReply() const { return endWaitOnReply_; }

signals:
    // The port was opened, or closed (by the program, or because the device
    // went away).
    void openChanged(bool open);

public slots:
    // Receive handler: appends all waiting input to sTesterReply.
    void MSComm1_OnComm();

private:
    enum class Reply { None, Word, FourByteWrite, Block };
    class Hold;

    // Lets a late reply of an earlier exchange come and drops it, then starts
    // collecting the reply of the request about to be sent. False when the
    // program ended meanwhile: nothing is sent.
    bool beginReply(Reply kind);
    // After an exchange without its whole reply, or bytes that came between
    // exchanges: waits until the late reply is in whole, or the line has been
    // quiet for lateReplyWindowMs(), at most one such window in all; what
    // came is dropped.
    void settleLine();
    qint64 lateReplyWindowMs() const;
    // Runs the receive handler on whatever input waits in the port now.
    void takeWaitingInput();
    // The size of a whole reply of `kind` given what has come of it; 0 when
    // it cannot be told yet.
    static int wholeReplySize(Reply kind, const QByteArray &bytes);
    // False when the frame could not be written; what it queued is dropped.
    bool sendFrame(const QByteArray &frame);
    bool sendBlock(int iNumBytes);
    // A request that could not be sent: no reply, or the device has gone.
    CommStatus sendFailure() const;
    // Waits for the reply and returns the bytes that arrived since beginReply.
    QByteArray awaitReply();
    // The status of the reply just awaited: one whose bytes were still
    // coming when its wait had to end is never a success.
    CommStatus settled(CommStatus status) const;
    bool replyComplete() const;

    AppState &state_;
    QSerialPort port_;
    int commPort_ = 1;
    InputMode inputMode_ = comInputModeBinary;
    QByteArray sTesterReply_;
    QByteArray vRxBytes_;
    QByteArray reply_;
    Reply expecting_ = Reply::None;
    bool replyCut_ = false;
    bool transactionActive_ = false;
    bool endWaitOnReply_ = false;
    // The last exchange ended without its whole reply, or bytes came between
    // exchanges: an answer may still be on the way, so the next request first
    // lets it come and drops it (settleLine).
    bool drainBeforeNext_ = false;
    // What is known of that late answer: its kind (None: unknown) and the
    // bytes of it that came so far; when the line last had news of it.
    Reply owed_ = Reply::None;
    QByteArray late_;
    qint64 lateSinceMs_ = 0;
    qint64 sentMs_ = 0;
    qint64 lastInputMs_ = 0;
    bool settling_ = false;
};
