#include "app_state.h"
#include "clock.h"
#include "dialogs.h"
#include "form2.h"
#include "port_control.h"
#include "transport.h"

#include <QApplication>

namespace {

// Until the transports are wired in, every bus call fails with "Check Comm Port".
class NoSerialPort : public SerialPortControl {
public:
    Transport &transport() override { return none_; }
    void setCommPort(int port) override { port_ = port; }
    int commPort() const override { return port_; }
    bool OpenPort() override { return false; }
    void ClosePort() override {}
    bool PortOpen() const override { return false; }
    void setInputMode(InputMode) override {}

private:
    NullTransport none_;
    int port_ = 1;
};

class NoUsb : public UsbControl {
public:
    Transport &transport() override { return none_; }
    bool OpenFirstFreeDevice() override { return false; }
    void CloseDevice() override {}

private:
    NullTransport none_;
};

// The program's start: the About window as splash, then the main window.
int Main(QApplication &app) {
    SystemClock clock;
    AppState state(clock);
    QtDialogs dialogs;
    NoSerialPort serial;
    NoUsb usb;

    Form2 form(state, dialogs, serial, usb);
    form.ShowSplash();
    QCoreApplication::processEvents();
    form.Form_Load();
    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vk4410EV"));
    return Main(app);
}
