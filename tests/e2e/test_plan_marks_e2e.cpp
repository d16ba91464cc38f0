// Test plans that an editor re-saved as UTF-8 with a byte-order mark, through
// Open, Start and the simulated tester's WEB: the names' bytes go out as the
// pack held them, a save keeps the plan UTF-8 under its marks, and a name the
// gauge cannot store stops Start.
#include "file_bytes.h"
#include "support/operation_rig.h"
#include "support/pack_plan.h"

#include "ini_file.h"
#include "test_page.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kMark("\xEF\xBB\xBF");

// Names as counted strings: each its length byte, then its characters.
using Names = PackBytes;

// The plan re-saved by an editor as UTF-8 with `marks` byte-order marks.
QByteArray asMarkedUtf8(const QByteArray &latin1, int marks)
{
    return kMark.repeated(marks) + QString::fromLatin1(latin1).toUtf8();
}

} // namespace

Q_DECLARE_METATYPE(Names)

class TestPlanMarksE2e : public QObject {
    Q_OBJECT
private slots:
    // A plan made from a pack, re-saved as UTF-8 under its marks: Start
    // sends the pack's bytes (less the load date). Saved over, the plan
    // stays UTF-8 under the same marks and sends them again.
    void utf8MarkedPlanSendsThePacksBytes_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<int>("marks");
        QTest::newRow("M\xc3\xbcller") << Names{{14, QByteArray("\x06"
                                                                "M\xFCller     ")}}
                                       << 1;
        QTest::newRow("Latin-1 letters in every name")
            << Names{{14, QByteArray("\x04"
                                     "A\xE9\xFF\xBB       ")},
                     {26, QByteArray("\x07"
                                     "Gr\xF6\xDF"
                                     "e\xB0\xB5")},
                     {34, QByteArray("\x04"
                                     "\xC4\xD6\xDC\xE4")}}
            << 1;
        QTest::newRow("M\xc3\xbcller under two marks") << Names{{14, QByteArray("\x06"
                                                                                "M\xFCller     ")}}
                                                       << 2;
        QTest::newRow("a line feed and a letter in a name")
            << Names{{14, QByteArray("\x05"
                                     "M\xFC\nll     ")}}
            << 1;
    }
    void utf8MarkedPlanSendsThePacksBytes()
    {
        QFETCH(Names, names);
        QFETCH(int, marks);
        QTemporaryDir out;
        const QString packFile = out.filePath("pack.gg");
        QByteArray pack;
        readPack(names, packFile, pack);
        QCOMPARE(pack.size(), 256);

        TesterRig rig; // the pauses pass at once
        rig.logIn();
        const QString latin1Plan = rig.work.filePath("pack.tst");
        writePlanOfPack(latin1Plan, packFile, pack);
        const QString plan = rig.work.filePath("marked.tst");
        const QByteArray marked = asMarkedUtf8(readFile(latin1Plan), marks);
        writeFile(plan, marked);

        QByteArray expected = pack.left(240);
        const QByteArray web = rig.openAndStart(plan);
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
        QCOMPARE(web.size(), 240);
        expected.replace(8, 2, web.mid(8, 2)); // MfrDate: the date of the load
        QCOMPARE(web.toHex(' '), expected.toHex(' '));

        rig.dialogs.files << plan;
        rig.dialogs.answers << Dialogs::Yes; // File Exists, Overwrite?
        rig.form->mnuFileSaveTestPlan->trigger();
        QCOMPARE(rig.dialogs.messageTexts(), QStringList{"File Exists, Overwrite?"});
        rig.dialogs.messages.clear();
        const QByteArray saved = readFile(plan);
        QVERIFY(saved.startsWith(kMark.repeated(marks)));
        QVERIFY(!saved.mid(3 * marks).startsWith(kMark));
        QVERIFY(QByteArrayView(saved).sliced(3 * marks).isValidUtf8());
        // the names' lines as the editor left them
        for (const QByteArray &line : marked.split('\n'))
            if (line.startsWith("Manufacturer Name=") || line.startsWith("Device Name=") ||
                line.startsWith("Device Chemistry="))
                QVERIFY2(saved.contains("\n" + line + "\n"), line.constData());

        QCOMPARE(rig.openAndStart(plan).toHex(' '), web.toHex(' '));
        QCOMPARE(rig.dialogs.messageTexts(), QStringList());
    }

    // A name typed into a UTF-8 plan with a character the gauge cannot
    // store is named at the load, and Start sends nothing until it is put
    // right.
    void nameBeyondLatin1StopsStart()
    {
        TesterRig rig; // the pauses pass at once
        rig.logIn();
        const QString typed = QString::fromUtf8("M\u00fcller \u20ac");
        QByteArray text =
            kMark + QString::fromLatin1(readFile(TesterRig::SamplePlanPath())).toUtf8();
        QVERIFY(WriteProfileStringsInText(
            text, {{"Gas Gauge Flash Constants", "Manufacturer Name", typed}}));
        const QString plan = rig.work.filePath("typed.tst");
        writeFile(plan, text);
        rig.dialogs.files << plan;
        rig.form->mnuFileOpenTestPlan->trigger();
        QCOMPARE(rig.dialogs.messageTexts(),
                 QStringList{"Test plan values not put into the flash image:\nManufacturer Name "
                             "- Characters the gauge cannot store: \"" +
                             typed + "\""});
        for (int a = 14; a < 26; ++a)
            QCOMPARE(rig.state.FlashImage[a], QString());

        rig.dialogs.messages.clear();
        rig.sim.clearCommands();
        QTest::mouseClick(rig.form->picTest->cmdStart, Qt::LeftButton);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains("\"Manufacturer Name\""),
                 qPrintable(rig.dialogs.messages[0].text));
        QTest::qWait(50);
        QVERIFY(!rig.names().contains("WEB"));
    }
};

QTEST_MAIN(TestPlanMarksE2e)
#include "test_plan_marks_e2e.moc"
