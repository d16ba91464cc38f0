/*
 * Answers the adapter calls by logging each one with its op and arguments, then returning a
 * scripted status when scripted() gives one that is not zero. Otherwise word and block transfers
 * go to GaugeModel at address 0x16 only, and any other address gets NoAcknowledge.
 */
#include "sim_velkor.h"

#include "comm_status.h"
#include "gauge_model.h"

#include <algorithm>

namespace {
// The gauge answers at this 8-bit address only.
constexpr qint16 GaugeAddress = 0x16;
} // namespace

SimVelkor::SimVelkor(GaugeModel &gauge) : gauge_(gauge) {}

void SimVelkor::setList(qint32 count, const QString &names)
{
    listCount_ = count;
    listNames_ = names;
}

void SimVelkor::setStatus(int op, qint16 status)
{
    // A status of 0 removes the entry rather than storing 0.
    if (status == 0)
        statuses_.remove(op);
    else
        statuses_[op] = status;
}

QList<int> SimVelkor::ops() const
{
    QList<int> out;
    for (const Call &c : calls_)
        out << c.op;
    return out;
}

void SimVelkor::ListFree(qint32 mode, qint32 &count, QString &names)
{
    calls_ << Call{OpListFree, {mode}, {}};
    count = listCount_;
    names = listNames_;
}

qint16 SimVelkor::Open(QString &name)
{
    calls_ << Call{OpOpen, {}, name};
    // The name is kept only when the open succeeds.
    if (openResult_ == 0)
        openName_ = name;
    return openResult_;
}

void SimVelkor::Close()
{
    calls_ << Call{OpClose, {}, {}};
    openName_.clear();
}

qint16 SimVelkor::WriteWord(qint16 command, qint16 &word, qint16 address)
{
    // Arguments are logged before the call, so the log holds the values as passed in.
    calls_ << Call{OpWriteWord, {command, word, address}, {}};
    if (const qint16 s = scripted(OpWriteWord))
        return s;
    if (address != GaugeAddress)
        return qint16(Status::NoAcknowledge);
    return qint16(gauge_.writeWord(quint8(command), quint16(word)));
}

qint16 SimVelkor::WriteFollowUp()
{
    calls_ << Call{OpWriteFollowUp, {}, {}};
    return scripted(OpWriteFollowUp);
}

qint16 SimVelkor::ReadWord(qint16 &command, qint16 &word, qint16 address)
{
    calls_ << Call{OpReadWord, {command, word, address}, {}};
    if (const qint16 s = scripted(OpReadWord))
        return s;
    if (address != GaugeAddress)
        return qint16(Status::NoAcknowledge);
    quint16 value = 0;
    const qint16 status = qint16(gauge_.readWord(quint8(command), value));
    // On a failed read the caller's word is left unchanged.
    if (status == 0)
        word = qint16(value);
    return status;
}

qint16 SimVelkor::ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length, qint16 address)
{
    calls_ << Call{OpReadBlock, {command, length, address}, {}};
    if (const qint16 s = scripted(OpReadBlock))
        return s;
    if (address != GaugeAddress)
        return qint16(Status::NoAcknowledge);
    QByteArray data;
    const qint16 status = qint16(gauge_.readBlock(quint8(command), data));
    if (status != 0)
        return status;
    // At most BlockBufferSize bytes are copied, yet length reports the full data size unless
    // blockLength_ overrides it, so it can exceed what was copied.
    const int n = std::min<int>(int(data.size()), BlockBufferSize);
    std::copy_n(reinterpret_cast<const quint8 *>(data.constData()), n, buffer.begin());
    length = blockLength_ ? *blockLength_ : qint16(data.size());
    return 0;
}

qint16 SimVelkor::FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB)
{
    calls_ << Call{OpFourByteWrite, {mode, address, byteA, byteB}, {}};
    return scripted(OpFourByteWrite);
}
