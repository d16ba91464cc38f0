/*
 * Answers each dialog request from the front of a queue the test fills, and records every request
 * so the test can check what was asked. When a queue is empty, it gives the answer that backs out.
 */
#include "scripted_dialogs.h"

Dialogs::Answer ScriptedDialogs::message(QWidget *, const QString &text, const QString &title,
                                         Buttons buttons, Icon icon)
{
    messages.append({text, title, buttons, icon, QString()});
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With no scripted answer, the reply that backs out: Ok where it is the only button, Cancel
    // where offered, otherwise No.
    switch (buttons) {
    case OkOnly:
        return Ok;
    case OkCancel:
    case YesNoCancel:
        return Cancel;
    case YesNo:
    case YesNoDefaultNo:
        return No;
    }
    // Reached only for a Buttons value that no case names.
    return Ok;
}

QString ScriptedDialogs::openFile(QWidget *, const QString &title, const QString &filter,
                                  const QString &defaultSuffix, const QString &initialName)
{
    fileRequests.append({false, title, filter, defaultSuffix, initialName});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &title, const QString &filter,
                                  const QString &defaultSuffix, const QString &initialName)
{
    fileRequests.append({true, title, filter, defaultSuffix, initialName});
    return files.isEmpty() ? QString() : files.takeFirst();
}

bool ScriptedDialogs::chooseColor(QWidget *, QColor &color)
{
    if (colors.isEmpty())
        return false;
    const QColor c = colors.takeFirst();
    // An invalid colour in the queue stands for a cancelled picker, and still uses up its place.
    if (!c.isValid())
        return false;
    color = c;
    return true;
}

int ScriptedDialogs::execDialog(QDialog &dialog)
{
    dialogTitles << dialog.windowTitle();
    if (dialogs.isEmpty())
        return QDialog::Rejected;
    return dialogs.takeFirst()(dialog);
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.text;
    return out;
}
