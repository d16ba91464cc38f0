// What the window shows while the user works, end to end on the simulator:
// every caption, name, value and edit box shown whole and no two controls
// over one another, on the pages filled by the program itself, with each
// editor open, and during Read All, Write All, the hex dump, the calibrations
// and the board offset. ctest runs this under the project's own font set and
// under the machine's fonts.
#include "support/operation_rig.h"

#include "calibration_page.h"
#include "flash_editors.h"
#include "flash_grid_access.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "frm_calc_board_offset.h"
#include "frm_hex_dump.h"
#include "sbs_monitor.h"
#include "sbs_registers.h"
#include "sbs_write.h"
#include "sbs_write_editor.h"
#include "text_fit.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// What is cut or lies over another control in `w`, less what `before` (the
// same window in another state) already showed, each line headed by the
// state the window was in.
QStringList Faults(QWidget *w, const QString &state, const QStringList &before = {})
{
    QStringList found;
    for (const QString &f : CutTexts(w) + OverlappingControls(w))
        if (!before.contains(f))
            found << state + QStringLiteral(": ") + f;
    return found;
}

QString Report(QStringList faults)
{
    faults.removeDuplicates();
    return QStringLiteral("%1 found:\n  %2").arg(faults.size()).arg(faults.join("\n  "));
}

// A click on a grid's cell, as the mouse gives it.
void ClickCell(FlexGrid *g, int row, int col)
{
    const QPoint at(g->columnViewportPosition(col) + g->columnWidth(col) / 2,
                    g->rowViewportPosition(row) + g->rowHeight(row) / 2);
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestTextFitE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("VK4410_TEST_DATA"), "run this test under ctest");
    }

    // The SBS page as scanning and the static-data read fill it, then with
    // the value editor open on each writable register.
    void sbsPageFilled()
    {
        EvaluationRig r;
        r.form->show();
        r.form->txtPage_Click(0);
        r.form->tmrScan->stop();
        SbsMonitor &sbs = *r.form->sbs;
        auto allShown = [&] {
            const auto &table = SbsScanTable();
            for (int i = 0; i < r.form->NumSbsRegs; ++i)
                if (sbs.gSBS[table[i].grid]->TextMatrix(table[i].row, 1).isEmpty())
                    return false;
            return true;
        };
        for (int tick = 0; tick < 200 && !allShown(); ++tick)
            r.form->tmrScan_Timer();
        QVERIFY(allShown());
        QCOMPARE(sbs.gSBS[2]->TextMatrix(4, 1), QStringLiteral("2009-11-20"));
        QStringList faults = Faults(r.form.get(), "scanned");
        const QStringList scanned = CutTexts(r.form.get()) + OverlappingControls(r.form.get());
        SbsWriteEditor &editor = *r.form->sbsWriteEditor;
        for (int row = 1; row < sbs.gSBS[0]->Rows(); ++row) {
            if (!IsSbsWritableRow(row))
                continue;
            ClickCell(sbs.gSBS[0], row, 1);
            QVERIFY(editor.txtSbsWrite->isVisible());
            faults << Faults(r.form.get(), QStringLiteral("SBS editor on row %1").arg(row),
                             scanned);
            QTest::keyClick(editor.txtSbsWrite, Qt::Key_Escape);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }

    // The Data Flash page as Read All leaves it, and with an editor open on
    // every Value cell.
    void flashPageFilled()
    {
        EvaluationRig r;
        r.form->show();
        r.form->txtPage_Click(1);
        FlashPage &page = *r.form->picFlash;
        page.cmdReadAllFlash->click();
        QCOMPARE(page.gFlash[0]->TextMatrix(6, 1), QStringLiteral("2009-11-20"));
        QStringList faults = Faults(r.form.get(), "read");
        const QStringList read = CutTexts(r.form.get()) + OverlappingControls(r.form.get());
        for (int g = 0; g < 3; ++g) {
            for (int row = 1; row < page.gFlash[size_t(g)]->Rows(); ++row) {
                ClickCell(page.gFlash[size_t(g)], row, 1);
                QLineEdit *editor = g == 0 && row == page.editors->DateRow
                                        ? page.editors->mskDateWrite
                                        : page.editors->txtFlashWrite;
                QVERIFY(editor->isVisible());
                // A key typed makes Write Selected usable.
                QTest::keyClick(editor, Qt::Key_End);
                faults << Faults(r.form.get(), QStringLiteral("editor on %1,%2").arg(g).arg(row),
                                 read);
                QTest::keyClick(editor, Qt::Key_Escape);
            }
        }
        // What a constants file that lacks every constant leaves.
        for (int g = 0; g < 3; ++g)
            for (int row = 1; row < page.gFlash[size_t(g)]->Rows(); ++row)
                page.gridAccess().setValueText(g, row, QStringLiteral("{Missing}"));
        faults << Faults(r.form.get(), "missing", read);
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }

    // Read All and Write All, looked at while they run (Cancel shown).
    void flashPasses_data()
    {
        QTest::addColumn<int>("button"); // 0 Read All, 1 Write All, 2 Preserve Calib.
        QTest::newRow("Read All") << 0;
        QTest::newRow("Write All") << 1;
        QTest::newRow("Write All - Preserve Calib.") << 2;
    }
    void flashPasses()
    {
        QFETCH(int, button);
        EvaluationRig r;
        r.form->show();
        r.form->txtPage_Click(1);
        FlashPage &page = *r.form->picFlash;
        if (button > 0)
            page.cmdReadAllFlash->click();
        QStringList faults;
        bool seen = false;
        r.clock.atPause(
            [&] {
                seen = true;
                faults = Faults(r.form.get(), "running");
            },
            [&] { return page.cmdCancel->isVisible(); });
        QPushButton *b =
            button == 0 ? page.cmdReadAllFlash : page.cmdWriteAllFlash[size_t(button - 1)];
        b->click();
        QVERIFY(seen);
        QVERIFY(page.cmdCancel->isHidden());
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }

    // The hex dump: its window and the page while it reads, and when done.
    void hexDump()
    {
        EvaluationRig r;
        r.form->show();
        r.form->txtPage_Click(1);
        FlashPage &page = *r.form->picFlash;
        QStringList faults;
        r.clock.atPause(
            [&] {
                faults << Faults(r.form.get(), "dumping")
                       << Faults(page.hexDumpWindow(), "dump window while dumping");
            },
            [&] { return page.hexDumpWindow() && page.hexDumpWindow()->isVisible(); });
        page.cmdDataFlashHexDump->click();
        QVERIFY(!r.clock.armed());
        faults << Faults(page.hexDumpWindow(), "dump window");
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }

    // Each calibration, looked at while it runs and when it is done.
    void calibrations_data()
    {
        QTest::addColumn<int>("kind"); // 0 offset, 1 current, 2 voltage and temperature
        QTest::newRow("offset") << 0;
        QTest::newRow("current") << 1;
        QTest::newRow("voltage and temperature") << 2;
    }
    void calibrations()
    {
        QFETCH(int, kind);
        EvaluationRig r;
        r.gauge.sampler().setSamples(false, {9, 10, 9, 9});
        r.gauge.setTrueCurrent(-2040);
        r.gauge.setReferenceGain(15300);
        r.gauge.setTrueVoltage(16800);
        r.gauge.setReferenceVref(1230);
        r.gauge.setTrueTemperature(2982);
        r.form->show();
        r.form->txtPage_Click(3);
        CalibrationPage &page = *r.form->picCalibration;
        page.txtCurrent->setText(QStringLiteral("-2040"));
        page.txtVoltage->setText(QStringLiteral("16800"));
        page.txtTemperature->setText(QStringLiteral("25.05"));
        QProgressBar *bars[3] = {page.prgOffsetCal, page.prgCurrentCal, page.prgVltgTempCal};
        QPushButton *buttons[3] = {page.cmdOffsetCal, page.cmdCurrentCal, page.cmdVltgTempCal};
        QLabel *marks[3] = {page.imgOffsetCal, page.imgCurrentCal, page.imgVltgTempCal};
        QStringList faults;
        r.clock.atPause([&] { faults << Faults(r.form.get(), "calibrating"); },
                        [&] { return bars[kind]->isVisible(); });
        buttons[kind]->click();
        QVERIFY(!r.clock.armed());
        QVERIFY(marks[kind]->isVisible());
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        faults << Faults(r.form.get(), "calibrated");
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }

    // The board-offset window while it measures and when it is done.
    void boardOffset()
    {
        EvaluationRig r;
        r.gauge.sampler().setSamples(true, {10, 11});
        r.gauge.sampler().setSamples(false, {9});
        r.form->show();
        QStringList faults;
        QString done;
        r.dialogs.dialogs << [&](QDialog &d) {
            auto &dialog = static_cast<frmCalcBoardOffset &>(d);
            dialog.show();
            faults << Faults(&dialog, "opened");
            r.clock.atPause([&] { faults << Faults(&dialog, "measuring"); },
                            [&] { return r.gauge.sampler().sampling(); });
            dialog.cmdCalcBoardOffset->click();
            done = dialog.lblOffset[3]->text();
            faults << Faults(&dialog, "done");
            return dialog.result();
        };
        r.form->mnuSpecialOptionsCalcBoardOffset->trigger();
        QVERIFY(!r.clock.armed());
        QVERIFY(done.startsWith(QStringLiteral("Done")));
        QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
    }
};

QTEST_MAIN(TestTextFitE2e)
#include "test_text_fit_e2e.moc"
