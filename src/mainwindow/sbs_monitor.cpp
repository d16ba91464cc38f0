/*
 * Builds and drives the SBS page: three FlexGrids, a Log box and a Scan box for each scan entry, a
 * status-bit panel that shares its place with the static-data grid, and five buttons. The box
 * handlers keep every logged entry also scanned, and they save the selection through DoLogInfo
 * while LogInfoAutoUpdate is set. ReadStaticData stops the scan timer, reads each static row over
 * the bus and restarts the timer when leaving. The scan loop loop_ reports back through this
 * object, and each report is passed to hooks_ only when that hook is set.
 */
#include "sbs_monitor.h"

#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "flex_grid.h"
#include "fonts.h"
#include "twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// kGrey fills the fixed name and unit cells and the boxes' backgrounds; kPink marks a status bit
// that is set.
const QColor kGrey(240, 240, 240);
const QColor kPink(255, 192, 192);

constexpr double kGridPoints = 8.25;
constexpr double kHeaderPoints = 10;
constexpr double kCaptionPoints = 9.75;
// Row height in twips, used both for the grid rows and for centring the boxes on them.
constexpr int kRowHeight = 280;
// The boxes are square; this size is used both to size them and to centre them in a row.
constexpr int kBoxSize = 255;

// The faces of the original layout first, then narrow ones with similar
// metrics, so the texts fit the cells sized for them.
QFont gridFont()
{
    return FontWithFallbacks({QStringLiteral("MS Sans Serif"),
                              QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                              QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans Condensed")},
                             kGridPoints);
}

QFont arial(double points)
{
    return FontWithFallbacks({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans Condensed")},
                             points);
}

QFont comicSans(double points)
{
    return FontWithFallbacks({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"),
                              QStringLiteral("DejaVu Sans")},
                             points);
}

void setTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}

// Both Window and Base are set, so the widget's fill and any input area take the colour. Auto-fill
// is needed for the Window colour to be painted at all.
void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Fills the row-0 title cell and fixes the column's width in the same call.
void header(FlexGrid *g, int col, const QString &title, int width)
{
    g->setTextMatrix(0, col, title);
    g->setCellAlignment(0, col, Qt::AlignCenter);
    g->setCellFontSize(0, col, kHeaderPoints);
    g->setColWidthTwips(col, width);
}

// Status-bit boxes of one row, bit 7 first: left and width in twips.
struct BitPlace {
    int left, width;
};
// Indexed [row][7 - bit], so the first place in each row belongs to bit 7. For example, row 2 bit
// 3 uses index 4, which is {2280, 150}.
constexpr BitPlace kBitPlaces[4][8] = {
    {{240, 495},
     {720, 495},
     {1200, 495},
     {1680, 495},
     {2160, 495},
     {2640, 495},
     {3120, 495},
     {3600, 435}},
    {{240, 495},
     {720, 495},
     {1200, 495},
     {1680, 495},
     {2160, 495},
     {2640, 495},
     {3120, 495},
     {3600, 435}},
    {{240, 495},
     {720, 615},
     {1320, 495},
     {1800, 495},
     {2280, 150},
     {2400, 495},
     {2880, 615},
     {3480, 555}},
    {{240, 255},
     {480, 255},
     {720, 255},
     {960, 615},
     {1560, 735},
     {2280, 615},
     {2880, 615},
     {3480, 615}},
};
// The top, in twips, of each row of bit boxes inside the status panel; kBitHeight is their shared
// height.
constexpr int kBitRowTop[4] = {600, 360, 1440, 2280};
constexpr int kBitHeight = 285;
} // namespace

// loop_ gets this object as its host. The controls are built in the body, after every member is
// bound.
SbsMonitor::SbsMonitor(AppState &state, Bus &bus, Shared shared, QWidget *picSBS, QTimer *tmrScan,
                       QObject *parent)
    : QObject(parent), state_(state), bus_(bus), shared_(shared), page_(picSBS), tmrScan_(tmrScan),
      loop_(state, bus, *this)
{
    createControls();
}

SbsMonitor::~SbsMonitor() = default;

void SbsMonitor::createControls()
{
    for (int g = 0; g < 3; ++g) {
        gSBS[g] = new FlexGrid(page_);
        gSBS[g]->setFont(gridFont());
        gSBS[g]->setObjectName(QStringLiteral("gSBS%1").arg(g));
    }
    // Each scan entry gets one Log box and one Scan box. They are connected on toggled, so a
    // programmatic setChecked also runs the click handlers, but only when the state actually
    // changes.
    for (int i = 0; i < kSbsScanEntries; ++i) {
        chkSbsLog[i] = new QCheckBox(page_);
        chkSbsScan[i] = new QCheckBox(page_);
        for (QCheckBox *box : {chkSbsLog[i], chkSbsScan[i]}) {
            box->resize(TwipsToPixels(kBoxSize), TwipsToPixels(kBoxSize));
            setBackground(box, kGrey);
        }
        chkSbsLog[i]->setObjectName(QStringLiteral("chkSbsLog%1").arg(i));
        chkSbsScan[i]->setObjectName(QStringLiteral("chkSbsScan%1").arg(i));
        connect(chkSbsLog[i], &QCheckBox::toggled, this, [this, i] { chkSbsLog_Click(i); });
        connect(chkSbsScan[i], &QCheckBox::toggled, this, [this, i] { chkSbsScan_Click(i); });
    }

    lblDynamicData = new QLabel(QStringLiteral("Dynamic Data"), page_);
    lblStaticData = new QLabel(QStringLiteral("Static Data"), page_);
    for (QLabel *l : {lblDynamicData, lblStaticData}) {
        l->setFont(comicSans(kCaptionPoints));
        l->adjustSize();
    }
    lblDynamicData->move(TwipsToPixels(600), TwipsToPixels(0));
    lblStaticData->move(TwipsToPixels(5520), TwipsToPixels(3720));

    createStatusPanel();

    // All five buttons share a top of 7200 twips and a height of 375. Their order is the index
    // that cmdSBS_Click switches on.
    const struct {
        const char *caption;
        int left, width;
    } buttons[5] = {{"Clear Logs", 600, 1095},
                    {"Log All", 1800, 1095},
                    {"Clear Scans", 5520, 1095},
                    {"Scan All", 6720, 975},
                    {"Status...", 8880, 975}};
    for (int i = 0; i < 5; ++i) {
        cmdSBS[i] = new QPushButton(QString::fromLatin1(buttons[i].caption), page_);
        cmdSBS[i]->setFont(gridFont());
        setTwips(cmdSBS[i], buttons[i].left, 7200, buttons[i].width, 375);
        cmdSBS[i]->setObjectName(QStringLiteral("cmdSBS%1").arg(i));
        connect(cmdSBS[i], &QPushButton::clicked, this, [this, i] { cmdSBS_Click(i); });
    }
}

void SbsMonitor::createStatusPanel()
{
    auto *frame = new QFrame(page_);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setObjectName(QStringLiteral("picStatus"));
    picStatus = frame;
    // The frame has the same geometry as gSBS[2], because the two occupy one place and the Status
    // button shows one of them at a time. The panel starts hidden.
    setTwips(picStatus, 5520, 3990, 4335, 2745);
    picStatus->hide();

    const int captionTop[3] = {120, 1200, 2040};
    QLabel *captions[3];
    const QString texts[3] = {QStringLiteral("Battery Status"), QStringLiteral("Pack Status"),
                              QStringLiteral("AFE Status")};
    for (int c = 0; c < 3; ++c) {
        captions[c] = new QLabel(texts[c], picStatus);
        captions[c]->setFont(arial(kCaptionPoints));
        captions[c]->move(TwipsToPixels(240), TwipsToPixels(captionTop[c]));
        captions[c]->resize(TwipsToPixels(4000), TwipsToPixels(240));
    }
    lblBatteryStatus = captions[0];
    lblPackStatus = captions[1];
    lblAfeStatus = captions[2];

    for (int row = 0; row < kStatusRows; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            auto *box = new QLabel(StatusBitCaption(row, bit), picStatus);
            // Box names run 8*row + bit. For example, row 1 bit 0 is txtBitBold8, matching its
            // slot in txtBitBold.
            box->setObjectName(QStringLiteral("txtBitBold%1").arg(8 * row + bit));
            box->setFont(arial(kGridPoints));
            box->setAlignment(Qt::AlignCenter);
            box->setFrameStyle(QFrame::Box | QFrame::Plain);
            box->setAutoFillBackground(true);
            // Walking bit 0 to 7 reads kBitPlaces from its last entry back to its first.
            const BitPlace &p = kBitPlaces[row][7 - bit];
            setTwips(box, p.left, kBitRowTop[row], p.width, kBitHeight);
            txtBitBold[8 * row + bit] = box;
        }
        // A zero byte starts each row with every bit plain and on the panel's Base colour.
        BoldRegisterBits(row, 0);
    }
}

// The rows count includes header row 0. Entries firstEntry..lastEntry, inclusive, go to the row
// each one names in the scan table. The grid's geometry and every row height are set before
// placeBoxes runs, because it reads them to position the boxes.
void SbsMonitor::layOutDynamicGrid(FlexGrid *g, int rows, int headerHeight, int firstEntry,
                                   int lastEntry)
{
    const auto &table = SbsScanTable();
    g->setCols(5);
    g->setRows(rows);
    g->setRowHeightTwips(0, headerHeight);
    g->setWordWrap(true);
    for (int r = 1; r < rows; ++r)
        g->setRowHeightTwips(r, kRowHeight);

    header(g, 0, QStringLiteral("Name"), 1860);
    for (int i = firstEntry; i <= lastEntry; ++i) {
        const int r = table[i].row;
        g->setRow(r);
        g->setCol(0);
        g->setCellAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->setText(QString::fromUtf8(table[i].name));
        g->setCellBackColor(kGrey);
        placeBoxes(i);
    }
    header(g, 1, QStringLiteral("Value"), 810);
    for (int i = firstEntry; i <= lastEntry; ++i)
        g->setCellAlignment(table[i].row, 1, Qt::AlignCenter);
    header(g, 2, QStringLiteral("Unit"), 630);
    for (int i = firstEntry; i <= lastEntry; ++i) {
        const int r = table[i].row;
        g->setCellAlignment(r, 2, Qt::AlignCenter);
        g->setTextMatrix(r, 2, QString::fromUtf8(table[i].unit));
        g->setCellBackColor(r, 2, kGrey);
    }
    header(g, 3, QStringLiteral("Log"), 400);
    header(g, 4, QStringLiteral("Scan"), 530);
    for (int i = firstEntry; i <= lastEntry; ++i) {
        g->setCellBackColor(table[i].row, 3, kGrey);
        g->setCellBackColor(table[i].row, 4, kGrey);
    }
    // Header cells take the palette's button colour so they stand apart from the grey fixed cells.
    for (int c = 0; c < 5; ++c)
        g->setCellBackColor(0, c, g->palette().color(QPalette::Button));
    // The names get the room the columns leave inside the grid.
    g->WidenColToFill(0);
}

void SbsMonitor::InitSbsGrids()
{
    // Grid 0 holds entries 0 to kRowsGrid0 - 1, plus one header row.
    FlexGrid *g0 = gSBS[0];
    g0->setGeometryTwips(600, 270, 4335, 6465);
    layOutDynamicGrid(g0, kRowsGrid0 + 1, 390, 0, kRowsGrid0 - 1);

    FlexGrid *g1 = gSBS[1];
    // Scanning CEDV makes grid 1 taller by 3345 - 3065 = 280 twips, which is exactly one
    // kRowHeight row. It then has 11 rows instead of 10 and ends at kCedvEntry instead of entry
    // 29.
    g1->setGeometryTwips(5520, 270, 4335, state_.ScanCedv ? 3345 : 3065);
    layOutDynamicGrid(g1, state_.ScanCedv ? 11 : 10, 400, kRowsGrid0,
                      state_.ScanCedv ? kCedvEntry : 29);
    // Only visibility changes here; the CEDV boxes keep whatever tick they had.
    chkSbsLog[kCedvEntry]->setVisible(state_.ScanCedv);
    chkSbsScan[kCedvEntry]->setVisible(state_.ScanCedv);

    FlexGrid *g2 = gSBS[2];
    // The static grid occupies the same rectangle as picStatus.
    g2->setGeometryTwips(5520, 3990, 4335, 2745);
    g2->setCols(3);
    g2->setRows(kStaticRows + 1);
    g2->setRowHeightTwips(0, 370);
    g2->setWordWrap(true);
    header(g2, 0, QStringLiteral("Name"), 1860);
    header(g2, 1, QStringLiteral("Value"), 1440);
    header(g2, 2, QStringLiteral("Unit"), 930);
    const auto &rows = StaticDataTable();
    // Grid row r shows entry r - 1 of the static table, because row 0 is the header.
    for (int r = 1; r <= kStaticRows; ++r) {
        g2->setRowHeightTwips(r, kRowHeight);
        g2->setTextMatrix(r, 0, QString::fromLatin1(rows[r - 1].name));
        g2->setCellAlignment(r, 0, Qt::AlignLeft | Qt::AlignVCenter);
        g2->setCellBackColor(r, 0, kGrey);
        g2->setCellAlignment(r, 1, Qt::AlignCenter);
        g2->setTextMatrix(r, 2, QString::fromLatin1(rows[r - 1].unit));
        g2->setCellAlignment(r, 2, Qt::AlignCenter);
        g2->setCellBackColor(r, 2, kGrey);
    }
    for (int c = 0; c < 3; ++c)
        g2->setCellBackColor(0, c, g2->palette().color(QPalette::Button));
    g2->WidenColToFill(0);
}

// Each entry's boxes stand level with its own row, in the Log and Scan
// columns, inside the grid's frame.
void SbsMonitor::placeBoxes(int entry)
{
    // Positions are kept in twips. frameWidth() gives pixels, and multiplying by 15 converts them
    // to twips.
    const SbsScanEntry &e = SbsScanTable()[entry];
    FlexGrid *g = gSBS[e.grid];
    const int frame = g->frameWidth() * 15;
    // Centres the box vertically in its row. For example, a 280-twip row and a 255-twip box give
    // (280 - 255) / 2 = 12 twips after integer division.
    const int centre = (g->RowHeightTwips(e.row) - kBoxSize) / 2;
    // Relative to the grid's top; PlaceSbsLogCheck and PlaceSbsScanCheck add the grid's own top.
    // For example, a 2-pixel frame (30 twips), a row starting at 390 and the 12 above give 432.
    const int rowTop = frame + g->RowPosTwips(e.row) + centre;
    const int gridTop = g->TopTwips();
    const int gridLeft = g->LeftTwips() + frame;
    PlaceSbsLogCheck(entry, gridTop, rowTop, gridLeft);
    PlaceSbsScanCheck(entry, gridTop, rowTop, gridLeft);
}

void SbsMonitor::PlaceSbsLogCheck(int iBoxIndex, int iGridTop, int iRowTop, int iGridLeft)
{
    // The 3450-twip offset from the grid's inner left edge is fixed and not derived from the
    // column widths, so changing those widths means changing this offset too. raise() keeps the
    // box above the grid it overlaps.
    chkSbsLog[iBoxIndex]->move(TwipsToPixels(iGridLeft + 3450), TwipsToPixels(iGridTop + iRowTop));
    chkSbsLog[iBoxIndex]->raise();
}

void SbsMonitor::PlaceSbsScanCheck(int iBoxIndex, int iGridTop, int iRowTop, int iGridLeft)
{
    // Same rule as the Log box, with the Scan column offset of 3910 twips.
    chkSbsScan[iBoxIndex]->move(TwipsToPixels(iGridLeft + 3910), TwipsToPixels(iGridTop + iRowTop));
    chkSbsScan[iBoxIndex]->raise();
}

// Rows outside 0..kStatusRows-1 are ignored. Bit b of yData styles box 8*iRow + b. For example,
// 0x05 makes bits 0 and 2 bold on pink and leaves the other six plain on the panel's Base colour.
void SbsMonitor::BoldRegisterBits(int iRow, quint8 yData)
{
    if (iRow < 0 || iRow >= kStatusRows)
        return;
    for (int b = 0; b < 8; ++b) {
        QLabel *box = txtBitBold[8 * iRow + b];
        const bool set = (yData >> b) & 1;
        QFont f = box->font();
        f.setBold(set);
        box->setFont(f);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, set ? kPink : picStatus->palette().color(QPalette::Base));
        box->setPalette(p);
    }
}

// With bIsWrite false this only reads the saved selection. logInfoSaved is emitted only after a
// write.
void SbsMonitor::DoLogInfo(bool bIsWrite)
{
    // Nothing is saved once the program is ending.
    if (bIsWrite && state_.ending())
        return;
    ::DoLogInfo(bIsWrite, *this, shared_.NumSbsRegs, state_.IniFileName);
    if (bIsWrite)
        emit logInfoSaved();
}

void SbsMonitor::chkSbsLog_Click(int index)
{
    // Ticking Log forces Scan on, which runs chkSbsScan_Click as well. Unticking Log leaves Scan
    // alone.
    if (chkSbsLog[index]->isChecked())
        chkSbsScan[index]->setChecked(true);
    if (state_.LogInfoAutoUpdate)
        DoLogInfo(true);
}

void SbsMonitor::chkSbsScan_Click(int index)
{
    // Unticking Scan clears Log. Together with chkSbsLog_Click, this keeps every logged entry also
    // scanned.
    if (!chkSbsScan[index]->isChecked())
        chkSbsLog[index]->setChecked(false);
    if (state_.LogInfoAutoUpdate)
        DoLogInfo(true);
}

void SbsMonitor::ClearLogs()
{
    // Only the first NumSbsRegs entries are touched; boxes beyond them keep their state.
    for (int i = 0; i < shared_.NumSbsRegs; ++i)
        chkSbsLog[i]->setChecked(false);
}

void SbsMonitor::LogAll()
{
    for (int i = 0; i < shared_.NumSbsRegs; ++i)
        chkSbsLog[i]->setChecked(true);
    ScanAll();
}

void SbsMonitor::ClearScans()
{
    // Unticking each Scan box already clears its Log box through chkSbsScan_Click; ClearLogs then
    // covers Log boxes whose Scan box was already off.
    for (int i = 0; i < shared_.NumSbsRegs; ++i)
        chkSbsScan[i]->setChecked(false);
    ClearLogs();
}

void SbsMonitor::ScanAll()
{
    for (int i = 0; i < shared_.NumSbsRegs; ++i)
        chkSbsScan[i]->setChecked(true);
}

void SbsMonitor::cmdSBS_Click(int index)
{
    // Auto-update is off during bulk changes, so the per-box handlers don't save once for every
    // box. Buttons 0 to 3 then save once at the end, and the status toggle (4) saves nothing. The
    // flag always ends true, whatever it was before.
    state_.LogInfoAutoUpdate = false;
    switch (index) {
    case 0:
        ClearLogs();
        break;
    case 1:
        LogAll();
        break;
    case 2:
        ClearScans();
        break;
    case 3:
        ScanAll();
        break;
    case 4:
        // Flips between the static grid and the status panel. Showing the static grid rereads its
        // values rather than showing stale ones.
        shared_.ShowStaticData = !shared_.ShowStaticData;
        if (shared_.ShowStaticData) {
            gSBS[2]->show();
            picStatus->hide();
            lblStaticData->setText(QStringLiteral("Static Data"));
            cmdSBS[4]->setText(QStringLiteral("Status..."));
            lblStaticData->adjustSize();
            ReadStaticData();
        } else {
            picStatus->show();
            gSBS[2]->hide();
            lblStaticData->setText(QStringLiteral("Status Bits"));
            cmdSBS[4]->setText(QStringLiteral("Static Data"));
        }
        lblStaticData->adjustSize();
        break;
    default:
        break;
    }
    if (index >= 0 && index <= 3)
        DoLogInfo(true);
    state_.LogInfoAutoUpdate = true;
}

void SbsMonitor::ReadStaticData()
{
    // The readingStatic_ guard drops a nested call, which can come from the event processing
    // between rows.
    if (state_.TesterMode || readingStatic_)
        return;
    // Whatever happens on the way, the bus is given back and scanning resumes.
    struct Finish {
        SbsMonitor &m;
        // The bus is held busy from the moment Finish is built until its destructor releases it.
        CommBusyHold busy{m.state_};
        ~Finish()
        {
            // Pending events run before the timer restarts and before the bus is released. The
            // timer restarts only if ScanMode is still 1 at that point.
            m.state_.clock->processPending(QEventLoop::AllEvents);
            if (m.state_.ScanMode == 1 && m.tmrScan_)
                m.tmrScan_->start();
            busy.release();
            m.readingStatic_ = false;
        }
    };
    readingStatic_ = true;
    // The timer is stopped before the bus is taken, so no scan tick competes with these reads.
    if (tmrScan_)
        tmrScan_->stop();
    Finish finish{*this};

    FlexGrid *g = gSBS[2];
    // All values are cleared first, so a row whose read fails shows blank rather than an old
    // value.
    for (int r = 1; r <= kStaticRows; ++r)
        g->setTextMatrix(r, 1, QString());
    const auto &rows = StaticDataTable();
    for (int r = 1; r <= kStaticRows; ++r) {
        const StaticRow &row = rows[r - 1];
        if (row.kind == StaticKind::Block) {
            QString hex;
            // Here a status of zero counts as success.
            if (bus_.CommReadBlock(quint8(row.command), hex) == 0)
                g->setTextMatrix(r, 1, BlockText(hex));
        } else {
            quint8 high = 0, low = 0;
            if (bus_.CommReadWordRetry(quint8(row.command), high, low) == 0)
                g->setTextMatrix(r, 1, StaticWordText(row.kind, high, low));
        }
        // Row 1's unit depends on CapacityModeMw and is refreshed on every read, so it follows a
        // change of capacity mode.
        if (r == 1) {
            g->setTextMatrix(1, 2, CapacityUnit(shared_.CapacityModeMw));
            g->setCol(1);
        }
        // Events are processed between rows but not after the last one; Finish's destructor does
        // that.
        if (r < kStaticRows)
            state_.clock->processPending(QEventLoop::AllEvents);
    }
}

bool SbsMonitor::calibrationPageActive() const { return shared_.CalibrationPageActive; }

bool SbsMonitor::scanTicked(int entry) const
{
    // Entries outside 0..kSbsScanEntries-1 count as unticked instead of indexing past the array.
    return entry >= 0 && entry < kSbsScanEntries && chkSbsScan[entry]->isChecked();
}

bool SbsMonitor::logTicked(int entry) const
{
    return entry >= 0 && entry < kSbsScanEntries && chkSbsLog[entry]->isChecked();
}

// Unlike scanTicked, this takes the entry unchecked, so callers must pass a valid index.
void SbsMonitor::tickScan(int entry) { chkSbsScan[entry]->setChecked(true); }

void SbsMonitor::tickLog(int entry) { chkSbsLog[entry]->setChecked(true); }

void SbsMonitor::setStatusCaptions(const QString &battery, const QString &pack)
{
    lblBatteryStatus->setText(battery);
    lblPackStatus->setText(pack);
}

// isHidden() reports only an explicit hide of the page itself, so this stays true while the page
// is shown, even when its parent window is not on screen.
bool SbsMonitor::sbsPageVisible() const { return !page_->isHidden(); }

// Indexes outside 0..2 give nullptr, which callers must check for.
FlexGrid *SbsMonitor::sbsGrid(int index) { return index >= 0 && index < 3 ? gSBS[index] : nullptr; }

// Each forwarding call below does nothing while its hook is unset, so the scan loop may report
// before the window has installed its hooks.
void SbsMonitor::setPanelText(int panel, const QString &text)
{
    if (hooks_.setPanelText)
        hooks_.setPanelText(panel, text);
}

void SbsMonitor::setCalMeasTemperature(const QString &text)
{
    if (hooks_.setCalMeasTemperature)
        hooks_.setCalMeasTemperature(text);
}

void SbsMonitor::setCalMeasVoltage(const QString &text)
{
    if (hooks_.setCalMeasVoltage)
        hooks_.setCalMeasVoltage(text);
}

void SbsMonitor::setCalMeasCurrent(const QString &text)
{
    if (hooks_.setCalMeasCurrent)
        hooks_.setCalMeasCurrent(text);
}

void SbsMonitor::setFuelLevelVisible(bool visible)
{
    if (hooks_.setFuelLevelVisible)
        hooks_.setFuelLevelVisible(visible);
}

void SbsMonitor::showFuelLevel(const QString &text, float level)
{
    if (hooks_.showFuelLevel)
        hooks_.showFuelLevel(text, level);
}

bool SbsMonitor::autoCycleOn() const { return state_.AutoCycleOn; }

// The five values are passed by reference so the hook can update them for the next scan.
void SbsMonitor::CheckAutoCycle(qint32 &lastBatteryStatus, qint32 &lastFcc, qint32 &lastRemCap,
                                qint32 &lastVoltage, qint32 &lastCurrent)
{
    if (hooks_.checkAutoCycle)
        hooks_.checkAutoCycle(lastBatteryStatus, lastFcc, lastRemCap, lastVoltage, lastCurrent);
}
