/*
 * Tests GaugeModel, a simulated gauge that answers word reads, block reads and word writes by
 * command code, each with a Status. Its words and blocks come from fixed registers and from a
 * byte-addressed data flash, which commands 0x50 to 0x52 write and read. Writes to the
 * manufacturer access command seal or unseal the gauge, arm a reset, or put it into its boot ROM.
 * Fault injection lets a test fail chosen transactions, and every transaction is logged with the
 * clock's time.
 */
#include "clock.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QTest>

class TestGaugeModel : public QObject {
    Q_OBJECT
private slots:
    void defaultsAreAThreeCellPack()
    {
        GaugeModel g;
        quint16 w = 0;
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::Ok);
        // Voltage is the sum of the four cell voltages, the fourth being 0.
        QCOMPARE(int(w), g.word(Gauge::CellVoltage1) + g.word(Gauge::CellVoltage2) +
                             g.word(Gauge::CellVoltage3) + g.word(Gauge::CellVoltage4));
        QCOMPARE(g.word(Gauge::CellVoltage4), quint16(0));
        QVERIFY(!g.sealed());
        QCOMPARE(g.packConfiguration(), quint8(0x02));
        // Every command from 0x00 to 0x1C and from 0x3C to 0x3F answers by default.
        for (int c = 0x00; c <= 0x1C; ++c)
            QCOMPARE(g.readWord(quint8(c), w), Status::Ok);
        for (int c = 0x3C; c <= 0x3F; ++c)
            QCOMPARE(g.readWord(quint8(c), w), Status::Ok);
        QByteArray data;
        QCOMPARE(g.readBlock(Gauge::DeviceName, data), Status::Ok);
        QCOMPARE(data, QByteArray("vk4410"));
        QCOMPARE(g.readBlock(Gauge::ManufacturerData, data), Status::Ok);
        QVERIFY(data.size() >= 12);
        g.setAfeStatus(0x5A);
        g.setCedv(0x1234);
        QCOMPARE(g.readBlock(Gauge::ManufacturerData, data), Status::Ok);
        QCOMPARE(quint8(data[9]), quint8(0x5A)); // 10th data byte
        // Bytes 10 and 11 hold the value given to setCedv, low byte first: 0x1234 gives 0x34, then
        // 0x12.
        QCOMPARE(quint8(data[10]), quint8(0x34));
        QCOMPARE(quint8(data[11]), quint8(0x12));
    }

    void dataFlashBytes()
    {
        GaugeModel g;
        quint16 w = 0;
        // 0x50: high byte stored at the low byte's address
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x5A10), Status::Ok);
        // 0x5A10 carries the value 0x5A in the high byte and the address 0x10 in the low byte.
        QCOMPARE(g.flashByte(0x10), quint8(0x5A));
        // 0x51 selects, 0x52 answers the byte with a counter in the high byte
        QCOMPARE(g.writeWord(Gauge::FlashSetAddress, 0x7710), Status::Ok);
        // FlashSetAddress takes only the low byte as the address; the 0x77 does not reach the
        // flash, which still holds 0x5A at 0x10.
        QCOMPARE(g.readWord(Gauge::FlashReadByte, w), Status::Ok);
        // The counter starts at 1 and rises with each read, so the second read gives 0x025A.
        QCOMPARE(w, quint16(0x015A));
        QCOMPARE(g.readWord(Gauge::FlashReadByte, w), Status::Ok);
        QCOMPARE(w, quint16(0x025A));
        // sealed: all three refused, nothing changes
        g.setSealed(true);
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x0010), Status::NoAcknowledge);
        QCOMPARE(g.writeWord(Gauge::FlashSetAddress, 0x0000), Status::NoAcknowledge);
        QCOMPARE(g.readWord(Gauge::FlashReadByte, w), Status::NoAcknowledge);
        QCOMPARE(g.flashByte(0x10), quint8(0x5A));
        // The refused select of address 0 leaves the address at 0x10.
        QCOMPARE(g.flashAddress(), quint8(0x10));
    }

    void staticDataComesFromTheFlash()
    {
        GaugeModel g;
        quint16 w = 0;
        QCOMPARE(g.readWord(Gauge::DesignCapacity, w), Status::Ok);
        QCOMPARE(w, quint16(4400));
        // Multi-byte values in the flash are stored high byte first.
        QCOMPARE(g.flashByte(186) << 8 | g.flashByte(187), 15000); // Sense Resistor
        QCOMPARE(g.flashByte(184) << 8 | g.flashByte(185), 1230);  // AFE Vref
        QCOMPARE(g.flash().mid(188, 4), QByteArray::fromHex("94055660"));
        QCOMPARE(g.flash().mid(14, 12), QByteArray("\x06vkSemi     "));
        // Design Voltage at 4-5
        g.writeWord(Gauge::FlashWriteByte, quint16(0x2A << 8 | 4));
        g.writeWord(Gauge::FlashWriteByte, quint16(0x30 << 8 | 5));
        QCOMPARE(g.readWord(Gauge::DesignVoltage, w), Status::Ok);
        // Design Voltage reads bytes 4 and 5 high byte first, so 0x2A then 0x30 give 0x2A30.
        QCOMPARE(w, quint16(0x2A30));
        // Device Name by its length byte
        g.writeWord(Gauge::FlashWriteByte, quint16(3 << 8 | 26));
        QByteArray data;
        QCOMPARE(g.readBlock(Gauge::DeviceName, data), Status::Ok);
        // A length byte of 3 cuts the name to its first three characters.
        QCOMPARE(data, QByteArray("vk4"));
        // Pack Configuration is the high byte of 0x2F
        g.writeWord(Gauge::FlashWriteByte, quint16(0x05 << 8 | 40));
        QCOMPARE(g.readWord(Gauge::PackStatus, w), Status::Ok);
        QCOMPARE(w >> 8, 0x05);
        // packConfiguration() follows the same flash byte.
        QCOMPARE(g.packConfiguration(), quint8(0x05));
    }

    void unknownReadsNack()
    {
        GaugeModel g;
        quint16 w = 0xBEEF;
        QCOMPARE(g.readWord(0x7A, w), Status::NoAcknowledge);
        // A NACKed read leaves the output word, and below the block, untouched.
        QCOMPARE(w, quint16(0xBEEF));
        QByteArray data("x");
        QCOMPARE(g.readBlock(0x7A, data), Status::NoAcknowledge);
        QCOMPARE(data, QByteArray("x"));
    }

    void writableRegistersReadBack()
    {
        GaugeModel g;
        quint16 w = 0;
        QCOMPARE(g.writeWord(Gauge::RemainingCapacityAlarm, 0x1234), Status::Ok);
        QCOMPARE(g.readWord(Gauge::RemainingCapacityAlarm, w), Status::Ok);
        QCOMPARE(w, quint16(0x1234));
        // a read-only register is acknowledged but keeps its value
        const quint16 volts = g.word(Gauge::Voltage);
        QCOMPARE(g.writeWord(Gauge::Voltage, 1), Status::Ok);
        QCOMPARE(g.word(Gauge::Voltage), volts);
    }

    void sealAndUnseal_data()
    {
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("seal word") << QList<int>{0x062B} << true;
        // The two unseal words, written in order with nothing between them, unseal the gauge; any
        // other order or a write in between leaves it sealed.
        QTest::newRow("seal then pair") << QList<int>{0x062B, 0x1111, 0x2222} << false;
        QTest::newRow("pair reversed") << QList<int>{0x062B, 0x2222, 0x1111} << true;
        QTest::newRow("pair broken") << QList<int>{0x062B, 0x1111, 0x0000, 0x2222} << true;
        QTest::newRow("second only") << QList<int>{0x062B, 0x2222} << true;
    }
    void sealAndUnseal()
    {
        QFETCH(QList<int>, writes);
        QFETCH(bool, sealed);
        GaugeModel g;
        g.setUnsealWords(0x1111, 0x2222);
        for (int w : writes)
            QCOMPARE(g.writeWord(Gauge::ManufacturerAccess, quint16(w)), Status::Ok);
        QCOMPARE(g.sealed(), sealed);
        quint16 status = 0;
        QCOMPARE(g.readWord(Gauge::PackStatus, status), Status::Ok);
        // Bit 0x20 of PackStatus mirrors the sealed state.
        QCOMPARE(bool(status & 0x20), sealed);
        QCOMPARE(status >> 8, 0x02); // pack configuration kept
    }

    void resetNeedsBothWords()
    {
        GaugeModel g;
        // EndSampling on its own is acknowledged but does not reset.
        QCOMPARE(g.writeWord(Gauge::EndSampling, 0), Status::Ok);
        QCOMPARE(g.resetCount(), 0);
        // 0x0653 arms the mode in which the next EndSampling is a reset, and that reset disarms
        // it.
        g.writeWord(Gauge::ManufacturerAccess, 0x0653);
        QVERIFY(g.specialModeArmed());
        g.writeWord(Gauge::EndSampling, 0);
        QCOMPARE(g.resetCount(), 1);
        QVERIFY(!g.specialModeArmed());
    }

    void bootRomSilencesTheGauge()
    {
        GaugeModel g;
        // 0x0F00 moves the gauge into its boot ROM, where reads are NACKed until
        // setInBootRom(false).
        QCOMPARE(g.writeWord(Gauge::ManufacturerAccess, 0x0F00), Status::Ok);
        QVERIFY(g.inBootRom());
        quint16 w = 0;
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::NoAcknowledge);
        g.setInBootRom(false);
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::Ok);
    }

    void injectedFaults()
    {
        GaugeModel g;
        quint16 w = 0;
        // The first fault gives two NACKs, for Voltage only; the second, with no count or command,
        // applies to any command.
        g.injectError(Status::NoAcknowledge, 2, Gauge::Voltage);
        g.injectError(Status::ClockLockedLow);
        // the first fault matching wins; the command-bound one is skipped for 0x08
        QCOMPARE(g.readWord(Gauge::Temperature, w), Status::ClockLockedLow);
        // The unbound fault is used up after one transaction.
        QCOMPARE(g.readWord(Gauge::Temperature, w), Status::Ok);
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::NoAcknowledge);
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::NoAcknowledge);
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::Ok);

        // a failed write has no effect
        g.injectError(Status::NoAcknowledge);
        QCOMPARE(g.writeWord(Gauge::ManufacturerAccess, 0x062B), Status::NoAcknowledge);
        QVERIFY(!g.sealed());

        // a failing write is acknowledged and lost; reads pass it by
        g.injectFailingWrite(1);
        QCOMPARE(g.readWord(Gauge::AtRate, w), Status::Ok);
        QCOMPARE(g.writeWord(Gauge::AtRate, 0x0042), Status::Ok);
        // The first write after injectFailingWrite(1) is lost; the read before it did not use the
        // fault up.
        QCOMPARE(g.word(Gauge::AtRate), quint16(0));
        QCOMPARE(g.writeWord(Gauge::AtRate, 0x0042), Status::Ok);
        QCOMPARE(g.word(Gauge::AtRate), quint16(0x0042));

        // a data-flash byte acknowledged and not kept: by address, and by
        // which write to it (address selects do not count)
        g.setFlashByte(100, 0x11);
        g.injectKeptFlashByte(100, 2);
        // 0x3365 writes 0x33 to address 0x65, which is 101.
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x3365), Status::Ok); // 101: not it
        QCOMPARE(g.flashByte(101), quint8(0x33));
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x4464), Status::Ok); // first to 100
        QCOMPARE(g.flashByte(100), quint8(0x44));
        QCOMPARE(g.writeWord(Gauge::FlashSetAddress, 0x0064), Status::Ok);
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x5564), Status::Ok); // second: old kept
        QCOMPARE(g.flashByte(100), quint8(0x44));
        // The lost write is logged as Ok, like any acknowledged write.
        QCOMPARE(g.log().last().status, Status::Ok);
        QCOMPARE(g.writeWord(Gauge::FlashWriteByte, 0x6664), Status::Ok); // third takes
        QCOMPARE(g.flashByte(100), quint8(0x66));

        // A count of -1 keeps the fault until clearFaults removes it.
        g.injectError(Status::NoAcknowledge, -1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(g.readWord(Gauge::Voltage, w), Status::NoAcknowledge);
        g.clearFaults();
        QCOMPARE(g.readWord(Gauge::Voltage, w), Status::Ok);
    }

    void logRecordsEveryTransaction()
    {
        FakeClock clock;
        GaugeModel g(clock);
        quint16 w = 0;
        QByteArray data;
        g.readWord(Gauge::Voltage, w);
        clock.advance(70);
        g.injectError(Status::NoAcknowledge);
        g.readBlock(Gauge::DeviceName, data);
        clock.advance(70);
        g.writeWord(Gauge::AtRate, 0x1234);
        const auto &log = g.log();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].kind, GaugeTransaction::ReadWord);
        QCOMPARE(log[0].command, quint8(Gauge::Voltage));
        // The logged word equals the one the read returned.
        QCOMPARE(log[0].word(), w);
        // Times come from the clock passed to the constructor: 0, then 70 and 140 after each
        // advance.
        QCOMPARE(log[0].timeMs, 0);
        QCOMPARE(log[1].kind, GaugeTransaction::ReadBlock);
        QCOMPARE(log[1].status, Status::NoAcknowledge);
        // A failed read logs empty data.
        QVERIFY(log[1].data.isEmpty());
        QCOMPARE(log[1].timeMs, 70);
        QCOMPARE(log[2].kind, GaugeTransaction::WriteWord);
        QCOMPARE(log[2].data, QByteArray("\x34\x12", 2)); // bus order
        QCOMPARE(log[2].timeMs, 140);
    }
};

QTEST_GUILESS_MAIN(TestGaugeModel)
#include "test_gauge_model.moc"
