#include "app_state.h"
#include "clock.h"
#include "dialogs.h"
#include "form2.h"
#include "frm_rs232.h"
#include "frm_usb.h"

#include <QApplication>

namespace {

// The program's start: the About window as splash, then the main window.
int Main(QApplication &app)
{
    SystemClock clock;
    AppState state(clock);
    QtDialogs dialogs;
    frmRS232 serial(state);
    frmUSB usb;

    Form2 form(state, dialogs, serial, usb);
    form.ShowSplash();
    QCoreApplication::processEvents();
    form.Form_Load();
    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vk4410EV"));
    return Main(app);
}
