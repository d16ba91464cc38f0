/*
 * Tests the raw word read, block read and word write helpers against a scripted bus that records
 * each transport call and answers with preset words, blocks and status codes. Each helper first
 * checks the hex address text, and the write also checks the data text; a bad entry shows one
 * dialog message and makes no bus call. A write that succeeds is followed by a word read of
 * command 0x2F, whose reply sets PartSealed and is reported through the panel-3 sink. A failed
 * read leaves the output empty rather than showing a stale or zero value.
 */
#include "raw_smbus.h"
#include "scripted_bus.h"

#include <QTest>

namespace {
// The sink collects every text sent to panel 3, so a test can check what a write reported, or that
// it reported nothing.
struct Fixture : ScriptedBus {
    QStringList panel3;
    PanelSink sink = [this](const QString &t) { panel3 << t; };
};
// kAdr is shown for a bad address and kDat for a bad data word.
const QString kAdr = "Please enter a valid hex address";
const QString kDat = "Please enter a valid hex data word";
} // namespace

class TestRawSmbus : public QObject {
    Q_OBJECT
private slots:
    void addressChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("command"); // -1 refused
        // The rows give the address rules: empty text means command 0, one or two hex digits in
        // either case pass, and a non-hex digit, a third digit or a leading blank is refused.
        QTest::newRow("empty is ManufacturerAccess") << "" << 0x00;
        QTest::newRow("0D") << "0D" << 0x0D;
        QTest::newRow("one digit") << "f" << 0x0F;
        QTest::newRow("G1") << "G1" << -1;
        QTest::newRow("three digits") << "100" << -1;
        QTest::newRow("blank") << " 1" << -1;
    }
    void addressChecks()
    {
        QFETCH(QString, address);
        QFETCH(int, command);
        Fixture f;
        // The output boxes get marker values, so a refused read can be shown to leave them
        // untouched.
        QString hex = "x";
        QString dec = "y";
        QStringList shown;
        QCOMPARE(ProReadWord(f.bus, f.dialogs, nullptr, address, hex, dec), command >= 0);
        QCOMPARE(
            ProReadBlock(f.bus, f.dialogs, nullptr, address, [&](const QString &t) { shown << t; }),
            command >= 0);
        // Data "G" always fails the write: with a bad address the address message is shown, and
        // otherwise the data message, so a refused row sees three kAdr and an accepted row one
        // kDat.
        QVERIFY(!ProWriteWord(f.bus, f.dialogs, nullptr, address, "G", f.sink));
        if (command < 0) {
            // With both boxes wrong only the address is named.
            QCOMPARE(f.dialogs.messageTexts(), (QStringList{kAdr, kAdr, kAdr}));
            QVERIFY(f.link.calls.isEmpty());
            QCOMPARE(hex, QString("x"));
            QVERIFY(shown.isEmpty());
            return;
        }
        // With a good address the write makes no call; the two calls are the word read and the
        // block read, both carrying the parsed command byte.
        QCOMPARE(f.dialogs.messageTexts(), QStringList{kDat});
        QCOMPARE(f.link.calls.size(), 2);
        QCOMPARE(f.link.calls[0].command, quint8(command));
        QCOMPARE(f.link.calls[1].command, quint8(command));
        QCOMPARE(f.link.calls[1].kind, ScriptedTransport::ReadBlock);
    }

    void wordRead()
    {
        Fixture f;
        // 0xFFFE shows as four upper-case hex digits and as unsigned decimal 65534; the lower-case
        // "0d" is accepted.
        f.link.words[0x0D] = 0xFFFE;
        QString hex, dec;
        QVERIFY(ProReadWord(f.bus, f.dialogs, nullptr, "0d", hex, dec));
        QCOMPARE(hex, QString("FFFE"));
        QCOMPARE(dec, QString("65534"));
        // A failed read shows nothing rather than "0000".
        f.link.statuses = {3, 3, 3, 3, 3};
        QVERIFY(ProReadWord(f.bus, f.dialogs, nullptr, "0d", hex, dec));
        QCOMPARE(hex, QString());
        QCOMPARE(dec, QString());
        QCOMPARE(f.link.calls.size(), 6);
    }

    void blockRead()
    {
        Fixture f;
        f.link.blocks[0x20] = "56454C4B4F52";
        QStringList shown;
        auto show = [&](const QString &t) { shown << t; };
        QVERIFY(ProReadBlock(f.bus, f.dialogs, nullptr, "20", show));
        // The display first gets an empty text, then the block's hex; a command with no block set,
        // or a failing status, gives empty text for the second call too.
        QCOMPARE(shown, (QStringList{"", "56454C4B4F52"}));
        shown.clear();
        QVERIFY(ProReadBlock(f.bus, f.dialogs, nullptr, "21", show));
        QCOMPARE(shown, (QStringList{"", ""}));
        shown.clear();
        f.link.statuses = {5};
        QVERIFY(ProReadBlock(f.bus, f.dialogs, nullptr, "20", show));
        QCOMPARE(shown, (QStringList{"", ""}));
    }

    void wordWrite_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("word"); // -1 refused
        // One to four hex digits pass; empty text, five digits or a non-hex digit are refused.
        QTest::newRow("1") << "1" << 0x0001;
        QTest::newRow("abcd") << "abcd" << 0xABCD;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("five digits") << "12345" << -1;
        QTest::newRow("not hex") << "12G4" << -1;
    }
    void wordWrite()
    {
        QFETCH(QString, data);
        QFETCH(int, word);
        Fixture f;
        // This is the reply to the read that follows the write, and the test expects it to read as
        // sealed.
        f.link.words[0x2F] = 0x0020;
        QVERIFY(ProWriteWord(f.bus, f.dialogs, nullptr, "3", data, f.sink) == (word >= 0));
        if (word < 0) {
            QCOMPARE(f.dialogs.messageTexts(), QStringList{kDat});
            QVERIFY(f.link.calls.isEmpty());
            return;
        }
        QCOMPARE(f.link.calls.size(), 2);
        QCOMPARE(f.link.calls[0].kind, ScriptedTransport::WriteWord);
        QCOMPARE(f.link.calls[0].command, quint8(0x03));
        // The word is sent as two bytes; e.g. "abcd" gives high 0xAB and low 0xCD, and 0xAB*256 +
        // 0xCD = 0xABCD.
        QCOMPARE(f.link.calls[0].high * 256 + f.link.calls[0].low, word);
        QCOMPARE(f.link.calls[1].kind, ScriptedTransport::ReadWord);
        QCOMPARE(f.link.calls[1].command, quint8(0x2F));
        QVERIFY(f.state.PartSealed);
        QCOMPARE(f.panel3, QStringList{"Pack is Sealed"});
    }

    void failedSealReadAfterWriteKeepsTheState()
    {
        Fixture f;
        f.state.PartSealed = true;
        // The write gets status 0 and the following seal reads fail; the write still returns true,
        // PartSealed keeps its earlier value and panel 3 gets no text.
        f.link.statuses = {0, 3, 3, 3, 3, 3};
        QVERIFY(ProWriteWord(f.bus, f.dialogs, nullptr, "", "0000", f.sink));
        QVERIFY(f.state.PartSealed);
        QVERIFY(f.panel3.isEmpty());
    }
};

QTEST_MAIN(TestRawSmbus)
#include "test_raw_smbus.moc"
