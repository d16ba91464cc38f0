/*
 * Builds the System page: four group boxes holding the nine limit rows, the module enables, the
 * miscellaneous checks with the starting serial number, and the four test-mode buttons, all placed
 * in twips. SyncTestConfig copies between these widgets and the AppState fields in either
 * direction. Every control's change handler ends in controlChanged, which copies form to state
 * unless UpdatingTestControls is set, so filling the form from state never writes half-filled
 * values back. Both directions end by emitting resultsHeaderRequested with the mode number. An
 * event filter on the limit boxes selects their text on focus and moves Enter between rows.
 */
#include "system_page.h"

#include "app_state.h"
#include "helpers.h"
#include "numbers.h"
#include "twips.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// For example, Indexed("txtLimit", 3) gives "txtLimit(3)".
QString Indexed(const char *name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

struct LimitCaption {
    const char *name;
    const char *unit;
};
// Entries are in row order and must stay in the same order as the member list in LimitText, since
// both are indexed by the same row number.
const LimitCaption kLimitCaptions[SystemPage::kLimitRows] = {
    {"Minimum Battery Voltage", "V"},
    {"Maximum Battery Voltage", "V"},
    {"Maximum Charge Current", "A"},
    {"Maximum Discharge Current", "A"},
    {"Minimum Vcc Pass Voltage", "V"},
    {"Maximum Vcc Pass Voltage", "V"},
    {"Minimum Icc Pass Current", "uV"},
    {"Maximum Icc Pass Current", "uV"},
    {"Test Voltage", "V"},
};

// The configuration text behind each limit box.
QString &LimitText(AppState &s, int i)
{
    // The reference returned lets SyncTestConfig both read a limit and assign it through the same
    // row index.
    QString TestConfiguration::*const fields[SystemPage::kLimitRows] = {
        &TestConfiguration::MinBatteryVoltage, &TestConfiguration::MaxBatteryVoltage,
        &TestConfiguration::MaxChargeCurrent,  &TestConfiguration::MaxDischargeCurrent,
        &TestConfiguration::MinVccPassVoltage, &TestConfiguration::MaxVccPassVoltage,
        &TestConfiguration::MinIccPassCurrent, &TestConfiguration::MaxIccPassCurrent,
        &TestConfiguration::TestVoltage};
    return s.*fields[i];
}

// Vertical pitch of the limit rows and of the module check boxes, in twips.
constexpr int kRowHeight = 480;

} // namespace

SystemPage::SystemPage(AppState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("picSystem"));
    setAutoFillBackground(true);

    static const char *captions[4] = {"TEST CONFIGURATION", "ENABLE MODULE", "MISCELLANEOUS",
                                      "TEST MODE"};
    static const QRect frames[4] = {
        TwipsRect(120, 120, 6240, 4920), TwipsRect(6480, 120, 3815, 2520),
        TwipsRect(6480, 2760, 3815, 3480), TwipsRect(120, 5160, 6240, 1080)};
    for (int i = 0; i < 4; ++i) {
        fraSystem[i] = new QGroupBox(QString::fromLatin1(captions[i]), this);
        fraSystem[i]->setObjectName(Indexed("fraSystem", i));
        fraSystem[i]->setGeometry(frames[i]);
        fraSystem[i]->setAutoFillBackground(true);
    }

    // Row 8 (the test voltage) on top, then rows 0 to 7.
    for (int i = 0; i < kLimitRows; ++i) {
        const int line = i == kTestVoltageRow ? 0 : i + 1;
        const int top = 360 + line * kRowHeight;
        // Placeholder captions; SetLimitLabels puts the real names and units in.
        lblLimitName[i] = new QLabel(QStringLiteral("limit label"), fraSystem[0]);
        lblLimitName[i]->setObjectName(Indexed("lblLimitName", i));
        lblLimitName[i]->setGeometry(TwipsRect(120, top + 40, 3360, 300));
        lblLimitName[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txtLimit[i] = new QLineEdit(fraSystem[0]);
        txtLimit[i]->setObjectName(Indexed("txtLimit", i));
        txtLimit[i]->setGeometry(TwipsRect(3600, top, 1680, 375));
        // Routes focus and key events of each limit box to eventFilter below.
        txtLimit[i]->installEventFilter(this);
        lblLimitUnit[i] = new QLabel(QStringLiteral("unit"), fraSystem[0]);
        lblLimitUnit[i]->setObjectName(Indexed("lblLimitUnit", i));
        lblLimitUnit[i]->setGeometry(TwipsRect(5400, top + 40, 720, 300));
        connect(txtLimit[i], &QLineEdit::textChanged, this, [this, i] { txtLimit_Change(i); });
    }
    // The test-voltage box cannot be typed in, but setText from SyncTestConfig still fills it and
    // still raises textChanged.
    txtLimit[kTestVoltageRow]->setReadOnly(true);
    {
        QPalette p = txtLimit[kTestVoltageRow]->palette();
        p.setColor(QPalette::Base, QColor(224, 224, 224));
        txtLimit[kTestVoltageRow]->setPalette(p);
    }
    // The limits in order, then the rest of the page.
    for (int i = 0; i + 1 < kTestVoltageRow; ++i)
        setTabOrder(txtLimit[i], txtLimit[i + 1]);

    for (int i = 0; i < 4; ++i) {
        // stateChanged also fires on setChecked from SyncTestConfig, which is why controlChanged
        // checks UpdatingTestControls.
        chkModuleEnab[i] = new QCheckBox(QStringLiteral("Module %1").arg(i + 1), fraSystem[1]);
        chkModuleEnab[i]->setObjectName(Indexed("chkModuleEnab", i));
        chkModuleEnab[i]->setGeometry(TwipsRect(240, 360 + i * 480, 3000, 375));
        connect(chkModuleEnab[i], &QCheckBox::stateChanged, this,
                [this, i] { chkModuleEnab_Click(i); });
    }

    // Makes one check box in the MISCELLANEOUS frame and wires its stateChanged to the given
    // member handler.
    auto check = [this](const char *name, const char *caption, int top,
                        void (SystemPage::*handler)()) {
        auto *box = new QCheckBox(QString::fromLatin1(caption), fraSystem[2]);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(TwipsRect(240, top, 3360, 375));
        connect(box, &QCheckBox::stateChanged, this, handler);
        return box;
    };
    chkLEDenab = check("chkLEDenab", "Enable LED Test", 360, &SystemPage::chkLEDenab_Click);
    chkSSE = check("chkSSE", "S/N Skip on Error", 840, &SystemPage::chkSSE_Click);
    chkVccEnab = check("chkVccEnab", "Enable Vcc Test", 1320, &SystemPage::chkVccEnab_Click);
    chkIccEnab = check("chkIccEnab", "Enable Icc Test", 1800, &SystemPage::chkIccEnab_Click);
    lblStartingSN = new QLabel(QStringLiteral("Starting Serial Number"), fraSystem[2]);
    lblStartingSN->setObjectName(QStringLiteral("lblStartingSN"));
    lblStartingSN->setGeometry(TwipsRect(240, 2400, 3360, 300));
    txtStartingSN = new QLineEdit(fraSystem[2]);
    txtStartingSN->setObjectName(QStringLiteral("txtStartingSN"));
    txtStartingSN->setGeometry(TwipsRect(240, 2760, 2400, 375));
    connect(txtStartingSN, &QLineEdit::textChanged, this, &SystemPage::txtStartingSN_Change);

    static const char *modes[4] = {"Module Test", "Module Verify", "Pack Test", "Pack Verify"};
    for (int i = 0; i < 4; ++i) {
        optTestMode[i] = new QRadioButton(QString::fromLatin1(modes[i]), fraSystem[3]);
        optTestMode[i]->setObjectName(Indexed("optTestMode", i));
        // "Module Verify" is the widest caption: its button is a little wider
        // and the two after it move over.
        const int wider = i == 1 ? 120 : 0;
        const int after = i >= 2 ? 120 : 0;
        // Worked example: button 0 spans 120 to 1560, button 1 spans 1620 to 3180 at width 1560,
        // and button 2 starts at 120 + 3000 + 120 = 3240, keeping the 60-twip gap after the wider
        // button.
        optTestMode[i]->setGeometry(TwipsRect(120 + i * 1500 + after, 480, 1440 + wider, 375));
        connect(optTestMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled fires on the button that turns off as well as on the one that turns on, so
            // this test keeps it to one handler call per switch.
            if (on)
                optTestMode_Click(i);
        });
    }
}

void SystemPage::SetLimitLabels()
{
    for (int i = 0; i < kLimitRows; ++i) {
        lblLimitName[i]->setText(QString::fromLatin1(kLimitCaptions[i].name));
        lblLimitUnit[i]->setText(QString::fromLatin1(kLimitCaptions[i].unit));
    }
}

int SystemPage::TestModeNumber(const QString &testMode) { return CInt(Val(testMode)); }

void SystemPage::SyncTestConfig(bool bToForm)
{
    AppState &s = state_;
    if (bToForm) {
        // Held for the whole fill, because every setText and setChecked below raises a change
        // signal.
        s.UpdatingTestControls = true;
        // Every button is cleared first so that a TestMode other than "1" to "4" leaves none
        // checked.
        for (QRadioButton *o : optTestMode) {
            // Radio buttons that exclude each other cannot all be cleared.
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
        for (int k = 1; k <= 4; ++k)
            if (s.TestMode == QString::number(k))
                optTestMode[k - 1]->setChecked(true);
        for (int i = 0; i < kLimitRows; ++i)
            txtLimit[i]->setText(LimitText(s, i));
        txtStartingSN->setText(s.StartingSerialNumber);
        for (int i = 0; i < 4; ++i)
            chkModuleEnab[i]->setChecked(s.ModuleEnable[i]);
        chkLEDenab->setChecked(s.LedTestEnable);
        chkSSE->setChecked(s.SerialSkipOnError);
        chkVccEnab->setChecked(s.VccTestEnable);
        chkIccEnab->setChecked(s.IccTestEnable);
        s.UpdatingTestControls = false;
    } else {
        // With no button checked, TestMode keeps its previous value.
        for (int i = 0; i < 4; ++i)
            if (optTestMode[i]->isChecked())
                s.TestMode = QString::number(i + 1);
        for (int i = 0; i < kLimitRows; ++i)
            LimitText(s, i) = txtLimit[i]->text();
        for (int i = 0; i < 4; ++i)
            s.ModuleEnable[i] = chkModuleEnab[i]->checkState() == Qt::Checked;
        s.LedTestEnable = chkLEDenab->checkState() == Qt::Checked;
        s.SerialSkipOnError = chkSSE->checkState() == Qt::Checked;
        s.VccTestEnable = chkVccEnab->checkState() == Qt::Checked;
        s.IccTestEnable = chkIccEnab->checkState() == Qt::Checked;
        s.StartingSerialNumber = txtStartingSN->text();
    }
    // Sent in both directions, including the fill from state.
    emit resultsHeaderRequested(TestModeNumber(s.TestMode));
}

void SystemPage::controlChanged()
{
    // Skipped during SyncTestConfig's own fill, which would otherwise copy the partly filled form
    // over the state.
    if (!state_.UpdatingTestControls)
        SyncTestConfig(false);
}

void SystemPage::chkIccEnab_Click() { controlChanged(); }
void SystemPage::chkLEDenab_Click() { controlChanged(); }
void SystemPage::chkModuleEnab_Click(int) { controlChanged(); }
void SystemPage::chkSSE_Click() { controlChanged(); }
void SystemPage::chkVccEnab_Click() { controlChanged(); }
void SystemPage::optTestMode_Click(int) { controlChanged(); }
void SystemPage::txtLimit_Change(int) { controlChanged(); }
void SystemPage::txtStartingSN_Change() { controlChanged(); }

bool SystemPage::eventFilter(QObject *watched, QEvent *event)
{
    // Finds which limit box the event belongs to; other watched objects fall through to the base
    // filter.
    for (int i = 0; i < kLimitRows; ++i) {
        if (watched != txtLimit[i])
            continue;
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, txtLimit[i], [box = txtLimit[i]] { SelectAllText(box); });
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Rows 0 to 7 form a cycle; the test-voltage row leads into it.
                const int next = i < kTestVoltageRow - 1 ? i + 1 : 0;
                txtLimit[next]->setFocus(Qt::OtherFocusReason);
                // The Enter key is consumed, so the line edit never sees it.
                return true;
            }
        }
        break;
    }
    // All other events, and all events of a matched box other than Enter, take the normal path.
    return QWidget::eventFilter(watched, event);
}
