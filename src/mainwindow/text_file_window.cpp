/*
 * Shows a text file read-only in a window of its own. Show opens and reads the file, then builds a
 * window that deletes itself on close. It sizes the window from its font and shows it without
 * blocking.
 */
#include "text_file_window.h"

#include "fonts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>

TextFileWindow::TextFileWindow(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("TextFileWindow"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(ColumnFont(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF()));
}

TextFileWindow *TextFileWindow::Show(const QString &path, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto *w = new TextFileWindow(parent);
    w->setWindowTitle(QFileInfo(path).fileName());
    // The bytes are taken as Latin-1, so each byte becomes one character.
    w->setPlainText(QString::fromLatin1(file.readAll()));
    const QFontMetrics fm(w->font());
    // The window is about 84 'x' widths wide and 36 lines of the chosen font high.
    w->resize(fm.horizontalAdvance(QLatin1Char('x')) * 84, fm.lineSpacing() * 36);
    w->show();
    return w;
}
