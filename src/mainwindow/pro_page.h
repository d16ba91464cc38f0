#pragma once

#include "device_commands.h"

#include <QWidget>

class Bus;
class Dialogs;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Pro page: raw SMBus access (word read, block read, word write).
class ProPage : public QWidget {
    Q_OBJECT
public:
    explicit ProPage(QWidget *parent = nullptr);

    // The bus, the message boxes and status-bar panel 3 that the commands use.
    void setLink(Bus &bus, Dialogs &dialogs, PanelSink panel3);

    void cmdReadSMBusWord_Click();
    void cmdReadSMBusBlock_Click();
    void cmdWriteSMBusWord_Click();

    QGroupBox *fraReadSMBusWord = nullptr;
    QGroupBox *fraReadSMBusBlock = nullptr;
    QGroupBox *fraWriteSMBusWord = nullptr;
    QLineEdit *txtReadSMBusWordAdr = nullptr;
    QPushButton *cmdReadSMBusWord = nullptr;
    QLineEdit *txtReadSMBusWordHex = nullptr;
    QLineEdit *txtReadSMBusWordDec = nullptr;
    QLineEdit *txtReadSMBusBlockAdr = nullptr;
    QPushButton *cmdReadSMBusBlock = nullptr;
    QLineEdit *txtReadSMBusBlock = nullptr;
    QLineEdit *txtWriteSMBusWordAdr = nullptr;
    QLineEdit *txtWriteSMBusWordDat = nullptr;
    QPushButton *cmdWriteSMBusWord = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *addGroup(const QString &name, const QString &caption, int top);

    Bus *bus_ = nullptr;
    Dialogs *dialogs_ = nullptr;
    PanelSink panel3_;
};
