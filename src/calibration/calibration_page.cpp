/*
 * Builds the Calibration page from twip-positioned Qt widgets and connects its buttons. Each Start
 * click hands the CalibrationFrame created in attach() a lambda. That lambda runs the matching
 * calibration with the page's CalTable and with closures over its entry boxes. The frame then
 * drives the page back through the CalPageControls overrides, which map a CalKind to its progress
 * bar and tick. An event filter on two entry boxes selects their text on focus, and the Seal
 * button only emits sealClicked.
 */
#include "calibration_page.h"

#include "bus.h"
#include "current_calibration.h"
#include "helpers.h"
#include "offset_calibration.h"
#include "twips.h"
#include "vltg_temp_calibration.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Row height in twips, shared by boxes, buttons and labels; the 255-twip progress bars sit 60
// twips lower so they centre on it ((375 - 255) / 2 = 60).
constexpr int kRowHeight = 375;
constexpr int kFrameLeft = 240;
// Frames span 240..10140 twips; inside each, the tick at 9540 with width 360 ends exactly at 9900,
// the frame's width.
constexpr int kFrameWidth = 9900;

QPixmap CheckMark(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Green stroke a seventh of the side thick, with round caps and joins; the path's points are
    // fractions of the side, so the mark scales with the label it is drawn for.
    QPen pen(QColor(0x00, 0xA0, 0x00), size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(size * 0.15, size * 0.55);
    path.lineTo(size * 0.40, size * 0.80);
    path.lineTo(size * 0.85, size * 0.20);
    p.drawPath(path);
    return pix;
}

QGroupBox *addFrame(QWidget *page, const QString &name, const QString &caption, int top, int height)
{
    auto *frame = new QGroupBox(caption, page);
    frame->setObjectName(name);
    frame->setGeometry(TwipsRect(kFrameLeft, top, kFrameWidth, height));
    return frame;
}

// With width 0 the label is as wide as its text needs, but always one row tall.
QLabel *addLabel(QWidget *frame, const QString &text, int left, int top, int width = 0)
{
    auto *label = new QLabel(text, frame);
    if (width > 0)
        label->setGeometry(TwipsRect(left, top, width, kRowHeight));
    else {
        label->move(TwipsToPixels(left), TwipsToPixels(top));
        label->adjustSize();
        label->resize(label->width(), TwipsToPixels(kRowHeight));
    }
    return label;
}

QLineEdit *addBox(QWidget *frame, const QString &name, int left, int top, bool readOnly)
{
    auto *box = new QLineEdit(frame);
    box->setObjectName(name);
    box->setGeometry(TwipsRect(left, top, 1215, kRowHeight));
    box->setAlignment(Qt::AlignRight);
    // Read-outs that the scan fills cannot take focus; typed boxes accept at most 5 characters,
    // e.g. "-2000".
    if (readOnly) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    } else {
        box->setMaxLength(5);
    }
    return box;
}

// A captioned box with its unit: "Measured voltage [____] mV".
QLineEdit *addEntry(QWidget *frame, const QString &name, const QString &caption,
                    const QString &unit, int left, int top, bool readOnly)
{
    // With left 240: caption 240..3540, box 3600..4815, unit 4875..5325, each gap 60 twips.
    addLabel(frame, caption, left, top, 3300);
    QLineEdit *box = addBox(frame, name, left + 3360, top, readOnly);
    addLabel(frame, unit, left + 4635, top, 450);
    return box;
}

QPushButton *addStart(QWidget *frame, const QString &name, int top)
{
    auto *button = new QPushButton(QStringLiteral("Start"), frame);
    button->setObjectName(name);
    button->setGeometry(TwipsRect(8280, top, 1215, kRowHeight));
    return button;
}

QProgressBar *addProgress(QWidget *frame, const QString &name, int top)
{
    auto *bar = new QProgressBar(frame);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setGeometry(TwipsRect(4920, top, 3135, 255));
    // Hidden until the frame shows it for a run.
    bar->hide();
    return bar;
}

QLabel *addTick(QWidget *frame, const QString &name, int top)
{
    auto *mark = new QLabel(frame);
    mark->setObjectName(name);
    mark->setGeometry(TwipsRect(9540, top, 360, 360));
    // Drawn at the label's pixel height, so the tick fills its 360-twip square whatever the twips
    // conversion gives.
    mark->setPixmap(CheckMark(mark->height()));
    mark->hide();
    return mark;
}

} // namespace

CalibrationPage::CalibrationPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picCalibration"));
    setAutoFillBackground(true);

    // ---- Offset Calibration
    QGroupBox *f = addFrame(this, QStringLiteral("fraOffsetCal"),
                            QStringLiteral("Offset Calibration"), 120, 1095);
    // Stored by CalKind value, not in page order: Offset is 0, Current 1, VltgTemp 2, though the
    // Current frame is built last.
    fraCal[int(CalKind::Offset)] = f;
    addLabel(f, QStringLiteral("Insure no load current is flowing"), 240, 420);
    cmdOffsetCal = addStart(f, QStringLiteral("cmdOffsetCal"), 420);
    prgOffsetCal = addProgress(f, QStringLiteral("prgOffsetCal"), 480);
    imgOffsetCal = addTick(f, QStringLiteral("imgOffsetCal"), 420);

    // ---- Voltage and Temperature Calibration
    f = addFrame(this, QStringLiteral("fraVltgTempCal"),
                 QStringLiteral("Voltage and Temperature Calibration"), 1395, 3375);
    // Frames stack with 180-twip gaps: the first ends at 120 + 1095 = 1215, this one runs
    // 1395..4770, and the next starts at 4950.
    fraCal[int(CalKind::VltgTemp)] = f;
    addLabel(f, QStringLiteral("Insure that battery voltage is stable and  no current is flowing"),
             240, 360);
    txtCalMeasVoltage =
        addEntry(f, QStringLiteral("txtCalMeasVoltage"), QStringLiteral("Measured voltage"),
                 QStringLiteral("mV"), 240, 840, true);
    txtVoltage = addEntry(f, QStringLiteral("txtVoltage"), QStringLiteral("Enter actual voltage"),
                          QStringLiteral("mV"), 240, 1320, false);
    txtCalMeasTemperature =
        addEntry(f, QStringLiteral("txtCalMeasTemperature"), QStringLiteral("Measured temperature"),
                 QStringLiteral("\u00B0C"), 240, 1800, true);
    txtTemperature =
        addEntry(f, QStringLiteral("txtTemperature"), QStringLiteral("Enter actual temperature"),
                 QStringLiteral("\u00B0C"), 240, 2280, false);
    chkTemperatureOnly = new QCheckBox(QStringLiteral("Calibrate Temperature Only"), f);
    chkTemperatureOnly->setObjectName(QStringLiteral("chkTemperatureOnly"));
    chkTemperatureOnly->setGeometry(TwipsRect(240, 2820, 3600, kRowHeight));
    cmdVltgTempCal = addStart(f, QStringLiteral("cmdVltgTempCal"), 2820);
    prgVltgTempCal = addProgress(f, QStringLiteral("prgVltgTempCal"), 2880);
    imgVltgTempCal = addTick(f, QStringLiteral("imgVltgTempCal"), 2820);

    // ---- Current Calibration
    f = addFrame(this, QStringLiteral("fraCurrentCal"), QStringLiteral("Current Calibration"), 4950,
                 2415);
    fraCal[int(CalKind::Current)] = f;
    addLabel(f, QStringLiteral("Apply a 2 Ampere discharge load"), 240, 360);
    txtCalMeasCurrent =
        addEntry(f, QStringLiteral("txtCalMeasCurrent"), QStringLiteral("Measured current"),
                 QStringLiteral("mA"), 240, 840, true);
    txtCurrent = addEntry(f, QStringLiteral("txtCurrent"),
                          QStringLiteral("Enter actual current (as negative)"),
                          QStringLiteral("mA"), 240, 1320, false);
    cmdCurrentCal = addStart(f, QStringLiteral("cmdCurrentCal"), 1860);
    prgCurrentCal = addProgress(f, QStringLiteral("prgCurrentCal"), 1920);
    imgCurrentCal = addTick(f, QStringLiteral("imgCurrentCal"), 1860);

    // Not in a frame and not among the Start buttons, so a run does not disable it; it sits below
    // the last frame, which ends at 4950 + 2415 = 7365.
    cmdSeal = new QPushButton(QStringLiteral("Seal"), this);
    cmdSeal->setObjectName(QStringLiteral("cmdSeal"));
    cmdSeal->setGeometry(TwipsRect(8520, 7620, 1215, kRowHeight));

    connect(cmdOffsetCal, &QPushButton::clicked, this, &CalibrationPage::cmdOffsetCal_Click);
    connect(cmdCurrentCal, &QPushButton::clicked, this, &CalibrationPage::cmdCurrentCal_Click);
    connect(cmdVltgTempCal, &QPushButton::clicked, this, &CalibrationPage::cmdVltgTempCal_Click);
    // Only txtCurrent and txtTemperature select their text on focus.
    txtCurrent->installEventFilter(this);
    txtTemperature->installEventFilter(this);
    connect(cmdSeal, &QPushButton::clicked, this, &CalibrationPage::sealClicked);
}

CalibrationPage::~CalibrationPage() = default;

void CalibrationPage::attach(Bus &bus, Dialogs &dialogs, CalibrationHost &host)
{
    // Replaces any earlier frame; until this runs, the three Start handlers return without doing
    // anything.
    frame_ = std::make_unique<CalibrationFrame>(CalLink{bus, dialogs, host}, *this);
}

void CalibrationPage::HideSealButton() { cmdSeal->hide(); }

void CalibrationPage::HideCompletionMarks()
{
    for (QLabel *mark : {imgCurrentCal, imgOffsetCal, imgVltgTempCal})
        mark->hide();
}

void CalibrationPage::setCalMeasTemperature(const QString &text)
{
    txtCalMeasTemperature->setText(text);
}

void CalibrationPage::setCalMeasVoltage(const QString &text) { txtCalMeasVoltage->setText(text); }

void CalibrationPage::setCalMeasCurrent(const QString &text) { txtCalMeasCurrent->setText(text); }

void CalibrationPage::cmdOffsetCal_Click()
{
    // No frame before attach(), so the click is dropped.
    if (!frame_)
        return;
    // A refused run has either shown its own message or changed nothing, so the result is not used
    // here.
    frame_->Run(kOffsetCalSetup, [this](const ProgressFn &progress) {
        return RunOffsetCalibration(frame_->link(), table, progress);
    });
}

namespace {
CalEntry EntryOf(QLineEdit *box)
{
    // The closures hold the box pointer, so the calibration reads and writes the box's text at the
    // moment it calls them, after the frame's pause.
    return {[box] { return box->text(); }, [box](const QString &text) { box->setText(text); }};
}
} // namespace

void CalibrationPage::cmdCurrentCal_Click()
{
    if (!frame_)
        return;
    frame_->Run(kCurrentCalSetup, [this](const ProgressFn &progress) {
        return RunCurrentCalibration(frame_->link(), table, EntryOf(txtCurrent), progress);
    });
}

void CalibrationPage::cmdVltgTempCal_Click()
{
    if (!frame_)
        return;
    frame_->Run(kVltgTempCalSetup, [this](const ProgressFn &progress) {
        // Built inside the steps, so the check box is read after the frame's pause, not at the
        // click.
        const VltgTempEntries entries{EntryOf(txtVoltage), EntryOf(txtTemperature),
                                      chkTemperatureOnly->isChecked()};
        return RunVltgTempCalibration(frame_->link(), table, entries, progress);
    });
}

void CalibrationPage::txtCurrent_GotFocus() { SelectAllText(txtCurrent); }

void CalibrationPage::txtTemperature_GotFocus() { SelectAllText(txtTemperature); }

bool CalibrationPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // After a click has placed the cursor.
        if (watched == txtCurrent)
            QTimer::singleShot(0, this, [this] { txtCurrent_GotFocus(); });
        else if (watched == txtTemperature)
            QTimer::singleShot(0, this, [this] { txtTemperature_GotFocus(); });
    }
    // Returns the base result, so the box still receives the focus event itself.
    return QWidget::eventFilter(watched, event);
}

QProgressBar *CalibrationPage::progressBar(CalKind kind) const
{
    // Maps a kind to its bar; a value outside the three enumerators gives null.
    switch (kind) {
    case CalKind::Offset:
        return prgOffsetCal;
    case CalKind::Current:
        return prgCurrentCal;
    case CalKind::VltgTemp:
        return prgVltgTempCal;
    }
    return nullptr;
}

QLabel *CalibrationPage::tick(CalKind kind) const
{
    switch (kind) {
    case CalKind::Offset:
        return imgOffsetCal;
    case CalKind::Current:
        return imgCurrentCal;
    case CalKind::VltgTemp:
        return imgVltgTempCal;
    }
    return nullptr;
}

void CalibrationPage::setProgressVisible(CalKind kind, bool visible)
{
    progressBar(kind)->setVisible(visible);
}

// Value is on the 0..100 scale that addProgress set.
void CalibrationPage::setProgress(CalKind kind, int value) { progressBar(kind)->setValue(value); }

void CalibrationPage::setTickVisible(CalKind kind, bool visible)
{
    tick(kind)->setVisible(visible);
}

void CalibrationPage::setStartButtonsEnabled(bool enabled)
{
    // All three are switched together, so no second calibration can start while one runs; cmdSeal
    // is not touched.
    for (QPushButton *b : {cmdVltgTempCal, cmdOffsetCal, cmdCurrentCal})
        b->setEnabled(enabled);
}
