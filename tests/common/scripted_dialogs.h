#pragma once

#include "dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

// Dialogs for tests: answers come from queues, every call is recorded, and
// nothing ever blocks. An empty queue gives the default answer (OK / Cancel /
// No for message boxes by their buttons, cancelled file dialogs).
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
        QString details; // tellDetails() only
    };
    struct FileRequest {
        bool save;
        QString title;
        QString filter;
        QString defaultSuffix;
        QString initialName;
    };

    QList<Answer> answers;                        // for message()
    QStringList files;                            // for openFile()/saveFile()
    QList<QColor> colors;                         // for chooseColor(); invalid = cancel
    QList<std::function<int(QDialog &)>> dialogs; // for execDialog()

    QList<Message> messages;
    QList<FileRequest> fileRequests;
    QStringList shownTextFiles;
    QStringList dialogTitles;

    Answer message(QWidget *, const QString &text, const QString &title, Buttons buttons,
                   Icon icon) override;
    void tellDetails(QWidget *, const QString &text, const QString &details,
                     const QString &title = QString()) override
    {
        messages.append({text, title, OkOnly, NoIcon, details});
    }
    QString openFile(QWidget *, const QString &title, const QString &filter,
                     const QString &defaultSuffix, const QString &initialName) override;
    QString saveFile(QWidget *, const QString &title, const QString &filter,
                     const QString &defaultSuffix, const QString &initialName) override;
    bool chooseColor(QWidget *, QColor &color) override;
    // false: the desktop has no viewer to start
    bool desktopViewer = true;
    bool showTextFile(const QString &path) override
    {
        shownTextFiles << path;
        return desktopViewer;
    }
    int execDialog(QDialog &dialog) override;

    QStringList messageTexts() const;
};
