#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The master side of a raw pseudo-terminal at 19200 baud. The program opens
// slavePath() as its serial port; received() carries what it wrote.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    bool isOpen() const { return master_ >= 0; }
    // Closes the line, as a pulled cable: the program's side fails from now on.
    void unplug();
    QString errorString() const { return error_; }
    QString slavePath() const { return slavePath_; }
    // Nothing is on its way: every byte the program wrote has been read here,
    // and every byte written here has been read by the program. Asking also
    // lets the kernel finish moving what it still carries between the sides.
    bool idle() const;
    // Every byte the program wrote has been read here.
    bool allReceived() const;
    // Writes everything it can; what a full line cannot take is lost.
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);

private:
    void onReadable();

    int master_ = -1;
    int slaveKeep_ = -1; // keeps the line up while the program has it closed
    QString slavePath_;
    QString error_;
    QSocketNotifier *notifier_ = nullptr;
};
