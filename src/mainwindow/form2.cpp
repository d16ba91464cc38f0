/*
 * Builds and runs the program's main window: a fixed twip-based surface with a banner, tab filler
 * strips, six stacked pages, four page tabs, a fuel-level gauge, menus, a seven-panel status bar
 * and four timers. The constructor builds the widgets first, then hands the pages, AppState and
 * the bus to helper objects, and most of Form2's menu handlers forward to those helpers. Form_Load
 * reads the settings, opens the serial port or the USB adapter, and lays out either tester mode or
 * evaluation mode. Opening a menu pauses tmrScan; pointer movement over the SBS page, or a later
 * command, resumes it when Scan is On.
 */
#include "form2.h"

#include "app_state.h"
#include "artwork.h"
#include "calibration_page.h"
#include "clock.h"
#include "delay.h"
#include "device_commands.h"
#include "dialogs.h"
#include "event_label.h"
#include "flash_editors.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "fonts.h"
#include "form_surface.h"
#include "frm_about.h"
#include "frm_repair_flash.h"
#include "frm_rs232.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "helpers.h"
#include "login_menu.h"
#include "long_operation.h"
#include "offset_menus.h"
#include "pro_page.h"
#include "production_test.h"
#include "sbs_monitor.h"
#include "sbs_page.h"
#include "sbs_registers.h"
#include "sbs_write_editor.h"
#include "settings_file.h"
#include "start_run.h"
#include "system_page.h"
#include "tab_shape.h"
#include "test_page.h"
#include "test_plan.h"
#include "text_file_window.h"
#include "twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>

namespace {

// The page rectangle that every page area takes.
QRect PageRect() { return TwipsRect(1670, 510, 10415, 8500); }

// The area of the window below the menu bar.
constexpr int kSurfaceWidthTwips = 12200;
constexpr int kSurfaceHeightTwips = 9100;

// kTabText and kTabHover colour the page-tab captions at rest and under the pointer. kOutline and
// kOutlineSelected colour the TabShape borders; the selected border is also drawn 4 wide.
const QColor kTabText(0xE0, 0xE0, 0xE0);
const QColor kTabHover(0xFF, 0x00, 0x00);
const QColor kOutline(0xC0, 0xC0, 0xC0);
const QColor kOutlineSelected(0xFF, 0x00, 0x00);

// Shown after a failed USB open, passed through usb_.WithReason. Form_Load and the comm port menu
// use the same text.
const QString kUsbError =
    QStringLiteral("USB Error. Insure USB cable is connected and Driver is working");
// Looked up in programFolder_, the executable's directory, by mnuHelpIndex_Click, not in the
// current directory.
const QString kHelpFile = QStringLiteral("vk4410help.txt");

// A step of the start-up: whatever fails in it is skipped and the next one
// runs.
template <class F> void RunStep(F &&step)
{
    // Every exception type is swallowed. One failed setting read or widget call in Form_Load
    // therefore leaves the rest of the start-up to run. Whatever the step changed before it threw
    // stays changed.
    try {
        step();
    } catch (...) {
    }
}

// Shared by the page tabs and the fuel-level labels. It starts at 12 points, and SetTabCaption may
// shrink it for a narrow tab.
QFont TabFont()
{
    return FontWithFallbacks({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"),
                              QStringLiteral("DejaVu Sans")},
                             12);
}

// A caption in the tab font, made smaller where the font at hand is too wide
// for the tab.
void SetTabCaption(QLabel *tab, const QString &caption)
{
    QFont f = TabFont();
    // Shrinks one point at a time while the caption is wider than the tab less 6 pixels, and stops
    // at 7 points. For example, a 120-pixel tab lets the caption reach 114 pixels. The tab's
    // geometry must be set before this call, since its width bounds the text.
    while (f.pointSize() > 7 && QFontMetrics(f).horizontalAdvance(caption) > tab->width() - 6)
        f.setPointSize(f.pointSize() - 1);
    tab->setFont(f);
    tab->setText(caption);
}

// Only the Active and Inactive groups change. A disabled widget therefore keeps its palette's
// Disabled text colour, which lets the page tabs grey out when SetMenuPattern disables them, even
// after hover recolouring.
void SetTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, color);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, color);
    w->setPalette(pal);
}

// Sets the Window role in every colour group. It shows on widgets that fill their background, as
// the tab strips are set to do.
void SetBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// Each action is named after its menu item so it can be found by object name. An & in the caption
// marks the keyboard mnemonic.
QAction *AddItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QAction *AddSeparator(QMenu *menu, const QString &name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

// Names both the submenu and the action that shows it in the parent menu. Form_Load hides or shows
// a submenu through that menuAction().
QMenu *AddSubmenu(QMenu *menu, const QString &name, const QString &caption)
{
    QMenu *m = menu->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

// Builds array-style names: Indexed("txtTab", 2) gives "txtTab(2)".
QString Indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Marks one side of a radio pair: a chosen item is checked and disabled so it cannot be picked
// again, and an unchosen one is unchecked and enabled. Callers set both items of a pair.
void SetChoice(QAction *item, bool chosen)
{
    item->setChecked(chosen);
    item->setEnabled(!chosen);
}

// An empty LastError is replaced by a fixed reason before ReportOpenFailure. Callers show the
// user's message box separately.
void ReportUsbOpenFailure(frmUSB &usb)
{
    const QString why = usb.LastError();
    const QString reason = why.isEmpty() ? QStringLiteral("no free USB adapter found") : why;
    ReportOpenFailure(QStringLiteral("USB adapter"), reason);
}

// Clears a flag when a handler leaves, however it leaves.
struct TickGuard {
    bool &flag;
    // The flag is set on construction and cleared in the destructor. An exception leaving the
    // guarded handler still clears it, so the next tick is not skipped forever.
    explicit TickGuard(bool &f) : flag(f) { flag = true; }
    ~TickGuard() { flag = false; }
};

} // namespace

// The bus receives lambdas that return the serial or USB transport rather than one fixed
// transport. endProgram_ by default quits the application's event loop.
Form2::Form2(AppState &state, Dialogs &dialogs, frmRS232 &serial, frmUSB &usb, QWidget *parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs), serial_(serial), usb_(usb),
      bus_(
          state, [this]() -> Transport * { return &serial_; },
          [this]() -> Transport * { return &usb_; }),
      programFolder_(QCoreApplication::applicationDirPath()),
      endProgram_([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("vk4410 / vk4417 Advanced Gas Gauge IC"));
    // Bus status text goes to panel 1, the panel that stretches to fill the bar.
    bus_.setStatusSink([this](const QString &text) { setPanelText(1, text); });

    // Order matters here. The pages must exist before the helpers below attach to them, and the
    // status bar must exist before BuildTimers, whose first UpdateClockPanels writes panels 6 and
    // 7 through sbrPanel.
    BuildSurface();
    BuildMenus();
    BuildStatusBar();
    BuildTimers();
    // Reticks the Comm Port items whenever the serial port opens or closes. The destructor drops
    // this connection because the port outlives the window.
    connect(&serial_, &frmRS232::openChanged, this, &Form2::RefreshCommPortMarks);

    const PanelSink panel3 = [this](const QString &text) { setPanelText(3, text); };
    // Device commands pause and resume the scan through SetScanTimer and report on panel 3.
    deviceCommands_ = std::make_unique<DeviceCommands>(
        bus_, dialogs_, this, [this](bool on) { SetScanTimer(on); }, panel3);
    loginMenu_ = new LoginMenu(state_, bus_, dialogs_, mnuLogIn, mnuChangePassword, this);
    // The production tester reports through this window and the test page. The page's Stop and
    // Start buttons are routed through Form2's handlers to the tester and to StartRun.
    tester_ = std::make_unique<ProductionTest>(state_, serial_, *picTest, *this);
    connect(picTest, &TestPage::stopClicked, this, &Form2::cmdStop_Click);
    connect(picTest, &TestPage::startClicked, this, &Form2::cmdStart_Click);
    connect(picSystem, &SystemPage::resultsHeaderRequested, picTest, &TestPage::SetResultsHeader);
    // Test plans read and write the flash page's rows, so picFlash must be built first.
    testPlans_ = std::make_unique<TestPlans>(state_, picFlash->rows(), dialogs_, *this, this);
    // StartRun's first hook starts or stops the 5-second autotest poll; its second enables or
    // disables the Start button.
    startRun_ = std::make_unique<StartRun>(
        state_, *tester_, *this, dialogs_, this,
        StartRun::Hooks{[this](bool on) {
                            if (on)
                                tmrAutotest->start();
                            else
                                tmrAutotest->stop();
                        },
                        [this](bool on) { picTest->cmdStart->setEnabled(on); }});
    picPro->setLink(bus_, dialogs_, panel3);
    // Must run before SbsWriteEditor is made, which takes gSBS[0]. BuildSbsMonitor copies gSBS,
    // lblGeneric[0] and the other monitor widgets into this window.
    BuildSbsMonitor();
    picCalibration->attach(bus_, dialogs_, *this);
    connect(picCalibration, &CalibrationPage::sealClicked, this, &Form2::cmdSeal_Click);
    // Offset measurements drive prgOffset and put their caption in lblGeneric[0], the SBS
    // monitor's dynamic-data label. The lambda reads that label only when called.
    offsetMenus_ = std::make_unique<OffsetMenus>(
        CalLink{bus_, dialogs_, *this}, picCalibration->table, prgOffset,
        [this](const QString &caption) { lblGeneric[0]->setText(caption); });
    // The register write editor works on the first SBS grid and may pause or resume the scan
    // through SetScanTimer.
    sbsWriteEditor = new SbsWriteEditor(
        state_, bus_, dialogs_, gSBS[0], picSBS, [this](bool on) { SetScanTimer(on); }, this);
    BuildLogging();
    // Sized after the menu bar and status bar exist, since DefaultSize adds their heights.
    resize(DefaultSize());
    // Set last, after every widget HoldInputsForOperation touches exists. The destructor clears
    // it, so AppState does not call back into a destroyed window.
    state_.OperationChanged = [this] { HoldInputsForOperation(); };
}

Form2::~Form2()
{
    state_.OperationChanged = nullptr;
    // The port outlives the window and its menu.
    disconnect(&serial_, nullptr, this, nullptr);
}

// Called through AppState::OperationChanged. Each call enables or disables the same widgets from
// the current OperationGuard::Free result, so the last call decides their state.
void Form2::HoldInputsForOperation()
{
    // What a running operation may read or write takes no input meanwhile:
    // the test configuration and an editor left open over a flash cell.
    const bool free = OperationGuard::Free(state_);
    for (QGroupBox *frame : picSystem->fraSystem)
        frame->setEnabled(free);
    picFlash->editors->txtFlashWrite->setEnabled(free);
    picFlash->editors->mskDateWrite->setEnabled(free);
}

// May return null: the window exists only after ShowSplash or ShowAbout has made it.
frmAbout *Form2::AboutWindow() const { return about_.data(); }

// ---------------------------------------------------------------- layout

void Form2::BuildSurface()
{
    // The surface is the central widget. Its twip-based minimum size keeps the fixed layout of
    // pages and tabs from being squeezed.
    surface = new FormSurface(this);
    surface->setObjectName(QStringLiteral("surface"));
    surface->setMinimumSize(TwipsToPixels(kSurfaceWidthTwips), TwipsToPixels(kSurfaceHeightTwips));
    setCentralWidget(surface);
    // Pointer moves and clicks that reach the bare surface resume the scan and close any flash
    // editor. Widgets marked WA_NoMousePropagation below keep their own events from arriving here.
    connect(surface, &FormSurface::mouseMoved, this, &Form2::Form_MouseMove);
    connect(surface, &FormSurface::clicked, this, &Form2::Form_Click);

    // Created from the bottom up: later widgets lie above earlier ones.
    Image1 = new EventLabel(surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The geometry is set first because the banner pixmap is drawn at the label's pixel size.
    Image1->setGeometry(TwipsRect(120, 45, 11965, 420));
    Image1->setPixmap(
        Artwork::Banner(Image1->size(), QStringLiteral("vk4410EV  -  Advanced Gas Gauge IC")));
    connect(Image1, &EventLabel::mouseMoved, this, &Form2::Image1_MouseMove);
    connect(Image1, &EventLabel::clicked, this, &Form2::Image1_Click);

    // Four filler strips around the selected page tab. Strips 0, 2 and 3 start at the tab row's
    // top, and strip 1 starts 810 twips lower. PlaceTabStrips moves them up and down with the
    // selected tab, and ApplyBackColor fills them with the background colour.
    static const int stripLeft[4] = {0, 0, 1560, 0};
    static const int stripWidth[4] = {1815, 1815, 255, 115};
    static const int stripHeight[4] = {315, 285, 885, 1005};
    for (int i = 0; i < 4; ++i) {
        auto *strip = new EventLabel(surface);
        strip->setObjectName(Indexed("txtTab", i));
        strip->setAutoFillBackground(true);
        strip->setGeometry(TwipsRect(stripLeft[i], 510, stripWidth[i], stripHeight[i]));
        // Clicks and moves on the strips resume the scan when the SBS page shows, as on the bare
        // window.
        connect(strip, &EventLabel::clicked, this, [this, i] { txtTab_Click(i); });
        connect(strip, &EventLabel::mouseMoved, this, [this, i] { txtTab_MouseMove(i); });
        txtTab[i] = strip;
    }
    // Starts the strips at the first tab, the one whose page shows at start-up.
    PlaceTabStrips(0);

    picSBS = new SbsPage(surface);
    picFlash = new FlashPage(state_, bus_, dialogs_, *this, surface);
    // Lets the flash page ask whether the scan runs. tmrScan is tested for null because
    // BuildTimers runs after BuildSurface, so the timer does not exist yet when this lambda is
    // made.
    picFlash->setScanTimerQuery([this] { return tmrScan && tmrScan->isActive(); });
    picPro = new ProPage(surface);
    picCalibration = new CalibrationPage(surface);
    picTest = new TestPage(surface);
    picSystem = new SystemPage(state_, surface);
    // All six pages share PageRect and start hidden; Form_Load and txtPage_Click choose which page
    // shows.
    const std::array<QWidget *, 6> pages = {picSBS,         picFlash, picPro,
                                            picCalibration, picTest,  picSystem};
    for (QWidget *page : pages) {
        page->setGeometry(PageRect());
        page->hide();
        // The pointer over a page is not over the bare window.
        page->setAttribute(Qt::WA_NoMousePropagation);
    }
    connect(picSBS, &SbsPage::mouseMoved, this, &Form2::picSBS_MouseMove);
    // The default background until Form_Load reads the stored colour. The strips and pages must
    // already exist, since ApplyBackColor colours them.
    ApplyBackColor(0xEFEFEF);

    // Takes the focus after a page switch; it lies behind the first tab.
    cmdFocus = new QPushButton(surface);
    cmdFocus->setObjectName(QStringLiteral("cmdFocus"));
    cmdFocus->setGeometry(TwipsRect(240, 1000, 75, 195));

    // Each outline is 1455 by 495 twips at 120, 840, drawn behind a tab of 1215 by 375 at 240,
    // 900. That leaves a 120-twip margin at the sides and 60 above, so the border shows around the
    // tab. Rows are 1200 twips apart like the tabs.
    for (int i = 0; i < 4; ++i) {
        auto *shape = new TabShape(surface);
        shape->setObjectName(Indexed("shpPage", i));
        shape->setGeometry(TwipsRect(120, 840 + 1200 * i, 1455, 495));
        shpPage[i] = shape;
    }
    // Page 0 starts selected; Form_Load gives it its 4-wide border.
    shpPage[0]->setBorderColor(kOutlineSelected);

    // Tester mode later renames tabs 0 and 2 to Test and System and hides tab 3.
    static const char *const captions[4] = {"SBS", "Data Flash", "Pro", "Calibration"};
    for (int i = 0; i < 4; ++i) {
        auto *tab = new EventLabel(surface);
        tab->setObjectName(Indexed("txtPage", i));
        tab->setGeometry(TwipsRect(240, 900 + 1200 * i, 1215, 375));
        // Geometry comes first, because SetTabCaption fits the caption to the tab's width.
        SetTabCaption(tab, QString::fromLatin1(captions[i]));
        tab->setAlignment(Qt::AlignCenter);
        tab->setAutoFillBackground(true);
        tab->setCursor(Qt::PointingHandCursor);
        QPalette pal = tab->palette();
        pal.setColor(QPalette::Window, Qt::black);
        // Disabled tabs stay black with dim text. SetTextColor changes only the Active and
        // Inactive groups, so this Disabled colour survives hover recolouring.
        pal.setColor(QPalette::Disabled, QPalette::Window, Qt::black);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
        tab->setPalette(pal);
        SetTextColor(tab, kTabText);
        connect(tab, &EventLabel::clicked, this, [this, i] { txtPage_Click(i); });
        connect(tab, &EventLabel::mouseMoved, this, [this, i] { txtPage_MouseMove(i); });
        txtPage[i] = tab;
    }

    // The fuel level of the SBS page, left of the pages below the tabs.
    auto fuelLabel = [this](int index, const QRect &geometry) {
        auto *l = new QLabel(surface);
        l->setObjectName(Indexed("lblGeneric", index));
        l->setGeometry(geometry);
        l->setFont(TabFont());
        l->setAlignment(Qt::AlignCenter);
        SetTextColor(l, kTabText);
        l->hide();
        lblGeneric[index] = l;
    };
    // lblGeneric[3] is the fixed heading, and lblGeneric[2] is the text that SbsMonitor's
    // showFuelLevel hook fills. Both start hidden; Form_Load shows the heading and the bar only in
    // evaluation mode.
    fuelLabel(3, TwipsRect(120, 5220, 1455, 330));
    lblGeneric[3]->setText(QStringLiteral("Fuel Level"));
    fuelLabel(2, TwipsRect(120, 5520, 1335, 330));
    // A vertical bar of 0 to 100 for the fuel level. The monitor hook rounds its float level onto
    // it, so 57.6 becomes 58.
    pbRSOC = new QProgressBar(surface);
    pbRSOC->setObjectName(QStringLiteral("pbRSOC"));
    pbRSOC->setOrientation(Qt::Vertical);
    pbRSOC->setRange(0, 100);
    pbRSOC->setValue(0);
    pbRSOC->setTextVisible(false);
    pbRSOC->setGeometry(TwipsRect(720, 5880, 135, 1935));
    pbRSOC->hide();
    // Progress of the offset measurements, handed to OffsetMenus. It starts hidden.
    prgOffset = new QProgressBar(surface);
    prgOffset->setObjectName(QStringLiteral("prgOffset"));
    prgOffset->setRange(0, 100);
    prgOffset->setTextVisible(false);
    prgOffset->setGeometry(TwipsRect(240, 8040, 1215, 255));
    prgOffset->hide();
    // Controls on the window have their own pointer events: moving over them
    // is not moving over the bare window.
    for (QWidget *w : {static_cast<QWidget *>(lblGeneric[2]), static_cast<QWidget *>(lblGeneric[3]),
                       static_cast<QWidget *>(pbRSOC), static_cast<QWidget *>(cmdFocus)})
        w->setAttribute(Qt::WA_NoMousePropagation);
}

void Form2::BuildMenus()
{
    // Items and separators keep names such as mnuSpacer7(0). Form_Load hides a different set of
    // them for tester mode and for evaluation mode.
    QMenuBar *bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileOpenTestPlan = AddItem(mnuFile, "mnuFileOpenTestPlan", "&Open Test Plan");
    mnuFileSaveTestPlan = AddItem(mnuFile, "mnuFileSaveTestPlan", "&Save Test Plan");
    mnuSpacer2 = AddSeparator(mnuFile, "mnuSpacer2");
    mnuFileOpenDataFlash =
        AddItem(mnuFile, "mnuFileOpenDataFlash", "&Open Gas Gauge Flash Constants");
    mnuFileSaveDataFlash =
        AddItem(mnuFile, "mnuFileSaveDataFlash", "&Save Gas Gauge Flash Constants");
    mnuSpacer12 = AddSeparator(mnuFile, "mnuSpacer12");
    mnuLog = AddItem(mnuFile, "mnuLog", "Start Data &Log");
    mnuSpacer3 = AddSeparator(mnuFile, "mnuSpacer3");
    mnuFileExit = AddItem(mnuFile, "mnuFileExit", "E&xit");

    mnuOptions = bar->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuLogIn = AddItem(mnuOptions, "mnuLogIn", "&Log In");
    mnuClearResults = AddItem(mnuOptions, "mnuClearResults", "Clea&r Results List");
    mnuChangePassword = AddItem(mnuOptions, "mnuChangePassword", "&Change Password");
    mnuSpacer0 = AddSeparator(mnuOptions, "mnuSpacer0");
    mnuOptionsScan = AddSubmenu(mnuOptions, "mnuOptionsScan", "&Scan");
    // Index 0 is Off and 1 is On, the index mnuOptionsScanOnOff_Click receives.
    mnuOptionsScanOnOff[0] = AddItem(mnuOptionsScan, Indexed("mnuOptionsScanOnOff", 0), "O&ff");
    mnuOptionsScanOnOff[1] = AddItem(mnuOptionsScan, Indexed("mnuOptionsScanOnOff", 1), "O&n");
    mnuOptionsAutoCycle = AddSubmenu(mnuOptions, "mnuOptionsAutoCycle", "&AutoCycle");
    mnuOptionsAutoCycleOnOff[0] =
        AddItem(mnuOptionsAutoCycle, Indexed("mnuOptionsAutoCycleOnOff", 0), "&Stop AutoCycle");
    mnuOptionsAutoCycleOnOff[1] =
        AddItem(mnuOptionsAutoCycle, Indexed("mnuOptionsAutoCycleOnOff", 1), "Sta&rt AutoCycle");
    mnuSpacer4 = AddSeparator(mnuOptionsAutoCycle, "mnuSpacer4");
    mnuOptionsAutoCycleParams =
        AddItem(mnuOptionsAutoCycle, "mnuOptionsAutoCycleParams", "Set AutoCycle &Params...");
    mnuSpacer7[0] = AddSeparator(mnuOptionsAutoCycle, Indexed("mnuSpacer7", 0));
    mnuOptionsManualLoadOnOff[0] =
        AddItem(mnuOptionsAutoCycle, Indexed("mnuOptionsManualLoadOnOff", 0),
                "Enable &Charger (E2 VCC=0V)");
    mnuOptionsManualLoadOnOff[1] = AddItem(
        mnuOptionsAutoCycle, Indexed("mnuOptionsManualLoadOnOff", 1), "Enable &Load (E2 VCC=5V)");
    mnuSpacer8 = AddSeparator(mnuOptionsAutoCycle, "mnuSpacer8");
    mnuOptionsManualChgrOnOff[0] =
        AddItem(mnuOptionsAutoCycle, Indexed("mnuOptionsManualChgrOnOff", 0), "&Disable Charger");
    mnuOptionsManualChgrOnOff[1] =
        AddItem(mnuOptionsAutoCycle, Indexed("mnuOptionsManualChgrOnOff", 1), "&Enable Charger");
    mnuOptionsLograte = AddItem(mnuOptions, "mnuOptionsLograte", "Set &Logging Options...");
    // Only element 0 of the Comm Port submenu array is used. The select items are numbered 1 to 3:
    // items 1 and 2 pass their index on as the serial port number, and item 3 chooses USB.
    mnuOptionsCommport[0] = AddSubmenu(mnuOptions, Indexed("mnuOptionsCommport", 0), "Comm &Port");
    mnuOptionsCommportSelect[1] =
        AddItem(mnuOptionsCommport[0], Indexed("mnuOptionsCommportSelect", 1), "Use Comm Port &1");
    mnuOptionsCommportSelect[2] =
        AddItem(mnuOptionsCommport[0], Indexed("mnuOptionsCommportSelect", 2), "Use Comm Port &2");
    mnuOptionsCommportSelect[3] =
        AddItem(mnuOptionsCommport[0], Indexed("mnuOptionsCommportSelect", 3), "Use USB Port");
    mnuSpacer9 = AddSeparator(mnuOptions, "mnuSpacer9");
    mnuOptionsSeal = AddItem(mnuOptions, "mnuOptionsSeal", "Sea&l Device");
    mnuOptionsUnseal = AddItem(mnuOptions, "mnuOptionsUnseal", "&Unseal Device");
    mnuSpacer5 = AddSeparator(mnuOptions, "mnuSpacer5");
    mnuOptionsSetBackColor = AddItem(mnuOptions, "mnuOptionsSetBackColor", "Set Background &Color");
    mnuOptionsSpacer = AddSeparator(mnuOptions, "mnuOptionsSpacer");
    mnuSpecialOptions = AddSubmenu(mnuOptions, "mnuSpecialOptions", "Special &Options");
    mnuSpecialOptionsReset = AddItem(mnuSpecialOptions, "mnuSpecialOptionsReset", "&Reset Device");
    mnuSpecialOptionsMonitor =
        AddItem(mnuSpecialOptions, "mnuSpecialOptionsMonitor", "Jump to 5718 Boot &Rom Functions");
    mnuSpacer6 = AddSeparator(mnuSpecialOptions, "mnuSpacer6");
    mnuSpecialOptionsCalcBoardOffset =
        AddItem(mnuSpecialOptions, "mnuSpecialOptionsCalcBoardOffset", "Calculate Board Offset");
    mnuSpecialOptionsMeasOffset[0] =
        AddItem(mnuSpecialOptions, Indexed("mnuSpecialOptionsMeasOffset", 0),
                "Measure &External Current Offset");
    mnuSpecialOptionsMeasOffset[1] =
        AddItem(mnuSpecialOptions, Indexed("mnuSpecialOptionsMeasOffset", 1),
                "Measure &Internal Current and Voltage Offsets");
    mnuSpacer10 = AddSeparator(mnuSpecialOptions, "mnuSpacer10");
    mnuRepairFlash = AddItem(mnuSpecialOptions, "mnuRepairFlash", "Repair Data Flash");

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout = AddItem(mnuHelp, "mnuHelpAbout", "&About");
    mnuHelpIndex = AddItem(mnuHelp, "mnuHelpIndex", "&Topics");
    mnuHelpPicVersion = AddItem(mnuHelp, "mnuHelpPicVersion", "&Pic Version");

    // Radio pairs show their choice with a check mark.
    for (auto *pair : {&mnuOptionsScanOnOff, &mnuOptionsAutoCycleOnOff, &mnuOptionsManualLoadOnOff,
                       &mnuOptionsManualChgrOnOff})
        for (QAction *a : *pair)
            a->setCheckable(true);
    // The Comm Port items are checkable too; RefreshCommPortMarks ticks the one in use.
    for (int i = 1; i <= 3; ++i)
        mnuOptionsCommportSelect[i]->setCheckable(true);

    // The states of the stored layout.
    mnuFileSaveTestPlan->setEnabled(false);
    mnuFileOpenDataFlash->setEnabled(false);
    mnuFileSaveDataFlash->setEnabled(false);
    mnuChangePassword->setEnabled(false);
    // Each of these pairs starts with item 0 chosen, checked and disabled.
    SetChoice(mnuOptionsAutoCycleOnOff[0], true);
    SetChoice(mnuOptionsManualLoadOnOff[0], true);
    SetChoice(mnuOptionsManualChgrOnOff[0], true);
    mnuOptionsManualChgrOnOff[0]->setVisible(false);
    mnuOptionsManualChgrOnOff[1]->setVisible(false);
    mnuSpecialOptionsMonitor->setVisible(false);
    mnuSpecialOptionsMonitor->setEnabled(false);
    for (QAction *a : mnuSpecialOptionsMeasOffset) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    mnuHelpPicVersion->setVisible(false);
    mnuHelpPicVersion->setEnabled(false);

    // Opening a menu pauses the scan.
    connect(mnuFile, &QMenu::aboutToShow, this, &Form2::mnuFile_Click);
    connect(mnuOptions, &QMenu::aboutToShow, this, &Form2::mnuOptions_Click);
    connect(mnuHelp, &QMenu::aboutToShow, this, &Form2::mnuHelp_Click);

    // Wraps a member-function pointer so the triggered(bool) argument is dropped and each handler
    // keeps a plain signature.
    auto on = [this](QAction *a, void (Form2::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // Binds the item's index into the slot: mnuOptionsScanOnOff[1] calls
    // mnuOptionsScanOnOff_Click(1).
    auto onIndexed = [this](QAction *a, void (Form2::*handler)(int), int index) {
        connect(a, &QAction::triggered, this, [this, handler, index] { (this->*handler)(index); });
    };
    on(mnuFileOpenTestPlan, &Form2::mnuFileOpenTestPlan_Click);
    on(mnuFileSaveTestPlan, &Form2::mnuFileSaveTestPlan_Click);
    on(mnuFileOpenDataFlash, &Form2::mnuFileOpenDataFlash_Click);
    on(mnuFileSaveDataFlash, &Form2::mnuFileSaveDataFlash_Click);
    on(mnuLog, &Form2::mnuLog_Click);
    on(mnuFileExit, &Form2::mnuFileExit_Click);
    on(mnuLogIn, &Form2::mnuLogIn_Click);
    on(mnuClearResults, &Form2::mnuClearResults_Click);
    on(mnuChangePassword, &Form2::mnuChangePassword_Click);
    // The paired arrays share indices 0 and 1, so one loop wires them all.
    for (int i = 0; i < 2; ++i) {
        onIndexed(mnuOptionsScanOnOff[i], &Form2::mnuOptionsScanOnOff_Click, i);
        onIndexed(mnuOptionsAutoCycleOnOff[i], &Form2::mnuOptionsAutoCycleOnOff_Click, i);
        onIndexed(mnuOptionsManualLoadOnOff[i], &Form2::mnuOptionsManualLoadOnOff_Click, i);
        onIndexed(mnuSpecialOptionsMeasOffset[i], &Form2::mnuSpecialOptionsMeasOffset_Click, i);
    }
    on(mnuOptionsAutoCycleParams, &Form2::mnuOptionsAutoCycleParams_Click);
    on(mnuOptionsLograte, &Form2::mnuOptionsLograte_Click);
    for (int i = 1; i <= 3; ++i)
        onIndexed(mnuOptionsCommportSelect[i], &Form2::mnuOptionsCommportSelect_Click, i);
    on(mnuOptionsSeal, &Form2::mnuOptionsSeal_Click);
    on(mnuOptionsUnseal, &Form2::mnuOptionsUnseal_Click);
    on(mnuOptionsSetBackColor, &Form2::mnuOptionsSetBackColor_Click);
    on(mnuSpecialOptionsReset, &Form2::mnuSpecialOptionsReset_Click);
    on(mnuSpecialOptionsMonitor, &Form2::mnuSpecialOptionsMonitor_Click);
    on(mnuSpecialOptionsCalcBoardOffset, &Form2::mnuSpecialOptionsCalcBoardOffset_Click);
    on(mnuRepairFlash, &Form2::mnuRepairFlash_Click);
    on(mnuHelpAbout, &Form2::mnuHelpAbout_Click);
    on(mnuHelpIndex, &Form2::mnuHelpIndex_Click);
    on(mnuHelpPicVersion, &Form2::mnuHelpPicVersion_Click);
}

void Form2::BuildStatusBar()
{
    sbrStatus = new QStatusBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    sbrStatus->setSizeGripEnabled(false);
    setStatusBar(sbrStatus);
    // Panel widths in twips; panel 1 takes what is left.
    static const int widths[8] = {0, 3000, 2700, 1800, 1650, 600, 1350, 1200};
    // Panels are numbered 1 to 7 to match sbrPanel and setPanelText; widths[0] is not read. Panel
    // 1 gets stretch 1, and the others keep their minimum widths. Panels 6 and 7, the date and
    // time, are centred.
    for (int i = 1; i <= 7; ++i) {
        auto *panel = new QLabel(sbrStatus);
        panel->setObjectName(QStringLiteral("sbrStatus.Panels(%1)").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(TwipsToPixels(widths[i]));
        panel->setContentsMargins(3, 0, 3, 0);
        if (i >= 6)
            panel->setAlignment(Qt::AlignCenter);
        sbrStatus->addWidget(panel, i == 1 ? 1 : 0);
        sbrPanel[i] = panel;
    }
}

void Form2::BuildTimers()
{
    tmrScan = new QTimer(this);
    tmrScan->setObjectName(QStringLiteral("tmrScan"));
    // 100 ms suits a serial port. Form_Load and the comm port menu switch the timer to 10 ms for
    // USB and back.
    tmrScan->setInterval(100);
    connect(tmrScan, &QTimer::timeout, this, &Form2::tmrScan_Timer);

    // Created stopped: only the production-test start-up starts the poll.
    tmrAutotest = new QTimer(this);
    tmrAutotest->setObjectName(QStringLiteral("tmrAutotest"));
    // Polls the tester every 5 s. tmrAutotest_Timer skips a tick while the previous one is still
    // running.
    tmrAutotest->setInterval(5000);
    connect(tmrAutotest, &QTimer::timeout, this, &Form2::tmrAutotest_Timer);

    // No interval or start here; other code sets them.
    tmrLogging = new QTimer(this);
    tmrLogging->setObjectName(QStringLiteral("tmrLogging"));
    connect(tmrLogging, &QTimer::timeout, this, &Form2::tmrLogging_Timer);

    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &Form2::UpdateClockPanels);
    // Started and run once at once, so panels 6 and 7 show the date and time before the first
    // one-second tick.
    clockTimer_->start();
    UpdateClockPanels();
}

// Width is the surface width. Height is the surface height plus the menu bar and status bar, so
// the central widget gets exactly its minimum size.
QSize Form2::DefaultSize() const
{
    return QSize(TwipsToPixels(kSurfaceWidthTwips), TwipsToPixels(kSurfaceHeightTwips) +
                                                        menuBar()->sizeHint().height() +
                                                        sbrStatus->sizeHint().height());
}

void Form2::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first. The check below also requires sbrStatus because DefaultSize
    // reads it, so a resize arriving before BuildStatusBar does not touch it.
    QMainWindow::resizeEvent(event);
    // Until the window is shown it keeps its own size; then the user's.
    if (!isVisible() && sbrStatus && event->size() != DefaultSize())
        resize(DefaultSize());
}

// ---------------------------------------------------------------- status bar

void Form2::setPanelText(int panel, const QString &text)
{
    // Panels run from 1 to 7; other numbers are ignored, so callers need not check.
    if (panel >= 1 && panel <= 7)
        sbrPanel[panel]->setText(text);
}

QString Form2::panelText(int panel) const
{
    // Outside 1 to 7 this returns an empty string.
    return panel >= 1 && panel <= 7 ? sbrPanel[panel]->text() : QString();
}

void Form2::UpdateClockPanels()
{
    // The time comes from the state's clock and is shown in the locale's short formats: the date
    // in panel 6, the time in panel 7.
    const QDateTime now = state_.clock->now();
    const QLocale locale;
    setPanelText(6, locale.toString(now.date(), QLocale::ShortFormat));
    setPanelText(7, locale.toString(now.time(), QLocale::ShortFormat));
}

// ---------------------------------------------------------------- start-up

void Form2::ShowSplash()
{
    // The splash is created once and reused; Form_Load deletes it when start-up ends.
    if (!about_)
        about_ = new frmAbout(state_, programFolder_, this);
    about_->show();
}

void Form2::SetCommPortMarks(int index)
{
    // Records which Comm Port item (1 to 3) is in use; RefreshCommPortMarks reads it.
    commPortItem_ = index;
    RefreshCommPortMarks();
}

// The item in use is ticked, and disabled while its port is open. A serial
// port that has closed (a lost board) is offered again: choosing it opens it
// afresh.
void Form2::RefreshCommPortMarks()
{
    // Example: item 2 chosen with its serial port closed leaves item 2 ticked but enabled, and
    // items 1 and 3 unticked and enabled. Item 3, USB, is never re-enabled this way, since only
    // serial_ is checked.
    for (int i = 1; i <= 3; ++i) {
        const bool chosen = i == commPortItem_;
        const bool closedSerial = chosen && i != 3 && !serial_.PortOpen();
        SetChoice(mnuOptionsCommportSelect[i], chosen);
        if (closedSerial)
            mnuOptionsCommportSelect[i]->setEnabled(true);
    }
}

void Form2::Form_Load()
{
    using namespace Settings;
    AppState &s = state_;

    // Set before any Read below, each of which is given this state.
    RunStep([&] {
        s.IniFileName = QStringLiteral("vk4410EV.ini");
        s.DeviceName = QStringLiteral("vk4410");
    });
    RunStep([&] {
        // A stored write delay of exactly 0 is replaced by 0.07 s.
        ToSingle(Read(s, System, WriteDelay, WriteDelayDefault), s.fWriteDelay);
        if (s.fWriteDelay == 0.0f)
            s.fWriteDelay = 0.07f;
    });
    RunStep([&] {
        // Read through a 16-bit local, then widened into CommPort.
        qint16 port = 0;
        ToInt16(Read(s, System, CommPort, CommPortDefault), port);
        s.CommPort = port;
    });
    RunStep([&] {
        // The port type decides which transport opens and whether AutoCycle is offered, since the
        // USB adapter has no load/charger line.
        if (!IsUsbPort(qint16(s.CommPort))) {
            mnuOptionsAutoCycle->menuAction()->setVisible(true);
            s.bUseUSB = false;
            // Port numbers below 1 name no port; a port that does not open
            // stays closed, without a message.
            if (s.CommPort >= 1) {
                serial_.setCommPort(s.CommPort);
                serial_.OpenPort();
            }
        } else {
            s.bUseUSB = true;
            mnuOptionsAutoCycle->menuAction()->setVisible(false);
            // On failure start-up goes on with the adapter closed, after the report and the user
            // message.
            if (!usb_.OpenFirstFreeDevice()) {
                ReportUsbOpenFailure(usb_);
                dialogs_.message(this, usb_.WithReason(kUsbError));
            }
        }
        // CommPortMenuIndex maps the stored port to a menu item. 0 means no item matches, and the
        // ticks stay as built.
        const int item = CommPortMenuIndex(qint16(s.CommPort));
        if (item != 0)
            SetCommPortMarks(item);
    });
    RunStep([&] { picFlash->InitFlashGrids(); });
    // The selected tab's thick outline. txtPage_Click later resets every outline to 1 and sets 4
    // on the new one.
    RunStep([&] { shpPage[0]->setBorderWidth(4); });
    RunStep([&] {
        // Placed at the origin and sized, before MidScreen centres the window at the end.
        move(0, 0);
        resize(DefaultSize());
    });
    RunStep([&] {
        picFlash->setGeometry(PageRect());
        picFlash->hide();
    });
    RunStep([&] {
        // The stored colour is kept as text in BackColorValue. A value that ToColorValue rejects
        // keeps the default colour from BuildSurface.
        BackColorValue = Read(s, System, BackgroundColor, BackgroundColorDefault);
        quint32 value = 0;
        if (ToColorValue(BackColorValue, value))
            ApplyBackColor(value);
    });
    RunStep([&] { s.GridEditEnabled = true; });
    bool testerMode = false;
    // The AutotestMode setting chooses tester mode; if reading it throws, testerMode stays false
    // and evaluation mode is laid out.
    RunStep([&] { testerMode = IsTrueWord(Read(s, System, AutotestMode, AutotestModeDefault)); });

    if (testerMode) {
        RunStep([&] {
            // Clears panels 1 to 5; panels 6 and 7 keep the clock.
            for (int i = 1; i <= 5; ++i)
                setPanelText(i, QString());
        });
        // The serial line is read as text in tester mode and as binary in evaluation mode.
        RunStep([&] { serial_.setInputMode(frmRS232::comInputModeText); });
        RunStep([&] {
            ToInt16(Read(s, System, AutotestLogListLength, AutotestLogListLengthDefault),
                    s.iAutotestListLen);
        });
        RunStep([&] { s.TesterMode = true; });
        RunStep([&] { picTest->SetResultsHeader(1); });
        RunStep([&] {
            // Tester mode hides USB, AutoCycle, logging, scan, seal, special options, the
            // flash-constant files and some help items; the serial ports and test-plan items stay.
            for (QAction *a :
                 {mnuOptionsCommportSelect[3], mnuOptionsAutoCycle->menuAction(), mnuOptionsLograte,
                  mnuOptionsScan->menuAction(), mnuOptionsSeal, mnuOptionsUnseal, mnuOptionsSpacer,
                  mnuSpecialOptions->menuAction(), mnuSpacer5, mnuFileOpenDataFlash,
                  mnuFileSaveDataFlash, mnuSpacer2, mnuHelpIndex, mnuHelpPicVersion})
                a->setVisible(false);
        });
        RunStep([&] { picFlash->SetTestModeLayout(); });
        // Of these pages only the test page ends up shown; the system page waits for tab 2.
        RunStep([&] {
            picTest->setGeometry(PageRect());
            picTest->hide();
            picSystem->setGeometry(PageRect());
            picSystem->hide();
            picTest->show();
            picCalibration->hide();
        });
        RunStep([&] {
            // In tester mode tab 0 opens the test page and tab 2 the system page. Tab 1 keeps Data
            // Flash, and tab 3 and its outline are hidden.
            SetTabCaption(txtPage[0], QStringLiteral("Test"));
            SetTabCaption(txtPage[2], QStringLiteral("System"));
            txtPage[3]->hide();
            shpPage[3]->hide();
        });
        RunStep([&] { picSystem->SetLimitLabels(); });
        RunStep([&] { setWindowTitle(s.DeviceName + QStringLiteral(" Battery Test System")); });
        // Scan stays off, and the Scan menu is hidden in this mode.
        RunStep([&] { s.ScanMode = 0; });
        // The autotest poll runs for the whole tester session.
        RunStep([&] { tmrAutotest->start(); });
        RunStep([&] {
            // The master test plan is loaded from the current directory, not from the program
            // folder.
            MasterConfigFileName = ::MasterConfigFileName();
            LoadTestFile(QDir::currentPath() + QLatin1Char('/') + MasterConfigFileName);
        });
        RunStep([&] { s.dtTestStart = s.clock->now(); });
    } else {
        RunStep([&] { tmrAutotest->stop(); });
        RunStep([&] { serial_.setInputMode(frmRS232::comInputModeBinary); });
        RunStep([&] { mnuOptionsCommportSelect[3]->setVisible(true); });
        RunStep([&] {
            // Evaluation mode hides the login, results and test-plan items and two separators.
            for (QAction *a : {mnuSpacer2, mnuSpacer0, mnuLogIn, mnuClearResults, mnuChangePassword,
                               mnuFileOpenTestPlan, mnuFileSaveTestPlan})
                a->setVisible(false);
        });
        RunStep([&] {
            // Auto-cycle trigger modes and thresholds. BuildSbsMonitor's checkAutoCycle hook reads
            // them from the state at each call.
            ToInt16(Read(s, AutoCycle, ChgTrigMode, ChgTrigModeDefault), s.ChgTrigMode);
            ToInt16(Read(s, AutoCycle, DsgTrigMode, DsgTrigModeDefault), s.DsgTrigMode);
            ToSingle(Read(s, AutoCycle, ChgTrigCapacity, ChgTrigCapacityDefault),
                     s.ChgTrigCapacity);
            ToSingle(Read(s, AutoCycle, DsgTrigCapacity, DsgTrigCapacityDefault),
                     s.DsgTrigCapacity);
            ToSingle(Read(s, AutoCycle, ChgTrigVoltage, ChgTrigVoltageDefault), s.ChgTrigVoltage);
        });
        RunStep([&] { s.LogInterval = Read(s, Logging, LogRate, LogRateDefault); });
        RunStep([&] {
            ToBoolean(Read(s, System, ScanCedv, ScanCedvDefault), s.ScanCedv);
            // 31 registers are scanned with ScanCedv on and 30 otherwise.
            NumSbsRegs = s.ScanCedv ? 31 : 30;
        });
        RunStep([&] {
            ToBoolean(Read(s, System, EvmMfr, EvmMfrDefault), s.EvmMfr);
            if (s.EvmMfr) {
                // With EvmMfr set, the flash page's write-all and the calibration page's seal
                // button are hidden.
                picFlash->HideWriteAll();
                picCalibration->HideSealButton();
            }
        });
        // Register names are filled before DoLogInfo and InitSbsGrids run.
        RunStep([&] { InitRegisterNames(); });
        RunStep([&] { DoLogInfo(false); });
        // Turned on only after the first DoLogInfo above.
        RunStep([&] { s.LogInfoAutoUpdate = true; });
        RunStep([&] { InitSbsGrids(); });
        RunStep([&] { picCalibration->InitCalFlashLocations(); });
        RunStep([&] {
            for (QWidget *page :
                 {static_cast<QWidget *>(picCalibration), static_cast<QWidget *>(picPro)}) {
                page->setGeometry(PageRect());
                page->hide();
            }
            picSBS->setGeometry(PageRect());
            picSBS->show();
        });
        RunStep([&] {
            // picStatus takes the place of the third SBS grid and starts hidden.
            picStatus->setGeometry(gSBS[2]->geometry());
            picStatus->hide();
        });
        RunStep([&] {
            lblGeneric[3]->show();
            pbRSOC->show();
        });
        // Set before ReadStaticData, the first read of the static registers.
        RunStep([&] { ShowStaticData = true; });
        RunStep([&] { ReadStaticData(); });
        RunStep([&] {
            // USB scans every 10 ms instead of the 100 ms set in BuildTimers.
            if (s.bUseUSB)
                tmrScan->setInterval(10);
        });
        RunStep([&] {
            // Scan on: mode 1 and the timer running, with the menu below showing On.
            s.ScanMode = 1;
            SetScanTimer(true);
        });
        RunStep([&] {
            SetChoice(mnuOptionsScanOnOff[0], false);
            SetChoice(mnuOptionsScanOnOff[1], true);
        });
        RunStep([&] {
            SetChoice(mnuOptionsAutoCycleOnOff[0], true);
            SetChoice(mnuOptionsAutoCycleOnOff[1], false);
        });
    }

    // Centres the window after both layouts have settled its size.
    RunStep([&] { MidScreen(this); });
    RunStep([&] {
        // The splash shown during start-up is closed by deleting it, so the next ShowAbout makes a
        // new About window.
        if (about_)
            delete about_.data();
    });
}

// ---------------------------------------------------------------- pages and tabs

void Form2::ApplyBackColor(quint32 colorValue)
{
    // ColorFromValue turns the stored number into a colour; the same number is what the setting
    // holds.
    const QColor color = Settings::ColorFromValue(colorValue);
    // The controls inside the pages take the page's colour; grids and the
    // tabs keep their own.
    for (EventLabel *strip : txtTab)
        SetBackground(strip, color);
    for (QWidget *page : {static_cast<QWidget *>(picSBS), static_cast<QWidget *>(picFlash),
                          static_cast<QWidget *>(picPro), static_cast<QWidget *>(picCalibration),
                          static_cast<QWidget *>(picTest), static_cast<QWidget *>(picSystem)})
        SetBackground(page, color);
}

void Form2::PlaceTabStrips(int Index)
{
    // Example: Index 1 moves strips 0, 2 and 3 to 1710 twips and strip 1 to 2520, one 1200-twip
    // tab row lower than for Index 0. The x positions stay.
    const int top = TwipsToPixels(510 + 1200 * Index);
    const int lowerTop = TwipsToPixels(1320 + 1200 * Index);
    for (int i : {0, 2, 3})
        txtTab[i]->move(txtTab[i]->x(), top);
    txtTab[1]->move(txtTab[1]->x(), lowerTop);
}

void Form2::ShowFuelLevel(bool visible)
{
    lblGeneric[2]->setVisible(visible);
    lblGeneric[3]->setVisible(visible);
    pbRSOC->setVisible(visible);
}

void Form2::ReadSealState()
{
    // A failed read says nothing about the seal; what is known stays.
    ::ReadSealState(bus_, [this](const QString &text) { setPanelText(3, text); });
}

void Form2::txtPage_Click(int Index)
{
    // Any open flash editor is closed before the page under it may hide.
    picFlash->CloseFlashEditing();
    // All outlines are reset, then the chosen one is thickened. An out-of-range Index leaves none
    // marked and, falling to default, switches no page.
    for (TabShape *shape : shpPage) {
        shape->setBorderWidth(1);
        shape->setBorderColor(kOutline);
    }
    if (Index >= 0 && Index <= 3) {
        shpPage[Index]->setBorderWidth(4);
        shpPage[Index]->setBorderColor(kOutlineSelected);
    }
    // In tester mode tabs 0 and 2 show the test or system page and skip the scan and menu
    // handling. Tab 1 does the evaluation work except the seal read.
    const bool tester = state_.TesterMode;
    switch (Index) {
    case 0:
        PlaceTabStrips(0);
        picFlash->hide();
        if (tester) {
            picTest->show();
            picSystem->hide();
            break;
        }
        picSBS->show();
        picPro->hide();
        picCalibration->hide();
        // The scan restarts only if Scan is On; otherwise the timer stops.
        SetScanTimer(state_.ScanMode == 1);
        CalibrationPageActive = false;
        mnuFileOpenDataFlash->setEnabled(false);
        mnuFileSaveDataFlash->setEnabled(false);
        ShowFuelLevel(true);
        break;
    case 1:
        setPanelText(4, QString());
        ShowFuelLevel(false);
        picSBS->hide();
        picFlash->show();
        picPro->hide();
        picCalibration->hide();
        picTest->hide();
        picSystem->hide();
        SetScanTimer(state_.ScanMode == 1);
        CalibrationPageActive = false;
        PlaceTabStrips(1);
        mnuFileOpenDataFlash->setEnabled(true);
        mnuFileSaveDataFlash->setEnabled(state_.FlashDataLoaded);
        if (!tester)
            ReadSealState();
        break;
    case 2:
        PlaceTabStrips(2);
        picSBS->hide();
        picFlash->hide();
        picCalibration->hide();
        picTest->hide();
        picSystem->hide();
        if (tester) {
            picSystem->show();
            break;
        }
        setPanelText(4, QString());
        ShowFuelLevel(false);
        picPro->show();
        // The Pro page always pauses the scan.
        SetScanTimer(false);
        CalibrationPageActive = false;
        mnuFileOpenDataFlash->setEnabled(false);
        mnuFileSaveDataFlash->setEnabled(false);
        ReadSealState();
        break;
    case 3:
        setPanelText(4, QString());
        PlaceTabStrips(3);
        picFlash->hide();
        picPro->hide();
        mnuFileOpenDataFlash->setEnabled(false);
        mnuFileSaveDataFlash->setEnabled(false);
        picSBS->hide();
        picCalibration->show();
        ShowFuelLevel(false);
        picCalibration->HideCompletionMarks();
        // The calibration page always scans, whatever ScanMode says. Its temperature, voltage and
        // current readings come through the monitor hooks.
        SetScanTimer(true);
        // Read by SbsMonitor, which was given this flag in BuildSbsMonitor.
        CalibrationPageActive = true;
        ReadSealState();
        break;
    default:
        break;
    }
    // Focus moves to the button behind the first tab, so no control on a hidden page keeps it.
    cmdFocus->setFocus();
}

void Form2::ResetPageTabColors()
{
    for (EventLabel *tab : txtPage)
        SetTextColor(tab, kTabText);
}

void Form2::txtPage_MouseMove(int Index)
{
    ResetPageTabColors();
    // Only the hovered tab turns red. Moving onto the bare window resets every tab through
    // Form_MouseMove.
    if (Index >= 0 && Index <= 3)
        SetTextColor(txtPage[Index], kTabHover);
}

void Form2::txtTab_Click(int)
{
    // Strips resume the scan only while the SBS page shows and Scan is On.
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
    picFlash->CloseFlashEditing();
}

void Form2::txtTab_MouseMove(int)
{
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
}

void Form2::SetMenuPattern(int iMode)
{
    // 100 enables every page tab, and 0 to 3 enables only that tab; any other value disables all
    // four. SetMenuPattern(1), for example, leaves only tab 1 usable.
    if (iMode == 100) {
        for (EventLabel *tab : txtPage)
            tab->setEnabled(true);
        return;
    }
    for (EventLabel *tab : txtPage)
        tab->setEnabled(false);
    if (iMode >= 0 && iMode <= 3)
        txtPage[iMode]->setEnabled(true);
}

// ---------------------------------------------------------------- scan pause and resume

void Form2::SetScanTimer(bool enabled)
{
    // Starting only an inactive timer keeps repeated resumes from restarting it and pushing back
    // its next tick, as QTimer::start would.
    if (!enabled)
        tmrScan->stop();
    else if (!tmrScan->isActive())
        tmrScan->start();
}

void Form2::ResumeScan()
{
    // Resumes only when Scan is On; the handlers call this after their menu opened and paused the
    // scan.
    if (state_.ScanMode == 1)
        SetScanTimer(true);
}

void Form2::Form_MouseMove()
{
    ResetPageTabColors();
    // Pointer motion is the resume signal after a menu paused the scan, and it acts only while the
    // SBS page shows.
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
}

void Form2::Form_Click() { picFlash->CloseFlashEditing(); }

void Form2::Image1_MouseMove()
{
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
}

void Form2::Image1_Click()
{
    ResetPageTabColors();
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
    picFlash->CloseFlashEditing();
}

void Form2::picSBS_MouseMove()
{
    if (state_.ScanMode == 1 && !picSBS->isHidden())
        SetScanTimer(true);
}

void Form2::mnuFile_Click()
{
    // Opening File pauses the scan. The flash-constant items are set again only while the flash
    // page shows in evaluation mode: Open needs no running operation, and Save also needs loaded
    // flash data.
    SetScanTimer(false);
    // The flash-constant files wait while a long operation runs.
    if (!state_.TesterMode && !picFlash->isHidden()) {
        const bool free = OperationGuard::Free(state_);
        mnuFileOpenDataFlash->setEnabled(free);
        mnuFileSaveDataFlash->setEnabled(free && state_.FlashDataLoaded);
    }
}

void Form2::mnuOptions_Click() { SetScanTimer(false); }

void Form2::mnuHelp_Click() { SetScanTimer(false); }

void Form2::mnuOptionsScanOnOff_Click(int Index)
{
    if (Index == 1) {
        SetScanTimer(true);
        // ScanMode follows the timer within this handler, before any tick can run from the event
        // loop.
        state_.ScanMode = 1;
        // Clears a busy flag that an interrupted operation left set.
        state_.CommBusy = false;
        SetChoice(mnuOptionsScanOnOff[0], false);
        SetChoice(mnuOptionsScanOnOff[1], true);
    } else if (Index == 0) {
        // Ending auto-cycling now would leave the line wherever the switch
        // about to go out puts it, with nothing to switch it back.
        if (AutoCycleSwitchUnderWay()) {
            // Puts the ticks back to match ScanMode, undoing the check the menu gave the chosen
            // item.
            SetChoice(mnuOptionsScanOnOff[0], state_.ScanMode != 1);
            SetChoice(mnuOptionsScanOnOff[1], state_.ScanMode == 1);
            return;
        }
        SetScanTimer(false);
        state_.ScanMode = 0;
        SetChoice(mnuOptionsScanOnOff[0], true);
        SetChoice(mnuOptionsScanOnOff[1], false);
        // Stopping the scan also ends any auto-cycle run.
        EndAutoCycle();
    }
}

void Form2::EndProgram()
{
    // Ending is set before the wait and the quit below.
    state_.Ending = true;
    // Records the tester has given and dropped that are still on the line are
    // taken (listed, logged, counted) before the program goes; nothing more
    // is sent.
    if (state_.TesterMode && tester_)
        tester_->link().AwaitOwedRecords();
    // By default this quits the application's event loop.
    endProgram_();
}

// Ends at once, without the close event's work: the USB interface stays open.
void Form2::mnuFileExit_Click()
{
    // Cleared again on return, so the flag covers only close events sent while EndProgram runs.
    exiting_ = true;
    EndProgram();
    exiting_ = false;
}

void Form2::Form_Unload()
{
    // The USB device is closed first, the one step File > Exit skips.
    usb_.CloseDevice();
    EndProgram();
}

void Form2::closeEvent(QCloseEvent *event)
{
    // Ending the application closes its windows; after File > Exit that is
    // not the user closing this one.
    if (!exiting_)
        Form_Unload();
    // Accepted either way, so the window always closes.
    event->accept();
}

// ---------------------------------------------------------------- menu items of this window

void Form2::mnuOptionsCommportSelect_Click(int Index)
{
    // Only items 1 to 3 exist.
    if (Index < 1 || Index > 3)
        return;
    // One operation at a time: if another operation holds the state, the guard is false and
    // nothing changes.
    const OperationGuard guard(state_, Operation::CommPort);
    if (!guard) {
        // The item chosen from the menu has ticked itself.
        RefreshCommPortMarks();
        return;
    }
    SetScanTimer(false);
    // Waits one second on the state's clock with the scan stopped before closing the old port.
    Delay(1.0f, *state_.clock);
    // The program was ended during the pause: nothing more is done.
    if (state_.ending())
        return;
    // The serial port is closed whichever item was chosen, so switching ports, or moving to USB,
    // never leaves the old one open.
    if (serial_.PortOpen())
        serial_.ClosePort();
    if (Index == 3) {
        // The adapter has no load/charger line: its line command would be an
        // I2C write on the pack's own bus.
        EndAutoCycle();
        // USB scans at 10 ms and serial at 100 ms, as in Form_Load.
        tmrScan->setInterval(10);
        mnuOptionsAutoCycle->menuAction()->setVisible(false);
        SetCommPortMarks(3);
        state_.bUseUSB = true;
        if (!usb_.OpenFirstFreeDevice()) {
            ReportUsbOpenFailure(usb_);
            dialogs_.message(this, usb_.WithReason(kUsbError));
        }
        // USB is stored as comm port 11.
        Settings::Write(state_, Settings::SystemWritten, Settings::CommPort, QStringLiteral("11"));
    } else {
        tmrScan->setInterval(100);
        // Auto-cycling belongs to evaluation mode; production test keeps it hidden.
        if (!state_.TesterMode)
            mnuOptionsAutoCycle->menuAction()->setVisible(true);
        SetCommPortMarks(Index);
        state_.bUseUSB = false;
        serial_.setCommPort(Index);
        serial_.OpenPort();
        Settings::Write(state_, Settings::SystemWritten, Settings::CommPort,
                        QString::number(Index));
    }
    // Tester mode leaves the scan off and reads no static data.
    if (!state_.TesterMode) {
        ResumeScan();
        ReadStaticData();
    }
}

void Form2::ShowAbout()
{
    if (!about_)
        about_ = new frmAbout(state_, programFolder_, this);
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void Form2::mnuHelpAbout_Click()
{
    ResumeScan();
    ShowAbout();
}

void Form2::mnuHelpIndex_Click()
{
    ResumeScan();
    // The help file lives in the program folder, not the current directory.
    const QString path = programFolder_ + QLatin1Char('/') + kHelpFile;
    if (!QFileInfo(path).isFile()) {
        dialogs_.message(this, QStringLiteral("The help file %1 cannot be found.").arg(path));
        return;
    }
    // Where the desktop cannot start a viewer, the program shows the file.
    if (!dialogs_.showTextFile(path) && !TextFileWindow::Show(path, this))
        dialogs_.message(this, QStringLiteral("The help file %1 cannot be read.").arg(path));
}

void Form2::mnuHelpPicVersion_Click()
{
    ResumeScan();
    dialogs_.message(this, PicVersion, QStringLiteral("PIC VERSION"));
}

void Form2::mnuOptionsSetBackColor_Click()
{
    // White is the colour the dialog starts from.
    QColor color(Qt::white);
    // Cancel changes nothing and leaves the scan paused.
    if (!dialogs_.chooseColor(this, color) || !color.isValid())
        return;
    // Stored as decimal text, the form Form_Load reads back through ToColorValue.
    const quint32 value = Settings::ValueFromColor(color);
    ApplyBackColor(value);
    BackColorValue = QString::number(value);
    Settings::Write(state_, Settings::System, Settings::BackgroundColor, BackColorValue);
    ResumeScan();
}

// ---------------------------------------------------------------- menu items of other parts

void Form2::mnuFileOpenTestPlan_Click() { testPlans_->mnuFileOpenTestPlan_Click(); }

void Form2::mnuFileSaveTestPlan_Click() { testPlans_->mnuFileSaveTestPlan_Click(); }

qint32 Form2::LoadTestFile(const QString &sFilename) { return testPlans_->LoadTestFile(sFilename); }

void Form2::CloseFlashEditing() { picFlash->CloseFlashEditing(); }

void Form2::SetWindowCaption(const QString &caption) { setWindowTitle(caption); }

void Form2::SyncTestConfig(bool bToForm) { picSystem->SyncTestConfig(bToForm); }

void Form2::EnablePlanCommands()
{
    picTest->cmdStart->setEnabled(true);
    mnuFileSaveTestPlan->setEnabled(true);
}

void Form2::cmdStart_Click() { startRun_->cmdStart_Click(); }

void Form2::mnuFileOpenDataFlash_Click()
{
    // Does nothing while an operation runs; mnuFile_Click also disables the item then.
    if (!OperationGuard::Free(state_))
        return;
    ResumeScan();
    picFlash->mnuFileOpenDataFlash_Click();
}

void Form2::mnuFileSaveDataFlash_Click()
{
    if (!OperationGuard::Free(state_))
        return;
    ResumeScan();
    picFlash->mnuFileSaveDataFlash_Click();
}

void Form2::mnuLogIn_Click() { loginMenu_->mnuLogIn_Click(); }

void Form2::mnuClearResults_Click() { tester_->mnuClearResults_Click(); }

void Form2::cmdStop_Click() { tester_->cmdStop_Click(); }

void Form2::SetTesterPanelText(const QString &text) { setPanelText(1, text); }

void Form2::mnuChangePassword_Click() { loginMenu_->mnuChangePassword_Click(); }

// Seal, Reset and the boot-ROM jump resume the scan themselves; Unseal
// leaves it to the mouse-over resume.
void Form2::mnuOptionsSeal_Click() { deviceCommands_->mnuOptionsSeal_Click(); }

void Form2::cmdSeal_Click() { deviceCommands_->cmdSeal_Click(); }

void Form2::mnuOptionsUnseal_Click() { deviceCommands_->mnuOptionsUnseal_Click(); }

void Form2::mnuSpecialOptionsReset_Click() { deviceCommands_->mnuSpecialOptionsReset_Click(); }

CommStatus Form2::ResetDevice() { return deviceCommands_->ResetDevice(); }

void Form2::SetSaveFlashEnabled(bool enabled) { mnuFileSaveDataFlash->setEnabled(enabled); }

// Same as SyncTestConfig(true).
void Form2::SyncTestConfig() { SyncTestConfig(true); }

void Form2::mnuSpecialOptionsMonitor_Click() { deviceCommands_->mnuSpecialOptionsMonitor_Click(); }

void Form2::mnuSpecialOptionsCalcBoardOffset_Click()
{
    offsetMenus_->mnuSpecialOptionsCalcBoardOffset_Click();
}

void Form2::mnuSpecialOptionsMeasOffset_Click(int Index)
{
    offsetMenus_->mnuSpecialOptionsMeasOffset_Click(Index);
}

void Form2::showFlashResult(int gridIndex, int row, const QString &text, const QByteArray &bytes)
{
    picFlash->rows().SetRowValue(gridIndex, row, text, bytes);
}

frmRepairFlash *Form2::RepairWindow() const { return repairWindow_.data(); }

void Form2::mnuRepairFlash_Click()
{
    // Created once and reused; later clicks raise the same window.
    if (!repairWindow_)
        repairWindow_ = new frmRepairFlash(state_, bus_, dialogs_, *this, this);
    repairWindow_->show();
    repairWindow_->raise();
    repairWindow_->activateWindow();
    ResumeScan();
}

// ---------------------------------------------------------------- SBS monitor

void Form2::BuildSbsMonitor()
{
    sbs = new SbsMonitor(
        state_, bus_,
        {NumSbsRegs, ShowStaticData, CalibrationPageActive, CapacityModeMw, AfeStatusHex}, picSBS,
        tmrScan, this);
    // The hooks are the monitor's only route back into this window: status panels, fuel level,
    // calibration readings and the auto-cycle check.
    SbsMonitor::Hooks hooks;
    hooks.setPanelText = [this](int panel, const QString &text) { setPanelText(panel, text); };
    hooks.setFuelLevelVisible = [this](bool visible) { ShowFuelLevel(visible); };
    hooks.showFuelLevel = [this](const QString &text, float level) {
        lblGeneric[2]->setText(text);
        // qRound turns the level into a bar value. QProgressBar ignores any value outside its 0 to
        // 100 range.
        pbRSOC->setValue(qRound(level));
    };
    hooks.setCalMeasTemperature = [this](const QString &t) {
        picCalibration->setCalMeasTemperature(t);
    };
    hooks.setCalMeasVoltage = [this](const QString &t) { picCalibration->setCalMeasVoltage(t); };
    hooks.setCalMeasCurrent = [this](const QString &t) { picCalibration->setCalMeasCurrent(t); };
    hooks.checkAutoCycle = [this](qint32 &batteryStatus, qint32 &fcc, qint32 &remCap,
                                  qint32 &voltage, qint32 &current) {
        // The trigger modes and thresholds come from the state that Form_Load filled. The live
        // readings come from the monitor by reference.
        CheckAutoCycle(batteryStatus, state_.ChgTrigMode, state_.DsgTrigMode,
                       state_.ChgTrigCapacity, state_.DsgTrigCapacity, state_.ChgTrigVoltage, fcc,
                       remCap, voltage, current);
    };
    sbs->setHooks(std::move(hooks));

    // Copies the monitor's widgets into this window's members so Form2 and SbsWriteEditor can
    // reach them. lblGeneric 0, 1, 13 and 14 are monitor labels, while 2 and 3 are the fuel-level
    // labels from BuildSurface.
    gSBS = sbs->gSBS;
    chkSbsLog = sbs->chkSbsLog;
    chkSbsScan = sbs->chkSbsScan;
    picStatus = sbs->picStatus;
    txtBitBold = sbs->txtBitBold;
    cmdSBS = sbs->cmdSBS;
    lblGeneric[0] = sbs->lblDynamicData;
    lblGeneric[1] = sbs->lblStaticData;
    lblGeneric[13] = sbs->lblBatteryStatus;
    lblGeneric[14] = sbs->lblPackStatus;
}

void Form2::InitRegisterNames() { sRegShortName = ShortRegisterNames(); }

void Form2::DoLogInfo(bool bIsWrite) { sbs->DoLogInfo(bIsWrite); }

void Form2::InitSbsGrids() { sbs->InitSbsGrids(); }

void Form2::ReadStaticData() { sbs->ReadStaticData(); }

void Form2::BoldRegisterBits(int iRow, quint8 yData) { sbs->BoldRegisterBits(iRow, yData); }

// ---------------------------------------------------------------- timers

void Form2::tmrScan_Timer()
{
    // The loop keeps its own guard: ticks that find CommBusy still count.
    sbs->tmrScan_Timer();
}

void Form2::tmrAutotest_Timer()
{
    // A tick that arrives while the previous one is still inside the tester returns at once, as
    // can happen through a nested event loop.
    if (autotestTickRunning_)
        return;
    // The flag is cleared when this handler leaves, even by an exception.
    TickGuard guard(autotestTickRunning_);
    tester_->tmrAutotest_Timer();
}
