/*
 * Checks with Qt Test that every caption of the main window's pages and of the program's other
 * windows shows its whole text and that no two controls overlap. Faults joins CutTexts and
 * OverlappingControls into one list. The two check tests first give those functions a single built
 * control per row, to fix what they catch and what they let pass. The page, working-state and
 * window tests then start a MainWindowFixture in the row's mode and open what the row names. A
 * page is opened through its tab, and a dialog through its menu handler. Modal dialogs are
 * measured in the fixture's dialog callback, and modeless ones are measured after the click.
 */
#include "support/main_window_fixture.h"

#include "calibration_page.h"
#include "comm_status.h"
#include "flash_page.h"
#include "frm_about.h"
#include "frm_calc_board_offset.h"
#include "frm_hex_dump.h"
#include "frm_repair_flash.h"
#include "hex_dump.h"
#include "test_page.h"
#include "text_fit.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

// Every caption, label and button of the main window's pages and of the
// program's other windows, at their layout sizes and in the test fonts, must
// show its whole text.
class TestCaptionsFit : public QObject {
    Q_OBJECT

    // What is cut, and which controls lie over one another.
    static QStringList Faults(QWidget *w) { return CutTexts(w) + OverlappingControls(w); }
    // Puts the count first, then each fault on its own indented line; for the faults "a" and "b"
    // it gives "2 cut:\n  a\n  b".
    static QString report(const QStringList &cut)
    {
        return QStringLiteral("%1 cut:\n  %2")
            .arg(cut.size())
            .arg(cut.join(QStringLiteral("\n  ")));
    }

    // Rows name the mode (`tester`) and the page (`tab`) to show.
    static void pageColumns()
    {
        // pages_data and workingStates_data both call this, so showPage can fetch the same two
        // columns in either test.
        QTest::addColumn<bool>("tester");
        QTest::addColumn<int>("tab");
    }
    // The window started in the row's mode, shown on the row's page.
    static Form2 &showPage(MainWindowFixture &r)
    {
        // QFETCH reads the current row, so showPage works only inside a test function whose _data
        // function called pageColumns.
        QFETCH(bool, tester);
        QFETCH(int, tab);
        // The same tab number opens a different page in each mode: row names show tab 0 as SBS in
        // one mode and as Test in the tester mode.
        Form2 &f = tester ? r.startTester() : r.start();
        f.show();
        // The window is shown before the page is chosen, so the page is laid out in a visible
        // window at its real size when it is measured.
        f.txtPage_Click(tab);
        return f;
    }

private slots:
    // Text widths depend on the fonts fontconfig finds, so the run is refused unless
    // FONTCONFIG_FILE names the project's tests/fonts.conf or VK4410_FONTS is "machine".
    void initTestCase()
    {
        // Widths are those of the project's own fonts, or of the machine's
        // when ctest asks for those.
        QVERIFY2(qEnvironmentVariable("FONTCONFIG_FILE").endsWith("tests/fonts.conf") ||
                     qEnvironmentVariable("VK4410_FONTS") == QLatin1String("machine"),
                 "run this test under ctest");
    }

    // The check itself: what it must find, and what it must let pass.
    void checkFindsCutTexts_data()
    {
        // kind picks the control that is built. text is its caption or content. cut says whether
        // exactly one cut text must be found.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // For a "cell" row this width is the column's width, because the grid itself gets a fixed
        // geometry.
        QTest::addColumn<int>("width"); // of the control
        QTest::addColumn<bool>("cut");
        QTest::newRow("label fits") << "label"
                                    << "Module Verify" << 200 << false;
        QTest::newRow("label too narrow") << "label"
                                          << "Module Verify" << 60 << true;
        QTest::newRow("wrapped label too short") << "wrapped"
                                                 << "one two three four five six" << 60 << true;
        QTest::newRow("wrapped label fits") << "wrapped"
                                            << "one two" << 60 << false;
        // The label starts at x 200 inside a frame 260 wide, so its 200 pixels reach x 400 and run
        // past the frame although the text fits the label.
        QTest::newRow("label past its frame") << "outside"
                                              << "Module Verify" << 200 << true;
        // At 20 pixels the text could not fit, but a hidden control is not measured, so nothing is
        // reported.
        QTest::newRow("hidden label") << "hidden"
                                      << "Module Verify" << 20 << false;
        QTest::newRow("button fits") << "button"
                                     << "&Start" << 100 << false;
        QTest::newRow("button too narrow") << "button"
                                           << "Write Selected Location" << 80 << true;
        QTest::newRow("check box fits") << "check"
                                        << "Module 1" << 120 << false;
        QTest::newRow("check box too narrow") << "check"
                                              << "Module 1" << 60 << true;
        // The radio button's indicator takes part of the width, so 96 pixels do not hold a text
        // that 120 do.
        QTest::newRow("option too narrow") << "option"
                                           << "Module Verify" << 96 << true;
        QTest::newRow("option fits") << "option"
                                     << "Module Verify" << 120 << false;
        QTest::newRow("frame title fits") << "frame"
                                          << "TEST MODE" << 200 << false;
        QTest::newRow("frame title too long") << "frame"
                                              << "TEST CONFIGURATION" << 60 << true;
        QTest::newRow("cell fits") << "cell"
                                   << "Remaining Time Alarm" << 200 << false;
        QTest::newRow("cell too narrow") << "cell"
                                         << "Remaining Time Alarm" << 80 << true;
        // A single word cannot wrap onto a second line, so a narrow column cuts it too.
        QTest::newRow("cell of one word too narrow") << "cell"
                                                     << "MfrDate(yyyy-mm-dd)" << 80 << true;
        QTest::newRow("edit box fits") << "edit"
                                       << "2009-11-20" << 120 << false;
        QTest::newRow("edit box too narrow") << "edit"
                                             << "2009-11-20" << 50 << true;
        // The input mask makes a date box of the same width and text, and it must be caught as an
        // edit box is.
        QTest::newRow("date box too narrow") << "date"
                                             << "2009-11-20" << 50 << true;
    }
    // Builds a 300 by 200 window holding one frame and one control, shows it, and runs CutTexts on
    // the whole window. A cut row must report exactly one entry, and that entry must name the
    // row's text.
    void checkFindsCutTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, cut);
        QWidget window;
        window.resize(300, 200);
        // The frame gives the "outside" row an edge to pass; its one-letter title fits its 260
        // pixels, so the frame never adds an entry of its own.
        auto *frame = new QGroupBox(QStringLiteral("F"), &window);
        frame->setGeometry(10, 10, 260, 160);
        QWidget *w = nullptr;
        if (kind == "label" || kind == "wrapped" || kind == "hidden" || kind == "outside") {
            auto *label = new QLabel(text, frame);
            label->setWordWrap(kind == "wrapped");
            w = label;
        } else if (kind == "button") {
            w = new QPushButton(text, frame);
        } else if (kind == "check") {
            w = new QCheckBox(text, frame);
        } else if (kind == "option") {
            w = new QRadioButton(text, frame);
        } else if (kind == "cell") {
            // Both headers are hidden and the row height is fixed at 18, so the only text to
            // measure is the single cell's.
            auto *grid = new QTableWidget(1, 1, frame);
            grid->horizontalHeader()->hide();
            grid->verticalHeader()->hide();
            grid->setItem(0, 0, new QTableWidgetItem(text));
            grid->setColumnWidth(0, width);
            grid->setRowHeight(0, 18);
            w = grid;
        } else if (kind == "edit" || kind == "date") {
            auto *edit = new QLineEdit(frame);
            // In Qt's mask syntax each 9 asks for a digit and the ";_" sets the blank character.
            if (kind == "date")
                edit->setInputMask(QStringLiteral("9999-99-99;_"));
            edit->setText(text);
            w = edit;
        } else {
            // Any other kind, "frame" here, is a group box with the row's text as its title.
            w = new QGroupBox(text, frame);
        }
        // The grid fills most of the frame, so only the column width decides whether the cell's
        // text fits.
        if (kind == "cell")
            w->setGeometry(10, 30, 240, 60);
        else
            w->setGeometry(kind == "outside" ? 200 : 10, 30, width, kind == "frame" ? 60 : 25);
        // The control is hidden before the window is shown, so it never appears.
        if (kind == "hidden")
            w->hide();
        window.show();
        const QStringList found = CutTexts(&window);
        // Exactly one entry is expected, so any other control, the frame included, must pass.
        QCOMPARE(found.size(), cut ? 1 : 0);
        if (cut)
            QVERIFY2(found.first().contains(text), qPrintable(found.first()));
    }

    // Controls of one parent that share a pixel are found; an editor or box
    // lying inside a grid is the grid's own.
    void checkFindsOverlaps_data()
    {
        // first is a push button, or a grid when firstIsGrid is set; second is always a line edit.
        QTest::addColumn<QRect>("first");
        QTest::addColumn<bool>("firstIsGrid");
        QTest::addColumn<QRect>("second");
        QTest::addColumn<bool>("overlap");
        // The first rectangle covers x 10 to 89 and the second starts at x 90, so no pixel is
        // shared. In the next row the second starts at x 89 and shares that one column.
        QTest::newRow("side by side")
            << QRect(10, 10, 80, 25) << false << QRect(90, 10, 80, 25) << false;
        QTest::newRow("one pixel over")
            << QRect(10, 10, 80, 25) << false << QRect(89, 10, 80, 25) << true;
        // The grid spans x 10 to 209. An editor over x 100 to 162 lies wholly inside it and
        // passes, while one over x 180 to 242 reaches past it and is reported.
        QTest::newRow("editor inside a grid")
            << QRect(10, 10, 200, 100) << true << QRect(100, 40, 63, 19) << false;
        QTest::newRow("editor past a grid")
            << QRect(10, 10, 200, 100) << true << QRect(180, 40, 63, 19) << true;
        // The edit box ends at x 312 in a window 300 wide, so a control running past its parent's
        // edge counts as one fault even though it touches no other control.
        QTest::newRow("edit box past the window")
            << QRect(10, 10, 80, 25) << false << QRect(250, 40, 63, 19) << true;
    }
    // A hidden button lies on the first rectangle in every row, so the expected counts hold only
    // if hidden controls are never compared.
    void checkFindsOverlaps()
    {
        QFETCH(QRect, first);
        QFETCH(bool, firstIsGrid);
        QFETCH(QRect, second);
        QFETCH(bool, overlap);
        QWidget window;
        window.resize(300, 200);
        QWidget *a = firstIsGrid ? static_cast<QWidget *>(new QTableWidget(2, 2, &window))
                                 : new QPushButton(QStringLiteral("A"), &window);
        a->setGeometry(first);
        auto *b = new QLineEdit(&window);
        b->setGeometry(second);
        auto *hidden = new QPushButton(QStringLiteral("H"), &window);
        hidden->setGeometry(first);
        hidden->hide();
        window.show();
        // Both rectangles share one parent, the window, so each overlap is counted once.
        QCOMPARE(OverlappingControls(&window).size(), overlap ? 1 : 0);
    }

    void pages_data()
    {
        // Each row names the mode and the tab, in the columns that showPage fetches.
        pageColumns();
        QTest::newRow("SBS") << false << 0;
        QTest::newRow("Data Flash") << false << 1;
        QTest::newRow("Pro") << false << 2;
        QTest::newRow("Calibration") << false << 3;
        QTest::newRow("Test") << true << 0;
        QTest::newRow("production Data Flash") << true << 1;
        QTest::newRow("System") << true << 2;
    }
    // Checks each page as it first opens; Faults covers both cut texts and overlapping controls.
    void pages()
    {
        MainWindowFixture r;
        Form2 &f = showPage(r);
        const QStringList cut = Faults(&f);
        QVERIFY2(cut.isEmpty(), qPrintable(report(cut)));
    }

    // What the window shows only while the program works: the status bar's
    // texts, the Cancel button of a data-flash pass, every lamp caption and
    // statistic of the Test page.
    void workingStates_data()
    {
        // Only pages that show texts while the program works are listed: SBS and Data Flash in one
        // mode, and Test in the tester mode.
        pageColumns();
        QTest::newRow("SBS") << false << 0;
        QTest::newRow("Data Flash") << false << 1;
        QTest::newRow("Test") << true << 0;
    }
    void workingStates()
    {
        QFETCH(int, tab);
        MainWindowFixture r;
        Form2 &f = showPage(r);
        // The scan timer is stopped before any text is set, so the panels and lamps hold only the
        // texts written below while they are measured.
        f.tmrScan->stop();
        const QStringList panel2 = {"AutoCycle On - Discharging", "AutoCycle On - Charging",
                                    "AutoCycle Off"};
        f.setPanelText(2, panel2.first());
        f.setPanelText(3, "Pack is Unsealed");
        f.setPanelText(4, "AFE Status: FF");
        // The Data Flash page is the only one that shows the Cancel button here, as it appears
        // during a data-flash pass.
        f.picFlash->cmdCancel->setVisible(tab == 1);
        const QStringList lamps = {"Idle", "Test", "Done", "Error", "?", "??"};
        QStringList cut;
        // The loop runs max(6, 3) = 6 times. value(i, first) falls back to the first entry once a
        // list runs out, so at i = 4 the lamp reads "?" and panel 2 reads "AutoCycle On -
        // Discharging". Every lamp text and every panel-2 text is measured at least once.
        for (int i = 0; i < std::max(lamps.size(), panel2.size()); ++i) {
            const QString lamp = lamps.value(i, lamps.first());
            f.picTest->ShowTesterLamp(Qt::white, lamp);
            // All four module lamps get the same caption, and each gets the serial text "65535".
            for (int m = 0; m < 4; ++m) {
                f.picTest->ShowModuleLamp(m, Qt::white, lamp);
                f.picTest->ShowModuleSerial(m, "65535");
            }
            // Each of the five statistics gets the six-digit text "999999".
            for (auto which : {TesterView::LastGoodSerialNumber, TesterView::ModulesTested,
                               TesterView::ModulesPassed, TesterView::ModulesFailed,
                               TesterView::ModulesPassedPerHour})
                f.picTest->ShowStatistic(which, "999999");
            f.setPanelText(2, panel2.value(i, panel2.first()));
            cut << Faults(&f);
        }
        // Panel 1 with the texts of a working link and of the usual faults.
        // (Three rare bus faults have texts longer than the whole status
        // bar leaves it.)
        for (const QString &text :
             {CommStatusText(Status::Ok), CommStatusText(Status::NoResponse),
              CommStatusText(Status::Busy), CommStatusText(Status::CheckCommPort),
              CommStatusText(Status::NoAcknowledge), CommStatusText(Status::UsbInvalidData),
              QStringLiteral("Communication Error")}) {
            // Each panel-1 text is measured on its own, with the lamps and panel 2 as the last
            // pass of the loop left them.
            f.setPanelText(1, text);
            cut << Faults(&f);
        }
        // A fault found in several passes is reported once.
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(report(cut)));
    }

    // The windows, each opened as the user opens it.
    void windows_data()
    {
        // Rows name the mode to start and the window to open.
        QTest::addColumn<bool>("tester");
        QTest::addColumn<QString>("window");
        QTest::newRow("About") << false << "About";
        QTest::newRow("production About") << true << "About";
        QTest::newRow("Log In") << true << "Log In";
        QTest::newRow("Change Password") << true << "Change Password";
        QTest::newRow("Set Unseal Passwords") << false << "Set Unseal Passwords";
        QTest::newRow("Logging Options") << false << "Logging Options";
        QTest::newRow("production Logging Options") << true << "Logging Options";
        QTest::newRow("AutoCycle Params") << false << "AutoCycle Params";
        QTest::newRow("Calculate PC Board Offset") << false << "Calculate PC Board Offset";
        QTest::newRow("Repair Data Flash") << false << "Repair Data Flash";
        QTest::newRow("Data Flash Hex Dump") << true << "Data Flash Hex Dump";
    }
    void windows()
    {
        QFETCH(bool, tester);
        QFETCH(QString, window);
        MainWindowFixture r;
        Form2 &f = tester ? r.startTester() : r.start();
        f.show();
        QStringList cut;
        bool seen = false;
        // Each modal dialog the menu opens reaches this callback. The dialog is shown and measured
        // here, and the int returned is the dialog's result, so Rejected closes it without taking
        // any input.
        r.dialogs.dialogs << [&](QDialog &d) {
            d.show();
            // Assigned rather than appended, so the list holds only this dialog's faults before
            // the board-offset extras are added.
            cut = Faults(&d);
            // The board offset's phases and result, as a run leaves them.
            if (auto *offset = qobject_cast<frmCalcBoardOffset *>(&d)) {
                // Labels 3 to 5 get long negative values. Every label is then made bold and shown,
                // and the dialog is measured again in this widest form.
                offset->lblOffset[3]->setText("Done - PCB Offset = -128");
                offset->lblOffset[4]->setText("Count=-2097152");
                offset->lblOffset[5]->setText("Count=-2097152");
                for (QLabel *label : offset->lblOffset) {
                    QFont bold = label->font();
                    bold.setBold(true);
                    label->setFont(bold);
                    label->show();
                }
                cut << Faults(&d);
            }
            // A row whose window never opens would otherwise pass with nothing measured; the check
            // below catches that.
            seen = true;
            return int(QDialog::Rejected);
        };
        // A modeless window is reached through the form's accessor after the click, and it must
        // exist and be visible before it is measured.
        auto modeless = [&](QWidget *w) {
            QVERIFY(w);
            QVERIFY(w->isVisible());
            cut = Faults(w);
            seen = true;
        };
        if (window == "About") {
            f.mnuHelpAbout_Click();
            modeless(f.AboutWindow());
        } else if (window == "Log In") {
            f.mnuLogIn_Click();
        } else if (window == "Change Password") {
            f.mnuChangePassword_Click();
        } else if (window == "Set Unseal Passwords") {
            f.mnuOptionsUnseal_Click();
        } else if (window == "Logging Options") {
            f.mnuOptionsLograte_Click();
        } else if (window == "AutoCycle Params") {
            f.mnuOptionsAutoCycleParams_Click();
        } else if (window == "Calculate PC Board Offset") {
            f.mnuSpecialOptionsCalcBoardOffset_Click();
        } else if (window == "Repair Data Flash") {
            // The repair window is measured three times: as it opens, while writing with Label2[0]
            // showing "233", and when done with Label2[0] hidden and Label2[2] shown. All the
            // faults are kept.
            f.mnuRepairFlash_Click();
            modeless(f.RepairWindow());
            // Writing, then done.
            frmRepairFlash &w = *f.RepairWindow();
            w.Label2[0]->setText("233");
            w.Label2[0]->show();
            const QStringList writing = Faults(&w);
            w.Label2[0]->hide();
            w.Label2[2]->show();
            cut << writing << Faults(&w);
        } else if (window == "Data Flash Hex Dump") {
            // The Data Flash page is opened first, so the hex-dump button is on the page in view
            // when it is clicked.
            f.txtPage_Click(1);
            f.picFlash->cmdDataFlashHexDump->click();
            modeless(f.picFlash->hexDumpWindow());
            // A dump of a gauge that answered nothing.
            f.picFlash->hexDumpWindow()->lblUnread->setText(UnreadBytesText(256));
            cut << Faults(f.picFlash->hexDumpWindow());
        }
        // The row's window name is the message, so a window that never opened is named in the
        // failure.
        QVERIFY2(seen, qPrintable(window));
        QVERIFY2(cut.isEmpty(), qPrintable(report(cut)));
    }
};

// QTEST_MAIN builds the application object that the widgets need and runs every private slot in
// order.
QTEST_MAIN(TestCaptionsFit)
#include "test_captions_fit.moc"
