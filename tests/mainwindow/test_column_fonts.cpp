// The texts that line up in columns (help window, results list and its
// header) get a font whose narrow and wide letters take one width, on
// whatever fonts the machine has. ctest runs this under the project's own
// font set, under the machine's fonts, and on a plain X server.
#include "fonts.h"
#include "test_page.h"
#include "text_file_window.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool ColumnsLineUp(const QFont &font, QString *why)
{
    const QFontMetricsF fm(font);
    const qreal narrow = fm.horizontalAdvance(QStringLiteral("iiiii"));
    const qreal wide = fm.horizontalAdvance(QStringLiteral("WWWWW"));
    const qreal digits = fm.horizontalAdvance(QStringLiteral("12345"));
    *why = QStringLiteral("%1: iiiii %2, WWWWW %3, 12345 %4")
               .arg(QFontInfo(font).family())
               .arg(narrow)
               .arg(wide)
               .arg(digits);
    return narrow > 0 && narrow == wide && narrow == digits;
}

} // namespace

class TestColumnFonts : public QObject {
    Q_OBJECT
private slots:
    // A proportional face named first is passed over for one that measures
    // monospaced; a monospaced face named first is kept.
    void measuredNotClaimed_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("keeps");
        QTest::newRow("proportional first")
            << QStringList{"DejaVu Sans", "Liberation Sans"} << QString();
        QTest::newRow("not installed first") << QStringList{"Fixedsys"} << QString();
        QTest::newRow("monospaced first")
            << QStringList{"Liberation Mono"} << QString("Liberation Mono");
    }
    void measuredNotClaimed()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, keeps);
        if (!keeps.isEmpty() && !QFontDatabase::families().contains(keeps))
            QSKIP("the face is not installed here");
        const QFont font = ColumnFont(9, preferred);
        QString why;
        QVERIFY2(ColumnsLineUp(font, &why), qPrintable(why));
        QCOMPARE(font.pointSizeF(), 9.0);
        if (!keeps.isEmpty())
            QCOMPARE(QFontInfo(font).family(), keeps);
        else
            QVERIFY(!preferred.contains(QFontInfo(font).family()));
    }

    void helpWindow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("vk4410help.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Key    Meaning\r\nF1     Help\r\n");
        file.close();
        TextFileWindow *w = TextFileWindow::Show(path, nullptr);
        QVERIFY(w);
        QString why;
        QVERIFY2(ColumnsLineUp(w->font(), &why), qPrintable(why));
        w->close();
    }

    void resultsListAndHeader()
    {
        TestPage page;
        QString why;
        QVERIFY2(ColumnsLineUp(page.lstStatusLog->font(), &why), qPrintable(why));
        QVERIFY2(ColumnsLineUp(page.lblStatus->font(), &why), qPrintable(why));
        QCOMPARE(page.lstStatusLog->font().pointSize(), 9);
    }
};

QTEST_MAIN(TestColumnFonts)
#include "test_column_fonts.moc"
