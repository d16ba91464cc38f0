/*
 * Dialog that measures the PC board offset and stores it in data flash. Start runs one or eight
 * passes, each sampling the external and then the internal offset 64 times through DoOffsetCal. It
 * adds up the sums, derives the offset, and writes it as a signed byte with read-back. The
 * running_ flag, set by Running for each handler, makes reject() ignore closing until that handler
 * ends. The Ext and Int buttons, hidden at construction, each take one 64-sample measurement.
 */
#include "frm_calc_board_offset.h"

#include "app_state.h"
#include "bus.h"
#include "cal_arithmetic.h"
#include "cal_constants.h"
#include "cal_write.h"
#include "calibration_host.h"
#include "delay.h"
#include "dialogs.h"
#include "flash_codec.h"
#include "long_operation.h"
#include "twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

QPushButton *addButton(QWidget *parent, const char *name, const char *caption, int left, int top)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons are 1095 x 375 twips; the column at left 4680 steps 480 twips per button, from top
    // 120 to 2520.
    b->setGeometry(TwipsRect(left, top, 1095, 375));
    return b;
}

QProgressBar *addBar(QWidget *parent, const char *name, int top)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setGeometry(TwipsRect(240, top, 3615, 255));
    bar->hide();
    return bar;
}

// Marks the dialog as measuring for one handler, however it ends.
struct Running {
    // Refers to the dialog's running_ and clears it in the destructor, so an early return still
    // lets the dialog close.
    bool &flag;
    explicit Running(bool &f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

} // namespace

frmCalcBoardOffset::frmCalcBoardOffset(CalLink link, const CalTable &table, QWidget *parent)
    : QDialog(parent), link_(link), table_(table)
{
    setObjectName(QStringLiteral("frmCalcBoardOffset"));
    setWindowTitle(QStringLiteral("Calculate PC Board Offset"));
    // Fixed size from a twip rectangle, so the dialog follows the twips conversion but cannot be
    // resized.
    setFixedSize(TwipsRect(0, 0, 6000, 4200).size());

    fraAccuracy = new QGroupBox(QStringLiteral("Accuracy Selection"), this);
    fraAccuracy->setObjectName(QStringLiteral("fraAccuracy"));
    fraAccuracy->setGeometry(TwipsRect(120, 120, 4200, 1095));
    OptSpeed[0] = new QRadioButton(QStringLiteral("Quick Method (approx 40 seconds)"), fraAccuracy);
    OptSpeed[1] =
        new QRadioButton(QStringLiteral("Complete Method (approx 6 minutes)"), fraAccuracy);
    for (int i = 0; i < 2; ++i) {
        OptSpeed[i]->setObjectName(QStringLiteral("OptSpeed(%1)").arg(i));
        OptSpeed[i]->setGeometry(TwipsRect(240, 300 + 360 * i, 3840, 315));
    }
    // Quick is the default, giving one pass.
    OptSpeed[0]->setChecked(true);

    cmdCalcBoardOffset = addButton(this, "cmdCalcBoardOffset", "Start", 4680, 120);
    cmdClose = addButton(this, "cmdClose", "Close", 4680, 600);
    cmdNotes = addButton(this, "cmdNotes", "Notes", 4680, 1080);
    cmdCancel = addButton(this, "cmdCancel", "Cancel", 4680, 1560);
    cmdDoBdOffset[0] = addButton(this, "cmdDoBdOffset(0)", "Ext", 4680, 2040);
    cmdDoBdOffset[1] = addButton(this, "cmdDoBdOffset(1)", "Int", 4680, 2520);
    for (QPushButton *hidden : {cmdCancel, cmdDoBdOffset[0], cmdDoBdOffset[1]})
        hidden->hide();

    static const char *const captions[4] = {"Calculating external offset",
                                            "Calculating internal offset",
                                            "Writing offset value to flash", "Done"};
    // Labels 0..3 are step captions at tops 1440, 1800, 2160 and 2520; labels 4 and 5 show counts
    // beside captions 0 and 1, ending at 3300 + 2580 = 5880, 120 twips inside the 6000 width.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblOffset(%1)").arg(i));
        if (i < 4) {
            label->setText(QString::fromLatin1(captions[i]));
            label->setGeometry(TwipsRect(240, 1440 + 360 * i, 3000, 315));
            label->hide();
        } else {
            // Up to the right margin: a count of 64 samples has up to 7 digits
            // and a sign.
            label->setGeometry(TwipsRect(3300, 1440 + 360 * (i - 4), 2580, 315));
        }
        lblOffset[i] = label;
    }
    pbExtOffset = addBar(this, "pbExtOffset", 3000);
    // Both bars share one place at top 3000, below the last caption (2520 + 315 = 2835); a run
    // shows only one of them at a time.
    pbIntOffset = addBar(this, "pbIntOffset", 3000);

    connect(cmdCalcBoardOffset, &QPushButton::clicked, this,
            &frmCalcBoardOffset::cmdCalcBoardOffset_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmCalcBoardOffset::cmdClose_Click);
    connect(cmdNotes, &QPushButton::clicked, this, &frmCalcBoardOffset::cmdNotes_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCalcBoardOffset::cmdCancel_Click);
    for (int i = 0; i < 2; ++i)
        connect(cmdDoBdOffset[i], &QPushButton::clicked, this,
                [this, i] { cmdDoBdOffset_Click(i); });
}

void frmCalcBoardOffset::setBold(QLabel *label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

ProgressFn frmCalcBoardOffset::progressOf(QProgressBar *bar)
{
    // The closure holds only the bar pointer, so it must not outlive the dialog.
    return [bar](int value) { bar->setValue(value); };
}

void frmCalcBoardOffset::cmdCalcBoardOffset_Click()
{
    AppState &state = link_.bus.state();
    // Another long operation owns the guard, so the click does nothing.
    const OperationGuard guard(state, Operation::BoardOffset);
    if (!guard)
        return;
    const Running running(running_);
    cmdCalcBoardOffset->setEnabled(false);
    cmdClose->setEnabled(false);
    lblOffset[4]->clear();
    lblOffset[5]->clear();
    for (int i = 0; i <= 3; ++i)
        lblOffset[i]->hide();
    // Quick gives 1 pass and Complete gives 8, each pass taking 64 external and 64 internal
    // samples.
    const int passes = OptSpeed[0]->isChecked() ? 1 : 8;

    // A timed-out sampling ends the run: its message is the only report.
    auto stop = [this] {
        pbExtOffset->hide();
        pbIntOffset->hide();
        cmdCalcBoardOffset->setEnabled(true);
        cmdClose->setEnabled(true);
    };

    qint32 externalTotal = 0;
    qint32 internalTotal = 0;
    qint32 offset = 0;
    bool cancelled = false;
    // CommBusy is not held during sampling; it is taken only before the write.
    CommBusyHold hold(state, false);
    for (int pass = 1; pass <= passes && !cancelled; ++pass) {
        setBold(lblOffset[0], false);
        lblOffset[0]->show();
        lblOffset[1]->hide();
        pbExtOffset->show();
        pbIntOffset->hide();
        qint32 externalSum = 0;
        // On failure stop() restores the buttons and the function returns; the guard, the running
        // flag and the hold then end in their destructors, and no Done line is shown.
        if (!DoOffsetCal(link_, true, 64, externalSum, adOffset_, progressOf(pbExtOffset)))
            return stop();
        // Cancel is seen only here and after the internal sampling, once a whole 64-sample
        // sampling has returned.
        if (CancelPressed) {
            cancelled = true;
            break;
        }
        lblOffset[4]->setText(QStringLiteral("Count=") + QString::number(externalSum));
        externalTotal += externalSum;
        setBold(lblOffset[0], true);
        setBold(lblOffset[1], false);
        lblOffset[1]->show();
        pbExtOffset->hide();
        pbIntOffset->show();

        qint32 internalSum = 0;
        if (!DoOffsetCal(link_, false, 64, internalSum, adOffset_, progressOf(pbIntOffset)))
            return stop();
        if (CancelPressed) {
            cancelled = true;
            break;
        }
        lblOffset[5]->setText(QStringLiteral("Count=") + QString::number(internalSum));
        internalTotal += internalSum;
        setBold(lblOffset[1], true);
        pbIntOffset->hide();
    }

    if (!cancelled) {
        // Only reached after every pass has finished; a cancelled run keeps offset 0 and writes
        // nothing.
        offset = BoardOffset(externalTotal, internalTotal, passes);
        lblOffset[2]->show();
        // Half a second passes before taking CommBusy and stopping the scan, then 0.2 s more
        // before the write.
        Delay(0.5f, *state.clock);
        hold.take();
        link_.host.SetScanTimer(false);
        Delay(0.2f, *state.clock);
        const QString text = QString::number(offset);
        CalReadBack back;
        // An offset a signed byte cannot hold is not written at all.
        if (BoardOffsetInRange(offset) &&
            WriteCalConstant(link_, table_, CalBoardOffset, FlashSigned8, text, back)) {
            // The cell shows the text read back from the gauge.
            ShowCalResult(link_, table_, CalBoardOffset, back.text, back);
        } else {
            link_.dialogs.tell(this, QStringLiteral("Board offset writing error. Offset may be too "
                                                    "large due to current flow. Check power "
                                                    "connections."));
        }
    }

    hold.release();
    // The scan timer comes back only when ScanMode is 1, also after a cancelled run that never
    // stopped it.
    if (state.ScanMode == 1)
        link_.host.SetScanTimer(true);
    setBold(lblOffset[2], true);
    // After a cancel this reads "Done - PCB Offset = 0".
    lblOffset[3]->setText(QStringLiteral("Done - PCB Offset = ") + QString::number(offset));
    lblOffset[3]->show();
    cmdCalcBoardOffset->setEnabled(true);
    cmdClose->setEnabled(true);
    if (CancelPressed) {
        // Running is still in scope here, so the flag is cleared by hand; otherwise the reject()
        // override would ignore the close.
        running_ = false;
        reject();
    }
}

void frmCalcBoardOffset::cmdClose_Click() { reject(); }

void frmCalcBoardOffset::reject()
{
    // Escape and the title-bar close wait for a running measurement.
    if (!running_)
        QDialog::reject();
}

QString frmCalcBoardOffset::NotesText()
{
    return QStringLiteral(
        "This calibration is only accurate if absolutely no current flows through the sense "
        "resistor, so in general it cannot be done on a battery pack unless a solid short can be "
        "placed across the sense resistor. The current drawn by the device itself flows through "
        "the sense resistor and causes a board offset error. The recommended method is a module "
        "powered from Pack+ and Pack- with the cells not present. The alternative is to power the "
        "module from the cells only, but connect the most negative node of the battery stack to "
        "Pack- instead of Batt-, so that no current flows in the sense resistor.");
}

void frmCalcBoardOffset::cmdNotes_Click() { link_.dialogs.tell(this, NotesText()); }

void frmCalcBoardOffset::cmdCancel_Click()
{
    // Only sets the flag; the run loop reads it after its current sampling ends.
    CancelPressed = true;
    cmdCancel->setEnabled(false);
}

void frmCalcBoardOffset::cmdDoBdOffset_Click(int Index)
{
    // Only 0 (external) and 1 (internal) are valid.
    if (Index < 0 || Index > 1)
        return;
    const OperationGuard guard(link_.bus.state(), Operation::MeasureOffset);
    if (!guard)
        return;
    const Running running(running_);
    pbExtOffset->show();
    pbIntOffset->show();
    const bool external = Index == 0;
    // The sum is kept in sum_ and shown as a bare number in label 4 or 5, without the "Count="
    // prefix the run uses; only the chosen bar receives progress.
    if (DoOffsetCal(link_, external, 64, sum_, adOffset_,
                    progressOf(external ? pbExtOffset : pbIntOffset)))
        lblOffset[external ? 4 : 5]->setText(QString::number(sum_));
}
