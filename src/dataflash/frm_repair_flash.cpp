/*
 * A modeless window with two repair buttons. A click locks out other long operations, stops the
 * scan timer, holds the comm link and calls RepairDataFlash with FlashImage and the button index,
 * showing each address written and resetting through the host. Afterwards the static data is read
 * again. Success shows the done text, and failure shows a message and closes the window.
 */
#include "frm_repair_flash.h"

#include "app_state.h"
#include "bus.h"
#include "dialogs.h"
#include "flash_host.h"
#include "flash_repair.h"
#include "long_operation.h"
#include "twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmRepairFlash::frmRepairFlash(AppState &state, Bus &bus, Dialogs &dialogs, FlashHost &host,
                               QWidget *parent)
    : QWidget(parent, Qt::Window), state_(state), bus_(bus), dialogs_(dialogs), host_(host)
{
    setObjectName(QStringLiteral("frmRepairFlash"));
    setWindowTitle(QStringLiteral("Repair Data Flash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(5400), TwipsToPixels(2880));

    Label2[1] =
        new QLabel(QStringLiteral("This procedure will repair the values in data flash."), this);
    Label2[1]->setGeometry(TwipsRect(240, 240, 4920, 300));

    // Button index 0 or 1 is what cmdRepairFlash_Click passes to RepairDataFlash as its chip
    // choice.
    const char *captions[] = {"Repair vk4410 Flash", "Repair vk4417 Flash"};
    for (int i = 0; i < 2; ++i) {
        cmdRepairFlash[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        cmdRepairFlash[i]->setObjectName(QStringLiteral("cmdRepairFlash(%1)").arg(i));
        cmdRepairFlash[i]->setGeometry(TwipsRect(240 + i * 2520, 720, 2400, 420));
        connect(cmdRepairFlash[i], &QPushButton::clicked, this,
                [this, i] { cmdRepairFlash_Click(i); });
    }

    // Label2(0) and Label2(2) share one place, and the click shows only one of them at a time.
    Label2[0] = new QLabel(this);
    Label2[0]->setGeometry(TwipsRect(240, 1320, 2400, 300));
    QFont bold = Label2[0]->font();
    bold.setBold(true);
    Label2[0]->setFont(bold);

    Label2[2] = new QLabel(
        QStringLiteral("New Data Flash has been written and the device has been reset."), this);
    Label2[2]->setGeometry(TwipsRect(240, 1320, 4920, 540));
    Label2[2]->setWordWrap(true);
    Label2[2]->hide();

    for (int i = 0; i < 3; ++i)
        Label2[i]->setObjectName(QStringLiteral("Label2(%1)").arg(i));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(3960, 2160, 1200, 420));
    connect(cmdOK, &QPushButton::clicked, this, &frmRepairFlash::cmdOK_Click);
}

void frmRepairFlash::cmdRepairFlash_Click(int Index)
{
    // While another long operation runs, the click does nothing.
    const OperationGuard guard(state_, Operation::Repair);
    if (!guard)
        return;
    // running_ keeps the title-bar close out until the result is handled.
    running_ = true;
    Label2[2]->hide();
    Label2[0]->show();
    for (QPushButton *b : cmdRepairFlash)
        b->setEnabled(false);
    cmdOK->setEnabled(false);

    host_.SetScanTimer(false);
    CommBusyHold busy(state_);

    const FlashRepairResult result = RepairDataFlash(
        bus_, state_.FlashImage, qint16(Index),
        [this](int address) { Label2[0]->setText(QString::number(address)); },
        [this] { return host_.ResetDevice(); });
    // The reset pack shows its new static data, as after a file load.
    host_.ReadStaticData();

    if (result.ok())
        Label2[2]->show();
    // The timer restarts only in scan mode 1, whatever its state was before the repair.
    if (state_.ScanMode == 1)
        host_.SetScanTimer(true);
    // The link and running_ are released before the failure message; running_ must be false for
    // close() to be accepted. The repair buttons are not enabled again here.
    busy.release();
    cmdOK->setEnabled(true);
    Label2[0]->hide();
    running_ = false;

    if (!result.ok()) {
        dialogs_.tell(this, RepairFailureText(result));
        close();
    }
}

void frmRepairFlash::cmdOK_Click() { close(); }

void frmRepairFlash::closeEvent(QCloseEvent *event)
{
    if (running_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}
