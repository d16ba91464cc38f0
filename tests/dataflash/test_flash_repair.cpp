// The repair sequence on a scripted link: what goes out, in which order, and
// which failure the window is told about.
#include "default_flash_image.h"
#include "flash_repair.h"
#include "scripted_bus.h"

#include <QTest>

namespace {
// Fixture around the scripted bus: it records each progress callback value, counts reset calls and
// lets a test choose what the reset callback returns.
struct Repair : ScriptedBus {
    // Holds 513 text cells that the repair fills; the first test reads cells 0x20 and 0xFF back
    // after a run.
    QVector<QString> image = QVector<QString>(513);
    QList<int> progress;
    int resets = 0;
    CommStatus resetStatus = Status::Ok;

    FlashRepairResult run(qint16 variant)
    {
        return RepairDataFlash(
            bus, image, variant, [this](int a) { progress << a; },
            [this] {
                // Counting lets the tests check that the reset is asked for exactly once, even
                // after failed writes.
                ++resets;
                return resetStatus;
            });
    }
};
} // namespace

class TestFlashRepair : public QObject {
    Q_OBJECT
private slots:
    // The variant picks the byte written at address 0x20. Every other byte comes from
    // DefaultFlashImage.
    void writesTheImageInAddressOrderAfterAPause_data()
    {
        QTest::addColumn<qint16>("variant");
        QTest::addColumn<int>("byte20");
        QTest::newRow("vk4410") << qint16(0) << 0x30;
        QTest::newRow("vk4417") << qint16(1) << 0x37;
    }

    void writesTheImageInAddressOrderAfterAPause()
    {
        QFETCH(qint16, variant);
        QFETCH(int, byte20);
        Repair r;
        const FlashRepairResult result = r.run(variant);
        QVERIFY(result.ok());
        QCOMPARE(RepairFailureText(result), QString());
        const auto writes = r.link.writes();
        QCOMPARE(writes.size(), kRepairByteCount);
        for (int a = 0; a < kRepairByteCount; ++a) {
            QCOMPARE(writes[a].command, quint8(0x50));
            QCOMPARE(writes[a].low, quint8(a));
            // DefaultFlashImage cells are hex text, and fromHex gives the byte. The mask on the
            // next line turns a signed char such as -1 back into 255 for the comparison.
            const int expected = a == 0x20 ? byte20 : QByteArray::fromHex(DefaultFlashImage[a])[0];
            QCOMPARE(int(writes[a].high), expected & 0xFF);
        }
        // The first byte goes out at 500 ms on the scripted clock, which is the pause before
        // writing.
        QCOMPARE(writes.first().atMs, qint64(500));
        QCOMPARE(writes.last().atMs, qint64(500)); // no pause between the writes
        QCOMPARE(r.resets, 1);
        QCOMPARE(r.progress.size(), kRepairByteCount);
        // Progress reports 0-based addresses, one call per byte, ending at kRepairByteCount - 1.
        QCOMPARE(r.progress.last(), kRepairByteCount - 1);
        // The whole image is built, the unwritten tail included.
        QCOMPARE(r.image[0x20], QString::asprintf("%02X", byte20));
        QCOMPARE(r.image[0xFF], QString("FF"));
    }

    void firstFailedWriteIsReported_data()
    {
        QTest::addColumn<QList<int>>("failing"); // addresses refused
        QTest::addColumn<int>("reported");
        QTest::newRow("one in the middle") << QList<int>{100} << 100;
        QTest::newRow("the first") << QList<int>{0} << 0;
        // With several refused addresses, the lowest one (7) is reported.
        QTest::newRow("several") << QList<int>{7, 100, 233} << 7;
        QTest::newRow("only the last") << QList<int>{233} << 233;
    }

    void firstFailedWriteIsReported()
    {
        QFETCH(QList<int>, failing);
        QFETCH(int, reported);
        Repair r;
        for (int a = 0; a < kRepairByteCount; ++a)
            r.link.statuses << (failing.contains(a) ? Status::NoAcknowledge : Status::Ok);
        const FlashRepairResult result = r.run(0);
        QVERIFY(!result.ok());
        QCOMPARE(result.failedAddress, reported);
        QCOMPARE(RepairFailureText(result),
                 QString("Data flash repair failed at address %1: ").arg(reported) +
                     CommStatusText(Status::NoAcknowledge));
        // The other bytes and the reset still go out.
        QCOMPARE(r.link.writes().size(), kRepairByteCount);
        QCOMPARE(r.resets, 1);
    }

    void failedResetIsReported()
    {
        Repair r;
        r.resetStatus = Status::NoResponse;
        const FlashRepairResult result = r.run(0);
        // Every write succeeds here, so the reset's NoResponse is what the text names.
        QVERIFY(result.resetFailed);
        QCOMPARE(RepairFailureText(result),
                 "Device reset failed: " + CommStatusText(Status::NoResponse));

        // A failed write is the one named, whatever the reset did.
        Repair both;
        // Only the first write (address 0) is refused. With the reset also failing, failedAddress
        // is 0 and resetFailed stays false.
        both.link.statuses << Status::NoAcknowledge;
        both.resetStatus = Status::NoResponse;
        const FlashRepairResult first = both.run(0);
        QCOMPARE(first.failedAddress, 0);
        QVERIFY(!first.resetFailed);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFlashRepair)
#include "test_flash_repair.moc"
