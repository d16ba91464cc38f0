#pragma once

// The serial transport on the simulated board, on a clock that moves on only
// as the program waits: each byte the board sends late, and each stray byte
// of a noisy line, comes at its moment of the program's time, however slow or
// loaded the machine is.
#include "app_state.h"
#include "board_simulator.h"
#include "bus.h"
#include "frm_rs232.h"
#include "gauge_model.h"
#include "lockstep_clock.h"
#include "transport.h"

#include <QString>

// Counts the requests the program makes.
class CountingTransport : public Transport {
public:
    explicit CountingTransport(Transport &inner) : inner_(inner) {}
    int calls = 0;
    CommStatus WriteSMBusWord(quint8 c, quint8 h, quint8 l) override
    {
        ++calls;
        return inner_.WriteSMBusWord(c, h, l);
    }
    CommStatus ReadSMBusWord(quint8 c, quint8 &h, quint8 &l) override
    {
        ++calls;
        return inner_.ReadSMBusWord(c, h, l);
    }
    CommStatus ReadSMBusBlock(quint8 c, QString &s) override
    {
        ++calls;
        return inner_.ReadSMBusBlock(c, s);
    }
    CommStatus I2CWrite(qint16 a, qint16 b, qint16 c, qint16 d) override
    {
        ++calls;
        return inner_.I2CWrite(a, b, c, d);
    }

private:
    Transport &inner_;
};

// Serial port `port` on the board. Requests go through `bus` (or `counted`),
// word operations only: a block read empties the collected input that tells
// whether every byte has been read.
struct LockstepBoard {
    LockstepClock clock;
    AppState state{clock};
    GaugeModel gauge;
    BoardSimulator board{gauge};
    frmRS232 rs{state};
    CountingTransport counted{rs};
    Bus bus{state, [this] { return &counted; }, nullptr};
    QString shown;
    bool open = false;
    const int port;

    LockstepBoard(int port, float writeDelay, bool endWaitOnReply) : port(port)
    {
        state.fWriteDelay = writeDelay;
        rs.setEndWaitOnReply(endWaitOnReply);
        bus.setStatusSink([this](const QString &text) { shown = text; });
        board.setScheduler(
            [this](int ms, std::function<void()> run) { clock.after(ms, std::move(run)); });
        // Every request made has reached the board (one waiting for the line
        // to settle is not sent yet), and every byte the board sent is read.
        clock.setSettled([this] {
            const int sent = counted.calls - (state.LinkSettling ? 1 : 0);
            return board.requests().size() == sent && rs.sTesterReply().size() == board.bytesSent();
        });
        qputenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(port)),
                board.slavePath().toLocal8Bit());
        rs.setCommPort(port);
        open = board.isOpen() && rs.OpenPort();
    }
    ~LockstepBoard() { qunsetenv(qPrintable(QStringLiteral("VK4410_COM%1").arg(port))); }
    LockstepBoard(const LockstepBoard &) = delete;
    LockstepBoard &operator=(const LockstepBoard &) = delete;
};
