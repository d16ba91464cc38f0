#pragma once

#include "velkor.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class GaugeModel;

// The USB interface control over a simulated gauge. What the listing and the
// open report, and the status of each operation, can be scripted; every call
// is logged with its arguments.
class SimVelkor : public Velkor {
public:
    struct Call {
        int op = 0;
        // the numbers passed in the order of the operation's arguments
        QList<int> args;
        // the name passed to open
        QString name;
        bool operator==(const Call &o) const
        {
            return op == o.op && args == o.args && name == o.name;
        }
    };

    explicit SimVelkor(GaugeModel &gauge);

    // What operation 7 reports; one interface "SIM-USB" unless set.
    void setList(qint32 count, const QString &names);
    // What operation 5 returns; 0 unless set.
    void setOpenResult(qint16 result) { openResult_ = result; }
    // A non-zero status makes the operation return it without reaching the
    // gauge; 0 lets it through again.
    void setStatus(int op, qint16 status);
    // A block length to report in place of the block's own.
    void setBlockLength(std::optional<qint16> length) { blockLength_ = length; }

    const QList<Call> &calls() const { return calls_; }
    // The operation numbers called, in order.
    QList<int> ops() const;
    void clearCalls() { calls_.clear(); }
    // The name last opened successfully; empty while closed.
    QString openName() const { return openName_; }

    void ListFree(qint32 mode, qint32 &count, QString &names) override;
    qint16 Open(QString &name) override;
    void Close() override;
    qint16 WriteWord(qint16 command, qint16 &word, qint16 address) override;
    qint16 WriteFollowUp() override;
    qint16 ReadWord(qint16 &command, qint16 &word, qint16 address) override;
    qint16 ReadBlock(qint16 &command, BlockBuffer &buffer, qint16 &length, qint16 address) override;
    qint16 FourByteWrite(qint32 mode, qint16 address, qint16 &byteA, qint16 &byteB) override;

private:
    qint16 scripted(int op) const { return statuses_.value(op, 0); }

    GaugeModel &gauge_;
    qint32 listCount_ = 1;
    QString listNames_ = QStringLiteral("SIM-USB");
    qint16 openResult_ = 0;
    QMap<int, qint16> statuses_;
    std::optional<qint16> blockLength_;
    QList<Call> calls_;
    QString openName_;
};
