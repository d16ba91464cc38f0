#pragma once

#include "file_writes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>

class Dialogs;
class QFile;
class QWidget;
struct AppState;

// What the data log needs from the main window: the SBS page as it stands
// and the few controls that show whether a log is open.
class DataLogHost {
public:
    virtual ~DataLogHost() = default;

    virtual QWidget *logDialogParent() = 0;
    // The whole window caption (application title, perhaps with " [LOGGING]").
    virtual void setLogCaption(const QString &caption) = 0;
    // The File menu item that starts and closes a log.
    virtual void setLogMenuCaption(const QString &caption) = 0;
    // Enables the scan timer when scanning is on (the opened menu stopped it).
    virtual void resumeScan() = 0;

    // Registers in use (30, or 31 with CEDV), their short names (index 31 is
    // "AFE Sts"), their Log boxes and the value texts the grids show.
    virtual int numSbsRegs() const = 0;
    virtual QString regShortName(int index) const = 0;
    virtual bool logBoxTicked(int index) const = 0;
    virtual QString registerValueText(int index) const = 0;
    virtual QString afeStatusHex() const = 0;
    // The static-data grid's value column, rows 1..8.
    virtual QString staticDataText(int row) const = 0;
};

// Texts cut or padded with blanks on the right to a fixed width.
QString F8(const QString &text);
QString F11(const QString &text);

// Time texts of the log lines, in the user's regional form.
QString LogDateTimeText(const QDateTime &when);
QString LogTimeOfDayText(const QTime &when);

// The logging rate in whole milliseconds for the logging timer, or -1 when the
// rate is no number or gives no usable interval (1 to 65535 ms).
int LogRateMs(const QString &rateText);

// The data log: a text file of samples of the SBS grids (evaluation mode) or
// of production-test records (production-test mode). Latin-1, CR LF.
class DataLog : public QObject {
    Q_OBJECT
public:
    // `timer`: the window's logging timer, whose tick calls tmrLogging_Timer();
    // without one the log keeps and connects a timer of its own.
    DataLog(AppState &state, Dialogs &dialogs, DataLogHost &host, QTimer *timer = nullptr,
            QObject *parent = nullptr);
    ~DataLog() override;

    // The rate is the program state's LogInterval: the text of "Log Rate"
    // as start-up read it, the dialog's number after its OK.
    // The rate dialog's OK: takes the new rate at once, also while a log
    // runs, and stores it. False (nothing changed) for a rate that gives no
    // usable interval.
    bool applyLogRate(const QString &typedText);

    // Options > Set Logging Options...: the rate dialog, then the scan resumes.
    void mnuOptionsLograte_Click();
    // File > Start Data Log / Close Data Log.
    void mnuLog_Click();
    void BuildLogInfo();
    void LogData();
    void tmrLogging_Timer() { LogData(); }
    // One production-test record as one line.
    void LogAutoTestData(QString &sTrace);

    // The system call that appends a line's bytes (write(2) unless set):
    // tests put a disk that fills, or another program, there.
    void setAppendCall(AppendCall call) { appendCall_ = std::move(call); }

    bool isOpen() const { return file_ != nullptr; }
    bool AutoTestLogging() const { return AutoTestLogging_; }
    qint32 sampleCount() const { return LogSampleCount; }
    QString columnTitles() const { return LogColumnTitles; }
    QString fileName() const;
    QTimer &tmrLogging() { return *tmrLogging_; }

    static QString menuStartCaption() { return QStringLiteral("Start Data &Log"); }
    static QString menuCloseCaption() { return QStringLiteral("&Close Data Log"); }

private:
    QString chooseLogFile();
    bool startLog(const QString &path, QString &error);
    bool openLogFile(const QString &path, QString &error);
    bool closeLog(QString &error);
    void resetClosedState();
    bool writeLine(const QString &line, QString &error);
    void failWrite(const QString &error);

    AppState &state_;
    Dialogs &dialogs_;
    DataLogHost &host_;

    std::unique_ptr<QFile> file_;
    QString path_; // the file's name as chosen
    qint32 LogSampleCount = 0;
    QDateTime LogStartTime;
    QString LogColumnTitles;
    std::array<bool, 32> LogEnable{};
    bool AutoTestLogging_ = false;
    bool writeFailed_ = false; // a write failed; the log closes after its box
    AppendCall appendCall_;
    QTimer ownTimer_;
    QTimer *tmrLogging_;
};
