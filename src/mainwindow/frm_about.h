#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

struct AppState;
class EventLabel;
class QLabel;

// The About window, also the splash at start-up. Its texts are filled once,
// when it is created; its OK picture only hides it.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    // The program's version information.
    static const QString ProductName;
    static const QString FileDescription;
    static const int VersionMajor = 2;
    static const int VersionMinor = 5;
    static const int VersionRevision = 0;
    static const QString Comments;
    static const QString LegalCopyright;
    // The executable whose date is the "Last Updated" date.
    static const QString ExecutableName;

    // `programFolder`: where the executable is looked for.
    explicit frmAbout(AppState &state, const QString &programFolder, QWidget *parent = nullptr);

    EventLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Description = nullptr;
    QLabel *RevisionLabel = nullptr;
    QLabel *badpathlabel = nullptr;
    EventLabel *AboutOK = nullptr;
    QLabel *UpdateDate = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *comments = nullptr;

    void AboutOK_Click();

private:
    void Form_Load();

    AppState &state_;
    QString programFolder_;
};
