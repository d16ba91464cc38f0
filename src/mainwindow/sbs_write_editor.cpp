#include "sbs_write_editor.h"

#include "app_state.h"
#include "delay.h"
#include "flex_grid.h"
#include "helpers.h"
#include "sbs_write.h"
#include "twips.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int kValueCol = 1;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
} // namespace

SbsWriteEditor::SbsWriteEditor(AppState &state, Bus &bus, Dialogs &dialogs, FlexGrid *grid,
                               QWidget *page, ScanTimerSwitch scanTimer, QObject *parent)
    : QObject(parent), state_(state), bus_(bus), dialogs_(dialogs), grid_(grid),
      viewport_(grid->viewport()), page_(page), scanTimer_(std::move(scanTimer)),
      busy_(state, false)
{
    txtSbsWrite = new QLineEdit(page_);
    txtSbsWrite->setObjectName(QStringLiteral("txtSbsWrite"));
    txtSbsWrite->setGeometry(TwipsRect(4200, 6720, 1075, 285));
    txtSbsWrite->hide();
    txtSbsWrite->installEventFilter(this);
    viewport_->installEventFilter(this);
}

bool SbsWriteEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport_) {
        if (event->type() == QEvent::MouseButtonPress)
            gSBS_MouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease)
            gSBS_MouseUp();
    } else if (watched == txtSbsWrite) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtSbsWrite_KeyPress(kEnter);
                return true;
            }
            if (key == Qt::Key_Escape) {
                txtSbsWrite_KeyPress(kEsc);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // After the line edit has placed its cursor for a click.
            QTimer::singleShot(0, txtSbsWrite, [this] { SelectAllText(txtSbsWrite); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void SbsWriteEditor::gSBS_MouseDown(const QPoint &pos)
{
    // The grid takes no new edit while a write runs: its row is fixed.
    if (writing_)
        return;
    // Only the value cells of the writable registers arm an edit.
    const int row = grid_->rowAt(pos.y());
    if (grid_->columnAt(pos.x()) != kValueCol || !IsSbsWritableRow(row))
        return;
    SbsEditRow = row;
    busy_.take();
    if (scanTimer_)
        scanTimer_(false);
    SbsEditPending = true;
}

void SbsWriteEditor::gSBS_MouseUp()
{
    if (!SbsEditPending || writing_)
        return;
    SbsEditPending = false;
    if (!state_.GridEditEnabled) {
        // No editor to end the edit: give the bus back at once.
        endEdit();
        return;
    }
    const QPoint cell = viewport_->mapTo(page_, QPoint(grid_->columnViewportPosition(kValueCol),
                                                       grid_->rowViewportPosition(SbsEditRow)));
    txtSbsWrite->setGeometry(cell.x(), cell.y(), TwipsToPixels(840), txtSbsWrite->height());
    txtSbsWrite->setText(grid_->TextMatrix(SbsEditRow, kValueCol));
    txtSbsWrite->show();
    txtSbsWrite->raise();
    txtSbsWrite->setFocus();
}

void SbsWriteEditor::txtSbsWrite_KeyPress(int KeyAscii)
{
    // Once Enter is pressed the write goes out, and the edit keeps the scan
    // off until it is done.
    if (writing_)
        return;
    if (KeyAscii == kEsc) {
        endEdit();
        return;
    }
    // Inside a long operation (a dump from its window, a port switch) the
    // write waits: the edit stays open for another Enter.
    if (KeyAscii != kEnter || !OperationGuard::Free(state_))
        return;
    writing_ = true;
    // The row and text are those Enter was pressed on; the pause below takes
    // input.
    const int row = SbsEditRow;
    const QString text = txtSbsWrite->text();
    if (scanTimer_)
        scanTimer_(false);
    Delay(0.07f, *state_.clock);
    // The cell takes only what the gauge reads back; refused text and failed
    // reads leave it as it was.
    const auto shown = WriteSbsRegister(bus_, dialogs_, page_, row, text);
    if (shown)
        grid_->setTextMatrix(row, kValueCol, *shown);
    writing_ = false;
    endEdit();
}

void SbsWriteEditor::endEdit()
{
    busy_.release();
    if (scanTimer_ && state_.ScanMode == 1)
        scanTimer_(true);
    txtSbsWrite->hide();
}
