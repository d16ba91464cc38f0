#pragma once

#include "app_state.h"
#include "board_simulator.h"
#include "clock.h"
#include "form2.h"
#include "frm_rs232.h"
#include "gauge_model.h"
#include "pack_simulation.h"
#include "port_control.h"
#include "scripted_dialogs.h"

#include <QTemporaryDir>

#include <memory>

// The serial port of the program: the real transport on a port device.
class Rs232PortControl : public SerialPortControl {
public:
    explicit Rs232PortControl(frmRS232 &port) : port_(port) {}
    Transport &transport() override { return port_; }
    void setCommPort(int port) override { port_.setCommPort(port); }
    int commPort() const override { return port_.commPort(); }
    bool OpenPort() override { return port_.OpenPort(); }
    void ClosePort() override { port_.ClosePort(); }
    bool PortOpen() const override { return port_.PortOpen(); }
    void setInputMode(InputMode mode) override {
        port_.setInputMode(mode == comInputModeText ? frmRS232::comInputModeText
                                                    : frmRS232::comInputModeBinary);
    }

private:
    frmRS232 &port_;
};

class NoUsbControl : public UsbControl {
public:
    Transport &transport() override { return none_; }
    bool OpenFirstFreeDevice() override { return false; }
    void CloseDevice() override {}

private:
    NullTransport none_;
};

// The whole program in evaluation mode on serial port 1, which is the
// simulated interface board with its gauge and a living pack, in this process.
// Settings live in a fresh folder.
struct ProgramRig {
    QTemporaryDir settings;
    SystemClock clock;
    GaugeModel gauge{clock};
    BoardSimulator board{gauge};
    PackSimulation pack{gauge, clock};
    AppState state{clock};
    ScriptedDialogs dialogs;
    frmRS232 rs232{state};
    Rs232PortControl serial{rs232};
    NoUsbControl usb;
    std::unique_ptr<Form2> form;

    ProgramRig() {
        qputenv("VK4410_CONFIG_DIR", settings.path().toLocal8Bit());
        qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
        pack.attach(board);
        pack.start();
        form = std::make_unique<Form2>(state, dialogs, serial, usb);
    }
    ~ProgramRig() {
        form.reset();
        qunsetenv("VK4410_COM1");
        qunsetenv("VK4410_CONFIG_DIR");
    }
};
