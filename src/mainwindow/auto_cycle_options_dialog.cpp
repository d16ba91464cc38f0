/*
 * Builds the "Auto Cycling Setup" dialog: two groups of radio buttons choose what triggers
 * charging and discharging, and three line edits hold the trigger levels. The constructor lays out
 * the widgets and then calls Form_Load, which copies the stored modes and levels from the shared
 * AppState into the controls. Command1_Click copies the controls back into AppState, writes them
 * with WriteAutoCycleSettings and accepts the dialog. Slot 1 of txtAutoCycle is never created and
 * every use here skips it.
 */
#include "auto_cycle_options_dialog.h"

#include "app_state.h"
#include "auto_cycle.h"
#include "helpers.h"
#include "numbers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// A typed value beyond the range of a 32-bit float is stored as its limit.
float singleOf(const QString &text)
{
    // The bound is kept as a double so the clamp happens before narrowing: typed "1e40" becomes
    // the float maximum and "-1e40" its negative, instead of an out-of-range conversion.
    const double limit = double(std::numeric_limits<float>::max());
    return float(qBound(-limit, Val(text), limit));
}

// The label has no parent here; adding it to a layout below gives it one.
QLabel *unitLabel(const char *text) { return new QLabel(QString::fromLatin1(text)); }

} // namespace

AutoCycleOptionsDialog::AutoCycleOptionsDialog(AppState &state, QWidget *parent)
    : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("frmAutoCycleOptions"));
    setWindowTitle(QStringLiteral("Auto Cycling Setup"));

    // Slot 1 stays nullptr; only slots 0, 2 and 3 are created and used.
    for (size_t i = 0; i < txtAutoCycle.size(); ++i) {
        if (i == 1)
            continue;
        txtAutoCycle[i] = new QLineEdit;
        txtAutoCycle[i]->setObjectName(QStringLiteral("txtAutoCycle_%1").arg(i));
    }

    // Widgets added to the grid become children of the group box, so the dialog owns and deletes
    // them.
    auto *charge = new QGroupBox(QStringLiteral("MX5530 E2 VCC line will go LOW when:"));
    Option1[0] = new QRadioButton(QStringLiteral("Relative State of Charge drops below"));
    Option1[1] = new QRadioButton(QStringLiteral("Battery Voltage drops below"));
    auto *chargeGrid = new QGridLayout(charge);
    chargeGrid->addWidget(Option1[0], 0, 0);
    chargeGrid->addWidget(txtAutoCycle[0], 0, 1);
    chargeGrid->addWidget(unitLabel("%"), 0, 2);
    chargeGrid->addWidget(Option1[1], 1, 0);
    chargeGrid->addWidget(txtAutoCycle[2], 1, 1);
    chargeGrid->addWidget(unitLabel("mV"), 1, 2);

    auto *discharge = new QGroupBox(QStringLiteral("MX5530 E2 VCC line will go HIGH when:"));
    Option2[0] = new QRadioButton(QStringLiteral("Relative State of Charge rises above"));
    Option2[1] = new QRadioButton(QStringLiteral("Valid Charge Termination is detected"));
    auto *dischargeGrid = new QGridLayout(discharge);
    dischargeGrid->addWidget(Option2[0], 0, 0);
    dischargeGrid->addWidget(txtAutoCycle[3], 0, 1);
    dischargeGrid->addWidget(unitLabel("%"), 0, 2);
    // The termination option has no value field, so it spans all three columns.
    dischargeGrid->addWidget(Option2[1], 1, 0, 1, 3);

    for (size_t i = 0; i < 2; ++i) {
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
    }

    auto *note = new QLabel(QStringLiteral(
        "The MX5530 E2 VCC terminal should be connected to a transistor/FET switch or relay "
        "which will connect your load to the battery pack when the signal is HIGH (+5V). Your "
        "charger should be connected to the battery pack when the signal is LOW (0V)."));
    note->setWordWrap(true);

    Command1 = new QPushButton(QStringLiteral("OK"));
    Command1->setObjectName(QStringLiteral("Command1"));
    // Being the default button, Enter in any line edit presses OK.
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &AutoCycleOptionsDialog::Command1_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Conditions to start charging")));
    layout->addWidget(charge);
    layout->addWidget(new QLabel(QStringLiteral("Conditions to start discharging")));
    layout->addWidget(discharge);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // Runs after the layout is complete, so the size taken in Form_Load covers every widget.
    Form_Load();
}

void AutoCycleOptionsDialog::Form_Load()
{
    // The final size is set first so that MidScreen is given the size the dialog will show at.
    adjustSize();
    MidScreen(this);
    // A stored mode that names no option button leaves the pair unselected.
    if (state_.ChgTrigMode >= 0 && state_.ChgTrigMode < 2)
        Option1[size_t(state_.ChgTrigMode)]->setChecked(true);
    if (state_.DsgTrigMode >= 0 && state_.DsgTrigMode < 2)
        Option2[size_t(state_.DsgTrigMode)]->setChecked(true);
    // The stored floats are shown through SngText; index 0 and 3 are the percentages, index 2 the
    // voltage.
    txtAutoCycle[0]->setText(SngText(state_.ChgTrigCapacity));
    txtAutoCycle[3]->setText(SngText(state_.DsgTrigCapacity));
    txtAutoCycle[2]->setText(SngText(state_.ChgTrigVoltage));
}

void AutoCycleOptionsDialog::Command1_Click()
{
    state_.ChgTrigCapacity = singleOf(txtAutoCycle[0]->text());
    state_.ChgTrigVoltage = singleOf(txtAutoCycle[2]->text());
    state_.DsgTrigCapacity = singleOf(txtAutoCycle[3]->text());
    // If neither button of a pair is checked (a stored mode outside 0..1 that the user left
    // alone), the stored mode is kept unchanged.
    if (Option1[0]->isChecked())
        state_.ChgTrigMode = 0;
    else if (Option1[1]->isChecked())
        state_.ChgTrigMode = 1;
    if (Option2[0]->isChecked())
        state_.DsgTrigMode = 0;
    else if (Option2[1]->isChecked())
        state_.DsgTrigMode = 1;
    // The settings are written on every OK, even when nothing was edited.
    WriteAutoCycleSettings(state_);
    accept();
}
