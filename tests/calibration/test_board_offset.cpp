/*
 * Drives the board-offset dialog and the offset menus against a simulated gauge behind a simulated
 * USB adapter, on a fake clock. Each test checks the result labels, the flash byte at 0xC6, grid
 * 2, the messages, the host calls and the simulated time. Each test builds its own Rig, so no
 * gauge, flash or host state carries over between tests. RecordingHost stands in for the window
 * and keeps what the calibration code asks of it.
 */
#include "app_state.h"
#include "bus.h"
#include "cal_constants.h"
#include "calibration_host.h"
#include "clock.h"
#include "frm_calc_board_offset.h"
#include "frm_usb.h"
#include "gauge_commands.h"
#include "gauge_model.h"
#include "offset_menus.h"
#include "scripted_dialogs.h"
#include "sim_velkor.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Records scan-timer switches and menu patterns in call order, so tests can compare whole
// sequences.
struct RecordingHost : CalibrationHost {
    QList<bool> timer;
    QList<int> patterns;
    QMap<int, QString> grid2; // row -> text of gFlash(2)
    void SetScanTimer(bool on) override { timer << on; }
    void SetMenuPattern(int mode) override { patterns << mode; }
    QMap<int, QByteArray> bytes2; // row -> the bytes given with the text
    void showFlashResult(int gridIndex, int row, const QString &text,
                         const QByteArray &bytes) override
    {
        // Only grid 2 is kept; results for other grids are dropped.
        if (gridIndex == 2) {
            grid2[row] = text;
            bytes2[row] = bytes;
        }
    }
    QWidget *dialogParent() override { return nullptr; }
};

// The simulated gauge behind the simulated USB adapter, on simulated time:
// the gauge samples every 300 ms of it.
struct Rig {
    // Members are built in declaration order and each is built from those above it, so this order
    // must stay: moving a member up would hand its constructor an object not yet built.
    FakeClock clock;
    AppState state{clock};
    GaugeModel gauge{clock};
    SimVelkor adapter{gauge};
    frmUSB usb{adapter};
    Bus bus{state, nullptr, [this] { return &usb; }};
    ScriptedDialogs dialogs;
    RecordingHost host;
    CalTable table;
    CalLink link{bus, dialogs, host};

    Rig()
    {
        state.bUseUSB = true;
        usb.OpenFirstFreeDevice();
        table.InitCalFlashLocations();
        // Seeds the offset byte with 7 so failure paths can show that nothing was written: it must
        // still read 0x07 afterwards.
        gauge.setFlashByte(0xC6, 0x07);
    }
};

} // namespace

class TestBoardOffset : public QObject {
    Q_OBJECT
private slots:
    void quickMethod()
    {
        Rig r;
        // The list repeats across the 64 samples, so 32 x 10 + 32 x 11 = 672.
        r.gauge.sampler().setSamples(true, {10, 11}); // 64 samples: 672
        r.gauge.sampler().setSamples(false, {9});     // 576
        frmCalcBoardOffset dialog(r.link, r.table);
        const qint64 t0 = r.clock.monotonicMs();
        dialog.cmdCalcBoardOffset_Click();

        QCOMPARE(dialog.lblOffset[4]->text(), QStringLiteral("Count=672"));
        QCOMPARE(dialog.lblOffset[5]->text(), QStringLiteral("Count=576"));
        // 672 - 576 = 96 in one pass.
        QCOMPARE(dialog.lblOffset[3]->text(), QStringLiteral("Done - PCB Offset = 96"));
        for (int i = 0; i <= 3; ++i)
            QVERIFY(!dialog.lblOffset[i]->isHidden());
        QVERIFY(dialog.lblOffset[2]->font().bold());
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(96));
        // Row 16 of grid 2 shows the stored offset.
        QCOMPARE(r.host.grid2.value(16), QStringLiteral("96"));
        QVERIFY(r.dialogs.messages.isEmpty());
        QVERIFY(dialog.cmdCalcBoardOffset->isEnabled() && dialog.cmdClose->isEnabled());
        QVERIFY(dialog.pbExtOffset->isHidden() && dialog.pbIntOffset->isHidden());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.gauge.sampler().normalMode());
        // two measurements of 64 samples at 300 ms: about 40 s
        const qint64 took = r.clock.monotonicMs() - t0;
        // 64 x 300 ms = 19.2 s per measurement, 38.4 s for both; the upper bound leaves room for
        // the rest of the exchange.
        QVERIFY2(took > 38000 && took < 48000, qPrintable(QString::number(took)));
    }

    void outOfRangeWritesNothing()
    {
        Rig r;
        r.gauge.sampler().setSamples(true, {255});
        r.gauge.sampler().setSamples(false, {0});
        // A shorter sample period than the 300 ms used by the quick test.
        r.gauge.sampler().setSamplePeriodMs(50);
        frmCalcBoardOffset dialog(r.link, r.table);
        dialog.cmdCalcBoardOffset_Click();
        QCOMPARE(r.dialogs.messageTexts(),
                 QStringList{"Board offset writing error. Offset may be too large due to current "
                             "flow. Check power connections."});
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(0x07));
        // Scans the whole gauge log, so even a write attempt the gauge refused would fail the
        // test.
        for (const GaugeTransaction &t : r.gauge.log())
            QVERIFY(!(t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte));
        QVERIFY(r.host.grid2.isEmpty());
        // 64 x 255 - 64 x 0 = 16320: the label still shows the computed offset, though it is
        // refused and not stored.
        QCOMPARE(dialog.lblOffset[3]->text(), QStringLiteral("Done - PCB Offset = 16320"));
    }

    void timeoutWritesNothing()
    {
        Rig r;
        // A stopped sampler never finishes a measurement, so the dialog times out.
        r.gauge.sampler().setStopped(true);
        frmCalcBoardOffset dialog(r.link, r.table);
        dialog.cmdCalcBoardOffset_Click();
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"CC Offset Calibration Timeout"});
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(0x07));
        QVERIFY(r.host.grid2.isEmpty());
        // After a timeout the result labels stay hidden while the buttons and the bus are freed
        // again.
        QVERIFY(dialog.lblOffset[2]->isHidden() && dialog.lblOffset[3]->isHidden());
        QVERIFY(dialog.cmdCalcBoardOffset->isEnabled() && dialog.cmdClose->isEnabled());
        QVERIFY(!r.state.CommBusy);
    }

    void menuShowsAFreshDialogEachTime()
    {
        Rig r;
        r.gauge.sampler().setSamplePeriodMs(20);
        QProgressBar prg;
        QStringList captions;
        OffsetMenus menus(r.link, r.table, &prg, [&](const QString &c) { captions << c; });
        // The first dialog changes the speed option and a count label, then closes; the second
        // checks that none of that carried over, which holds only if the menu builds a new dialog
        // each time.
        r.dialogs.dialogs << [](QDialog &d) {
            // The cast relies on the menu showing a frmCalcBoardOffset.
            auto &dlg = static_cast<frmCalcBoardOffset &>(d);
            dlg.OptSpeed[1]->setChecked(true);
            dlg.OptSpeed[0]->setChecked(false);
            dlg.lblOffset[4]->setText(QStringLiteral("Count=1"));
            dlg.cmdClose_Click();
            return int(dlg.result());
        };
        bool fresh = false;
        r.dialogs.dialogs << [&](QDialog &d) {
            auto &dlg = static_cast<frmCalcBoardOffset &>(d);
            fresh = dlg.OptSpeed[0]->isChecked() && dlg.lblOffset[4]->text().isEmpty() &&
                    dlg.lblOffset[0]->isHidden() &&
                    dlg.windowTitle() == "Calculate PC Board Offset";
            return 0;
        };
        menus.mnuSpecialOptionsCalcBoardOffset_Click();
        menus.mnuSpecialOptionsCalcBoardOffset_Click();
        QVERIFY(fresh);
        // Each menu run sets pattern 0 and later 100, so two runs give the pair twice.
        QCOMPARE(r.host.patterns, (QList<int>{0, 100, 0, 100}));
    }

    void sealedRefuses()
    {
        Rig r;
        r.state.PartSealed = true;
        QProgressBar prg;
        OffsetMenus menus(r.link, r.table, &prg, [](const QString &) {});
        menus.mnuSpecialOptionsCalcBoardOffset_Click();
        menus.mnuSpecialOptionsMeasOffset_Click(1);
        QCOMPARE(r.dialogs.messageTexts(), (QStringList{"Part is sealed, cannot measure offset",
                                                        "Part is sealed, cannot measure offset"}));
        // A sealed part stops both menus before any dialog opens or the gauge is addressed, yet
        // the scan timer is still switched on once per click.
        QVERIFY(r.dialogs.dialogTitles.isEmpty());
        QVERIFY(r.gauge.log().isEmpty());
        QVERIFY(r.host.patterns.isEmpty());
        QCOMPARE(r.host.timer, (QList<bool>{true, true}));
    }

    void hiddenMeasurements()
    {
        Rig r;
        r.gauge.sampler().setSamplePeriodMs(20);
        QProgressBar prg;
        QStringList captions;
        OffsetMenus menus(r.link, r.table, &prg, [&](const QString &c) { captions << c; });
        // Argument 1 runs the internal measurement and 0 the external one, as the captions and
        // messages show; each caption goes back to Dynamic Data when its measurement ends.
        menus.mnuSpecialOptionsMeasOffset_Click(1);
        menus.mnuSpecialOptionsMeasOffset_Click(0);
        QCOMPARE(r.dialogs.messageTexts(),
                 (QStringList{"Internal Current Offset = 576 counts, 336.42 uV    Internal ADC "
                              "Offset = 5 counts, 187 uV",
                              "External Current Offset = 640 counts, 373.80 uV"}));
        QCOMPARE(captions,
                 (QStringList{"Calculating Internal Offsets....", "Dynamic Data",
                              "Calculating External Current Offset....", "Dynamic Data"}));
        // The progress bar is hidden again once the measurements are done.
        QVERIFY(prg.isHidden());
        // a timed-out measurement shows no result
        r.dialogs.messages.clear();
        r.gauge.sampler().setStopped(true);
        menus.mnuSpecialOptionsMeasOffset_Click(0);
        QCOMPARE(r.dialogs.messageTexts(), QStringList{"CC Offset Calibration Timeout"});
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests create widgets.
QTEST_MAIN(TestBoardOffset)
#include "test_board_offset.moc"
