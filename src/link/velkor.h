#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

// The USB interface control: the operations the USB transport calls, each
// known by its operation number. Results are 16-bit signed statuses, 0 for
// success; the transport hands them on unchanged.
class Velkor {
public:
    enum Op : int {
        OpWriteWord = 1,
        OpReadWord = 2,
        OpReadBlock = 4,
        OpOpen = 5,
        OpClose = 6,
        OpListFree = 7,
        OpFourByteWrite = 12,
        OpWriteFollowUp = 13,
    };

    static constexpr int BlockBufferSize = 129;
    using BlockBuffer = std::array<quint8, BlockBufferSize>;

    virtual ~Velkor() = default;

    // 7: count and the names of the free interfaces, separated by ",".
    virtual void ListFree(qint32 mode, qint32 &count, QString &names) = 0;
    // 5: 0 when the named interface is open.
    virtual qint16 Open(QString &name) = 0;
    // 6
    virtual void Close() = 0;
    // 1: SMBus word write to the device at the 8-bit address.
    virtual qint16 WriteWord(qint16 command, qint16 &word, qint16 address) = 0;
    // 13: completes a word write that operation 1 accepted.
    virtual qint16 WriteFollowUp() = 0;
    // 2: SMBus word read; `word` receives the value.
    virtual qint16 ReadWord(qint16 &command, qint16 &word, qint16 address) = 0;
    // 4: SMBus block read; `length` receives the number of data bytes in
    // `buffer` from position 0 on.
    virtual qint16 ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length,
                             qint16 address) = 0;
    // 12: writes byte A and byte B to the 8-bit address.
    virtual qint16 FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB) = 0;

    // Why the last listing or open failed, in words for the user; empty when
    // the control has nothing to say.
    virtual QString lastError() const { return {}; }
};

// Creates the control; an empty pointer means it cannot be had.
using VelkorFactory = std::function<std::unique_ptr<Velkor>()>;
