#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every message box, file dialog, colour choice, help viewing and modal
// window of the program goes through one of these, so tests can script them.
class Dialogs {
public:
    // YesNoDefaultNo: Yes and No with No as the default button (Enter).
    enum Buttons { OkOnly, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
    enum Icon { NoIcon, Critical, Question, Exclamation, Information };
    enum Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;

    // A message box; `title` empty means the application's title.
    virtual Answer message(QWidget *parent, const QString &text, const QString &title = QString(),
                           Buttons buttons = OkOnly, Icon icon = NoIcon) = 0;

    // File dialogs: `filter` as Qt writes it ("Flash Files (*.gg)"), the
    // default suffix without dot. An empty result means cancelled. The save
    // dialog never asks about overwriting; the program asks its own question.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &filter,
                             const QString &defaultSuffix, const QString &initialName) = 0;
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &filter,
                             const QString &defaultSuffix, const QString &initialName) = 0;

    // Colour choice: false when cancelled.
    virtual bool chooseColor(QWidget *parent, QColor &color) = 0;

    // Shows a text file in the desktop's viewer; false when the desktop has
    // none to start.
    virtual bool showTextFile(const QString &path) = 0;

    // Runs a modal window of the program and returns its exec() result.
    virtual int execDialog(QDialog &dialog) = 0;

    // Shorthand for an OK-only box.
    void tell(QWidget *parent, const QString &text, const QString &title = QString(),
              Icon icon = NoIcon)
    {
        message(parent, text, title, OkOnly, icon);
    }

    // An OK-only box with a long list kept out of its text: `details` (when
    // not empty) is shown only when the user asks for it, so the box stays
    // on the screen. Without a place for details they follow the text.
    virtual void tellDetails(QWidget *parent, const QString &text, const QString &details,
                             const QString &title = QString())
    {
        tell(parent, details.isEmpty() ? text : text + QStringLiteral("\n\n") + details, title);
    }
};

// The real ones: QMessageBox, QFileDialog, QColorDialog, QDesktopServices.
class QtDialogs : public Dialogs {
public:
    Answer message(QWidget *parent, const QString &text, const QString &title, Buttons buttons,
                   Icon icon) override;
    void tellDetails(QWidget *parent, const QString &text, const QString &details,
                     const QString &title = QString()) override;
    QString openFile(QWidget *parent, const QString &title, const QString &filter,
                     const QString &defaultSuffix, const QString &initialName) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &filter,
                     const QString &defaultSuffix, const QString &initialName) override;
    bool chooseColor(QWidget *parent, QColor &color) override;
    bool showTextFile(const QString &path) override;
    int execDialog(QDialog &dialog) override;

private:
    static Answer show(QWidget *parent, const QString &text, const QString &details,
                       const QString &title, Buttons buttons, Icon icon);
};
