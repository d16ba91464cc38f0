// The data flash a fresh simulated gauge holds describes the pack the gauge
// reports: a 3-cell Li-ion pack whose CC Delta agrees with its Sense Resistor
// as the current calibration derives one from the other.
#include "cal_arithmetic.h"
#include "flash_codec.h"
#include "flash_table.h"
#include "gauge_commands.h"
#include "gauge_model.h"

#include <QTest>

namespace {

const QByteArray &Flash()
{
    static const QByteArray flash = GaugeModel::DefaultFlashImage();
    return flash;
}

// A constant's raw value, as the codec reads its bytes.
double Raw(const char *name)
{
    const FlashConstant *c = FlashConstantNamed(QString::fromLatin1(name));
    if (!c)
        qFatal("no constant %s", name);
    const QString text =
        DecodeFlashBytes(c->type, Flash().mid(c->address, FlashTypeWidth(c->type)));
    if (c->type == FlashHex8 || c->type == FlashHex16)
        return text.toInt(nullptr, 16);
    return text.toDouble();
}

int PerCell(const char *name) { return int(Raw(name)) / 3; }

} // namespace

class TestSimulatedPack : public QObject {
    Q_OBJECT
private slots:
    void ccDeltaFollowsSenseResistor()
    {
        const double gain = Raw("Sense Resistor");
        QCOMPARE(gain, 15000.0);
        const double stored = BytesToFloat(quint8(Flash()[188]), quint8(Flash()[189]),
                                           quint8(Flash()[190]), quint8(Flash()[191]));
        QVERIFY2(CcDeltaMatches(stored, CcDelta(gain)), qPrintable(CcDeltaCellText(stored)));
        QCOMPARE(CcDeltaCellText(stored), QStringLiteral("0.0001272"));
        QCOMPARE(SenseResistorCellText(gain), QStringLiteral("0.0204"));
    }

    void threeCellsThroughout()
    {
        GaugeModel gauge;
        // The gauge reports three cells ...
        QCOMPARE(gauge.word(Gauge::CellVoltage4), quint16(0));
        for (quint8 cell : {Gauge::CellVoltage1, Gauge::CellVoltage2, Gauge::CellVoltage3})
            QVERIFY(gauge.word(cell) > 3000 && gauge.word(cell) < 4300);
        // ... and so does its Pack Configuration (bit 0 clear: the 10.8 V
        // test voltage), also in the pack status it sends.
        const int config = int(Raw("Pack Configuration"));
        QCOMPARE(config & 1, 0);
        QCOMPARE(TestVoltageFor(QString::number(config, 16)), QStringLiteral("10.8"));
        QCOMPARE(gauge.word(Gauge::PackStatus) >> 8, config);

        // Pack voltages are three cells' worth.
        QCOMPARE(PerCell("Charging Voltage"), 4200);
        QVERIFY(PerCell("Design Voltage") >= 3600 && PerCell("Design Voltage") <= 3800);
        QVERIFY(PerCell("Terminate Voltage") >= 2900 && PerCell("Terminate Voltage") <= 3100);
        QVERIFY(PerCell("Pre-charge Voltage") >= 2900 && PerCell("Pre-charge Voltage") <= 3100);
        QVERIFY(PerCell("VOC 75") > PerCell("VOC 50"));
        QVERIFY(PerCell("VOC 50") > PerCell("VOC 25"));
        QVERIFY(PerCell("VOC 25") > PerCell("Terminate Voltage"));
        QVERIFY(Raw("Safety Voltage") > Raw("Charging Voltage"));
        QVERIFY(Raw("Cell OV Set") > PerCell("Charging Voltage"));
        QVERIFY(Raw("Cell OV Reset") < Raw("Cell OV Set"));
        QVERIFY(Raw("Cell UV Set") < PerCell("Terminate Voltage"));
        QVERIFY(Raw("Cell UV Reset") > Raw("Cell UV Set"));
        QVERIFY(Raw("Current Taper Vltg") < Raw("Charging Voltage"));

        // Capacities agree with what the gauge reports.
        QCOMPARE(int(Raw("Design Capacity")), int(gauge.word(Gauge::DesignCapacity)));
        QCOMPARE(int(Raw("Full Charge Capacity")), int(gauge.word(Gauge::FullChargeCapacity)));
        QVERIFY(Raw("Full Charge Capacity") <= Raw("Design Capacity"));
        QVERIFY(Raw("Remaining Cap Alarm") < Raw("Full Charge Capacity"));
        QVERIFY(Raw("Cycle Count Thresh") < Raw("Full Charge Capacity"));
        QCOMPARE(int(Raw("Fast Charging Current")), int(gauge.word(Gauge::ChargingCurrent)));
        QCOMPARE(int(Raw("Charging Voltage")), int(gauge.word(Gauge::ChargingVoltage)));
    }
};

QTEST_GUILESS_MAIN(TestSimulatedPack)
#include "test_simulated_pack.moc"
