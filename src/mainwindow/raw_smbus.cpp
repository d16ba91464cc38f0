/*
 * Provides the three Pro page commands. Each one first turns the address text into a command byte
 * through commandOf, and stops with false when that text is refused. A bus failure still returns
 * true, since the input itself was accepted. Words are assembled high byte first.
 */
#include "raw_smbus.h"

#include "bus.h"
#include "dialogs.h"
#include "helpers.h"

namespace {

bool commandOf(Dialogs &dialogs, QWidget *parent, const QString &address, quint8 &command)
{
    // A negative result counts as an invalid address; any other value is narrowed to quint8.
    const qint16 value = HexByteValue(address);
    if (value < 0) {
        dialogs.tell(parent, QStringLiteral("Please enter a valid hex address"));
        return false;
    }
    command = quint8(value);
    return true;
}

} // namespace

bool ProReadWord(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address, QString &hex,
                 QString &dec)
{
    quint8 command = 0;
    if (!commandOf(dialogs, parent, address, command))
        return false;
    quint8 high = 0;
    quint8 low = 0;
    // The read is retried through CommReadWordRetry. Any status other than Ok leaves both texts
    // empty.
    if (bus.CommReadWordRetry(command, high, low) != Status::Ok) {
        hex.clear();
        dec.clear();
        return true;
    }
    // The high byte comes first. For example, high 0x12 and low 0x34 give 0x12*256 + 0x34 = 4660.
    const int word = high * 256 + low;
    hex = Hex4(word);
    dec = QString::number(word);
    return true;
}

bool ProReadBlock(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address,
                  const std::function<void(const QString &)> &show)
{
    quint8 command = 0;
    if (!commandOf(dialogs, parent, address, command))
        return false;
    // Blanks the display first, so a response left from an earlier read is not on show during this
    // one.
    show(QString());
    QString text;
    if (bus.CommReadBlock(command, text) != Status::Ok)
        text.clear();
    show(text);
    return true;
}

bool ProWriteWord(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address,
                  const QString &data, const PanelSink &panel3)
{
    quint8 command = 0;
    if (!commandOf(dialogs, parent, address, command))
        return false;
    qint16 high = 0;
    qint16 low = 0;
    // Any nonzero result from HexTextToBytes refuses the data, and nothing is written.
    if (HexTextToBytes(data, high, low) != 0) {
        dialogs.tell(parent, QStringLiteral("Please enter a valid hex data word"));
        return false;
    }
    const CommStatus written = bus.CommWriteWord(command, quint8(high), quint8(low));
    // The seal state is read even after a failed write. KeepFailureShown comes last, so the
    // write's status, not the seal read's, is what stays shown.
    ReadSealState(bus, panel3);
    KeepFailureShown(bus, written);
    return true;
}
