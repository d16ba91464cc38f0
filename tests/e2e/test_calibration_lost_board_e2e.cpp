#include "support/calibration_rig.h"
#include "support/cpu_time.h"

#include "comm_status.h"
#include "event_label.h"
#include "frm_calc_board_offset.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct Figures {
    double cpuMs = 0;
    qint64 wallMs = 0;
};

// Runs `what` and measures it.
template <typename F> Figures measure(F &&what)
{
    Figures fig;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuMs();
    what();
    fig.cpuMs = cpuMs() - cpu0;
    fig.wallMs = wall.elapsed();
    return fig;
}

// The Calibration page on the simulated board over the real serial
// transport; the gauge takes an offset sample every 300 ms of its clock, so a
// run polls many times between samples.
struct Rig : CalibrationRig {
    // Unplugs the board once the gauge has taken its first offset sample.
    QTimer unplugger;
    void unplugWhileSampling()
    {
        QObject::connect(&unplugger, &QTimer::timeout, &unplugger, [this] {
            if (gauge.sampler().sampling() && gauge.sampler().samplesTaken() >= 1) {
                unplugger.stop();
                board.unplug();
            }
        });
        unplugger.start(5);
    }

    // What the offset calibration or the board offset hands back after a run
    // that ended early: nothing stored, nothing shown, everything usable.
    void checkRestored()
    {
        QVERIFY(page().imgOffsetCal->isHidden());
        CalibrationRig::checkRestored(CalKind::Offset);
    }
};

} // namespace

// A board that is gone before or during an offset sampling (the port closed:
// "Check Comm Port") ends the run at once with that message; the run neither
// waits out the 30 s timeout nor uses the processor while it ends.
class TestCalibrationLostBoardE2e : public QObject {
    Q_OBJECT
private slots:
    void offsetCalibration_data()
    {
        QTest::addColumn<bool>("midRun"); // else the port is closed before Start
        QTest::newRow("port closed") << false;
        QTest::newRow("board lost while sampling") << true;
    }
    void offsetCalibration()
    {
        QFETCH(bool, midRun);
        Rig r;
        const QStringList rows = {r.row(12), r.row(13), r.row(14)};
        const QByteArray flashBefore = r.gauge.flash();
        if (midRun)
            r.unplugWhileSampling();
        else
            r.rs232.ClosePort();
        const Figures fig = measure([&] { r.page().cmdOffsetCal->click(); });
        qInfo("offset calibration, %s: %lld ms wall, %.0f ms processor", QTest::currentDataTag(),
              fig.wallMs, fig.cpuMs);

        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Check Comm Port"});
        QVERIFY(!r.rs232.PortOpen());
        QCOMPARE(r.form->panelText(1), CommStatusText(Status::CheckCommPort));
        // a spinning run would take 30 s and as much processor time
        QVERIFY2(fig.wallMs < 5000, qPrintable(QString::number(fig.wallMs)));
        QVERIFY2(fig.cpuMs < 500, qPrintable(QString::number(fig.cpuMs)));
        QCOMPARE((QStringList{r.row(12), r.row(13), r.row(14)}), rows);
        QCOMPARE(r.gauge.flash(), flashBefore);
        r.checkRestored();
        // the sampling had started: the gauge was left in its offset mode
        // with the board, which is what a lost board does
        if (midRun)
            QVERIFY(r.gauge.sampler().sampling());
    }

    void boardOffset_data()
    {
        QTest::addColumn<bool>("midRun");
        QTest::newRow("port closed") << false;
        QTest::newRow("board lost while sampling") << true;
    }
    void boardOffset()
    {
        QFETCH(bool, midRun);
        Rig r;
        const QString row16 = r.row(16);
        const QByteArray flashBefore = r.gauge.flash();
        bool buttonsBack = false;
        bool barsHidden = false;
        bool doneHidden = false;
        Figures fig;
        r.dialogs.dialogs << [&](QDialog &d) {
            auto &dlg = static_cast<frmCalcBoardOffset &>(d);
            if (midRun)
                r.unplugWhileSampling();
            else
                r.rs232.ClosePort();
            fig = measure([&] { dlg.cmdCalcBoardOffset->click(); });
            buttonsBack = dlg.cmdCalcBoardOffset->isEnabled() && dlg.cmdClose->isEnabled();
            barsHidden = dlg.pbExtOffset->isHidden() && dlg.pbIntOffset->isHidden();
            doneHidden = dlg.lblOffset[3]->isHidden();
            return 0;
        };
        r.form->mnuSpecialOptionsCalcBoardOffset->trigger();
        qInfo("board offset, %s: %lld ms wall, %.0f ms processor", QTest::currentDataTag(),
              fig.wallMs, fig.cpuMs);

        QCOMPARE(r.dialogs.messageTexts(), QStringList{"Check Comm Port"});
        QVERIFY2(fig.wallMs < 5000, qPrintable(QString::number(fig.wallMs)));
        QVERIFY2(fig.cpuMs < 500, qPrintable(QString::number(fig.cpuMs)));
        QVERIFY(buttonsBack);
        QVERIFY(barsHidden);
        QVERIFY(doneHidden); // no offset computed, none shown
        QCOMPARE(r.row(16), row16);
        QCOMPARE(r.gauge.flash(), flashBefore);
        QVERIFY(!r.state.CommBusy);
        QVERIFY(r.form->tmrScan->isActive());
        for (int i = 0; i < 4; ++i)
            QVERIFY(r.form->txtPage[i]->isEnabled());
    }
};

QTEST_MAIN(TestCalibrationLostBoardE2e)
#include "test_calibration_lost_board_e2e.moc"
