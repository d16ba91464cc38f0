// The help text quotes the program's own captions and messages so that an
// operator can find them on screen. Every quoted text must still be one the
// program shows: a renamed caption or reworded message fails here, not in
// front of an operator.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

QString sourceRoot() { return qEnvironmentVariable("VK4410_TEST_DATA") + QStringLiteral("/../.."); }

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString collapsed(const QString &text) { return text.simplified(); }

// The string literals of a C++ source, with literals that follow each other
// (a text split over lines) joined into one, and the menu accelerator
// markers taken out.
QStringList literals(const QString &source)
{
    QStringList out;
    QString current;
    bool joining = false;
    int i = 0;
    const int n = source.size();
    while (i < n) {
        const QChar c = source[i];
        if (c == u'/' && i + 1 < n && source[i + 1] == u'/') {
            i = source.indexOf(u'\n', i);
            if (i < 0)
                break;
            continue;
        }
        if (c == u'\'') {
            // A character literal, such as '"'.
            i += source.mid(i, 4).startsWith(QStringLiteral("'\\")) ? 4 : 3;
            continue;
        }
        if (c == u'"') {
            QString text;
            ++i;
            while (i < n && source[i] != u'"') {
                if (source[i] == u'\\' && i + 1 < n) {
                    ++i;
                    text += source[i] == u'n' ? QChar(u'\n') : source[i];
                } else {
                    text += source[i];
                }
                ++i;
            }
            ++i;
            current = joining ? current + text : text;
            joining = true;
            continue;
        }
        if (!c.isSpace() && joining) {
            out << current.remove(u'&');
            joining = false;
        }
        ++i;
    }
    if (joining)
        out << current.remove(u'&');
    return out;
}

QStringList programTexts()
{
    QStringList texts;
    QDirIterator it(sourceRoot() + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        texts << literals(readText(it.next()));
    return texts;
}

bool shown(const QStringList &texts, const QString &quote)
{
    for (const QString &t : texts)
        if (collapsed(t).contains(quote))
            return true;
    return false;
}

} // namespace

class TestHelpText : public QObject {
    Q_OBJECT
private slots:
    void literalsJoinSplitTexts()
    {
        const QStringList l = literals(QStringLiteral(
            "a(\"Sea&l \" // x \"y\"\n   \"Device\"); b('\"', \"Say \\\"hi\\\"\");"));
        QCOMPARE(l, (QStringList{"Seal Device", "Say \"hi\""}));
    }

    void everyQuotedTextIsTheProgramsOwn()
    {
        const QString help = readText(sourceRoot() + QStringLiteral("/src/app/vk4410help.txt"));
        QVERIFY(help.contains(QStringLiteral("Set Unseal Passwords")));
        const QStringList texts = programTexts();
        QVERIFY(texts.size() > 1000);

        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        // A settings line such as "Write Delay=0.07": the key is the
        // program's, the value the user's.
        static const QRegularExpression setting(QStringLiteral("^([A-Za-z][A-Za-z ]*)=\\S*$"));
        QStringList missing;
        int checked = 0;
        for (const QRegularExpressionMatch &m : quoted.globalMatch(help)) {
            const QString quote = collapsed(m.captured(1));
            if (quote.isEmpty())
                continue;
            ++checked;
            const QRegularExpressionMatch key = setting.match(quote);
            const QString wanted = key.hasMatch() ? key.captured(1) : quote;
            if (!(key.hasMatch() ? texts.contains(wanted) : shown(texts, wanted)))
                missing << quote;
        }
        QVERIFY(checked > 50);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestHelpText)
#include "test_help_text.moc"
