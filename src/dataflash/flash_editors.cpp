/*
 * Opens a line edit over the value cell of one of three flash grids so a new value can be typed.
 * Enter turns it into a write of that row and Esc closes it. The event filter watches the grids'
 * viewports: a press makes the cell current and arms editing when it lands right of kArmX, and the
 * release opens the editor. The date row of the first grid uses a digit-masked editor instead.
 * AppState's EditGridIndex and EditFlashRow remember the cell, so a later read or write uses it
 * wherever the grid's current row has gone. Each read and write runs under an OperationGuard and
 * pauses the scan timer; resumeScan restarts it only in scan mode 1. Refused text keeps the editor
 * open, while every other outcome closes it and reports failures by row name.
 */
#include "flash_editors.h"

#include "app_state.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "flash_access.h"
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_passes.h"
#include "flash_rows.h"
#include "flex_grid.h"
#include "helpers.h"
#include "long_operation.h"
#include "twips.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kValueCol = 1;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
// Presses right of this (twips from the grid's left edge) arm editing.
constexpr int kArmX = 1680;
constexpr int kEditorWidth = 940;
constexpr int kEditorHeight = 285;
const QString kSealedText = QStringLiteral("Part is sealed, cannot access data flash");

// The width an editor needs to show its whole text (with the blanks of its
// input mask) and the cursor after it.
int WidthToShowText(const QLineEdit *editor)
{
    const QFontMetricsF fm(editor->font());
    // A line edit keeps two pixels clear either side of its text.
    const int text = int(std::ceil(fm.horizontalAdvance(editor->displayText()))) + 1 + 2 * 2;
    QStyleOptionFrame opt;
    opt.initFrom(editor);
    opt.lineWidth = editor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, editor);
    const QMargins m = editor->textMargins();
    // The style adds the frame around the text width, so the result is the editor's full outer
    // width.
    return editor->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opt,
                           QSize(text + m.left() + m.right(), editor->height()), editor)
        .width();
}
} // namespace

// Enter in either editor calls WriteSelectedFlash through writeSelected_, with true only from the
// date editor.
FlashEditors::FlashEditors(AppState &state, Dialogs &dialogs, FlashHost &host, FlashRows &rows,
                           const Controls &controls, QObject *parent)
    : QObject(parent), state_(state), dialogs_(dialogs), host_(host), rows_(rows), c_(controls),
      writeSelected_([this](bool bDate) { WriteSelectedFlash(bDate); })
{
    txtFlashWrite = new QLineEdit(c_.page);
    txtFlashWrite->setObjectName(QStringLiteral("txtFlashWrite"));
    txtFlashWrite->hide();
    txtFlashWrite->installEventFilter(this);

    mskDateWrite = new QLineEdit(c_.page);
    mskDateWrite->setObjectName(QStringLiteral("mskDateWrite"));
    // The mask takes digits only, and unfilled places show as underscores.
    mskDateWrite->setInputMask(QStringLiteral("9999-99-99;_"));
    mskDateWrite->resize(TwipsToPixels(kEditorWidth), TwipsToPixels(kEditorHeight));
    mskDateWrite->hide();
    mskDateWrite->installEventFilter(this);

    // The editors show a cell's text in the grids' own font.
    if (c_.gFlash[0]) {
        txtFlashWrite->setFont(c_.gFlash[0]->font());
        mskDateWrite->setFont(c_.gFlash[0]->font());
    }

    // Null grids are skipped; their viewports_ entries stay null, so gridIndexOfViewport never
    // matches them.
    for (int i = 0; i < 3; ++i) {
        if (!c_.gFlash[i])
            continue;
        viewports_[i] = c_.gFlash[i]->viewport();
        c_.gFlash[i]->viewport()->installEventFilter(this);
    }
}

int FlashEditors::gridIndexOfViewport(QObject *watched) const
{
    for (int i = 0; i < 3; ++i)
        if (viewports_[i] && viewports_[i] == watched)
            return i;
    return -1;
}

bool FlashEditors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtFlashWrite || watched == mskDateWrite) {
        auto *editor = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::KeyPress) {
            // An editor left open takes no input while a long operation runs,
            // nor one that was closed.
            if (!OperationGuard::Free(state_) || editor->isHidden())
                return true;
            auto *key = static_cast<QKeyEvent *>(event);
            // Keys become character codes: Return and Enter give 13, Esc gives 27, and others give
            // their first character. Keys without text, such as arrows, give 0 and reach the
            // editor untouched.
            int ascii = 0;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                ascii = kEnter;
            else if (key->key() == Qt::Key_Escape)
                ascii = kEsc;
            else if (!key->text().isEmpty())
                ascii = key->text().at(0).unicode();
            if (ascii != 0) {
                if (editor == txtFlashWrite)
                    txtFlashWrite_KeyPress(ascii);
                else
                    mskDateWrite_KeyPress(ascii);
            }
            // Enter and Esc end here; other keys are typed as usual.
            return ascii == kEnter || ascii == kEsc;
        }
        if (event->type() == QEvent::FocusIn) {
            // After the line edit has placed its cursor for a click.
            QTimer::singleShot(0, editor, [editor] { SelectAllText(editor); });
        }
        return QObject::eventFilter(watched, event);
    }

    const int index = gridIndexOfViewport(watched);
    if (index < 0)
        return QObject::eventFilter(watched, event);
    FlexGrid *grid = c_.gFlash[index];
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The pressed cell becomes the grid's current cell; the heading row
        // is fixed.
        const int row = grid->rowAt(pos.y());
        const int col = grid->columnAt(pos.x());
        if (row >= 1 && col >= 0) {
            grid->setRow(row);
            grid->setCol(col);
        }
        // The viewport position is mapped to the grid and scaled by 15, so it compares with kArmX,
        // which is in twips.
        gFlash_MouseDown(index, grid->viewport()->mapTo(grid, pos).x() * 15);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        gFlash_Click(index);
    }
    return QObject::eventFilter(watched, event);
}

// Only this press sets the armed flag; each click clears it afterwards.
void FlashEditors::gFlash_MouseDown(int, int x)
{
    if (x > kArmX)
        FlashEditPending = true;
}

void FlashEditors::gFlash_Click(int Index)
{
    // Nothing opens while a pass or any other long operation runs.
    if (!state_.GridEditEnabled || !OperationGuard::Free(state_))
        return;
    // The grid index is stored before opening, so later reads and writes go to this grid.
    state_.EditGridIndex = Index;
    mskDateWrite->hide();
    openEditor(Index);
    FlashEditPending = false;
}

void FlashEditors::openEditor(int Index)
{
    FlexGrid *grid = c_.gFlash[Index];
    const int row = grid->Row();
    // Unless the press armed editing on the value column of a data row, any open editor is closed
    // instead.
    if (!FlashEditPending || grid->Col() != kValueCol || row < 1 || row >= grid->Rows()) {
        CloseFlashEditing();
        return;
    }
    const QPoint cell = grid->viewport()->mapTo(
        c_.page, QPoint(grid->columnViewportPosition(kValueCol), grid->rowViewportPosition(row)));
    const QString text = grid->TextMatrix(row, kValueCol);
    QLineEdit *editor = txtFlashWrite;
    if (Index == 0 && row == DateRow) {
        txtFlashWrite->hide();
        editor = mskDateWrite;
    }
    editor->setText(text);
    // Wider than its usual width where the cell's text needs it, as far as
    // the grid's inside reaches.
    const int gridRight =
        grid->viewport()->mapTo(c_.page, QPoint(grid->viewport()->width(), 0)).x();
    // Example: short text keeps the default width; long text widens the editor up to the grid's
    // right inner edge, but never below the default.
    const int width = std::max(TwipsToPixels(kEditorWidth),
                               std::min(WidthToShowText(editor), gridRight - cell.x()));
    editor->setGeometry(cell.x(), cell.y(), width, TwipsToPixels(kEditorHeight));
    editor->show();
    editor->raise();
    editor->setFocus();
    // These are kept so CellChanged can close the editor when its cell's value is replaced.
    openPage_ = Index;
    openRow_ = row;
    state_.EditFlashRow = row;
    // On a sealed part the Read button stays disabled.
    if (!state_.PartSealed)
        c_.cmdReadSelectedFlash->setEnabled(true);
}

void FlashEditors::txtFlashWrite_KeyPress(int KeyAscii)
{
    if (!OperationGuard::Free(state_))
        return;
    if (KeyAscii == kEnter) {
        if (state_.PartSealed) {
            refuseSealed(txtFlashWrite);
            return;
        }
        // On a writable part Enter writes the text; the Write button is not needed.
        if (writeSelected_)
            writeSelected_(false);
        return;
    }
    if (KeyAscii == kEsc) {
        resumeScan();
        CloseFlashEditing();
        return;
    }
    // Any other key counts as an edit and enables the Write button.
    if (!state_.PartSealed)
        c_.cmdWriteSelectedFlash->setEnabled(true);
}

void FlashEditors::mskDateWrite_KeyPress(int KeyAscii)
{
    if (!OperationGuard::Free(state_))
        return;
    if (KeyAscii == kEnter) {
        if (state_.PartSealed) {
            refuseSealed(mskDateWrite);
            // The mask keeps its text between uses, so it is emptied whenever it is given up.
            mskDateWrite->clear();
            return;
        }
        if (writeSelected_)
            writeSelected_(true);
        return;
    }
    if (KeyAscii == kEsc) {
        resumeScan();
        CloseFlashEditing();
        mskDateWrite->clear();
        return;
    }
    if (!state_.PartSealed)
        c_.cmdWriteSelectedFlash->setEnabled(true);
}

// A sealed part refuses the write: the editor closes and both buttons are disabled.
void FlashEditors::refuseSealed(QLineEdit *editor)
{
    dialogs_.tell(c_.page, kSealedText);
    resumeScan();
    editor->hide();
    c_.cmdReadSelectedFlash->setEnabled(false);
    c_.cmdWriteSelectedFlash->setEnabled(false);
}

void FlashEditors::resumeScan()
{
    if (state_.ScanMode == 1)
        host_.SetScanTimer(true);
}

void FlashEditors::CloseFlashEditing()
{
    txtFlashWrite->hide();
    mskDateWrite->hide();
    c_.cmdReadSelectedFlash->setEnabled(false);
    c_.cmdWriteSelectedFlash->setEnabled(false);
}

// The editor closes only when it is open on the changed cell, so it never sits over a newer value.
void FlashEditors::CellChanged(int page, int row)
{
    if (page == openPage_ && row == openRow_ &&
        (!txtFlashWrite->isHidden() || !mskDateWrite->isHidden()))
        CloseFlashEditing();
}

void FlashEditors::cmdReadSelectedFlash_Click() { ReadSelectedFlash(); }

void FlashEditors::cmdWriteSelectedFlash_Click()
{
    if (!OperationGuard::Free(state_))
        return;
    // The editor that is visible decides whether the date text or the plain text is written.
    WriteSelectedFlash(mskDateWrite->isVisible());
    c_.cmdWriteSelectedFlash->setEnabled(false);
}

void FlashEditors::ReadSelectedFlash()
{
    // When another long operation holds the guard, nothing happens.
    const OperationGuard guard(state_, Operation::ReadSelected);
    if (!guard)
        return;
    c_.cmdReadSelectedFlash->setEnabled(false);
    c_.cmdWriteSelectedFlash->setEnabled(false);
    host_.SetScanTimer(false);
    Delay(0.2f, *state_.clock);
    const int page = state_.EditGridIndex;
    const int row = state_.EditFlashRow;
    QString value;
    // This call only reads the row, with no write and no image.
    const CommStatus status = rows_.ReadWriteFlashRow(value, page, row, false, true, false);
    CloseFlashEditing();
    resumeScan();
    if (status != Status::Ok)
        report(false, page, row, status);
}

void FlashEditors::WriteSelectedFlash(bool bDate)
{
    const OperationGuard guard(state_, Operation::WriteSelected);
    if (!guard)
        return;
    c_.cmdReadSelectedFlash->setEnabled(false);
    c_.cmdWriteSelectedFlash->setEnabled(false);
    host_.SetScanTimer(false);
    Delay(0.07f, *state_.clock);
    // The cell the editor was opened on, wherever the grid's current row has
    // gone since.
    const int page = state_.EditGridIndex;
    const int row = state_.EditFlashRow;
    const QString text =
        bDate ? dateEditorText(rows_.grids().valueText(page, row)) : txtFlashWrite->text();
    // In tester mode the row is written with the image flag set, and the static data is not
    // re-read from the gauge.
    const bool image = state_.TesterMode;
    QString value;
    const CommStatus status = rows_.WriteRowText(value, page, row, text, !image, image);
    resumeScan();
    // Both the Refused status and the statuses that IsFlashTextRefusal accepts mean nothing was
    // sent.
    if (status == FlashStatus::Refused || IsFlashTextRefusal(status)) {
        // Nothing was sent and the cell shows what it showed; the text stays
        // in the editor to be corrected (Esc gives it up).
        report(true, page, row, status, text);
        keepRefusedText(bDate ? mskDateWrite : txtFlashWrite);
        return;
    }
    CloseFlashEditing();
    if (!image)
        host_.ReadStaticData();
    if (status != Status::Ok)
        report(true, page, row, status, text);
}

// All the text is selected again so that typing replaces it.
void FlashEditors::keepRefusedText(QLineEdit *editor)
{
    editor->show();
    editor->raise();
    editor->setFocus();
    editor->selectAll();
    if (!state_.PartSealed)
        c_.cmdReadSelectedFlash->setEnabled(true);
}

QString FlashEditors::dateEditorText(const QString &cellText) const
{
    // The mask cannot show "{Missing}": left without a digit on such a cell,
    // the editor still stands for the marker, and is refused as it.
    const QString text = mskDateWrite->text();
    const bool typed = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return !typed && cellText.contains(MissingMarker()) ? cellText : text;
}

void FlashEditors::report(bool write, int page, int row, int status, const QString &text)
{
    // A refusal with a message of its own ("Bad Hex Entry!") needs no second.
    if (status == FlashStatus::Refused)
        return;
    // An out-of-range page gives an empty row name instead of touching the grids.
    FlexGrid *grid = page >= 0 && page < 3 ? c_.gFlash[size_t(page)] : nullptr;
    const QString name = grid ? grid->TextMatrix(row, 0) : QString();
    // A text refusal names the row and quotes the rejected text; any other failure gets the
    // general message for the read or write.
    if (IsFlashTextRefusal(status))
        dialogs_.tell(c_.page, FlashRefusalMessage(name, status, text));
    else
        dialogs_.tell(c_.page, FlashFailureMessage(write, {{name, status}}).text);
}
