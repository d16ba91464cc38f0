/*
 * The Dialogs interface carried out with Qt's standard dialogs, each run modally. Plain and
 * detailed message boxes share one builder. It maps the program's button and icon sets onto
 * QMessageBox and maps the button pressed back to an Answer. Open and save dialogs share one
 * helper that differs only in its accept and file modes.
 */
#include "dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

Dialogs::Answer QtDialogs::message(QWidget *parent, const QString &text, const QString &title,
                                   Buttons buttons, Icon icon)
{
    // An empty details string means the box gets no expandable details part.
    return show(parent, text, QString(), title, buttons, icon);
}

void QtDialogs::tellDetails(QWidget *parent, const QString &text, const QString &details,
                            const QString &title)
{
    // Unlike the base version, the details go into QMessageBox's expandable area instead of being
    // added to the text.
    show(parent, text, details, title, OkOnly, NoIcon);
}

Dialogs::Answer QtDialogs::show(QWidget *parent, const QString &text, const QString &details,
                                const QString &title, Buttons buttons, Icon icon)
{
    QMessageBox box(parent);
    box.setText(text);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    switch (icon) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        // Exclamation is shown with Qt's Warning icon.
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    case NoIcon:
        break;
    }
    switch (buttons) {
    case OkOnly:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // This is the only difference from YesNo: Enter picks No.
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Cancel:
        return Cancel;
    // QMessageBox::Ok has no case of its own, so pressing OK lands here and gives Ok. A close
    // without a Yes, No or Cancel result gives No for the Yes/No sets, Cancel for YesNoCancel and
    // Ok otherwise.
    default:
        return buttons == YesNo || buttons == YesNoDefaultNo
                   ? No
                   : (buttons == YesNoCancel ? Cancel : Ok);
    }
}

static QString runFileDialog(QWidget *parent, const QString &title, const QString &filter,
                             const QString &defaultSuffix, const QString &initialName, bool save)
{
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening needs an existing file; saving takes any name.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The question about overwriting is left to the caller.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setDefaultSuffix(defaultSuffix);
    if (!initialName.isEmpty())
        dlg.selectFile(initialName);
    // A rejected dialog, or one with nothing selected, gives an empty string, which callers read
    // as cancelled.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString QtDialogs::openFile(QWidget *parent, const QString &title, const QString &filter,
                            const QString &defaultSuffix, const QString &initialName)
{
    return runFileDialog(parent, title, filter, defaultSuffix, initialName, false);
}

QString QtDialogs::saveFile(QWidget *parent, const QString &title, const QString &filter,
                            const QString &defaultSuffix, const QString &initialName)
{
    return runFileDialog(parent, title, filter, defaultSuffix, initialName, true);
}

bool QtDialogs::chooseColor(QWidget *parent, QColor &color)
{
    const QColor chosen = QColorDialog::getColor(color, parent);
    // An invalid colour means the user cancelled; `color` is left as it was.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

bool QtDialogs::showTextFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int QtDialogs::execDialog(QDialog &dialog) { return dialog.exec(); }
