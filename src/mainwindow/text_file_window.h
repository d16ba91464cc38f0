#pragma once

#include <QPlainTextEdit>

// A text file in a read-only window of the program's own, in a fixed-pitch
// font with the file's name as title: the help text where the desktop has no
// viewer to start.
class TextFileWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    // Opens a window on the file (modeless, deleted when closed); null when
    // the file cannot be read.
    static TextFileWindow *Show(const QString &path, QWidget *parent);

private:
    explicit TextFileWindow(QWidget *parent);
};
