/*
 * Builds the data-flash page: three FlexGrid tables of flash constants, a row of Read All, Write
 * All, Selected and Cancel buttons, and a Hex Dump button, all placed in twips. Grids adapts the
 * Value column to FlashGridAccess for FlashRows, which does the per-row gauge reads and writes,
 * and tells FlashEditors of every cell it changes; the editors drive the two Selected buttons.
 * Read All and Write All run one row at a time between beginPass and endPass, which lock the
 * menus, stop the scan timer and show Cancel. Each row first lets pending events run, so a Cancel
 * click setting CancelRequest in the shared AppState is seen. Failed rows are collected and
 * reported in one message at the end.
 */
#include "flash_page.h"

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "delay.h"
#include "dialogs.h"
#include "flash_editors.h"
#include "flash_host.h"
#include "flash_passes.h"
#include "flash_table.h"
#include "flex_grid.h"
#include "frm_hex_dump.h"
#include "long_operation.h"
#include "twips.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <array>

namespace {
const QString kSealed = QStringLiteral("The part is sealed. Flash access not permitted");
const QColor kNameBack(0xF0, 0xF0, 0xF0);

// Object names in the form name(i): Indexed("gFlash", 2) gives "gFlash(2)".
QString Indexed(const char *name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}
} // namespace

// The Value cells of gFlash(0..2).
class FlashPage::Grids : public FlashGridAccess {
public:
    explicit Grids(FlashPage &page) : page_(page) {}
    int rowCount(int p) const override { return grid(p) ? grid(p)->Rows() : 0; }
    QString valueText(int p, int row) const override
    {
        return grid(p) ? grid(p)->TextMatrix(row, 1) : QString();
    }
    void setValueText(int p, int row, const QString &text) override
    {
        if (FlexGrid *g = grid(p)) {
            // setText writes the current cell, so row and column are chosen first; this also
            // leaves (row, Value) current, as FlashGridAccess promises.
            g->setRow(row);
            g->setCol(1);
            g->setText(text);
        }
        // Checked because editors is created after rows_ in the constructor; once it exists, every
        // cell written here closes an editor open over it.
        if (page_.editors)
            page_.editors->CellChanged(p, row);
    }
    void focusGrid(int p) override
    {
        if (FlexGrid *g = grid(p))
            g->setFocus();
    }

private:
    // An out-of-range page gives null, which each caller treats as an absent grid.
    FlexGrid *grid(int p) const { return p >= 0 && p < 3 ? page_.gFlash[size_t(p)] : nullptr; }
    FlashPage &page_;
};

FlashPage::FlashPage(AppState &state, Bus &bus, Dialogs &dialogs, FlashHost &host, QWidget *parent)
    : QWidget(parent), state_(state), bus_(bus), dialogs_(dialogs), host_(host),
      access_(std::make_unique<Grids>(*this))
{
    setObjectName(QStringLiteral("picFlash"));
    setAutoFillBackground(true);
    // access_ is made in the initializer list, so it exists before FlashRows takes a reference to
    // it.
    rows_ = std::make_unique<FlashRows>(FlashLink{bus, dialogs, this}, *access_, host);

    static const int left[3] = {240, 3570, 6930};
    static const int top[3] = {120, 150, 150};
    static const int width[3] = {3180, 3175, 3175};
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    for (int i = 0; i < 3; ++i) {
        auto *g = new FlexGrid(this);
        g->setObjectName(Indexed("gFlash", i));
        g->setGeometryTwips(left[i], top[i], width[i], 7065);
        g->setFont(font);
        gFlash[size_t(i)] = g;
    }

    auto button = [this](const QString &name, const QString &caption, int x, int w) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(TwipsRect(x, 7380, w, 495));
        return b;
    };
    cmdReadAllFlash =
        button(QStringLiteral("cmdReadAllFlash"), QStringLiteral("Read All"), 240, 1215);
    cmdWriteAllFlash[0] =
        button(Indexed("cmdWriteAllFlash", 0), QStringLiteral("Write All"), 1575, 1215);
    cmdWriteAllFlash[1] = button(Indexed("cmdWriteAllFlash", 1),
                                 QStringLiteral("Write All - Preserve Calib."), 2910, 2175);
    cmdReadSelectedFlash = button(QStringLiteral("cmdReadSelectedFlash"),
                                  QStringLiteral("Read Selected Location"), 5205, 1935);
    cmdWriteSelectedFlash = button(QStringLiteral("cmdWriteSelectedFlash"),
                                   QStringLiteral("Write Selected Location"), 7260, 1935);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), 9315, 975);
    // Runs only once all six buttons exist, since it starts from their design positions and
    // widths.
    layOutButtonRow();
    // Write All waits for a complete Read All; the Selected buttons are enabled only by the
    // editors.
    cmdWriteAllFlash[0]->setEnabled(false);
    cmdWriteAllFlash[1]->setEnabled(false);
    cmdReadSelectedFlash->setEnabled(false);
    cmdWriteSelectedFlash->setEnabled(false);
    cmdCancel->hide();
    cmdDataFlashHexDump = new QPushButton(QStringLiteral("Hex Dump"), this);
    cmdDataFlashHexDump->setObjectName(QStringLiteral("cmdDataFlashHexDump"));
    cmdDataFlashHexDump->setGeometry(TwipsRect(8890, 7980, 1215, 420));

    connect(cmdReadAllFlash, &QPushButton::clicked, this, [this] { cmdReadAllFlash_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(cmdWriteAllFlash[size_t(i)], &QPushButton::clicked, this,
                [this, i] { cmdWriteAllFlash_Click(i); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Made after the grids and the Selected buttons, which it receives in Controls; those two
    // buttons are wired to the editors, not to the page.
    editors = new FlashEditors(state, dialogs, host, *rows_,
                               {this, gFlash, cmdReadSelectedFlash, cmdWriteSelectedFlash}, this);
    connect(cmdReadSelectedFlash, &QPushButton::clicked, editors,
            &FlashEditors::cmdReadSelectedFlash_Click);
    connect(cmdWriteSelectedFlash, &QPushButton::clicked, editors,
            &FlashEditors::cmdWriteSelectedFlash_Click);
    connect(cmdDataFlashHexDump, &QPushButton::clicked, this,
            [this] { cmdDataFlashHexDump_Click(); });
}

FlashPage::~FlashPage() = default;

namespace {
// The width a button needs to show its caption whole in its present font,
// with the style's padding around it (measured past the least width the
// style gives any captioned button).
int CaptionWidth(const QPushButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (b->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    // A content width of 400 px lies above any style minimum, so the size returned minus 400 is
    // the padding alone.
    constexpr int kWide = 400;
    const int padding =
        b->style()
            ->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(kWide, b->height()), b)
            .width() -
        kWide;
    // A mnemonic '&' is not drawn, so it is not measured.
    const QString shown = QString(b->text()).remove(QLatin1Char('&'));
    return b->fontMetrics().horizontalAdvance(shown) + padding;
}
} // namespace

void FlashPage::layOutButtonRow()
{
    // Where the installed fonts are wider than the layout's, the buttons get
    // the width their captions need and the row keeps its ends (Read All's
    // left edge, Cancel's right edge): the gaps give up what the buttons
    // take, and the captions get smaller only where that is not enough.
    // Cancel, shown during Read All and Write All, so never lies over
    // another button.
    const std::array<QPushButton *, 6> row = {cmdReadAllFlash,       cmdWriteAllFlash[0],
                                              cmdWriteAllFlash[1],   cmdReadSelectedFlash,
                                              cmdWriteSelectedFlash, cmdCancel};
    // Five gaps between six buttons; the fit test below gives each gap at least one pixel.
    const int gaps = int(row.size()) - 1;
    const int left = row.front()->x();
    // right is one past Cancel's last pixel, so right - left is the whole span of the row.
    const int right = row.back()->geometry().right() + 1;
    const int maxGap = TwipsToPixels(90);
    std::array<int, 6> layoutWidth{};
    for (size_t i = 0; i < row.size(); ++i)
        layoutWidth[i] = row[i]->width();
    std::array<int, 6> width{};
    int total = 0;
    // Font sizes are tried from the page's size, capped at 8 pt, down in quarter points; the first
    // size at which all buttons plus a pixel per gap fit ends the search. No button gets narrower
    // than its layout width.
    for (double points = std::min(font().pointSizeF(), 8.0); points > 0; points -= 0.25) {
        total = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            QFont f = row[i]->font();
            f.setPointSizeF(points);
            row[i]->setFont(f);
            width[i] = std::max(layoutWidth[i], CaptionWidth(row[i]));
            total += width[i];
        }
        if (total + gaps <= right - left)
            break;
    }
    // What is left of the span after the buttons; the gaps share it.
    const int spare = right - left - total;
    int x = left;
    for (size_t i = 0; i < row.size(); ++i) {
        row[i]->setGeometry(x, row[i]->y(), width[i], row[i]->height());
        // Integer shares that sum to spare exactly: 23 pixels over 5 gaps gives 4, 5, 4, 5, 5.
        // Each gap is then capped at 90 twips.
        const int gap = spare * int(i + 1) / gaps - spare * int(i) / gaps;
        x += width[i] + std::min(maxGap, gap);
    }
}

FlashGridAccess &FlashPage::gridAccess() { return *access_; }

void FlashPage::InitFlashGrids()
{
    for (int i = 0; i < 3; ++i) {
        FlexGrid *g = gFlash[size_t(i)];
        g->setCols(3);
        // One header row plus one row per constant.
        g->setRows(1 + kFlashRowsPerPage);
        g->setRowHeightTwips(0, 250);
        g->setWordWrap(true);
        static const char *const headers[3] = {"Name", "Value", "Unit"};
        static const int widths[3] = {1685, 900, 500};
        for (int c = 0; c < 3; ++c) {
            g->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
            g->setColWidthTwips(c, widths[c]);
            g->setCellAlignment(0, c, Qt::AlignCenter);
            g->setCellFontSize(0, c, 10);
        }
        for (int r = 1; r < g->Rows(); ++r) {
            g->setRowHeightTwips(r, 240);
            g->setCellAlignment(r, 0, Qt::AlignLeft | Qt::AlignVCenter);
            g->setCellBackColor(r, 0, kNameBack);
            g->setCellAlignment(r, 1, Qt::AlignLeft | Qt::AlignVCenter);
            g->setCellAlignment(r, 2, Qt::AlignCenter);
            g->setCellBackColor(r, 2, kNameBack);
        }
        // The names get the room the three columns leave inside the grid.
        g->WidenColToFill(0);
        for (int r = 1; r <= kFlashRowsPerPage; ++r) {
            // FlashConstantAt must give a constant for every row 1..kFlashRowsPerPage of each
            // page, since c is used without a check.
            const FlashConstant *c = FlashConstantAt(i, r);
            g->setTextMatrix(r, 0, QString::fromUtf8(c->name));
            g->setTextMatrix(r, 2, QString::fromUtf8(c->unit));
            if (i == 0 && (r == 6 || r == 9))
                g->setCellFontSize(r, 1, 7);
            // Row 6 of the first grid is the date row, where FlashEditors opens its date editor
            // instead of the text editor.
            if (i == 0 && r == 6)
                DateRow = 6;
        }
        // Copied on each pass, so the editors hold the date row once page 0 has set it.
        editors->DateRow = DateRow;
    }
}

void FlashPage::CloseFlashEditing() { editors->CloseFlashEditing(); }

void FlashPage::picFlash_Click() { CloseFlashEditing(); }

// Accepting the press makes the release come to this widget.
void FlashPage::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FlashPage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a release inside the page counts as a click, so a press dragged off the page does
    // nothing.
    if (rect().contains(event->position().toPoint()))
        picFlash_Click();
}

void FlashPage::SetTestModeLayout()
{
    for (QPushButton *b : {cmdReadAllFlash, cmdWriteAllFlash[0], cmdWriteAllFlash[1],
                           cmdReadSelectedFlash, cmdWriteSelectedFlash})
        b->hide();
    // With the pass and Selected buttons hidden, Hex Dump moves left to line up with the first
    // grid.
    cmdDataFlashHexDump->move(gFlash[0]->x(), cmdDataFlashHexDump->y());
}

// Only the plain Write All is hidden; Write All - Preserve Calib. stays.
void FlashPage::HideWriteAll() { cmdWriteAllFlash[0]->hide(); }

// Only sets the flag; the pass loops check it after each row.
void FlashPage::cmdCancel_Click() { state_.CancelRequest = true; }

frmHexDump *FlashPage::hexDumpWindow() const { return hexDump_.data(); }

void FlashPage::cmdDataFlashHexDump_Click()
{
    const OperationGuard guard(state_, Operation::HexDump);
    // Nothing happens while another long operation holds the guard.
    if (!guard)
        return;
    cmdDataFlashHexDump->setEnabled(false);
    // Scanning stops and the bus is marked busy before the half-second delay and the dump.
    host_.SetScanTimer(false);
    CommBusyHold busy(state_);
    Delay(0.5f, *state_.clock);
    // The dump window is made once and reused. It learns whether the scan timer runs through
    // scanTimerActive_, which counts as off while it is unset.
    if (!hexDump_) {
        frmHexDump::Host dumpHost;
        dumpHost.scanTimerActive = [this] { return scanTimerActive_ && scanTimerActive_(); };
        dumpHost.setScanTimer = [this](bool on) { host_.SetScanTimer(on); };
        hexDump_ = new frmHexDump(state_, bus_, dumpHost, window());
    }
    hexDump_->DoHexDump(11, 1);
    cmdDataFlashHexDump->setEnabled(true);
    // The scan timer restarts only in scan mode 1, as at the end of a pass.
    if (state_.ScanMode == 1)
        host_.SetScanTimer(true);
    busy.release();
}

void FlashPage::beginPass()
{
    // Each beginPass is matched by endPass, which undoes the wait cursor, the menu lock, the
    // disabled grid editing and the stopped scan timer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Pattern 1 leaves only the Data Flash tab usable while the pass runs.
    host_.SetMenuPattern(1);
    cmdCancel->show();
    state_.GridEditEnabled = false;
    CloseFlashEditing();
    cmdReadAllFlash->setEnabled(false);
    cmdWriteAllFlash[0]->setEnabled(false);
    cmdWriteAllFlash[1]->setEnabled(false);
    host_.SetScanTimer(false);
    Delay(0.2f, *state_.clock);
}

void FlashPage::endPass()
{
    cmdCancel->hide();
    // Cleared here so a late Cancel does not stop the next pass.
    state_.CancelRequest = false;
    if (state_.ScanMode == 1)
        host_.SetScanTimer(true);
    // The Write All buttons are left as each pass sets them: Read All enables them only when it
    // completes, and Write All always enables them again.
    cmdReadAllFlash->setEnabled(true);
    host_.SetMenuPattern(100);
    state_.GridEditEnabled = true;
    QApplication::restoreOverrideCursor();
}

void FlashPage::ReadAllFlash()
{
    const OperationGuard guard(state_, Operation::ReadAll);
    if (!guard)
        return;
    // A sealed part gets only the message; nothing on the page changes.
    if (state_.PartSealed) {
        dialogs_.tell(this, kSealed);
        return;
    }
    beginPass();
    QList<FlashRowFailure> failures;
    bool complete = true;
    for (int page = 0; page < 3 && complete; ++page) {
        const int rows = gFlash[size_t(page)]->Rows();
        for (int row = 1; row < rows; ++row) {
            // Lets a Cancel click and repaints through before each row.
            state_.clock->processPending(QEventLoop::AllEvents);
            QString value;
            const CommStatus status =
                rows_->ReadWriteFlashRow(value, page, row, false, true, false);
            // Each failure keeps the row's Name text and status for the single report at the end.
            if (status != Status::Ok)
                failures.append({gFlash[size_t(page)]->TextMatrix(row, 0), status});
            // A cancel first seen after the last row of page 2 still counts as complete, since
            // every row was read; anywhere else it stops both loops and Write All stays disabled.
            if (state_.CancelRequest && !(page == 2 && row == rows - 1)) {
                complete = false;
                break;
            }
        }
    }
    endPass();
    if (complete) {
        cmdWriteAllFlash[0]->setEnabled(true);
        cmdWriteAllFlash[1]->setEnabled(true);
    }
    // Set even after a cancel, so Save is offered for a partial read too.
    state_.FlashDataLoaded = true;
    host_.SetSaveFlashEnabled(true);
    cmdReadAllFlash->setFocus();
    const FlashFailureReport report = FlashFailureMessage(false, failures);
    if (!report.isEmpty())
        dialogs_.tellDetails(this, report.text, report.details);
}

void FlashPage::WriteAllFlash(int iIndex)
{
    const OperationGuard guard(state_, Operation::WriteAll);
    if (!guard)
        return;
    if (state_.PartSealed) {
        dialogs_.tell(this, kSealed);
        return;
    }
    beginPass();
    QList<FlashRowFailure> failures;
    bool cancelled = false;
    for (int page = 0; page < 3 && !cancelled; ++page) {
        FlexGrid *g = gFlash[size_t(page)];
        for (int row = 1; row < g->Rows(); ++row) {
            state_.clock->processPending(QEventLoop::AllEvents);
            // The row being written becomes the grid's current row.
            g->setRow(row);
            const QString text = g->TextMatrix(row, 1);
            // WriteAllWritesRow decides by iIndex (1 for the Preserve Calib. button) and by the
            // text the cell now holds whether this row is written.
            if (WriteAllWritesRow(page, row, iIndex, text)) {
                QString value;
                const CommStatus status =
                    rows_->ReadWriteFlashRow(value, page, row, true, true, false);
                if (status != Status::Ok)
                    failures.append({g->TextMatrix(row, 0), status, text});
            }
            // A cancel at any row, the last one included, stops both loops; nothing later depends
            // on whether the pass ran to the end.
            if (state_.CancelRequest) {
                cancelled = true;
                break;
            }
        }
    }
    // Both Write All buttons are enabled again, even after a cancel or failed rows.
    cmdWriteAllFlash[0]->setEnabled(true);
    cmdWriteAllFlash[1]->setEnabled(true);
    endPass();
    // After a write pass the static SBS data is read again.
    host_.ReadStaticData();
    const FlashFailureReport report = FlashFailureMessage(true, failures);
    if (!report.isEmpty())
        dialogs_.tellDetails(this, report.text, report.details);
}
