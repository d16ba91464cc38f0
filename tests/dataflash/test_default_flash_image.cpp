// The built-in image the repair writes: the fixed bytes, the two chips'
// difference, and what BuildDefaultFlashImage leaves alone.
#include "default_flash_image.h"

#include <QTest>

namespace {
QByteArray ImageBytes(const QVector<QString> &image, int from, int count)
{
    QByteArray out;
    for (int a = from; a < from + count; ++a)
        out += char(image[a].toInt(nullptr, 16));
    return out;
}
} // namespace

class TestDefaultFlashImage : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("other variants are the vk4410") << qint16(5) << QByteArray("vk4410 ");
    }

    void stringsAndFixedBytes()
    {
        QFETCH(qint16, variant);
        QFETCH(QByteArray, deviceName);
        QVector<QString> image(513);
        BuildDefaultFlashImage(image, variant);
        QCOMPARE(image[0x0E], QString("0B"));
        QCOMPARE(ImageBytes(image, 0x0F, 11), QByteArray("vkSemi Inc."));
        QCOMPARE(image[0x1A], QString("06"));
        QCOMPARE(ImageBytes(image, 0x1B, 7), deviceName);
        QCOMPARE(image[0x22], QString("04"));
        QCOMPARE(ImageBytes(image, 0x23, 4), QByteArray("LION"));
        QCOMPARE(image[0x27], QString("09"));
        QCOMPARE(image[0x44], QString("1E"));
        QCOMPARE(image[0xE8], QString("14"));
        QCOMPARE(image[0xE9], QString("05"));
        for (int a = 0xEA; a <= 0xFF; ++a)
            if (a < 0xEE || a > 0xF0)
                QCOMPARE(image[a], QString("FF"));
    }

    void variantsDifferOnlyInThePartNumber()
    {
        QVector<QString> a(256), b(256);
        BuildDefaultFlashImage(a, 0);
        BuildDefaultFlashImage(b, 1);
        for (int i = 0; i < 256; ++i)
            if (i != 0x20)
                QCOMPARE(b[i], a[i]);
        QCOMPARE(a[0x20], QString("30"));
        QCOMPARE(b[0x20], QString("37"));
    }

    void entriesAbove255AreLeftAlone()
    {
        QVector<QString> image(513, QStringLiteral("xx"));
        BuildDefaultFlashImage(image, 0);
        QCOMPARE(image[255], QString("FF"));
        for (int i = 256; i < 513; ++i)
            QCOMPARE(image[i], QString("xx"));
    }
};

QTEST_GUILESS_MAIN(TestDefaultFlashImage)
#include "test_default_flash_image.moc"
