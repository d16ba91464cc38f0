/*
 * Tests frmUSB, the transport that drives a Velkor adapter control; here it is a SimVelkor that
 * forwards to a GaugeModel. Each test builds this chain and scripts the adapter's device list,
 * open result, per-operation statuses or block length. It then checks the adapter's recorded calls
 * and the gauge's state. The tests cover opening and reopening a device, passing words as signed
 * values, passing statuses on, block text in hex and its length cap, and the four-value write.
 * They also cover a control that can't be made, one made on first use, and the full path from Bus
 * through frmUSB to the gauge.
 */
#include "app_state.h"
#include "bus.h"
#include "clock.h"
#include "comm_status.h"
#include "frm_usb.h"
#include "gauge_model.h"
#include "sim_velkor.h"

#include <QTest>

namespace {

using Call = SimVelkor::Call;

// The transport over a simulated adapter in front of a simulated gauge.
struct Rig {
    // Members are built in declaration order, so the gauge exists before the adapter that takes
    // it, and the adapter before frmUSB.
    GaugeModel gauge;
    SimVelkor adapter{gauge};
    frmUSB usb{adapter};
};

} // namespace

class TestFrmUsb : public QObject {
    Q_OBJECT
private slots:
    void noInterfaceListed()
    {
        Rig r;
        // A count of 0 offers no device even though a name is set.
        r.adapter.setList(0, QStringLiteral("IF-A"));
        QVERIFY(!r.usb.OpenFirstFreeDevice());
        // Only the listing is tried; no open follows.
        QCOMPARE(r.adapter.ops(), QList<int>{Velkor::OpListFree});
        QCOMPARE(r.adapter.calls().first().args, QList<int>{1});
    }

    void opensTheFirstName_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("openResult");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("ok");
        // The names are comma-separated, and the first one is opened.
        QTest::newRow("two") << "IF-A,IF-B" << 0 << "IF-A" << true;
        // The count says 2 while only one name is listed; that first name is still opened.
        QTest::newRow("one") << "IF-A" << 0 << "IF-A" << true;
        // Any nonzero open result, positive or negative, makes OpenFirstFreeDevice return false
        // after trying the first name.
        QTest::newRow("open refused") << "IF-A,IF-B" << 9 << "IF-A" << false;
        QTest::newRow("open refused, negative") << "IF-B" << -1 << "IF-B" << false;
    }
    void opensTheFirstName()
    {
        QFETCH(QString, names);
        QFETCH(int, openResult);
        QFETCH(QString, opened);
        QFETCH(bool, ok);
        Rig r;
        r.adapter.setList(2, names);
        r.adapter.setOpenResult(qint16(openResult));
        QCOMPARE(r.usb.OpenFirstFreeDevice(), ok);
        QCOMPARE(r.adapter.calls().last(), (Call{Velkor::OpOpen, {}, opened}));
    }

    // Switching to USB a second time must not hold two adapters.
    void openAgainClosesFirst()
    {
        Rig r;
        QVERIFY(r.usb.OpenFirstFreeDevice());
        QVERIFY(r.usb.OpenFirstFreeDevice());
        // The second open first closes the device, then lists and opens again.
        QCOMPARE(r.adapter.ops(), (QList<int>{Velkor::OpListFree, Velkor::OpOpen, Velkor::OpClose,
                                              Velkor::OpListFree, Velkor::OpOpen}));
        r.usb.CloseDevice();
        QCOMPARE(r.adapter.ops().last(), int(Velkor::OpClose));
        // After CloseDevice the adapter holds no open name.
        QVERIFY(r.adapter.openName().isEmpty());

        // after a failed open there is nothing to close
        r.adapter.clearCalls();
        r.adapter.setOpenResult(7);
        QVERIFY(!r.usb.OpenFirstFreeDevice());
        QVERIFY(!r.usb.OpenFirstFreeDevice());
        QVERIFY(!r.adapter.ops().contains(Velkor::OpClose));
    }

    void wordsAreSigned_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("passed");
        // The two bytes are joined high byte first into a 16-bit word and passed as a signed
        // value: 0x8001 becomes -32767 and 0xFFFF becomes -1.
        QTest::newRow("0x8001") << 0x80 << 0x01 << -32767;
        QTest::newRow("0xFFFF") << 0xFF << 0xFF << -1;
        QTest::newRow("0x7FFF") << 0x7F << 0xFF << 32767;
        QTest::newRow("0x1234") << 0x12 << 0x34 << 0x1234;
    }
    void wordsAreSigned()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, passed);
        Rig r;
        QCOMPARE(r.usb.WriteSMBusWord(0x01, quint8(high), quint8(low)), 0);
        // Each write is a word call with the command, the signed value and 0x16, followed by a
        // follow-up call with no arguments.
        QCOMPARE(r.adapter.calls(), (QList<Call>{{Velkor::OpWriteWord, {0x01, passed, 0x16}, {}},
                                                 {Velkor::OpWriteFollowUp, {}, {}}}));
        // The gauge stores the word with its bits unchanged.
        QCOMPARE(int(r.gauge.word(0x01)), high << 8 | low);

        r.gauge.setWord(0x09, quint16(high << 8 | low));
        quint8 hi = 0, lo = 0;
        QCOMPARE(r.usb.ReadSMBusWord(0x09, hi, lo), 0);
        QCOMPARE(int(hi), high);
        QCOMPARE(int(lo), low);
        // A read passes 0 as the value, and the gauge's word comes back split into hi and lo.
        QCOMPARE(r.adapter.calls().last(), (Call{Velkor::OpReadWord, {0x09, 0, 0x16}, {}}));
    }

    void failuresHandedOn_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("status");
        QTest::newRow("write, no ack") << int(Velkor::OpWriteWord) << 0x0304;
        QTest::newRow("write, timeout") << int(Velkor::OpWriteWord) << 8;
        QTest::newRow("write, negative") << int(Velkor::OpWriteWord) << -2;
        QTest::newRow("follow-up, invalid data") << int(Velkor::OpWriteFollowUp) << 9;
        QTest::newRow("read, unsolicited") << int(Velkor::OpReadWord) << 0x6C;
        QTest::newRow("read, bus locked") << int(Velkor::OpReadWord) << 0x0504;
        QTest::newRow("block, no ack") << int(Velkor::OpReadBlock) << 0x0304;
        QTest::newRow("four-byte, parameter") << int(Velkor::OpFourByteWrite) << 7;
    }
    void failuresHandedOn()
    {
        QFETCH(int, op);
        QFETCH(int, status);
        Rig r;
        r.adapter.setStatus(op, qint16(status));
        r.gauge.setWord(0x09, 0x1234);
        r.gauge.setBlock(0x20, QByteArray("abc"));
        quint8 hi = 0x5A, lo = 0xA5;
        QString text = QStringLiteral("stale");
        CommStatus got = 0;
        switch (op) {
        case Velkor::OpWriteWord:
            got = r.usb.WriteSMBusWord(0x00, 0x00, 0x41);
            // no follow-up after a refused write
            QCOMPARE(r.adapter.ops(), QList<int>{Velkor::OpWriteWord});
            break;
        case Velkor::OpWriteFollowUp:
            got = r.usb.WriteSMBusWord(0x00, 0x00, 0x41);
            break;
        case Velkor::OpReadWord:
            got = r.usb.ReadSMBusWord(0x09, hi, lo);
            break;
        case Velkor::OpReadBlock:
            got = r.usb.ReadSMBusBlock(0x20, text);
            break;
        default:
            got = r.usb.I2CWrite(0x41, 1, 0, 0);
        }
        // The adapter's status is returned unchanged, positive or negative.
        QCOMPARE(got, status);
        QCOMPARE(int(hi), 0x5A); // a failed read leaves the bytes alone
        QCOMPARE(int(lo), 0xA5);
        QVERIFY(text == QStringLiteral("stale") || text.isEmpty());
        // A failed block read clears the string.
        if (op == Velkor::OpReadBlock)
            QVERIFY(text.isEmpty());
    }

    void blockAsHex()
    {
        Rig r;
        r.gauge.setBlock(0x21, QByteArray("\x0a\xff\x00", 3));
        QString text = QStringLiteral("stale");
        QCOMPARE(r.usb.ReadSMBusBlock(0x21, text), 0);
        // Each byte becomes two uppercase hex digits, zero bytes included: 0x0A, 0xFF and 0x00
        // give "0AFF00".
        QCOMPARE(text, QStringLiteral("0AFF00"));
        // The block read passes 0 and 0x16 after the command, just as the word read does.
        QCOMPARE(r.adapter.calls().last(), (Call{Velkor::OpReadBlock, {0x21, 0, 0x16}, {}}));
    }

    // Whatever length the adapter claims, only the 129 bytes of the buffer
    // are read, and a negative one gives nothing.
    void blockLengthBounded_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("digits");
        QTest::newRow("0") << 0 << 0;
        // For 200 the length is cut to 129 bytes: the gauge's 32 bytes, then 97 zero bytes, for
        // 258 digits.
        QTest::newRow("129") << 129 << 258;
        QTest::newRow("200") << 200 << 258;
        // A negative length gives an empty string, while the call still returns 0.
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("-32768") << -32768 << 0;
    }
    void blockLengthBounded()
    {
        QFETCH(int, length);
        QFETCH(int, digits);
        Rig r;
        // the gauge's 32 bytes, then the rest of the buffer
        QByteArray data;
        for (int i = 0; i < 32; ++i)
            data.append(char(0xE0 + i));
        r.gauge.setBlock(0x22, data);
        // The expected text is the first length bytes of this 129-byte buffer, in uppercase hex.
        const QByteArray buffer = data.leftJustified(129, '\0');
        r.adapter.setBlockLength(qint16(length));
        QString text = QStringLiteral("stale");
        QCOMPARE(r.usb.ReadSMBusBlock(0x22, text), 0);
        QCOMPARE(text.size(), digits);
        QCOMPARE(text, QString::fromLatin1(buffer.left(digits / 2).toHex().toUpper()));
    }

    void fourByteWrite()
    {
        Rig r;
        QCOMPARE(r.usb.I2CWrite(0x41, 1, 0, 0), 0);
        QCOMPARE(r.usb.I2CWrite(0x41, 0, 0, 0x77), 0);
        // The adapter receives 1 and 0xA0, then the second and third arguments; the first argument
        // and the fourth (0x77 here) are not passed on.
        QCOMPARE(r.adapter.calls(), (QList<Call>{{Velkor::OpFourByteWrite, {1, 0xA0, 1, 0}, {}},
                                                 {Velkor::OpFourByteWrite, {1, 0xA0, 0, 0}, {}}}));
    }

    // No control: every operation fails, nothing stops, and the control is
    // asked for once only, on first use.
    void unavailableControl()
    {
        int made = 0;
        // The constructor does not run the factory; the first operation that needs the control
        // does.
        frmUSB usb([&]() -> std::unique_ptr<Velkor> {
            ++made;
            return nullptr;
        });
        QCOMPARE(made, 0);
        QVERIFY(!usb.OpenFirstFreeDevice());
        usb.CloseDevice();
        quint8 hi = 1, lo = 2;
        QString text = QStringLiteral("stale");
        // Without a control, each operation reports a nonzero status, and the factory is not tried
        // again.
        QVERIFY(usb.WriteSMBusWord(0x00, 0, 0) != 0);
        QVERIFY(usb.ReadSMBusWord(0x09, hi, lo) != 0);
        QVERIFY(usb.ReadSMBusBlock(0x20, text) != 0);
        QVERIFY(text.isEmpty());
        QVERIFY(usb.I2CWrite(0x41, 1, 0, 0) != 0);
        QCOMPARE(int(hi), 1);
        // The factory ran once across all five operations, even though each one failed.
        QCOMPARE(made, 1);
        QVERIFY(usb.Velkor1() == nullptr);
    }

    void controlCreatedOnFirstUse()
    {
        GaugeModel gauge;
        int made = 0;
        SimVelkor *adapter = nullptr;
        frmUSB usb([&] {
            ++made;
            auto v = std::make_unique<SimVelkor>(gauge);
            // The raw pointer lets the test inspect the control after the unique_ptr is handed
            // back.
            adapter = v.get();
            return v;
        });
        QCOMPARE(made, 0);
        QVERIFY(usb.OpenFirstFreeDevice());
        // With no list set, the simulated adapter offers "SIM-USB" and opens it.
        QCOMPARE(adapter->openName(), QStringLiteral("SIM-USB"));
        QCOMPARE(usb.WriteSMBusWord(0x00, 0x00, 0x41), 0);
        QCOMPARE(made, 1);
    }

    // Through the bus: with bUseUSB set, a word read reaches the simulated
    // gauge and panel 1 shows the adapter's status in words.
    void busOverUsb()
    {
        FakeClock clock;
        AppState state(clock);
        Rig r;
        // The serial side answers every call with Status::NoResponse, so any call that reaches it
        // gives 3.
        NullTransport serial(Status::NoResponse);
        Bus bus(
            state, [&]() -> Transport * { return &serial; },
            [&]() -> Transport * { return &r.usb; });
        QString panel1;
        bus.setStatusSink([&](const QString &t) { panel1 = t; });

        state.bUseUSB = true;
        // The device is opened directly on frmUSB; Bus only selects which transport to use.
        QVERIFY(r.usb.OpenFirstFreeDevice());
        r.gauge.setWord(0x0D, 0x0050);
        quint8 hi = 0, lo = 0;
        QCOMPARE(bus.CommReadWord(0x0D, hi, lo), 0);
        QCOMPARE(int(hi << 8 | lo), 0x0050);
        QCOMPARE(panel1, QStringLiteral("Communication Status OK"));
        // One Bus read gives exactly one gauge transaction.
        QCOMPARE(r.gauge.log().size(), 1);
        QCOMPARE(r.gauge.log().last().kind, GaugeTransaction::ReadWord);
        QCOMPARE(int(r.gauge.log().last().command), 0x0D);

        // the gauge's own NACK, handed on by the adapter
        r.gauge.injectError(Status::NoAcknowledge);
        // The gauge's NACK comes back through the adapter and Bus as 0x0304.
        QCOMPARE(bus.CommReadWord(0x0D, hi, lo), 0x0304);
        QCOMPARE(panel1, QStringLiteral("No Acknowledge from device"));

        QCOMPARE(bus.CommWriteWord(0x01, 0x01, 0x2C), 0);
        QCOMPARE(r.gauge.word(0x01), quint16(0x012C));

        // an adapter's own failure never reaches the gauge
        r.adapter.setStatus(Velkor::OpWriteWord, 8);
        // Status 8 from the adapter's word write stops the write before the gauge, so its word
        // keeps 0x012C.
        QCOMPARE(bus.CommWriteWord(0x01, 0x00, 0x41), 8);
        QCOMPARE(panel1, QStringLiteral("USB Timeout"));
        QCOMPARE(r.gauge.word(0x01), quint16(0x012C));

        r.gauge.setBlock(0x20, QByteArray("vk"));
        QString text;
        QCOMPARE(bus.CommReadBlock(0x20, text), 0);
        // "vk" is 0x76 0x6B, so the text is "766B".
        QCOMPARE(text, QStringLiteral("766B"));

        // the choice is made anew on every call
        state.bUseUSB = false;
        const int before = int(r.adapter.calls().size());
        QCOMPARE(bus.CommReadWord(0x0D, hi, lo), 3);
        QCOMPARE(panel1, QStringLiteral("No RS-232 Response"));
        // The adapter saw no new calls; the read went to serial, which answered 3.
        QCOMPARE(int(r.adapter.calls().size()), before);
    }
};

QTEST_GUILESS_MAIN(TestFrmUsb)
#include "test_frm_usb.moc"
