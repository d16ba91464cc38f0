/*
 * Shows the 256 data-flash bytes in a 17 by 17 grid whose first row and column hold hex digits.
 * DoHexDump and a return to the window both lead to Dump. Dump disables the buttons and holds the
 * scan timer and comm link through DumpHold while it reads the bytes from the bus, or copies
 * FlashImage in tester mode. It then fills the grid, the clipboard text and the unread-bytes line.
 * running_ keeps a second dump and a close out while one runs, and left_ tells a real return from
 * the activation the window's own showing brings.
 */
#include "frm_hex_dump.h"

#include "app_state.h"
#include "flex_grid.h"
#include "hex_dump.h"
#include "long_operation.h"
#include "twips.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <optional>

namespace {
// Holds the scan loop off the link for one dump: the timer is started again
// when it ran before, and the scan hold is given back only when the dump
// took it (an SBS edit open meanwhile keeps its own).
class DumpHold {
public:
    // scanOn_ is read before the timer is stopped, so the destructor restarts the timer only when
    // it was running; a missing callback counts as a stopped timer.
    DumpHold(AppState &state, const frmHexDump::Host &host)
        : host_(host), scanOn_(host.scanTimerActive && host.scanTimerActive()), busy_(state)
    {
        if (host_.setScanTimer)
            host_.setScanTimer(false);
    }
    ~DumpHold()
    {
        // The link is given back before the scan timer can run again.
        busy_.release();
        if (host_.setScanTimer && scanOn_)
            host_.setScanTimer(true);
    }
    DumpHold(const DumpHold &) = delete;
    DumpHold &operator=(const DumpHold &) = delete;

private:
    const frmHexDump::Host &host_;
    bool scanOn_;
    CommBusyHold busy_;
};
} // namespace

frmHexDump::frmHexDump(AppState &state, Bus &bus, Host host, QWidget *parent)
    : QWidget(parent, Qt::Window), state_(state), bus_(bus), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmHexDump"));
    setWindowTitle(QStringLiteral("Data Flash Hex Dump"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(7500), TwipsToPixels(5760));

    gHexDump = new FlexGrid(this);
    gHexDump->setObjectName(QStringLiteral("gHexDump"));
    gHexDump->setGeometryTwips(120, 120, 7260, 4920);

    cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setGeometry(TwipsRect(120, 5220, 1200, 420));
    connect(cmdCopy, &QPushButton::clicked, this, &frmHexDump::cmdCopy_Click);

    lblUnread = new QLabel(this);
    lblUnread->setObjectName(QStringLiteral("lblUnread"));
    lblUnread->setGeometry(TwipsRect(1440, 5280, 4620, 300));
    lblUnread->setAlignment(Qt::AlignCenter);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(TwipsRect(6180, 5220, 1200, 420));
    connect(cmdClose, &QPushButton::clicked, this, &frmHexDump::cmdClose_Click);
}

void frmHexDump::DoHexDump(qint16 iRow15BlankOut, qint16 iRow16BlankOut)
{
    // The Hex Dump button holds the long-operation slot for its dump; any
    // other caller takes it here, and inside another operation nothing runs.
    std::optional<OperationGuard> own;
    // When the slot already belongs to HexDump it is used as is. Otherwise `own` takes it for this
    // call and releases it on return, and a failed take means another operation runs.
    if (state_.RunningOperation != Operation::HexDump) {
        own.emplace(state_, Operation::HexDump);
        if (!*own)
            return;
    }
    // Stored before Form_Load because the shading is set there. Form_Load runs only on the first
    // call, while the grid is still empty, so later values do not reshade it.
    GrayFromCol15 = iRow15BlankOut;
    GrayFromCol16 = iRow16BlankOut;
    if (gHexDump->Rows() == 0)
        Form_Load();
    show();
    raise();
    activateWindow();
    // This dump stands for the activation that showing the window brings.
    left_ = false;
    Dump();
}

void frmHexDump::Form_Load()
{
    FlexGrid &g = *gHexDump;
    // Row and column 0 are headers labelled 0 to F; cell (r, c) shows address (r - 1) * 16 + (c -
    // 1).
    g.setCols(17);
    g.setRows(17);
    g.setColWidthTwips(0, 400);
    g.setRowHeightTwips(0, 300);
    for (int i = 1; i <= 16; ++i) {
        g.setColWidthTwips(i, 420);
        g.setRowHeightTwips(i, 280);
        g.setTextMatrix(0, i, QString::number(i - 1, 16).toUpper());
        g.setTextMatrix(i, 0, QString::number(i - 1, 16).toUpper());
    }
    const QColor shade = palette().color(QPalette::Button);
    // With the defaults of 16, only the last cell of rows 15 and 16 is shaded.
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c) {
            g.setCellAlignment(r, c, Qt::AlignCenter);
            if (HexDumpShaded(r, c, GrayFromCol15, GrayFromCol16))
                g.setCellBackColor(r, c, shade);
        }
}

void frmHexDump::ShowNotice()
{
    // Writes the notices one letter per cell from row 5, column 3 and from row 8, column 2,
    // leaving spaces blank; the filled bytes later overwrite every one of those cells.
    const QString please = QStringLiteral("PLEASE WAIT");
    for (int i = 0; i < please.size(); ++i)
        gHexDump->setTextMatrix(5, 3 + i, please[i] == ' ' ? QString() : QString(please[i]));
    const QString reading = QStringLiteral("READING FLASH");
    for (int i = 0; i < reading.size(); ++i)
        gHexDump->setTextMatrix(8, 2 + i, reading[i] == ' ' ? QString() : QString(reading[i]));
    gHexDump->setRow(0);
    gHexDump->setCol(0);
}

void frmHexDump::Form_Activate()
{
    // A return to the window while its dump (or another long operation)
    // runs starts nothing: two passes would mix their bytes.
    const OperationGuard guard(state_, Operation::HexDump);
    if (!guard)
        return;
    Dump();
}

void frmHexDump::Dump()
{
    // Refuses a nested call while a dump is in progress.
    if (running_)
        return;
    running_ = true;
    cmdCopy->setEnabled(false);
    cmdClose->setEnabled(false);
    DumpText.clear();
    lblUnread->clear();

    HexDumpCells dump;
    {
        DumpHold hold(state_, host_);
        if (state_.TesterMode) {
            dump = HexDumpFromImage(state_.FlashImage);
        } else {
            ShowNotice();
            // Each address read moves the grid's current cell to it: address 0x2B goes to row 3,
            // column 12.
            dump = ReadHexDump(bus_, [this](int address) {
                gHexDump->setRow(address / 16 + 1);
                gHexDump->setCol(address % 16 + 1);
                gHexDump->setCurrentCell(gHexDump->Row(), gHexDump->Col());
            });
        }
    }

    for (int a = 0; a < kHexDumpBytes; ++a)
        gHexDump->setTextMatrix(a / 16 + 1, a % 16 + 1, dump.cells.value(a));
    gHexDump->setRow(0);
    gHexDump->setCol(0);
    DumpText = HexDumpText(dump.cells);
    lblUnread->setText(UnreadBytesText(dump.unread));
    cmdCopy->setEnabled(true);
    cmdClose->setEnabled(true);
    running_ = false;
}

void frmHexDump::cmdCopy_Click()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(DumpText);
}

void frmHexDump::cmdClose_Click() { close(); }

bool frmHexDump::event(QEvent *e)
{
    // Deactivation marks the window as left, and only an activation after that calls
    // Form_Activate. So the activation from DoHexDump's own show does not dump a second time.
    if (e->type() == QEvent::WindowDeactivate) {
        left_ = true;
    } else if (e->type() == QEvent::WindowActivate && left_) {
        left_ = false;
        Form_Activate();
    }
    return QWidget::event(e);
}

void frmHexDump::closeEvent(QCloseEvent *event)
{
    // A dump in progress keeps the window open, and the Close button is disabled for that time
    // too.
    if (running_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}
