// The evaluation of the serial board's replies, byte by byte.
#include "serial_reply.h"

#include <QTest>

namespace {
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
// BlockRead has no case in replies(); blocks are tested in blocks().
enum Op { WordWrite, FourByteWrite, WordRead, BlockRead };
} // namespace

class TestSerialReply : public QObject {
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("word"); // -1: the caller's bytes untouched

        // Data comes low byte first: 34 then 12 read as 0x1234.
        QTest::newRow("word read good") << int(WordRead) << hex("aa00003412") << 0 << 0x1234;
        // The two code bytes form the status high byte last: 04 then 03 give 0x0304.
        QTest::newRow("word read nack") << int(WordRead) << hex("aa80040300") << 0x0304 << -1;
        QTest::newRow("word read wrong sync, error")
            << int(WordRead) << hex("5580040100") << 0x0104 << -1;
        QTest::newRow("word write good") << int(WordWrite) << hex("aa00000000") << 0 << -1;
        QTest::newRow("four-byte good") << int(FourByteWrite) << hex("aa000000") << 0 << -1;
        QTest::newRow("four-byte error") << int(FourByteWrite) << hex("aa800402") << 0x0204 << -1;

        // An error flag with the code 0 is no success, least of all without
        // the sync byte: neither the reply's data nor its code can be trusted.
        QTest::newRow("word read flag, code 0") << int(WordRead) << hex("aa80000012") << 1 << -1;
        QTest::newRow("word read no sync, flag, code 0")
            << int(WordRead) << hex("0080000012") << 1 << -1;
        QTest::newRow("word write flag, code 0") << int(WordWrite) << hex("aa80000000") << 1 << -1;
        QTest::newRow("word write no sync, flag, code 0")
            << int(WordWrite) << hex("0080000000") << 1 << -1;
        QTest::newRow("four-byte flag, code 0") << int(FourByteWrite) << hex("aa800000") << 1 << -1;
        // Eight bytes where four are expected, with no sync and a zero code, still fail with
        // status 1.
        QTest::newRow("four-byte no sync, flag, code 0")
            << int(FourByteWrite) << hex("0080000000000000") << 1 << -1;
    }
    void replies()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, word);

        // These sentinels show whether the evaluator wrote the caller's bytes: a word of -1
        // expects 0xEEDD back.
        quint8 high = 0xEE, low = 0xDD;
        // Starting at -1 means that a row whose op has no case cannot pass.
        CommStatus got = -1;
        switch (op) {
        case WordWrite:
            // The second argument is the length a good reply has: 5 bytes for a word write, 4 for
            // a four-byte one.
            got = EvaluateSerialWrite(reply, 5);
            break;
        case FourByteWrite:
            got = EvaluateSerialWrite(reply, 4);
            break;
        case WordRead:
            got = EvaluateSerialWordRead(reply, high, low);
            break;
        }
        QCOMPARE(got, CommStatus(status));
        QCOMPARE(high << 8 | low, word < 0 ? 0xEEDD : word);
    }

    void blocks_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The fourth byte is the count, and the text is the data as uppercase hex, as the next row
        // shows with 3a becoming 3A.
        QTest::newRow("good") << hex("aa000003102030") << 0 << "102030";
        // A wrong sync fails with 1, yet the text is still filled in.
        QTest::newRow("wrong sync, text kept") << hex("5500000310203a") << 1 << "10203A";
        // A cut block or one the board flags as refused is a failed read,
        // not a short or empty good one.
        QTest::newRow("length past the data") << hex("aa0000051020") << 6 << "";
        QTest::newRow("wrong sync, cut") << hex("5500000510") << 6 << "";
        QTest::newRow("refused, as the simulated board says it") << hex("aa800300") << 6 << "";
        QTest::newRow("refused, with data") << hex("aa800002aabb") << 6 << "";
        QTest::newRow("empty") << hex("aa000000") << 0 << "";
        // More bytes than the count: more than one reply, or a wrong count.
        QTest::newRow("longer than its count") << hex("aa000002102030") << 1 << "";
        QTest::newRow("count 0, then a byte") << hex("aa00000010") << 1 << "";
        QTest::newRow("word reply, then a block") << hex("aa00000210aa000001ff") << 1 << "";
        // A reply shorter than a header gives 5; no reply at all gives 3.
        QTest::newRow("3 bytes") << hex("aa0000") << 5 << "";
        QTest::newRow("nothing") << QByteArray() << 3 << "";
    }
    void blocks()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Starting non-empty shows whether the evaluator replaced the text: each expected empty
        // text proves it was cleared.
        QString got = QStringLiteral("stale");
        QCOMPARE(EvaluateSerialBlockRead(reply, got), CommStatus(status));
        QCOMPARE(got, text);
    }
};

QTEST_GUILESS_MAIN(TestSerialReply)
#include "test_serial_reply.moc"
