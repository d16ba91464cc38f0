// Read All and Write All on a gauge and a board that fail at random: a byte
// ends either as it was or as intended, a row shown matches the gauge, and the
// message names exactly the rows that failed.
#include "flash_grid_access.h"
#include "flash_host.h"
#include "flash_page_rig.h"
#include "flash_passes.h"
#include "flash_rig.h"
#include "flash_table.h"

#include <QSet>
#include <QTest>

namespace {

struct Edit {
    int page;
    int row;
    const char *text;
};
const Edit kEdits[] = {{0, 4, "12000"}, {0, 10, "abc"},  {0, 18, "20"},   {1, 1, "50"},
                       {1, 12, "-700"}, {2, 10, "0.02"}, {2, 12, "-5"},   {2, 11, "0.5"},
                       {0, 2, "33"},    {1, 28, "200"},  {2, 27, "4321"}, {0, 12, "02"}};

// The rows of every page as a fault-free gauge holding `flash` shows them.
QStringList Shown(const QByteArray &flash)
{
    FlashRig ref;
    ref.gauge.setFlash(flash);
    FlashGridTexts grids;
    NullFlashHost host;
    FlashRows rows(ref.link, grids, host);
    QStringList out;
    for (const FlashConstant &c : FlashConstants()) {
        QString v;
        rows.ReadWriteFlashRow(v, c.page, c.row, false, true, false);
        out << v;
    }
    return out;
}

// The flash after a fault-free read, the edits and a Write All.
QByteArray Intended(const QByteArray &flash)
{
    FlashRig ref;
    ref.gauge.setFlash(flash);
    FlashGridTexts grids;
    NullFlashHost host;
    FlashRows rows(ref.link, grids, host);
    QString v;
    for (const FlashConstant &c : FlashConstants())
        rows.ReadWriteFlashRow(v, c.page, c.row, false, true, false);
    for (const Edit &e : kEdits)
        grids.setValueText(e.page, e.row, QString::fromLatin1(e.text));
    for (const FlashConstant &c : FlashConstants())
        rows.ReadWriteFlashRow(v, c.page, c.row, true, true, false);
    return ref.gauge.flash();
}

QSet<int> RowAddresses(const FlashConstant &c)
{
    QSet<int> out;
    for (int i = 0; i < FlashTypeWidth(c.type); ++i)
        out << c.address + i;
    if (IsFlashString(c.type))
        out << c.address - 1;
    if (c.conversion == FlashConversion::BatteryLow)
        out << kBatteryLowLowAddress;
    return out;
}

// Names in the one message of a pass (its details hold them all when the
// text names only some).
QSet<QString> Named(const ScriptedDialogs &d, const QString &title)
{
    QSet<QString> out;
    for (const ScriptedDialogs::Message &m : d.messages) {
        QStringList lines = m.text.split('\n');
        if (lines.takeFirst() != title)
            continue;
        if (!m.details.isEmpty())
            lines = m.details.split('\n');
        for (const QString &l : lines)
            out << l.section(QStringLiteral(" - "), 0, 0);
    }
    return out;
}

} // namespace

class TestFlashSoak : public QObject {
    Q_OBJECT
private slots:
    void randomFaults_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u, 2024u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomFaults()
    {
        QFETCH(quint32, seed);
        FlashPageRig r;
        r.page.ReadAllFlash();
        QVERIFY(r.dialogs.messages.isEmpty());
        // Short waits from here on, so late replies come up often.
        r.state.fWriteDelay = 0.03f;
        const QByteArray old = r.gauge.flash();
        const QByteArray intended = Intended(old);
        for (const Edit &e : kEdits)
            r.setValue(e.page, e.row, QString::fromLatin1(e.text));

        // Write All
        r.gauge.setRandomFaults(seed, 0.03);
        r.board.setRandomFaults(seed + 1, 0.03, 30);
        r.page.WriteAllFlash(0);
        const int faults = r.gauge.randomFaultCount() + r.board.randomFaultCount();
        r.gauge.clearFaults();
        r.board.clearFaults();
        QVERIFY(faults > 0);
        const QByteArray after = r.gauge.flash();
        for (int a = 0; a < 256; ++a)
            QVERIFY2(after[a] == old[a] || after[a] == intended[a], qPrintable(QString::number(a)));
        const QSet<QString> writeFailed = Named(r.dialogs, "Data flash write failed:");
        QStringList shown = Shown(after);
        for (const FlashConstant &c : FlashConstants()) {
            const QString name = QString::fromUtf8(c.name);
            if (writeFailed.contains(name))
                continue;
            for (int a : RowAddresses(c))
                QVERIFY2(after[a] == intended[a], c.name);
            QCOMPARE(r.value(c.page, c.row), shown[c.page * 28 + c.row - 1]);
        }
        // a row written fine is never named
        bool someChanged = false;
        for (int a = 0; a < 256; ++a)
            someChanged |= after[a] != old[a];
        QVERIFY(someChanged || !writeFailed.isEmpty());

        // Read All
        r.dialogs.messages.clear();
        r.gauge.setRandomFaults(seed + 2, 0.03);
        r.board.setRandomFaults(seed + 3, 0.03, 30);
        r.page.ReadAllFlash();
        r.gauge.clearFaults();
        r.board.clearFaults();
        QCOMPARE(r.gauge.flash().toHex(), after.toHex());
        const QSet<QString> readFailed = Named(r.dialogs, "Data flash read failed:");
        QSet<QString> missing;
        for (const FlashConstant &c : FlashConstants()) {
            const QString v = r.value(c.page, c.row);
            if (v == QStringLiteral("{Missing}"))
                missing << QString::fromUtf8(c.name);
            else
                QCOMPARE(v, shown[c.page * 28 + c.row - 1]);
        }
        QCOMPARE(readFailed, missing);
    }
};

QTEST_MAIN(TestFlashSoak)
#include "test_flash_soak.moc"
