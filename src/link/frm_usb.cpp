/*
 * Runs the gauge's word, block and four-byte operations through a Velkor object. Velkor1 creates
 * that object from the factory on its first call, or uses one handed to the constructor. Every
 * operation returns the object's status, where 0 is success, or UnavailableStatus when no object
 * exists. OpenFirstFreeDevice closes any device it already holds before opening the first free
 * one.
 */
#include "frm_usb.h"

#include "helpers.h"
#include "i2c_dev_velkor.h"

frmUSB::frmUSB() : frmUSB([] { return std::make_unique<I2cDevVelkor>(); }) {}

frmUSB::frmUSB(VelkorFactory factory) : factory_(std::move(factory)) {}

frmUSB::frmUSB(Velkor &control) : control_(&control), tried_(true) {}

frmUSB::~frmUSB() = default;

Velkor *frmUSB::Velkor1()
{
    // Creation is tried only once. A factory that returns null is not retried, and every later
    // call gets null.
    if (!tried_) {
        tried_ = true;
        if (factory_)
            owned_ = factory_();
        control_ = owned_.get();
    }
    return control_;
}

bool frmUSB::OpenFirstFreeDevice()
{
    Velkor *v = Velkor1();
    if (!v)
        return false;
    // A second open without a close would hold two adapters, and the one
    // still held is no longer free, so the listing would come back short.
    if (open_)
        CloseDevice();
    qint32 count = 0;
    QString names;
    // names is read as a comma-separated list, and only the entry before the first comma is
    // opened.
    v->ListFree(1, count, names);
    if (count < 1)
        return false;
    const qsizetype comma = names.indexOf(QLatin1Char(','));
    QString first = comma < 0 ? names : names.left(comma);
    open_ = v->Open(first) == 0;
    return open_;
}

QString frmUSB::LastError()
{
    Velkor *v = Velkor1();
    return v ? v->lastError() : QStringLiteral("the USB interface cannot be created");
}

QString frmUSB::WithReason(const QString &message)
{
    const QString why = LastError();
    return why.isEmpty() ? message : message + QStringLiteral("\n\n") + why;
}

void frmUSB::CloseDevice()
{
    // The flag is cleared even when no object can be created.
    open_ = false;
    if (Velkor *v = Velkor1())
        v->Close();
}

CommStatus frmUSB::WriteSMBusWord(quint8 ySubCommand, quint8 yMSData, quint8 yLSData)
{
    Velkor *v = Velkor1();
    if (!v)
        return UnavailableStatus;
    // For example, MS 0x12 and LS 0x34 give 0x1234, while 0xFF and 0xFF give -1 as a qint16.
    qint16 word = qint16(quint16(yMSData << 8 | yLSData));
    qint16 status = v->WriteWord(ySubCommand, word, GaugeAddress);
    // The follow-up runs only after a successful write, and its status becomes the result.
    if (status == 0)
        status = v->WriteFollowUp();
    return status;
}

CommStatus frmUSB::ReadSMBusWord(quint8 ySubCommand, quint8 &yMSData, quint8 &yLSData)
{
    Velkor *v = Velkor1();
    if (!v)
        return UnavailableStatus;
    qint16 command = ySubCommand;
    qint16 word = 0;
    const qint16 status = v->ReadWord(command, word, GaugeAddress);
    // A failed read leaves the caller's bytes unchanged.
    if (status == 0) {
        yMSData = quint8(quint16(word) >> 8);
        yLSData = quint8(quint16(word) & 0xFF);
    }
    return status;
}

CommStatus frmUSB::ReadSMBusBlock(quint8 ySubCommand, QString &sResponse)
{
    sResponse.clear();
    Velkor *v = Velkor1();
    if (!v)
        return UnavailableStatus;
    qint16 command = ySubCommand;
    Velkor::BlockBuffer buffer{};
    qint16 length = 0;
    const qint16 status = v->ReadBlock(command, buffer, length, GaugeAddress);
    if (status == 0) {
        // The buffer holds no more than it holds, whatever length is claimed.
        const int n = qBound(0, int(length), Velkor::BlockBufferSize);
        sResponse.reserve(2 * n);
        for (int i = 0; i < n; ++i)
            sResponse += Hex2(buffer[size_t(i)]);
    }
    return status;
}

CommStatus frmUSB::I2CWrite(qint16 iByte2, qint16 iByte3, qint16 iByte4, qint16 iByte5)
{
    // Only iByte3 and iByte4 reach the device; the other two arguments are ignored.
    Q_UNUSED(iByte2);
    Q_UNUSED(iByte5);
    Velkor *v = Velkor1();
    if (!v)
        return UnavailableStatus;
    return v->FourByteWrite(1, 0xA0, iByte3, iByte4);
}
