// One long operation at a time, end to end: what a user can do inside the
// pauses of a calibration, a flash pass, the board offset and Start changes
// neither the running operation nor what it sends.
#include "support/operation_rig.h"

#include "calibration_page.h"
#include "flash_page.h"
#include "flex_grid.h"
#include "frm_calc_board_offset.h"
#include "gauge_commands.h"
#include "system_page.h"
#include "test_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The board-offset dialog's Start, pressed as soon as the dialog shows.
std::function<int(QDialog &)> PressStart()
{
    return [](QDialog &d) {
        auto &dialog = static_cast<frmCalcBoardOffset &>(d);
        dialog.show();
        dialog.cmdCalcBoardOffset->click();
        return dialog.result();
    };
}

} // namespace

class TestOneOperationE2e : public QObject {
    Q_OBJECT
private slots:
    // The board offset chosen during the offset calibration's sampling: the
    // calibration ends with its own values and tick, and no board offset runs.
    void noBoardOffsetInsideACalibration()
    {
        EvaluationRig r;
        r.gauge.sampler().setSamples(false, {9, 10, 9, 9}); // 37
        r.gauge.setFlashByte(0xC6, 0x07);
        r.form->txtPage_Click(3);
        r.dialogs.dialogs << PressStart();
        r.clock.atPause([&] { r.form->mnuSpecialOptionsCalcBoardOffset->trigger(); },
                        [&] { return r.gauge.sampler().sampling(); });
        r.form->picCalibration->cmdOffsetCal->click();

        QVERIFY(!r.clock.armed());
        QVERIFY(r.dialogs.dialogTitles.isEmpty());
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        QCOMPARE(r.gauge.flashByte(0xC1) << 8 | r.gauge.flashByte(0xC2), 592);
        QCOMPARE(r.gauge.flashByte(0xC3), quint8(5));
        QCOMPARE(r.gauge.flashByte(0xC4), quint8(5));
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(0x07));
        QCOMPARE(r.form->picFlash->gFlash[2]->TextMatrix(12, 1), QStringLiteral("592"));
        QVERIFY(!r.form->picCalibration->imgOffsetCal->isHidden());
        QVERIFY(r.tabsFree());
        QVERIFY(!r.state.CommBusy);
    }

    // The board offset chosen in the middle of Read All: the page tabs stay
    // locked to the Data Flash page until the pass ends.
    void tabsStayLockedThroughAFlashPass()
    {
        EvaluationRig r;
        r.gauge.setFlashByte(0xC6, 0x07);
        r.form->txtPage_Click(1);
        r.dialogs.dialogs << PressStart();
        int pauses = 0;
        bool lockedAfter = false;
        r.clock.atPause(
            [&] {
                r.form->mnuSpecialOptionsCalcBoardOffset->trigger();
                lockedAfter = r.tabsLockedTo(1);
            },
            [&] { return ++pauses == 20; });
        r.form->picFlash->cmdReadAllFlash->click();

        QVERIFY(!r.clock.armed());
        QVERIFY(lockedAfter);
        QVERIFY(r.dialogs.dialogTitles.isEmpty());
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(0x07));
        // Every row was read, and the pass left the tabs as it found them.
        QCOMPARE(r.form->picFlash->gFlash[2]->TextMatrix(16, 1), QStringLiteral("7"));
        QVERIFY(r.form->picFlash->cmdWriteAllFlash[0]->isEnabled());
        QVERIFY(r.tabsFree());
    }

    // Escape and the title-bar close while the board offset measures: the
    // dialog stays up, and the run ends normally with its offset stored.
    void boardOffsetDialogStaysWhileItRuns()
    {
        EvaluationRig r;
        r.gauge.sampler().setSamples(true, {10, 11}); // 672
        r.gauge.sampler().setSamples(false, {9});     // 576
        r.gauge.setFlashByte(0xC6, 0x07);
        bool visibleAfterKeys = false;
        bool visibleAtEnd = false;
        QString done;
        r.dialogs.dialogs << [&](QDialog &d) {
            auto &dialog = static_cast<frmCalcBoardOffset &>(d);
            dialog.show();
            r.clock.atPause(
                [&] {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                    dialog.close();
                    visibleAfterKeys = dialog.isVisible();
                },
                [&] { return r.gauge.sampler().sampling(); });
            dialog.cmdCalcBoardOffset->click();
            visibleAtEnd = dialog.isVisible();
            done = dialog.lblOffset[3]->text();
            return dialog.result();
        };
        r.form->mnuSpecialOptionsCalcBoardOffset->trigger();

        QVERIFY(!r.clock.armed());
        QVERIFY(visibleAfterKeys);
        QVERIFY(visibleAtEnd);
        QCOMPARE(done, QStringLiteral("Done - PCB Offset = 96"));
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(96));
        QCOMPARE(r.form->picFlash->gFlash[2]->TextMatrix(16, 1), QStringLiteral("96"));
        QCOMPARE(r.dialogs.messageTexts(), QStringList());
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.tabsFree());
    }

    // "Enable Load" chosen while the board offset samples, where no current
    // may flow: the line stays, the menu still shows the charger, and the
    // offset is stored as measured. Afterwards the item works.
    void noLoadSwitchInsideTheBoardOffset()
    {
        EvaluationRig r;
        r.gauge.sampler().setSamples(true, {10, 11}); // 672
        r.gauge.sampler().setSamples(false, {9});     // 576
        r.gauge.setFlashByte(0xC6, 0x07);
        r.dialogs.dialogs << PressStart();
        QAction *load = r.form->mnuOptionsManualLoadOnOff[1];
        r.clock.atPause([&] { load->trigger(); }, [&] { return r.gauge.sampler().sampling(); });
        r.form->mnuSpecialOptionsCalcBoardOffset->trigger();

        QVERIFY(!r.clock.armed());
        QCOMPARE(r.board.loadLine(), -1);
        QVERIFY(!load->isChecked());
        QVERIFY(load->isEnabled());
        QVERIFY(r.form->mnuOptionsManualLoadOnOff[0]->isChecked());
        QCOMPARE(r.gauge.flashByte(0xC6), quint8(96));
        QCOMPARE(r.dialogs.messageTexts(), QStringList());

        load->trigger();
        QCOMPARE(r.board.loadLine(), 1);
        QVERIFY(load->isChecked());
    }

    // A test plan opened during Start's pause: neither the frames sent nor
    // the image change; WEB carries the image that was checked.
    void noPlanOpensInsideStart()
    {
        TesterRig r;
        r.logIn();
        QVERIFY(r.state.LoggedIn);
        const QVector<QString> image = r.state.FlashImage;
        QCOMPARE(image[39], QStringLiteral("09"));
        r.dialogs.files << r.otherPlan(QStringLiteral("39"), QStringLiteral("AA"));
        r.sim.clearCommands();
        r.clock.atPause([&] { r.form->mnuFileOpenTestPlan->trigger(); });
        QTest::mouseClick(r.form->picTest->cmdStart, Qt::LeftButton);

        QVERIFY(!r.clock.armed());
        QVERIFY(r.dialogs.fileRequests.isEmpty());
        QCOMPARE(r.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        QCOMPARE(r.state.FlashImage, image);
        const QByteArray sent = r.sim.dataBytes();
        QCOMPARE(sent.size(), 240);
        for (int a = 0; a < 240; ++a)
            QCOMPARE(QString::asprintf("%02X", quint8(sent[a])), image[a].toUpper());
        QVERIFY(r.sim.running());
    }

    // Whatever changes the image during Start's pause is caught by the
    // checks, which look at what will be sent after that pause.
    void startChecksWhatItSendsAfterItsPause()
    {
        TesterRig r;
        r.logIn();
        r.sim.clearCommands();
        r.clock.atPause([&] { r.state.FlashImage[41].clear(); });
        QTest::mouseClick(r.form->picTest->cmdStart, Qt::LeftButton);

        QVERIFY(!r.clock.armed());
        QCOMPARE(r.dialogs.messages.size(), 1);
        QVERIFY2(r.dialogs.messages[0].text.contains("address 41"),
                 qPrintable(r.dialogs.messages[0].text));
        QTest::qWait(50);
        QCOMPARE(r.names(), QByteArrayList{"STS"}); // the fetch's status request
        QVERIFY(r.form->tmrAutotest->isActive());
        QVERIFY(r.form->picTest->cmdStart->isEnabled());
    }

    // The test configuration cannot be typed into while Start sends it.
    void systemPageTakesNoInputDuringStart()
    {
        TesterRig r;
        r.logIn();
        const QString before = r.state.MinBatteryVoltage;
        r.sim.clearCommands();
        r.clock.atPause(
            [&] { QTest::keyClicks(r.form->picSystem->txtLimit[0], QStringLiteral("1")); });
        QTest::mouseClick(r.form->picTest->cmdStart, Qt::LeftButton);
        QVERIFY(!r.clock.armed());
        QCOMPARE(r.names(), (QByteArrayList{"STS", "STP", "CTE", "WEB", "SRT"}));
        QCOMPARE(r.sim.configurationValue("LBV"), QByteArray("9000"));
        // After the run the page takes input again.
        QTest::keyClicks(r.form->picSystem->txtLimit[0], QStringLiteral("1"));
        QVERIFY(r.state.MinBatteryVoltage != before);
    }
};

QTEST_MAIN(TestOneOperationE2e)
#include "test_one_operation_e2e.moc"
