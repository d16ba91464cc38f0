#include "calibration_page.h"
#include "ini_file.h"
#include "support/program_rig.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The program ends while a handler waits: the application's own end
// (QCoreApplication::quit through the close event) ends the wait, and the
// handler's remaining steps neither reach the board nor write a setting.
class TestProgramEndE2e : public QObject {
    Q_OBJECT

    struct Outcome {
        qint64 wallMs = -1;
        qint64 afterCloseMs = -1; // from the close to the handler's end
        int framesAfterClose = -1;
    };

    // Starts `handler` inside the running application and closes the main
    // window `closeAfterMs` later; returns once the application has ended.
    static Outcome runAndClose(ProgramRig &rig, const std::function<void()> &handler,
                               int closeAfterMs)
    {
        Outcome out;
        int framesAtClose = -1;
        QElapsedTimer wall;
        QTimer::singleShot(0, rig.form.get(), [&] {
            QTimer::singleShot(closeAfterMs, rig.form.get(), [&] {
                framesAtClose = int(rig.board.requests().size());
                rig.form->close();
            });
            wall.start();
            handler();
            out.wallMs = wall.elapsed();
        });
        QCoreApplication::exec();
        // whatever the board still had to answer has come by now
        QTest::qWait(200);
        out.framesAfterClose = int(rig.board.requests().size()) - framesAtClose;
        return out;
    }

    // The same, closing the window as soon as `ready` holds.
    static Outcome runAndCloseWhen(ProgramRig &rig, const std::function<void()> &handler,
                                   const std::function<bool()> &ready)
    {
        Outcome out;
        int framesAtClose = -1;
        qint64 closedAt = -1;
        QElapsedTimer wall;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, rig.form.get(), [&] {
            if (!ready())
                return;
            watch.stop();
            framesAtClose = int(rig.board.requests().size());
            closedAt = wall.elapsed();
            rig.form->close();
        });
        QTimer::singleShot(0, rig.form.get(), [&] {
            wall.start();
            watch.start(2);
            handler();
            out.wallMs = wall.elapsed();
            if (closedAt >= 0) {
                out.afterCloseMs = out.wallMs - closedAt;
            } else {
                // it ended before it was closed: end the application anyway
                watch.stop();
                rig.form->close();
            }
        });
        QCoreApplication::exec();
        // whatever the board still had to answer has come by now
        QTest::qWait(200);
        out.framesAfterClose = int(rig.board.requests().size()) - framesAtClose;
        return out;
    }

private slots:
    void commPortSwitchClosedDuringItsPause()
    {
        ProgramRig rig;
        Form2 &f = *rig.form;
        f.Form_Load();
        f.show();
        QCOMPARE(GetProfileString("System", "Comm Port", "?", rig.state.IniFileName), QString("1"));
        const Outcome out = runAndClose(
            rig, [&] { f.mnuOptionsCommportSelect_Click(2); }, 300);
        QVERIFY2(out.wallMs >= 0 && out.wallMs < 900, qPrintable(QString::number(out.wallMs)));
        QCOMPARE(GetProfileString("System", "Comm Port", "?", rig.state.IniFileName), QString("1"));
        QCOMPARE(out.framesAfterClose, 0); // no static data read
        QVERIFY(rig.state.ending());
    }

    void resetClosedDuringItsPauses()
    {
        ProgramRig rig;
        Form2 &f = *rig.form;
        f.Form_Load();
        f.show();
        const Outcome out = runAndClose(
            rig, [&] { f.mnuSpecialOptionsReset_Click(); }, 30);
        QVERIFY2(out.wallMs >= 0 && out.wallMs < 900, qPrintable(QString::number(out.wallMs)));
        QCOMPARE(out.framesAfterClose, 0);
        // and later operations fail at once without reaching the board
        const qsizetype frames = rig.board.requests().size();
        quint8 hi = 0, lo = 0;
        QVERIFY(f.bus().CommReadWord(0x09, hi, lo) != Status::Ok);
        QCOMPARE(rig.rs232.WriteSMBusWord(0x00, 0, 0), Status::Busy);
        QTest::qWait(100);
        QCOMPARE(rig.board.requests().size(), frames);
    }

    // Closed while an offset calibration samples: the sampling ends at once
    // instead of polling a bus that no longer answers until its 30 s
    // timeout, shows no message, and nothing more reaches the board.
    void offsetCalibrationClosedWhileSampling()
    {
        ProgramRig rig;
        Form2 &f = *rig.form;
        // Started inside the application's loop: a wait before it would find
        // the earlier test's quit still standing.
        const Outcome out = runAndCloseWhen(
            rig,
            [&] {
                f.Form_Load();
                f.show();
                f.txtPage_Click(3);
                f.picCalibration->cmdOffsetCal->click();
            },
            [&] {
                return rig.gauge.sampler().sampling() && rig.gauge.sampler().samplesTaken() >= 1;
            });
        QVERIFY2(out.afterCloseMs >= 0 && out.afterCloseMs < 900,
                 qPrintable(QString::number(out.afterCloseMs)));
        QCOMPARE(out.framesAfterClose, 0);
        QVERIFY(rig.dialogs.messages.isEmpty());
        QVERIFY(!rig.state.CommBusy);
        QVERIFY(rig.state.ending());
    }
};

QTEST_MAIN(TestProgramEndE2e)
#include "test_program_end_e2e.moc"
