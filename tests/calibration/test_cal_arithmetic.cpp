/*
 * Checks the calibration arithmetic on its own, with no gauge or bus: averages, the new gain, CC
 * Delta, Vref, temperature and board offsets, their range checks, the texts written to grid cells,
 * and the status codes with their messages. One slot also checks that two built-in flash images
 * agree with this arithmetic. Data-driven slots pair a _data table with a body that fetches each
 * row's columns by name.
 */
#include "cal_arithmetic.h"
#include "default_flash_image.h"
#include "flash_codec.h"
#include "gauge_model.h"

#include <QTest>

class TestCalArithmetic : public QObject {
    Q_OBJECT
private slots:
    void currentCalibration()
    {
        // (-2000 - 2010 - 1990) / 3 = -2000.
        const double avg = CurrentAverage(-2000, -2010, -1990);
        QCOMPARE(avg, -2000.0);
        double gain = 0;
        // New gain = old gain x typed current / average: 15000 x -2040 / -2000 = 15300.
        QCOMPARE(NewCurrentGain(15000, -2040, avg, gain), CalcStatus::Ok);
        QString text;
        QCOMPARE(GainText(gain, text), CalcStatus::Ok);
        QCOMPARE(text, QString("15300"));
        QCOMPARE(SenseResistorCellText(15300), QString("0.0200"));
        const float delta = CcDelta(gain);
        QCOMPARE(CcDeltaText(delta), QString("557073"));
        QVERIFY(CcDeltaMatches(557073.0, delta));
        QVERIFY(!CcDeltaMatches(557073.0 + 4295.0 * 2, delta)); // 2e-6 away
        QCOMPARE(CcDeltaCellText(557073.0), QString("0.0001297"));
    }

    // The image a repair writes and the one a fresh simulated gauge holds
    // carry the CC Delta that the current calibration derives from their
    // Sense Resistor, so that a repaired pack counts charge at its rate.
    void defaultImagesAgreeWithTheirSenseResistor_data()
    {
        QTest::addColumn<QByteArray>("image");
        QVector<QString> repair(256);
        // Each of the 256 entries is parsed below as a hex byte, so both rows compare as raw byte
        // images.
        BuildDefaultFlashImage(repair, 0);
        QByteArray bytes;
        for (const QString &entry : repair)
            bytes += char(entry.toInt(nullptr, 16));
        QTest::newRow("repair image") << bytes;
        QTest::newRow("simulated gauge") << GaugeModel::DefaultFlashImage();
    }
    void defaultImagesAgreeWithTheirSenseResistor()
    {
        QFETCH(QByteArray, image);
        // Gain is the big-endian word at 186-187; the CC Delta float follows in the four bytes at
        // 188-191.
        const int gain = quint8(image[186]) << 8 | quint8(image[187]);
        QVERIFY(gain > 0);
        QString text = CcDeltaText(CcDelta(gain));
        QByteArray expected;
        quint8 unused = 0;
        QCOMPARE(EncodeFlashText(FlashFloat, text, expected, unused), FlashEncode::Ok);
        // Compared as uppercase hex so a mismatch prints readably.
        QCOMPARE(image.mid(188, 4).toHex().toUpper(), expected.toHex().toUpper());
    }

    void gainRoundsHalfToEven()
    {
        double gain = 0;
        QCOMPARE(NewCurrentGain(15000, -2001, -2000, gain), CalcStatus::Ok);
        // 15000 x -2001 / -2000 is exactly 15007.5; GainText rounds the tie to the even neighbour
        // 15008.
        QCOMPARE(gain, 15007.5);
        QString text;
        GainText(gain, text);
        QCOMPARE(text, QString("15008"));
    }

    void gainErrors()
    {
        double gain = 0;
        // The average of 0 is the divisor, hence DivisionByZero.
        QCOMPARE(NewCurrentGain(15000, -2000, 0.0, gain), CalcStatus::DivisionByZero);
        QString text;
        QCOMPARE(GainText(3e9, text), CalcStatus::Overflow);
        QCOMPARE(CalcErrorText(CalcStatus::Overflow), QString("Overflow 6"));
        QCOMPARE(CalcErrorText(CalcStatus::DivisionByZero), QString("Division by zero 11"));
        // The gain must be nonzero and fit an unsigned 16-bit word: 1..65535 inclusive.
        QVERIFY(GainInRange(1) && GainInRange(65535));
        QVERIFY(!GainInRange(0) && !GainInRange(65536));
    }

    void currentBounds_data()
    {
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("typed");
        QTest::addColumn<bool>("averageOk");
        QTest::addColumn<bool>("typedOk");
        // Both ends inclusive: average -2500..-1500, typed -3000..-1000.
        QTest::newRow("bounds low") << -2500.0 << -3000.0 << true << true;
        QTest::newRow("bounds high") << -1500.0 << -1000.0 << true << true;
        QTest::newRow("just below") << -2500.001 << -3000.001 << false << false;
        QTest::newRow("just above") << -1499.999 << -999.999 << false << false;
        // Stands for typed text that parses to 0, which falls outside the typed bounds.
        QTest::newRow("typed abc is 0") << -1400.0 << 0.0 << false << false;
    }
    void currentBounds()
    {
        QFETCH(double, average);
        QFETCH(double, typed);
        QTEST(CurrentAverageInRange(average), "averageOk");
        QTEST(TypedCurrentInRange(typed), "typedOk");
    }

    void signedReading()
    {
        // Big-endian two's complement: 0xF830 = 63536, minus 65536 gives -2000.
        QCOMPARE(SignedCurrentReading(0xF8, 0x30), -2000);
        QCOMPARE(SignedCurrentReading(0x7F, 0xFF), 32767);
        QCOMPARE(SignedCurrentReading(0x80, 0x00), -32768);
    }

    void voltage()
    {
        const float avg = VoltageAverage(16700, 16740);
        QCOMPARE(avg, 16720.0f);
        qint16 vref = 0;
        QCOMPARE(NewVref(16800.0f, avg, 1225, vref), CalcStatus::Ok);
        QCOMPARE(vref, qint16(1230));
        QCOMPARE(NewVref(16800.0f, 0.0f, 1225, vref), CalcStatus::DivisionByZero);
        QCOMPARE(NewVref(18000.0f, 16000.0f, 30000, vref), CalcStatus::Overflow);
        QVERIFY(TypedVoltageInRange(7500) && TypedVoltageInRange(18000));
        QVERIFY(!TypedVoltageInRange(7499) && !TypedVoltageInRange(18001));
    }

    void temperature_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("inRange");
        QTest::addColumn<QString>("cell");
        QTest::newRow("25 at 2971") << 25.0 << 2971 << 10 << true << "1.0";
        // The cell shows the offset in tenths: 120 gives 12.0.
        QTest::newRow("35 at 2962") << 35.0 << 2962 << 120 << true << "12.0";
        // Single-precision measured values: double arithmetic would give 19 and -1.
        QTest::newRow("25 at 2962") << 25.0 << 2962 << 20 << true << "2.0";
        QTest::newRow("25 at 2982") << 25.0 << 2982 << 0 << true << "0.0";
        QTest::newRow("25 at 2954") << 25.0 << 2954 << 28 << true << "2.8";
        QTest::newRow("half to even") << 25.0 << 2959 << 22 << true << "2.2";
        // A negative offset keeps its sign in the cell: -5 gives -0.5.
        QTest::newRow("negative") << 25.0 << 2987 << -5 << true << "-0.5";
        // 282 is computed with status Ok yet fails the range check, which holds offsets to
        // -128..127.
        QTest::newRow("out of range") << 35.0 << 2800 << 282 << false << "28.2";
    }
    void temperature()
    {
        QFETCH(double, typed);
        QFETCH(int, word);
        QFETCH(int, offset);
        qint16 r = 0;
        QCOMPARE(TemperatureOffset(typed, MeasuredTemperature(quint16(word)), r), CalcStatus::Ok);
        QCOMPARE(int(r), offset);
        QTEST(TemperatureOffsetInRange(r), "inRange");
        QTEST(TemperatureOffsetCellText(r), "cell");
    }

    void temperatureOverflowAndBounds()
    {
        qint16 r = 0;
        // The largest temperature word yields Overflow as a status rather than an offset.
        QCOMPARE(TemperatureOffset(25.0, MeasuredTemperature(65535), r), CalcStatus::Overflow);
        QVERIFY(TypedTemperatureInRange(15) && TypedTemperatureInRange(35));
        QVERIFY(!TypedTemperatureInRange(14.99) && !TypedTemperatureInRange(35.01));
        QVERIFY(TemperatureOffsetInRange(-128) && TemperatureOffsetInRange(127));
        QVERIFY(!TemperatureOffsetInRange(-129) && !TemperatureOffsetInRange(128));
    }

    void boardOffset_data()
    {
        QTest::addColumn<int>("external");
        QTest::addColumn<int>("internal");
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("inRange");
        // Offset = (external - internal) / passes: 60 / 1 = 60.
        QTest::newRow("quick") << 1000 << 940 << 1 << 60 << true;
        // 5 / 8 = 0.625 rounds to 1.
        QTest::newRow("complete rounds up") << 8005 << 8000 << 8 << 1 << true;
        // 4 / 8 = 0.5 is a tie and goes to the even 0.
        QTest::newRow("half to even") << 8004 << 8000 << 8 << 0 << true;
        // -12 / 8 = -1.5 is a tie and goes to the even -2.
        QTest::newRow("negative half") << 7988 << 8000 << 8 << -2 << true;
        // 300 falls outside what BoardOffsetInRange accepts, while 60 and 96 fall inside.
        QTest::newRow("too large") << 2000 << 1700 << 1 << 300 << false;
    }
    void boardOffset()
    {
        QFETCH(int, external);
        QFETCH(int, internal);
        QFETCH(int, passes);
        QFETCH(int, offset);
        QCOMPARE(int(BoardOffset(external, internal, passes)), offset);
        QTEST(BoardOffsetInRange(offset), "inRange");
    }
};

// GUI-less main: nothing here needs widgets.
QTEST_GUILESS_MAIN(TestCalArithmetic)
#include "test_cal_arithmetic.moc"
