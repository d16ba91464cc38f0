// The built-in image the repair writes: the fixed bytes, the two chips'
// difference, and what BuildDefaultFlashImage leaves alone.
#include "default_flash_image.h"
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_rig.h"
#include "flash_rows.h"
#include "flash_table.h"

#include <QTest>

namespace {
// Turns count two-digit hex entries, starting at from, into raw bytes. An entry that does not
// parse becomes 0, because toInt returns 0 when it fails.
QByteArray ImageBytes(const QVector<QString> &image, int from, int count)
{
    QByteArray out;
    for (int a = from; a < from + count; ++a)
        out += char(image[a].toInt(nullptr, 16));
    return out;
}
// What each row of the flash grids shows for the vk4410 image, in page and
// row order.
const char *const kShown[kFlashConstants] = {
    // page 0
    "01.10", "10", "220", "10800", "0031", "2006-06-01", "1", "0", "vkSemi Inc.", "vk4410", "LION",
    "02", "08", "00", "870", "0.2", "30", "10.00", "200", "2200", "2200", "1800", "12600", "9000",
    "1500", "100", "100", "12.0",
    // page 1
    "100.00", "95", "250", "100", "49.9", "300", "100.00", "60.0", "5.0", "5000", "300", "500",
    "4300", "4100", "2700", "3000", "9000", "13500", "75.0", "11700", "11250", "10950", "10500",
    "9600", "9900", "4500", "250", "12",
    // page 2
    "10", "10.0", "02", "0A", "0A", "0F", "0C", "01", "1230", "0.0200", "0.0001298", "0", "0", "0",
    "0.0", "0", "3900", "50", "40", "20", "10", "10", "10.0", "20", "20", "5", "65535", "255"};
} // namespace

// Each slot builds its own image or rig, so no test depends on another's state.
class TestDefaultFlashImage : public QObject {
    Q_OBJECT
private slots:
    // Checks the built-in table itself, before any build. Each entry must be exactly two
    // characters, parse as hex and contain no lower-case letter.
    void everyEntryIsTwoUpperCaseHexDigits()
    {
        for (const char *entry : DefaultFlashImage) {
            const QString text = QString::fromLatin1(entry);
            QVERIFY2(text.size() == 2, entry);
            bool ok = false;
            text.toInt(&ok, 16);
            QVERIFY2(ok && text == text.toUpper(), entry);
        }
    }

    void stringsAndFixedBytes_data()
    {
        QTest::addColumn<qint16>("variant");
        QTest::addColumn<QByteArray>("deviceName");
        QTest::newRow("vk4410") << qint16(0) << QByteArray("vk4410 ");
        QTest::newRow("vk4417") << qint16(1) << QByteArray("vk4417 ");
        // Variant 5 is neither of the two named variants, and the build is expected to fall back
        // to the vk4410 name.
        QTest::newRow("other variants are the vk4410") << qint16(5) << QByteArray("vk4410 ");
    }

    void stringsAndFixedBytes()
    {
        QFETCH(qint16, variant);
        QFETCH(QByteArray, deviceName);
        // 513 entries is the size of the program state's FlashImage. Only the first 256 are flash
        // bytes.
        QVector<QString> image(513);
        BuildDefaultFlashImage(image, variant);
        // Each string is checked together with the byte before it, which is its length: 0x0B is 11
        // for "vkSemi Inc.", and 0x04 is 4 for "LION".
        QCOMPARE(image[0x0E], QString("0B"));
        QCOMPARE(ImageBytes(image, 0x0F, 11), QByteArray("vkSemi Inc."));
        QCOMPARE(image[0x1A], QString("06"));
        // The device-name field is 7 bytes and ends in a blank, yet its length byte at 0x1A is 06,
        // so the trailing blank is not counted.
        QCOMPARE(ImageBytes(image, 0x1B, 7), deviceName);
        QCOMPARE(image[0x22], QString("04"));
        QCOMPARE(ImageBytes(image, 0x23, 4), QByteArray("LION"));
        QCOMPARE(image[0x27], QString("09"));
        QCOMPARE(image[0x44], QString("1E"));
        QCOMPARE(image[0xE8], QString("14"));
        QCOMPARE(image[0xE9], QString("05"));
        // The sweep over 0xEA..0xFF skips 0xEE to 0xF0, the only bytes in that range not expected
        // to be FF.
        for (int a = 0xEA; a <= 0xFF; ++a)
            if (a < 0xEE || a > 0xF0)
                QCOMPARE(image[a], QString("FF"));
    }

    void variantsDifferOnlyInThePartNumber()
    {
        QVector<QString> a(256), b(256);
        BuildDefaultFlashImage(a, 0);
        BuildDefaultFlashImage(b, 1);
        // The two variants must agree on every flash byte except 0x20. That byte is the ASCII
        // digit that ends the part number: '0' (0x30) for vk4410 and '7' (0x37) for vk4417.
        for (int i = 0; i < 256; ++i)
            if (i != 0x20)
                QCOMPARE(b[i], a[i]);
        QCOMPARE(a[0x20], QString("30"));
        QCOMPARE(b[0x20], QString("37"));
    }

    void decodesThroughTheConstantTable_data()
    {
        QTest::addColumn<qint16>("variant");
        QTest::newRow("vk4410") << qint16(0);
        QTest::newRow("vk4417") << qint16(1);
    }

    // Written to a gauge and read back row by row, the image gives a sane
    // text on every row of the three grids.
    void decodesThroughTheConstantTable()
    {
        QFETCH(qint16, variant);
        FlashRig rig;
        FlashGridTexts grids;
        NullFlashHost host;
        FlashRows rows(rig.link, grids, host);
        // The image is built into the state's own FlashImage, and its first 256 entries become the
        // gauge's flash, so every row read below goes over the bus to the gauge.
        BuildDefaultFlashImage(rig.state.FlashImage, variant);
        rig.gauge.setFlash(ImageBytes(rig.state.FlashImage, 0, 256));
        // kShown follows the same page-and-row order as FlashConstants(), so index i pairs each
        // table entry with its expected text.
        for (int i = 0; i < kFlashConstants; ++i) {
            const FlashConstant &c = FlashConstants()[size_t(i)];
            QString value;
            QCOMPARE(rows.ReadWriteFlashRow(value, c.page, c.row, false, true, false),
                     CommStatus(0));
            QString expected = QString::fromLatin1(kShown[i]);
            // The device name is the only row that differs between the variants, so only that
            // expected text is swapped.
            if (variant == 1 && expected == "vk4410")
                expected = "vk4417";
            QCOMPARE(grids.valueText(c.page, c.row), expected);
        }
        // Decoding the rows also leaves TestVoltage set on the program state, so the read path has
        // an effect beyond the grid texts.
        QCOMPARE(rig.state.TestVoltage, QString("10.8")); // a 3-cell pack
    }

    void entriesAbove255AreLeftAlone()
    {
        // Every entry is pre-filled with "xx", so a write above 255 would show. Entry 255 itself
        // must become FF.
        QVector<QString> image(513, QStringLiteral("xx"));
        BuildDefaultFlashImage(image, 0);
        QCOMPARE(image[255], QString("FF"));
        for (int i = 256; i < 513; ++i)
            QCOMPARE(image[i], QString("xx"));
    }
};

// Runs under a core application with no widgets, since none of these tests creates a window.
QTEST_GUILESS_MAIN(TestDefaultFlashImage)
#include "test_default_flash_image.moc"
