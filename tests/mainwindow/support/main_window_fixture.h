#pragma once

#include "app_state.h"
#include "clock.h"
#include "form2.h"
#include "port_control.h"
#include "scripted_dialogs.h"
#include "transport.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

// A transport that answers from fields and counts what it was asked.
class FakeTransport : public Transport {
public:
    CommStatus status = Status::Ok;
    quint8 high = 0;
    quint8 low = 0;
    int wordReads = 0;
    QList<quint8> commands;

    CommStatus WriteSMBusWord(quint8, quint8, quint8) override { return status; }
    CommStatus ReadSMBusWord(quint8 command, quint8 &h, quint8 &l) override {
        ++wordReads;
        commands << command;
        if (status == Status::Ok) {
            h = high;
            l = low;
        }
        return status;
    }
    CommStatus ReadSMBusBlock(quint8, QString &text) override {
        text.clear();
        return status;
    }
    CommStatus I2CWrite(qint16, qint16, qint16, qint16) override { return status; }
};

class FakeSerialPort : public SerialPortControl {
public:
    FakeTransport wire;
    int port = 0;
    bool open = false;
    bool openFails = false;
    int opens = 0;
    int closes = 0;
    int mode = -1;

    Transport &transport() override { return wire; }
    void setCommPort(int p) override { port = p; }
    int commPort() const override { return port; }
    bool OpenPort() override {
        ++opens;
        open = !openFails;
        return open;
    }
    void ClosePort() override {
        ++closes;
        open = false;
    }
    bool PortOpen() const override { return open; }
    void setInputMode(InputMode m) override { mode = m; }
};

class FakeUsb : public UsbControl {
public:
    FakeTransport wire;
    bool present = true;
    bool open = false;
    int opens = 0;
    int closes = 0;

    Transport &transport() override { return wire; }
    bool OpenFirstFreeDevice() override {
        ++opens;
        open = present;
        return present;
    }
    void CloseDevice() override {
        ++closes;
        open = false;
    }
};

// The main window with the static-data read counted instead of done.
class CountingForm2 : public Form2 {
public:
    using Form2::Form2;
    int staticReads = 0;
    void ReadStaticData() override { ++staticReads; }
};

// A fresh program state, settings folder, dialogs and ports for each test.
struct MainWindowFixture {
    QTemporaryDir dir;
    FakeClock clock;
    AppState state{clock};
    ScriptedDialogs dialogs;
    FakeSerialPort serial;
    FakeUsb usb;
    std::unique_ptr<CountingForm2> form;
    int programEnds = 0;

    MainWindowFixture();
    ~MainWindowFixture();

    QString iniPath() const;
    QByteArray iniBytes() const;
    void setting(const QString &section, const QString &key, const QString &value);
    QString setting(const QString &section, const QString &key) const;

    // Builds the main window and runs its load handler.
    CountingForm2 &start();
    CountingForm2 &startTester();
};
