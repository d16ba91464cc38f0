/*
 * Every gauge read and write passes through here to a transport chosen on each call, and its
 * status then goes, as text, to an optional sink. The transport comes from the serial or USB
 * source according to bUseUSB at that moment. An ending program, an empty source or a source that
 * returns null all fall back to a NullTransport, so callers never get null. The retry read repeats
 * the plain read, pausing on the shared clock and dispatching events between attempts.
 */
#include "bus.h"

#include "app_state.h"
#include "clock.h"
#include "delay.h"
#include "transport.h"

Bus::Bus(AppState &state, TransportSource serial, TransportSource usb)
    : state_(state), serial_(std::move(serial)), usb_(std::move(usb))
{
}

Transport *Bus::transport()
{
    // One static NullTransport serves every Bus, so the fallback is always a valid object.
    static NullTransport none;
    // Once the program is ending nothing reaches a device.
    if (state_.ending())
        return &none;
    // An empty source, or a source that returns null, also gives the fallback.
    Transport *t = state_.bUseUSB ? (usb_ ? usb_() : nullptr) : (serial_ ? serial_() : nullptr);
    return t ? t : &none;
}

void Bus::ShowCommStatus(CommStatus status)
{
    // With no sink the status is dropped. Each Comm* call reports through here right after its
    // transport call.
    if (sink_)
        sink_(CommStatusText(status));
}

CommStatus Bus::CommReadWord(quint8 command, quint8 &high, quint8 &low)
{
    const CommStatus status = transport()->ReadSMBusWord(command, high, low);
    ShowCommStatus(status);
    return status;
}

CommStatus Bus::CommWriteWord(quint8 command, quint8 high, quint8 low)
{
    const CommStatus status = transport()->WriteSMBusWord(command, high, low);
    ShowCommStatus(status);
    return status;
}

CommStatus Bus::CommReadBlock(quint8 command, QString &text)
{
    const CommStatus status = transport()->ReadSMBusBlock(command, text);
    ShowCommStatus(status);
    return status;
}

CommStatus Bus::CommI2CWrite(qint16 b2, qint16 b3, qint16 b4, qint16 b5)
{
    const CommStatus status = transport()->I2CWrite(b2, b3, b4, b5);
    ShowCommStatus(status);
    return status;
}

CommStatus Bus::CommReadWordRetry(quint8 command, quint8 &high, quint8 &low)
{
    // The first two entries are 0, so the second attempt waits for nothing but still dispatches
    // events. The longest case, five failures, pauses 0.63 s in all.
    static const float pauses[5] = {0.0f, 0.0f, 0.03f, 0.1f, 0.5f};
    CommStatus status = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            Delay(pauses[attempt], *state_.clock);
            state_.clock->processPending(QEventLoop::AllEvents);
        }
        status = CommReadWord(command, high, low);
        // Busy: called from inside another transaction's wait, which cannot
        // end before this returns; trying again would only hold it up.
        if (status <= 0 || status == Status::Busy)
            break;
    }
    return status;
}
