// The serial transport through a real serial port: a pseudo-terminal with the
// simulated interface board and gauge on its other end.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "clock.h"
#include "frm_rs232.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "lockstep_board.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// Long enough for a loaded machine; most tests let a complete reply end the
// wait, so that only missing replies cost the whole delay.
constexpr float kWriteDelay = 0.25f;
// Port number the tests open. Rig and replyFoundOnALateWakeIsTaken point VK4410_COM7 at the
// simulator's pseudo-terminal, so opening port 7 reaches the board rather than a /dev/ttyS device
// (see devicePath).
constexpr int kPort = 7;

// Which of the four transport calls a data row drives. Rows store it as int because their columns
// are declared as int.
enum Op { ReadWord, WriteWord, ReadBlock, FourByteWrite };

// Frames in the rows are written as hex text and compared as raw bytes: hex("aa20090000") is five
// bytes, starting with 0xAA.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// One serial link: program state, gauge, a simulated board bound to that gauge, and the transport
// under test. Members are built in declaration order, so the gauge exists before the board that
// takes it, and the state exists before the transport that takes it.
struct Rig {
    AppState state{Clock::system()};
    GaugeModel gauge;
    BoardSimulator board{gauge};
    frmRS232 rs{state};
    // True only when both the simulator's line and the transport's port opened. Every test checks
    // it before its first exchange, so a rig that could not open fails at once instead of as a
    // timeout.
    bool open = false;

    // endWaitOnReply true lets a complete reply end the wait early. replies() passes false for its
    // whole-wait rows, so every wait there lasts the full delay.
    explicit Rig(float writeDelay = kWriteDelay, bool endWaitOnReply = true)
    {
        state.fWriteDelay = writeDelay;
        rs.setEndWaitOnReply(endWaitOnReply);
        // Must be set before OpenPort, because the port number is resolved to a device path
        // through this variable. The path is the board's slave end.
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        // The && short-circuits: OpenPort is not attempted when the board has no line.
        open = board.isOpen() && rs.OpenPort();
    }
};

// Plays a transport that is not the serial one.
class RecordingTransport : public Transport {
public:
    // Counts every call made through this transport. busFollowsUseUsbOnEveryCall expects four
    // after one call of each kind.
    int calls = 0;
    // The comma operator bumps the count, then returns 0, which the tests compare as Status::Ok.
    CommStatus WriteSMBusWord(quint8, quint8, quint8) override { return ++calls, 0; }
    CommStatus ReadSMBusWord(quint8, quint8 &hi, quint8 &lo) override
    {
        // Fixed bytes, so a word that came through here reads 0xABCD and never the gauge's 0x2C94.
        // That difference tells the two transports apart.
        hi = 0xAB;
        lo = 0xCD;
        return ++calls, 0;
    }
    CommStatus ReadSMBusBlock(quint8, QString &s) override
    {
        // Any block read here succeeds with this text; the test only counts the call.
        s = QStringLiteral("00");
        return ++calls, 0;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return ++calls, 0; }
};

// Lets the kernel hand bytes written on the board's side to the program's
// side without the program reading them.
void settleLine() { usleep(50 * 1000); }

// Kinds of exchange for the two timing tests. The order must match the names array in
// replyStillArrivingIsReadWhole_data, which is indexed by these values.
enum Exchange { WordRead, WordWrite, ByteWrite };

// A loaded machine: every wait of the program ends `lateMs` after it was
// due, and only then does the program get to read what came meanwhile (all
// of it: the board answers at once). Its time moves only as the program
// waits, so the same happens however loaded this machine is.
class LateWakingClock : public Clock {
public:
    // lateMs is added to every wait; 0 makes the clock wake exactly on time.
    explicit LateWakingClock(int lateMs) : lateMs_(lateMs) {}
    // Without a predicate, each wake processes events once. With one, it keeps processing until
    // the predicate reports that nothing more is on its way.
    void setIdle(std::function<bool()> idle) { idle_ = std::move(idle); }
    // Only waitEvents advances this value, so the program sees no time pass while it works or
    // while events are processed, however long that takes in real time.
    qint64 monotonicMs() const override { return ms_; }
    QDateTime now() const override
    {
        // Wall time is a fixed start plus the simulated milliseconds, so it moves in step with
        // monotonicMs.
        return QDateTime(QDate(2010, 3, 15), QTime(12, 0)).addMSecs(ms_);
    }
    void waitEvents(int ms, QEventLoop::ProcessEventsFlags flags) override
    {
        // Negative waits count as zero. For example, a 70 ms wait with lateMs 20 moves the clock
        // 90 ms before anything is read.
        ms_ += std::max(0, ms) + lateMs_;
        // Reading happens only after the time jump, so everything the board sent during the wait
        // and the lateness is found in one go.
        processPending(flags);
    }
    void processPending(QEventLoop::ProcessEventsFlags flags) override
    {
        // Real time, used only to bound the loop below.
        QElapsedTimer real;
        real.start();
        // Runs at least once, then repeats until the predicate holds. The 10 s real-time bound
        // stops a predicate that never comes true from hanging the test.
        do
            QCoreApplication::processEvents(flags);
        while (idle_ && !idle_() && real.elapsed() < 10000);
    }

private:
    const int lateMs_;
    // Simulated milliseconds since the clock was made, starting at 0.
    qint64 ms_ = 0;
    std::function<bool()> idle_;
};

} // namespace

// Each slot is one test; a slot ending in _data feeds rows to the slot of the same name.
class TestSerialTransport : public QObject {
    Q_OBJECT
private slots:
    // Port n resolves to /dev/ttyS(n-1) unless VK4410_COMn holds a path, and that path then wins.
    void devicePath()
    {
        // Cleared first, so a value left in the environment cannot change the defaults checked
        // below.
        qunsetenv("VK4410_COM2");
        QCOMPARE(frmRS232::DevicePath(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(frmRS232::DevicePath(2), QStringLiteral("/dev/ttyS1"));
        qputenv("VK4410_COM2", "/tmp/board");
        QCOMPARE(frmRS232::DevicePath(2), QStringLiteral("/tmp/board"));
        // Cleared again, so later tests see no leftover path.
        qunsetenv("VK4410_COM2");
    }

    // Failure to open shows in the return values: OpenPort returns false and PortOpen stays false.
    void openFailsQuietly()
    {
        AppState state(Clock::system());
        frmRS232 rs(state);
        qputenv("VK4410_COM9", "/nonexistent/tty");
        rs.setCommPort(9);
        QVERIFY(!rs.OpenPort());
        QVERIFY(!rs.PortOpen());
        qunsetenv("VK4410_COM9");
    }

    // A port that cannot be opened leaves one line on standard error with
    // the device and the system's reason.
    void openFailureNamesTheDevice()
    {
        AppState state(Clock::system());
        frmRS232 rs(state);
        const QByteArray path = "/nonexistent/vk4410-port";
        qputenv("VK4410_COM4", path);
        rs.setCommPort(4);
        // ignoreMessage also fails the test when this exact warning does not appear. It therefore
        // checks the port number, the path and the system's error text together.
        QTest::ignoreMessage(QtWarningMsg, "serial port 4 (/nonexistent/vk4410-port): No such "
                                           "file or directory");
        QVERIFY(!rs.OpenPort());
        qunsetenv("VK4410_COM4");
    }

    // With no port opened, each call returns CheckCommPort without waiting. With the 2 s delay,
    // any call that waited would push the elapsed time far past 500 ms.
    void closedPortFailsAtOnce()
    {
        AppState state(Clock::system());
        state.fWriteDelay = 2.0f;
        frmRS232 rs(state);
        QElapsedTimer t;
        t.start();
        // Preset values show that a failed word read leaves the caller's bytes alone.
        quint8 hi = 1, lo = 2;
        QString text = QStringLiteral("old");
        QCOMPARE(rs.ReadSMBusWord(0x09, hi, lo), Status::CheckCommPort);
        QCOMPARE(rs.WriteSMBusWord(0x01, 0, 0), Status::CheckCommPort);
        QCOMPARE(rs.ReadSMBusBlock(0x21, text), Status::CheckCommPort);
        QCOMPARE(rs.I2CWrite(0x41, 1, 0, 0), Status::CheckCommPort);
        QVERIFY(t.elapsed() < 500);
        QCOMPARE(int(hi), 1);
        QCOMPARE(int(lo), 2);
        // The block text, by contrast, is emptied even though the call failed.
        QVERIFY(text.isEmpty());
        QVERIFY(!rs.SendText("X"));
    }

    // Each row is the exact and only frame the board must receive for one call. In the word write,
    // hi 0x12 and lo 0x34 go out as 34 12: low byte first.
    void requestFrames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("word read") << int(ReadWord) << hex("aa20090000");
        QTest::newRow("word write") << int(WriteWord) << hex("aa6001341200");
        QTest::newRow("block read") << int(ReadBlock) << hex("aa30210000");
        QTest::newRow("four-byte write") << int(FourByteWrite) << hex("aa41010000");
    }
    void requestFrames()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, frame);
        Rig rig;
        QVERIFY(rig.open);
        quint8 hi = 0, lo = 0;
        QString text;
        // Starts at -1, which no comparison with Ok accepts.
        CommStatus status = -1;
        switch (op) {
        case ReadWord:
            status = rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo);
            // hi and lo together must equal the gauge's register, high byte in hi.
            QCOMPARE(hi << 8 | lo, int(rig.gauge.word(Gauge::Voltage)));
            break;
        case WriteWord:
            status = rig.rs.WriteSMBusWord(Gauge::RemainingCapacityAlarm, 0x12, 0x34);
            QCOMPARE(rig.gauge.word(Gauge::RemainingCapacityAlarm), quint16(0x1234));
            break;
        case ReadBlock:
            status = rig.rs.ReadSMBusBlock(Gauge::DeviceName, text);
            QCOMPARE(text, QStringLiteral("766B34343130")); // "vk4410"
            break;
        case FourByteWrite:
            status = rig.rs.I2CWrite(0x41, 1, 0, 0);
            // A 1 in the second argument raises the board's load line; loadLineSwitching shows 0
            // lowering it.
            QCOMPARE(rig.board.loadLine(), 1);
            break;
        }
        QCOMPARE(status, Status::Ok);
        // Comparing whole lists also checks that exactly one request was written.
        QCOMPARE(rig.board.requests(), QList<QByteArray>{frame});
    }

    void loadLineSwitching()
    {
        Rig rig;
        QVERIFY(rig.open);
        QList<int> changes;
        connect(&rig.board, &BoardSimulator::loadLineChanged, this,
                [&](int level) { changes.append(level); });
        QCOMPARE(rig.rs.I2CWrite(0x41, 1, 0, 0), Status::Ok);
        QCOMPARE(rig.rs.I2CWrite(0x41, 1, 0, 0), Status::Ok);
        QCOMPARE(rig.rs.I2CWrite(0x41, 0, 0, 0), Status::Ok);
        QCOMPARE(changes, (QList<int>{1, 0}));
        QCOMPARE(rig.board.loadLine(), 0);
        // the frame's leading byte is always the sync byte
        rig.rs.yTxFrame[0] = 0x00;
        QCOMPARE(rig.rs.I2CWrite(0x41, 1, 0, 0), Status::Ok);
        QCOMPARE(rig.board.requests().last(), hex("aa41010000"));
    }

    // Replies against status and the bytes handed back. "script" empty: the
    // gauge answers (word 0x09 = 0x2C94, block 0x21 = "vk4410").
    void replies_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("faultBytes");
        QTest::addColumn<int>("faultMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("word"); // -1: caller's bytes untouched
        QTest::addColumn<QString>("text");
        // True for rows where every wait must last the full delay rather than end on a complete
        // reply.
        QTest::addColumn<bool>("wholeWait");

        using F = BoardSimulator::Fault;
        // An empty script means the board answers from the gauge instead of from a scripted reply.
        const QByteArray none;
        // Columns per row: op, scripted reply, fault kind, fault byte count, fault ms, expected
        // status, expected word, expected block text.
        auto row = [](const char *name, int op, const QByteArray &script, int fault, int bytes,
                      int ms, int status, int word, const char *text) {
            QTest::newRow(name) << op << script << fault << bytes << ms << status << word
                                << QString::fromLatin1(text) << false;
        };
        // the same with every wait lasting the whole delay
        auto wholeWaitRow = [](const char *name, int op, const QByteArray &script, int fault,
                               int bytes, int ms, int status, int word, const char *text) {
            // addRow builds the name, so whole-wait rows stay distinct from their early-ending
            // twins.
            QTest::addRow("%s, whole wait", name) << op << script << fault << bytes << ms << status
                                                  << word << QString::fromLatin1(text) << true;
        };
        // Status 0 is success. The gauge's word 0x2C94 arrives as aa0000942c, low byte first.
        wholeWaitRow("word from gauge", ReadWord, none, 0, 0, 0, 0, 0x2C94, "");
        // An error reply maps to a status built from its fourth byte as high byte and its third as
        // low byte: aa 80 04 03 00 gives 0x0304.
        wholeWaitRow("word nack", ReadWord, hex("aa80040300"), 0, 0, 0, 0x0304, -1, "");
        // Two-byte pieces 30 ms apart must still be joined into one reply.
        wholeWaitRow("word in two pieces", ReadWord, none, F::Split, 2, 30, 0, 0x2C94, "");
        wholeWaitRow("word wrong sync", ReadWord, none, F::WrongSync, 0, 0, 1, -1, "");
        // Three bytes are too short for a word reply; such short reads are expected to give 5.
        wholeWaitRow("word 3 bytes", ReadWord, hex("aa0000"), 0, 0, 0, 5, -1, "");
        wholeWaitRow("write good", WriteWord, none, 0, 0, 0, 0, -1, "");
        wholeWaitRow("four-byte good", FourByteWrite, none, 0, 0, 0, 0, -1, "");
        wholeWaitRow("block from gauge", ReadBlock, none, 0, 0, 0, 0, -1, "766B34343130");
        wholeWaitRow("block in pieces", ReadBlock, none, F::Split, 3, 20, 0, -1, "766B34343130");
        wholeWaitRow("block 3 bytes", ReadBlock, hex("aa0000"), 0, 0, 0, 5, -1, "");

        // aa00003412 gives 0x1234, since the reply carries lo and then hi.
        row("word good", int(ReadWord), hex("aa00003412"), 0, 0, 0, 0, 0x1234, "");
        row("word from gauge", int(ReadWord), none, 0, 0, 0, 0, 0x2C94, "");
        // more than one word reply: whose bytes they are cannot be told
        row("word extra bytes", int(ReadWord), hex("aa0000341299"), 0, 0, 0, 1, -1, "");
        row("word nack", int(ReadWord), hex("aa80040300"), 0, 0, 0, 0x0304, -1, "");
        row("word bus locked", int(ReadWord), hex("aa80040500"), 0, 0, 0, 0x0504, -1, "");
        // A four-byte error reply is also short, so it gives 5 rather than the error code.
        row("word error of 4 bytes", int(ReadWord), hex("aa800403"), 0, 0, 0, 5, -1, "");
        row("word 3 bytes", int(ReadWord), hex("aa0000"), 0, 0, 0, 5, -1, "");
        row("word 1 byte", int(ReadWord), hex("aa"), 0, 0, 0, 5, -1, "");
        // No reply at all gives 3, as does a reply that arrives after the 250 ms wait.
        row("word silence", int(ReadWord), none, int(F::Silence), 0, 0, 3, -1, "");
        row("word wrong sync", int(ReadWord), none, int(F::WrongSync), 0, 0, 1, -1, "");
        // The error code is still taken when the sync byte is wrong: 55 80 04 01 00 gives 0x0104.
        row("word wrong sync, error", int(ReadWord), hex("5580040100"), 0, 0, 0, 0x0104, -1, "");
        row("word short by fault", int(ReadWord), none, int(F::ShortReply), 4, 0, 5, -1, "");
        row("word in two pieces", int(ReadWord), none, int(F::Split), 2, 30, 0, 0x2C94, "");
        // One byte every 15 ms: five bytes span 60 ms, still inside the 250 ms wait.
        row("word byte by byte", int(ReadWord), none, int(F::Split), 1, 15, 0, 0x2C94, "");
        // 600 ms is past the 250 ms write delay, so nothing arrives within the wait.
        row("word after the wait", int(ReadWord), none, int(F::Late), 0, 600, 3, -1, "");
        row("write good", int(WriteWord), none, 0, 0, 0, 0, -1, "");
        row("write nack", int(WriteWord), hex("aa80040300"), 0, 0, 0, 0x0304, -1, "");
        // For writes, a reply short by one byte gives 3, whereas short word and block reads give
        // 5.
        row("write 4 bytes", int(WriteWord), hex("aa000000"), 0, 0, 0, 3, -1, "");
        row("write wrong sync", int(WriteWord), hex("5500000000"), 0, 0, 0, 1, -1, "");
        // Here the short length outweighs the wrong sync byte: 3, not 1.
        row("write wrong sync, short", int(WriteWord), hex("550000"), 0, 0, 0, 3, -1, "");
        row("write silence", int(WriteWord), none, int(F::Silence), 0, 0, 3, -1, "");
        row("write in two pieces", int(WriteWord), none, int(F::Split), 3, 30, 0, -1, "");
        row("write after the wait", int(WriteWord), none, int(F::Late), 0, 600, 3, -1, "");
        row("four-byte good", int(FourByteWrite), none, 0, 0, 0, 0, -1, "");
        // A four-byte write's error reply has four bytes: aa 80 04 02 gives 0x0204.
        row("four-byte error", int(FourByteWrite), hex("aa800402"), 0, 0, 0, 0x0204, -1, "");
        row("four-byte 3 bytes", int(FourByteWrite), hex("aa0000"), 0, 0, 0, 3, -1, "");
        row("four-byte wrong sync", int(FourByteWrite), hex("55000000"), 0, 0, 0, 1, -1, "");
        row("four-byte silence", int(FourByteWrite), none, int(F::Silence), 0, 0, 3, -1, "");
        // After aa 00 00 comes a length byte and then that many bytes. They are handed back as
        // uppercase hex text, so 03 10 20 30 gives "102030".
        row("block good", int(ReadBlock), hex("aa000003102030"), 0, 0, 0, 0, -1, "102030");
        // A wrong sync byte fails the call with 1, yet the text is still filled, uppercase: 3a
        // becomes 3A.
        row("block wrong sync", int(ReadBlock), hex("5500000310203a"), 0, 0, 0, 1, -1, "10203A");
        row("block from gauge", int(ReadBlock), none, 0, 0, 0, 0, -1, "766B34343130");
        // Length zero is a success with empty text.
        row("block empty", int(ReadBlock), hex("aa000000"), 0, 0, 0, 0, -1, "");
        // A length of 5 with only two data bytes gives 6 and empty text.
        row("block length past the data", int(ReadBlock), hex("aa0000051020"), 0, 0, 0, 6, -1, "");
        row("block refused", int(ReadBlock), hex("aa800300"), 0, 0, 0, 6, -1, "");
        row("block cut by the board", int(ReadBlock), none, int(F::ShortReply), 7, 0, 6, -1, "");
        row("block 3 bytes", int(ReadBlock), hex("aa0000"), 0, 0, 0, 5, -1, "");
        row("block 1 byte", int(ReadBlock), hex("aa"), 0, 0, 0, 5, -1, "");
        row("block silence", int(ReadBlock), none, int(F::Silence), 0, 0, 3, -1, "");
        // Three-byte pieces 20 ms apart still assemble into the whole name.
        row("block in pieces", int(ReadBlock), none, int(F::Split), 3, 20, 0, -1, "766B34343130");
        row("block after the wait", int(ReadBlock), none, int(F::Late), 0, 600, 3, -1, "");
    }
    void replies()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, script);
        QFETCH(int, fault);
        QFETCH(int, faultBytes);
        QFETCH(int, faultMs);
        QFETCH(int, status);
        QFETCH(int, word);
        QFETCH(QString, text);
        QFETCH(bool, wholeWait);

        // Whole-wait rows turn off ending the wait on a complete reply.
        Rig rig(kWriteDelay, !wholeWait);
        QVERIFY(rig.open);
        if (!script.isEmpty())
            rig.board.scriptReply(script);
        if (fault)
            rig.board.injectFault({BoardSimulator::Fault::Kind(fault), faultBytes, faultMs});
        // Text mode is set before the call; the check at the end shows the call leaves the
        // caller's mode as it found it.
        rig.rs.setInputMode(frmRS232::comInputModeText);

        // Sentinels: 0xEEDD afterwards means the call did not touch hi and lo, and "stale" shows
        // whether the block text was written.
        quint8 hi = 0xEE, lo = 0xDD;
        QString block = QStringLiteral("stale");
        CommStatus got = -1;
        QElapsedTimer timer;
        timer.start();
        switch (op) {
        case ReadWord:
            got = rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo);
            break;
        case WriteWord:
            got = rig.rs.WriteSMBusWord(Gauge::AtRate, 0x00, 0x10);
            break;
        case ReadBlock:
            got = rig.rs.ReadSMBusBlock(Gauge::DeviceName, block);
            break;
        case FourByteWrite:
            got = rig.rs.I2CWrite(0x41, 1, 0, 0);
            break;
        }
        const qint64 took = timer.elapsed();
        QCOMPARE(got, CommStatus(status));
        if (wholeWait)
            QVERIFY2(took >= qint64(kWriteDelay * 1000) - 1, qPrintable(QString::number(took)));
        if (op == ReadWord)
            QCOMPARE(hi << 8 | lo, word < 0 ? 0xEEDD : word);
        if (op == ReadBlock)
            QCOMPARE(block, text);
        QCOMPARE(rig.rs.inputMode(), frmRS232::comInputModeText);
        // No call leaves a transaction open, whatever its outcome.
        QVERIFY(!rig.rs.transactionActive());
    }

    // Bytes that came before a request are never taken for its reply, whether
    // the receive handler already took them or they still wait in the port.
    void earlierInputIsNotTheReply_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("handled");
        // Every op is run twice: once with the earlier bytes already taken by the receive handler,
        // once with them still in the port.
        for (bool handled : {true, false}) {
            const char *where = handled ? "received" : "waiting";
            QTest::addRow("word read, %s", where) << int(ReadWord) << handled;
            QTest::addRow("word write, %s", where) << int(WriteWord) << handled;
            QTest::addRow("four-byte write, %s", where) << int(FourByteWrite) << handled;
            QTest::addRow("block read, %s", where) << int(ReadBlock) << handled;
        }
    }
    void earlierInputIsNotTheReply()
    {
        QFETCH(int, op);
        QFETCH(bool, handled);
        Rig rig;
        QVERIFY(rig.open);
        // Thirteen bytes, sent before any request: a five-byte word reply and an eight-byte block
        // reply.
        rig.board.sendRaw(hex("aa00001122aa00000311223300"));
        // handled waits until the receive handler holds all 13 bytes; otherwise the bytes are left
        // in the kernel's buffer.
        if (handled)
            QTRY_COMPARE(rig.rs.sTesterReply().size(), 13);
        else
            settleLine();
        // With the board silent, the only bytes the transport could see are the earlier ones, so
        // any status but NoResponse would mean it took them.
        rig.board.injectFault({BoardSimulator::Fault::Silence});
        quint8 hi = 0xEE, lo = 0xDD;
        QString block = QStringLiteral("x");
        switch (op) {
        case ReadWord:
            QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::NoResponse);
            QCOMPARE(hi << 8 | lo, 0xEEDD);
            break;
        case WriteWord:
            QCOMPARE(rig.rs.WriteSMBusWord(Gauge::AtRate, 0, 1), Status::NoResponse);
            break;
        case FourByteWrite:
            QCOMPARE(rig.rs.I2CWrite(0x41, 1, 0, 0), Status::NoResponse);
            break;
        case ReadBlock:
            QCOMPARE(rig.rs.ReadSMBusBlock(Gauge::DeviceName, block), Status::NoResponse);
            // On failure the block text is emptied, as in closedPortFailsAtOnce.
            QCOMPARE(block, QString());
            break;
        }
        // the next exchange gets its own reply
        rig.board.sendRaw(hex("5580040300"));
        settleLine();
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, 0x2C94);
    }

    // The gauge refuses a block: the board's flagged reply is a failure, and
    // the next read of the block is whole again.
    void blockRefusedByTheGauge()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Makes the gauge refuse the next DeviceName read with NoAcknowledge; the transport
        // reports that as BadBlock.
        rig.gauge.injectError(Status::NoAcknowledge, 1, Gauge::DeviceName);
        QString text = QStringLiteral("stale");
        QCOMPARE(rig.rs.ReadSMBusBlock(Gauge::DeviceName, text), Status::BadBlock);
        // The refused read leaves no text behind.
        QCOMPARE(text, QString());
        QCOMPARE(rig.rs.ReadSMBusBlock(Gauge::DeviceName, text), Status::Ok);
        QCOMPARE(text, QStringLiteral("766B34343130"));
    }

    // A stray 0xAA comes ahead of the reply, and the reply's last byte comes
    // after the Write Delay: 3 or 5 ms after it, the bytes before it 1 ms
    // before it, the wait, as the program waits, reads all six bytes; 12 ms
    // after it, with the bytes before it 4 ms apart, the wait ends at its
    // bound with five. Either way the exchange fails as "Lost Sync Byte"
    // (never a success with a word the gauge does not hold, as AA AA 00 00 lo
    // would give), and the exchange after it gets its own reply, not the
    // straggler.
    void replyStillArrivingIsReadWhole_data()
    {
        QTest::addColumn<int>("faulty");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("lastMs");
        const char *names[] = {"word read", "word write", "byte write"};
        // 27 rows: three timings, each with three faulty kinds, each followed by three next kinds.
        for (int lastMs : {3, 5, 12})
            for (int faulty : {WordRead, WordWrite, ByteWrite})
                for (int next : {WordRead, WordWrite, ByteWrite})
                    QTest::addRow("last byte %d ms late, %s, then a %s", lastMs, names[faulty],
                                  names[next])
                        << faulty << next << lastMs;
    }
    void replyStillArrivingIsReadWhole()
    {
        QFETCH(int, faulty);
        QFETCH(int, next);
        QFETCH(int, lastMs);
        // The write delay in ms; lastMs and the fault times are measured from it.
        constexpr int kDelayMs = 70;
        LockstepBoard rig(kPort, kDelayMs / 1000.0f, false);
        QVERIFY(rig.open);
        // A distinctive word, so a read that took the wrong bytes would show it.
        rig.gauge.setWord(Gauge::AtRate, 0xFB2E); // -1234
        rig.gauge.setFlashByte(0x40, 0x11);
        // The 12 ms rows send the reply byte by byte; the 3 and 5 ms rows send four bytes and then
        // one.
        const bool byteByByte = lastMs == 12;
        BoardSimulator::Fault fault{BoardSimulator::Fault::Split, 4, 4};
        fault.stray = 0xAA;
        // AA, then AA 00 00 lo 1 ms before the wait ends, hi 3 or 5 ms after
        // it; or the reply byte by byte, 4 ms apart, hi 12 ms after the wait
        fault.bytes = byteByByte ? 1 : 4;
        // With lastMs 3, the four-byte piece comes at 69 ms and hi 4 ms later, at 73 ms: 3 ms
        // after the 70 ms wait.
        fault.ms = byteByByte ? 4 : lastMs + 1;
        // Byte by byte: 70 + 12 − 16 = 66, so five bytes arrive at 66, 70, 74, 78 and 82 ms, the
        // last one 12 ms after the wait.
        fault.startMs = byteByByte ? kDelayMs + lastMs - 16 : kDelayMs - 1;
        rig.board.injectFault(fault);

        quint8 hi = 0xEE, lo = 0xDD;
        CommStatus status = -1;
        QByteArray reply;
        switch (faulty) {
        case WordRead:
            status = rig.bus.CommReadWord(Gauge::AtRate, hi, lo);
            // Six bytes expected: the stray 0xAA, then the reply carrying 0xFB2E as 2e fb.
            reply = hex("aaaa00002efb");
            break;
        case WordWrite:
            status = rig.bus.CommWriteWord(Gauge::RemainingCapacityAlarm, 0x01, 0x90);
            reply = hex("aaaa00000000");
            break;
        case ByteWrite:
            status = rig.bus.CommWriteWord(Gauge::FlashWriteByte, 0x22, 0x40);
            reply = hex("aaaa00000000");
            break;
        }
        QCOMPARE(status, Status::LostSync);
        // hi and lo keep their sentinels: no word is handed back on failure.
        QCOMPARE(hi << 8 | lo, 0xEEDD);
        // what came in the wait
        QCOMPARE(rig.rs.sTesterReply(), byteByByte ? reply.left(5) : reply);

        switch (next) {
        case WordRead:
            QCOMPARE(rig.bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Ok);
            QCOMPARE(hi << 8 | lo, int(rig.gauge.word(Gauge::Voltage)));
            break;
        case WordWrite:
            QCOMPARE(rig.bus.CommWriteWord(Gauge::RemainingTimeAlarm, 0x00, 0x0A), Status::Ok);
            QCOMPARE(rig.gauge.word(Gauge::RemainingTimeAlarm), quint16(0x000A));
            break;
        case ByteWrite:
            QCOMPARE(rig.bus.CommWriteWord(Gauge::FlashWriteByte, 0x33, 0x41), Status::Ok);
            QCOMPARE(rig.gauge.flashByte(0x41), quint8(0x33));
            break;
        }
        // The straggler stays in the tester reply ahead of the next exchange's five bytes: 6 + 5 =
        // 11 for every row.
        QCOMPARE(rig.rs.sTesterReply().size(), reply.size() + 5);
        QCOMPARE(rig.rs.sTesterReply().left(6), reply);
        // Exactly two requests went out, one per exchange.
        QCOMPARE(rig.board.requests().size(), 2);
    }

    // The program wakes late from its reply wait: the reply it finds then
    // came whole long before, and is a success, not a reply still arriving.
    void replyFoundOnALateWakeIsTaken_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("op");
        // 70 ms of lateness equals a whole write delay.
        for (int lateMs : {0, 20, 70})
            for (int op : {WordRead, WordWrite, ByteWrite})
                QTest::addRow("woken %d ms late, %s", lateMs,
                              op == WordRead    ? "word read"
                              : op == WordWrite ? "word write"
                                                : "byte write")
                    << lateMs << op;
    }
    void replyFoundOnALateWakeIsTaken()
    {
        QFETCH(int, lateMs);
        QFETCH(int, op);
        // Simulated clock: every wait ends lateMs late, and time passes only through waits.
        LateWakingClock clock(lateMs);
        AppState state{clock};
        // A 70 ms write delay, the same as kDelayMs in the test above.
        state.fWriteDelay = 0.07f;
        GaugeModel gauge;
        BoardSimulator board{gauge};
        frmRS232 rs{state};
        // Each wake keeps processing events until the board has stopped sending and the transport
        // holds every byte it sent. A late wake therefore finds the whole reply.
        clock.setIdle(
            [&] { return board.lineIdle() && rs.sTesterReply().size() == board.bytesSent(); });
        // As in Rig, the path must be set before OpenPort.
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(kPort)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(kPort);
        QVERIFY(board.isOpen() && rs.OpenPort());
        gauge.setWord(Gauge::AtRate, 0xFB2E);

        // Two rounds, so the second request shows whether the first left anything owed.
        for (int i = 0; i < 2; ++i) {
            quint8 hi = 0, lo = 0;
            switch (op) {
            case WordRead:
                QCOMPARE(rs.ReadSMBusWord(Gauge::AtRate, hi, lo), Status::Ok);
                QCOMPARE(hi << 8 | lo, 0xFB2E);
                break;
            case WordWrite:
                // 10 + i writes a different value each round, so the gauge shows the latest one.
                QCOMPARE(rs.WriteSMBusWord(Gauge::RemainingTimeAlarm, 0x00, quint8(10 + i)),
                         Status::Ok);
                QCOMPARE(gauge.word(Gauge::RemainingTimeAlarm), quint16(10 + i));
                break;
            case ByteWrite:
                QCOMPARE(rs.WriteSMBusWord(Gauge::FlashWriteByte, quint8(0x33 + i), 0x41),
                         Status::Ok);
                QCOMPARE(gauge.flashByte(0x41), quint8(0x33 + i));
                break;
            }
        }
        // nothing was owed: no settle held the second request
        QCOMPARE(board.requests().size(), 2);
        // The bound allows each exchange the 70 ms delay plus lateness and one further 8 ms wait
        // plus lateness. For lateMs 20 that is 2 × 118 = 236 ms.
        QVERIFY2(clock.monotonicMs() <= 2 * (70 + lateMs + 8 + lateMs),
                 qPrintable(QString::number(clock.monotonicMs())));
    }

    void replyAfterTheWaitIsDropped()
    {
        // A 100 ms delay, with the reply due at 250 ms, well after it.
        Rig rig(0.1f);
        QVERIFY(rig.open);
        rig.board.injectFault({BoardSimulator::Fault::Late, 0, 250});
        quint8 hi = 0, lo = 0;
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::NoResponse);
        // vRxBytes holds only the latest receive event, here the five late bytes.
        QTRY_COMPARE(rig.rs.vRxBytes().size(), 5); // the late reply comes in
        // A new value, so the next Ok shows that the fresh reply was used, not the late 0x2C94.
        rig.gauge.setWord(Gauge::Voltage, 0x0102);
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, 0x0102);
    }

    // The board goes away while a request waits for the answer of the one
    // before it: the request fails as a closed port does, and nothing is
    // written to (or cleared on) the closed port.
    void boardLostBeforeARequestWritesNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("word read") << int(ReadWord);
        QTest::newRow("word write") << int(WriteWord);
        QTest::newRow("block read") << int(ReadBlock);
        QTest::newRow("four-byte write") << int(FourByteWrite);
    }
    void boardLostBeforeARequestWritesNothing()
    {
        QFETCH(int, op);
        // Any warning matching "not open" fails the test, so no step may act on the closed port.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
        // The 300 ms delay leaves room for the unplug at 100 ms to land inside the next request's
        // wait.
        Rig rig(0.3f);
        QVERIFY(rig.open);
        // Silence leaves the first read unanswered; the next request waits on that answer.
        rig.board.injectFault({BoardSimulator::Fault::Silence});
        quint8 hi = 0, lo = 0;
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::NoResponse);
        // The next request first waits for that answer; the board goes
        // during that wait.
        QTimer::singleShot(100, &rig.board, [&] { rig.board.unplug(); });
        // The request count before the second call; it must not grow.
        const int before = int(rig.board.requests().size());
        QString text;
        CommStatus status = 0;
        switch (op) {
        case ReadWord:
            status = rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo);
            break;
        case WriteWord:
            status = rig.rs.WriteSMBusWord(Gauge::AtRate, 0, 0);
            break;
        case ReadBlock:
            status = rig.rs.ReadSMBusBlock(Gauge::DeviceChemistry, text);
            break;
        default:
            status = rig.rs.I2CWrite(0x41, 1, 0, 0);
            break;
        }
        QCOMPARE(status, Status::CheckCommPort);
        QVERIFY(!rig.rs.PortOpen());
        QCOMPARE(int(rig.board.requests().size()), before);
        // Only the block read writes text, and it stays empty.
        QVERIFY(text.isEmpty());
    }

    // A line's number comes free while another program (a test beside this
    // one) may still hold its lock file; a simulator never hands out such a
    // line, which would refuse to open.
    void lineWhoseLockIsHeldIsNotHandedOut()
    {
        QString lockDir;
        // The first writable directory of the usual lock locations; failing those, the temp
        // directory.
        for (const char *dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp"})
            if (lockDir.isEmpty() && QFileInfo(QString::fromLatin1(dir)).isWritable())
                lockDir = QString::fromLatin1(dir);
        if (lockDir.isEmpty())
            lockDir = QDir::tempPath();
        QString freed;
        {
            // The scope destroys the board, freeing its line before the lock is taken.
            GaugeModel gauge;
            BoardSimulator board{gauge};
            QVERIFY(board.isOpen());
            freed = board.slavePath();
        }
        // The lowest free number is handed out next: the one just freed,
        // unless a test beside this one took it meanwhile.
        QLockFile held(lockDir + QStringLiteral("/LCK..") + freed.mid(5).replace(u'/', u'_'));
        // tryLock(0) does not wait; the test needs the lock actually held before the next rig
        // opens.
        QVERIFY(held.tryLock(0));
        Rig rig;
        QVERIFY2(rig.open, qPrintable(rig.board.slavePath()));
        QVERIFY(rig.board.slavePath() != freed);
    }

    void testerReplyGathersAndClears()
    {
        Rig rig;
        QVERIFY(rig.open);
        rig.rs.setInputMode(frmRS232::comInputModeText);
        // Raw bytes sent without any request are still gathered.
        rig.board.sendRaw("AB");
        QTRY_COMPARE(rig.rs.sTesterReply(), QByteArray("AB"));
        rig.board.sendRaw("CDE");
        QTRY_COMPARE(rig.rs.sTesterReply(), QByteArray("ABCDE"));
        QCOMPARE(rig.rs.vRxBytes(), QByteArray("CDE")); // the latest event only

        // a word read appends its reply and does not clear
        quint8 hi = 0, lo = 0;
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        // The gauge's 0x2C94 arrives as aa0000942c and lands after ABCDE.
        QCOMPARE(rig.rs.sTesterReply(), QByteArray("ABCDE") + hex("aa0000942c"));
        QCOMPARE(rig.rs.vRxBytes().size(), 5);

        // a block read starts it afresh with its reply
        QString text;
        QCOMPARE(rig.rs.ReadSMBusBlock(Gauge::DeviceChemistry, text), Status::Ok);
        // Only the block reply remains: length 4, then the four bytes of LION.
        QCOMPARE(rig.rs.sTesterReply(), hex("aa000004") + "LION");

        rig.rs.clearTesterReply();
        QVERIFY(rig.rs.sTesterReply().isEmpty());
        // Clearing does not change the input mode.
        QCOMPARE(rig.rs.inputMode(), frmRS232::comInputModeText);

        // text goes out as it stands
        QVERIFY(rig.rs.SendText(hex("aa20090000")));
        // The third request, after the word read and the block read.
        QTRY_COMPARE(rig.board.requests().size(), 3);
        QCOMPARE(rig.board.requests().last(), hex("aa20090000"));
    }

    void wholeWaitIsTheDefault()
    {
        // A 150 ms delay.
        Rig rig(0.15f);
        QVERIFY(rig.open);
        // A fresh transport does not end the wait early; Rig turns early ending on.
        QVERIFY(!frmRS232(rig.state).endWaitOnReply());
        quint8 hi = 0, lo = 0;
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        // restart returns the first call's time and starts timing the second.
        const qint64 early = t.restart();
        rig.rs.setEndWaitOnReply(false);
        QCOMPARE(rig.rs.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::Ok);
        const qint64 full = t.elapsed();
        // 149 allows 1 ms of rounding under the 150 ms delay.
        QVERIFY2(full >= 149, qPrintable(QString::number(full)));
        QVERIFY2(early < full, qPrintable(QStringLiteral("%1 %2").arg(early).arg(full)));
        QCOMPARE(hi << 8 | lo, 0x2C94);
    }

    void nestedOperationIsRefused()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Only a serial provider; the third argument is null.
        Bus bus(
            rig.state, [&] { return &rig.rs; }, nullptr);
        QStringList panel;
        // Collects every status text the bus reports; the last one must be the OK message.
        bus.setStatusSink([&](const QString &s) { panel.append(s); });
        // The reply comes 80 ms late, so the outer read is still waiting when the timer fires at
        // 20 ms.
        rig.board.injectFault({BoardSimulator::Fault::Late, 0, 80});

        CommStatus inner = -1, innerRetry = -1, innerBlock = -1;
        bool innerHold = true;
        qint64 innerMs = -1;
        QString innerText = QStringLiteral("x");
        // Runs from the events processed during the outer read's wait, so every call in it is
        // nested inside that read.
        QTimer::singleShot(20, this, [&] {
            QElapsedTimer t;
            t.start();
            quint8 a = 0, b = 0;
            inner = rig.rs.ReadSMBusWord(Gauge::Temperature, a, b);
            innerRetry = bus.CommReadWordRetry(Gauge::Temperature, a, b);
            innerBlock = rig.rs.ReadSMBusBlock(Gauge::DeviceName, innerText);
            // false here shows that the outer read holds the port.
            innerHold = rig.rs.tryBeginTransaction();
            innerMs = t.elapsed();
        });
        quint8 hi = 0, lo = 0;
        QCOMPARE(bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, 0x2C94);
        QCOMPARE(inner, Status::Busy);
        QCOMPARE(innerRetry, Status::Busy);
        QCOMPARE(innerBlock, Status::Busy);
        QVERIFY(innerText.isEmpty());
        QVERIFY(!innerHold);
        // Under 20 ms: Busy comes back at once, without waiting for the port.
        QVERIFY2(innerMs >= 0 && innerMs < 20, qPrintable(QString::number(innerMs)));
        QCOMPARE(rig.board.requests().size(), 1); // the port was not touched
        QCOMPARE(panel.last(), QStringLiteral("Communication Status OK"));

        // a holder of the port (the tester link) keeps bus operations out
        QVERIFY(rig.rs.tryBeginTransaction());
        QCOMPARE(bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Busy);
        // endTransaction releases the hold, and the next read succeeds.
        rig.rs.endTransaction();
        QCOMPARE(bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Ok);
    }

    void busFollowsUseUsbOnEveryCall()
    {
        Rig rig;
        QVERIFY(rig.open);
        // Stands in for the USB path so its calls can be counted.
        RecordingTransport usb;
        bool haveUsb = true;
        // The USB provider returns null once haveUsb is false.
        Bus bus(
            rig.state, [&] { return &rig.rs; },
            [&]() -> Transport * { return haveUsb ? &usb : nullptr; });
        quint8 hi = 0, lo = 0;
        QString text;

        // bUseUSB is read on every call, so flipping it redirects the very next call.
        rig.state.bUseUSB = false;
        QCOMPARE(bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, 0x2C94);
        rig.state.bUseUSB = true;
        QCOMPARE(bus.CommReadWord(Gauge::Voltage, hi, lo), Status::Ok);
        QCOMPARE(hi << 8 | lo, 0xABCD);
        QCOMPARE(bus.CommWriteWord(Gauge::AtRate, 0, 1), Status::Ok);
        QCOMPARE(bus.CommReadBlock(Gauge::DeviceName, text), Status::Ok);
        QCOMPARE(bus.CommI2CWrite(0x41, 1, 0, 0), Status::Ok);
        // One call of each of the four kinds.
        QCOMPARE(usb.calls, 4);
        // Only the first read, made with bUseUSB false, reached the board.
        QCOMPARE(rig.board.requests().size(), 1);
        rig.state.bUseUSB = false;
        QCOMPARE(bus.CommReadBlock(Gauge::DeviceName, text), Status::Ok);
        QCOMPARE(text, QStringLiteral("766B34343130"));
        QCOMPARE(rig.board.requests().size(), 2);

        // no USB interface yet: every call fails
        haveUsb = false;
        rig.state.bUseUSB = true;
        // With bUseUSB set and no USB transport, the call fails rather than falling back to
        // serial, and the board's count stays at 2.
        QVERIFY(bus.CommReadWord(Gauge::Voltage, hi, lo) != Status::Ok);
        QCOMPARE(rig.board.requests().size(), 2);
    }
};

QTEST_MAIN(TestSerialTransport)
#include "test_serial_transport.moc"
