/*
 * Checks the SBS write path for the first five rows of the first SBS grid. ParseSbsWrite turns
 * typed text into a high and a low byte, or into a dialog message. WriteSbsRegister runs the whole
 * Enter on a scripted bus: it writes the word to command row minus one, reads it back, and returns
 * the new cell text or nothing. Rows 1 and 4 take hex words, rows 2 and 3 take unsigned integers,
 * and row 5 takes signed integers stored as two's complement.
 */
#include "sbs_write.h"
#include "scripted_bus.h"

#include <QTest>

namespace {
struct Fixture : ScriptedBus {};
const QString kHex = "Please enter a valid hex word";
const QString kUns = "Please enter a valid unsigned integer";
} // namespace

class TestSbsWrite : public QObject {
    Q_OBJECT
private slots:
    void parsers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("word"); // -1: refused
        QTest::addColumn<QString>("message");
        // shown is the cell text built from the word read back, not the typed text, so BatteryMode
        // "e0" shows as the four-digit upper-case 00E0.
        QTest::addColumn<QString>("shown");
        QTest::newRow("BatteryMode 7FFF") << 4 << "7FFF" << 0x7FFF << ""
                                          << "7FFF";
        QTest::newRow("BatteryMode lower case") << 4 << "e0" << 0x00E0 << ""
                                                << "00E0";
        QTest::newRow("BatteryMode five digits") << 4 << "12345" << -1 << kHex << "";
        QTest::newRow("ManufacturerAccess empty") << 1 << "" << -1 << kHex << "";
        QTest::newRow("ManufacturerAccess 3 digits") << 1 << "123" << 0x0123 << ""
                                                     << "0123";
        QTest::newRow("ManufacturerAccess G") << 1 << "G" << -1 << kHex << "";
        QTest::newRow("CapacityAlarm 0") << 2 << "0" << 0 << ""
                                         << "0";
        QTest::newRow("CapacityAlarm 12345") << 2 << "12345" << 12345 << ""
                                             << "12345";
        QTest::newRow("CapacityAlarm 65535") << 2 << "65535" << 65535 << ""
                                             << "65535";
        QTest::newRow("CapacityAlarm 65536") << 2 << "65536" << -1 << kUns << "";
        QTest::newRow("TimeAlarm -1") << 3 << "-1" << -1 << kUns << "";
        // 2.5 is accepted and lands on 2, the even neighbour, rather than 3.
        QTest::newRow("TimeAlarm 2.5 to even") << 3 << "2.5" << 2 << ""
                                               << "2";
        QTest::newRow("TimeAlarm text") << 3 << "12abc" << -1 << kUns << "";
        // AtRate stores negatives as two's complement: -1 is 0xFFFF and -32768 is 0x8000, while
        // 32768 is outside the signed range and is refused.
        QTest::newRow("AtRate -1") << 5 << "-1" << 0xFFFF << ""
                                   << "-1";
        QTest::newRow("AtRate -1.5 floors") << 5 << "-1.5" << 0xFFFE << ""
                                            << "-2";
        QTest::newRow("AtRate -32768") << 5 << "-32768" << 0x8000 << ""
                                       << "-32768";
        QTest::newRow("AtRate 32767") << 5 << "32767" << 0x7FFF << ""
                                      << "32767";
        QTest::newRow("AtRate 32768") << 5 << "32768" << -1 << kUns << "";
        QTest::newRow("AtRate 12345") << 5 << "12345" << 12345 << ""
                                      << "12345";
    }
    void parsers()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, word);
        QFETCH(QString, message);
        QFETCH(QString, shown);

        // Both bytes start at 0xAA, so an accepted word with a zero high byte, such as 0x00E0,
        // shows that the parser wrote both bytes.
        quint8 high = 0xAA;
        quint8 low = 0xAA;
        QString msg;
        QCOMPARE(ParseSbsWrite(row, text, high, low, msg), word >= 0);
        QCOMPARE(msg, message);
        if (word >= 0)
            QCOMPARE(high * 256 + low, word);

        // The whole Enter against a gauge that keeps what it is given.
        Fixture f;
        // The register starts at 0x1111, which no row expects, so a shown value can only come from
        // the word just written and read back.
        f.link.words[quint8(row - 1)] = 0x1111;
        const auto cell = WriteSbsRegister(f.bus, f.dialogs, nullptr, row, text);
        if (word < 0) {
            QVERIFY(!cell);
            QCOMPARE(f.dialogs.messageTexts(), QStringList{message});
            QVERIFY(f.link.calls.isEmpty());
            return;
        }
        QVERIFY(f.dialogs.messages.isEmpty());
        // An empty optional means the cell keeps its text; refused text returned above, so here a
        // value must come back.
        QCOMPARE(cell.value_or("<kept>"), shown);
        // Exactly one write and then one read of the same command, with nothing else on the bus.
        QCOMPARE(f.link.calls.size(), 2);
        const auto w = f.link.calls[0];
        QCOMPARE(w.kind, ScriptedTransport::WriteWord);
        QCOMPARE(w.command, quint8(row - 1));
        QCOMPARE(w.high * 256 + w.low, word);
        QCOMPARE(f.link.calls[1].kind, ScriptedTransport::ReadWord);
        QCOMPARE(f.link.calls[1].command, quint8(row - 1));
    }

    void cellShowsTheReadBackNotTheText()
    {
        Fixture f;
        // The gauge keeps only some bits of BatteryMode.
        f.link.writeMasks[0x03] = 0xE383;
        f.link.words[0x03] = 0x0000;
        // Writing FFFF through the mask E383 reads back as FFFF & E383 = E383, so the cell shows
        // the masked read-back rather than the typed text.
        QCOMPARE(WriteSbsRegister(f.bus, f.dialogs, nullptr, 4, "FFFF").value_or("<kept>"),
                 QString("E383"));
    }

    void failedReadBackKeepsTheCell()
    {
        Fixture f;
        // Command 0x01 is row 2, CapacityAlarm; 300 is what a successful read would return.
        f.link.words[0x01] = 300;
        // The write goes through, then all five reads fail.
        f.link.statuses = {0, 3, 3, 3, 3, 3};
        // Status 0 lets the write pass and each 3 fails one read, so the write plus five read
        // attempts makes six calls and the cell keeps its text.
        QVERIFY(!WriteSbsRegister(f.bus, f.dialogs, nullptr, 2, "500"));
        QCOMPARE(f.link.calls.size(), 6);
        // The status panel ends on the text for the last failing status.
        QCOMPARE(f.panel1.last(), CommStatusText(3));
    }

    void otherRowsWriteNothing()
    {
        Fixture f;
        // Row 6 is past the writable rows and row 0 is the header, so both are ignored with no
        // write and no dialog.
        QVERIFY(!WriteSbsRegister(f.bus, f.dialogs, nullptr, 6, "1"));
        QVERIFY(!WriteSbsRegister(f.bus, f.dialogs, nullptr, 0, "1"));
        QVERIFY(f.link.calls.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestSbsWrite)
#include "test_sbs_write.moc"
