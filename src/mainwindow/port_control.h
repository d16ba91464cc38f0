#pragma once

class Transport;

// What the main window does with the serial port besides bus traffic: start-up
// opens it and sets its input mode, the Comm Port menu switches it.
class SerialPortControl {
public:
    enum InputMode { comInputModeText = 0, comInputModeBinary = 1 };

    virtual ~SerialPortControl() = default;
    virtual Transport &transport() = 0;
    virtual void setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    virtual bool OpenPort() = 0;
    virtual void ClosePort() = 0;
    virtual bool PortOpen() const = 0;
    virtual void setInputMode(InputMode mode) = 0;
};

// What the main window does with the USB interface besides bus traffic.
class UsbControl {
public:
    virtual ~UsbControl() = default;
    virtual Transport &transport() = 0;
    // False when no interface could be opened.
    virtual bool OpenFirstFreeDevice() = 0;
    virtual void CloseDevice() = 0;
};
