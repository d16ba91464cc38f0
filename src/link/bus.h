#pragma once

#include "comm_status.h"

#include <QString>
#include <functional>

struct AppState;
class Transport;

// The one road to the gauge. Every operation picks the transport by
// `bUseUSB` at the moment of the call and shows its status in panel 1.
class Bus {
public:
    using StatusSink = std::function<void(const QString &)>;
    using TransportSource = std::function<Transport *()>;

    // The sources are asked on each call, so a transport can be created on
    // first use or exchanged while the program runs.
    Bus(AppState &state, TransportSource serial, TransportSource usb);

    void setStatusSink(StatusSink sink) { sink_ = std::move(sink); }

    CommStatus CommReadWord(quint8 command, quint8 &high, quint8 &low);
    CommStatus CommWriteWord(quint8 command, quint8 high, quint8 low);
    CommStatus CommReadBlock(quint8 command, QString &text);
    CommStatus CommI2CWrite(qint16 b2, qint16 b3, qint16 b4, qint16 b5);
    // Up to five attempts with pauses of 0.03, 0.1 and 0.5 s before the last
    // three; a status of 0 or less ends it, and so does Status::Busy.
    CommStatus CommReadWordRetry(quint8 command, quint8 &high, quint8 &low);

    void ShowCommStatus(CommStatus status);

    AppState &state() { return state_; }

private:
    Transport *transport();

    AppState &state_;
    TransportSource serial_;
    TransportSource usb_;
    StatusSink sink_;
};
