#include "comm_status.h"
#include "gauge_commands.h"
#include "support/cpu_time.h"
#include "support/program_rig.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Lets the program run for `ms` of real time; returns the processor time it
// used and the most output the serial port held queued at any moment.
struct RunFigures {
    double cpu = 0;
    qint64 mostQueued = 0;
};
RunFigures runFor(frmRS232 &rs, int ms)
{
    RunFigures fig;
    const double start = cpuMs();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < ms) {
        QTest::qWait(20);
        fig.mostQueued = qMax(fig.mostQueued, rs.pendingOutput());
    }
    fig.cpu = cpuMs() - start;
    return fig;
}

int wordReadsOf(const BoardSimulator &board)
{
    int n = 0;
    for (const QByteArray &frame : board.requests())
        n += frame.size() >= 2 && quint8(frame[1]) == 0x20;
    return n;
}
} // namespace

class TestLostBoardE2e : public QObject {
    Q_OBJECT
private slots:
    // The board goes away while the program scans: the port is closed, every
    // later operation says "Check Comm Port" at once, the scan keeps its
    // rhythm without using more processor than a normal scan, and choosing a
    // port again with a new board scans again.
    void lostBoardDoesNotPinTheProcessor()
    {
        ProgramRig rig;
        Form2 &f = *rig.form;
        f.Form_Load();
        f.show();
        QVERIFY(rig.rs232.PortOpen());
        QTRY_VERIFY_WITH_TIMEOUT(wordReadsOf(rig.board) > 5, 5000);
        const RunFigures normal = runFor(rig.rs232, 3000);
        qInfo("normal scan: %.0f ms of processor time in 3 s", normal.cpu);

        rig.board.unplug();
        QTest::qWait(500);
        const RunFigures lost = runFor(rig.rs232, 3000);
        qInfo(
            "after the board was lost: %.0f ms of processor time in 3 s, at most %lld bytes queued",
            lost.cpu, lost.mostQueued);
        QVERIFY(!rig.rs232.PortOpen());
        const QString panel1 = f.panelText(1);
        QVERIFY2(panel1 == CommStatusText(Status::CheckCommPort) ||
                     panel1 == CommStatusText(Status::NoResponse),
                 qPrintable(panel1));
        QCOMPARE(lost.mostQueued, qint64(0));
        // a normal scan's share, with room for a loaded machine; a pinned
        // core would use the whole 3000 ms
        QVERIFY2(lost.cpu < qMax(2.0 * normal.cpu, 600.0), qPrintable(QString::number(lost.cpu)));
        QVERIFY(f.tmrScan->isActive());
        quint8 hi = 0, lo = 0;
        QCOMPARE(rig.rs232.ReadSMBusWord(Gauge::Voltage, hi, lo), Status::CheckCommPort);

        // a new board on port 2
        BoardSimulator board2(rig.gauge);
        qputenv("VK4410_COM2", board2.slavePath().toLocal8Bit());
        f.mnuOptionsCommportSelect[2]->trigger();
        qunsetenv("VK4410_COM2");
        QVERIFY(rig.rs232.PortOpen());
        QTRY_VERIFY_WITH_TIMEOUT(wordReadsOf(board2) > 5, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.panelText(1), CommStatusText(Status::Ok), 3000);
    }

    // The board on port 1 goes away during a scan; a new board comes up at
    // the same device path. While the port is closed its ticked menu item
    // is offered again, and choosing it opens the port afresh: scanning
    // goes on with the new board. Nothing touches the closed port meanwhile.
    void lostPortIsChosenAgain()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
        ProgramRig rig;
        QTemporaryDir devices;
        const QString path = devices.filePath(QStringLiteral("com1"));
        QVERIFY(QFile::link(rig.board.slavePath(), path));
        qputenv("VK4410_COM1", path.toLocal8Bit());
        Form2 &f = *rig.form;
        QAction *port1 = f.mnuOptionsCommportSelect[1];
        f.Form_Load();
        f.show();
        QVERIFY(rig.rs232.PortOpen());
        QVERIFY(port1->isChecked());
        QVERIFY(!port1->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(wordReadsOf(rig.board) > 5, 5000);

        rig.board.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.rs232.PortOpen(), 3000);
        QVERIFY(port1->isChecked());
        QVERIFY(port1->isEnabled());
        QVERIFY(!f.mnuOptionsCommportSelect[2]->isChecked());
        runFor(rig.rs232, 500); // the scan goes on against the closed port

        BoardSimulator board2(rig.gauge);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(board2.slavePath(), path));
        port1->trigger();
        QVERIFY(rig.rs232.PortOpen());
        QVERIFY(port1->isChecked());
        QVERIFY(!port1->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(wordReadsOf(board2) > 5, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.panelText(1), CommStatusText(Status::Ok), 3000);
        QVERIFY(f.tmrScan->isActive());
    }
};

QTEST_MAIN(TestLostBoardE2e)
#include "test_lost_board_e2e.moc"
