/*
 * Writes the data log: a Latin-1 text file with CR LF line ends. In evaluation mode mnuLog_Click
 * picks a file, startLog opens it under an exclusive advisory lock, writes a header of product,
 * date, static data and column titles, and starts the logging timer, whose ticks call LogData to
 * append one sample line of the ticked registers. In production-test mode no header or timer is
 * used and LogAutoTestData appends each record. The next mnuLog_Click closes the log through
 * closeLog and resetClosedState. Any failed write stops the timer, sets writeFailed_ so later
 * ticks and records do nothing, reports the error and closes the log.
 */
#include "data_log.h"

#include "app_state.h"
#include "clock.h"
#include "dialogs.h"
#include "file_writes.h"
#include "frm_about.h"
#include "ini_file.h"
#include "log_options_dialog.h"
#include "numbers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QChar TAB = QLatin1Char('\t');

QString fixedWidth(const QString &text, int width)
{
    // Cuts first, then pads: width 8 turns "AB" into "AB" followed by six blanks, and "ABCDEFGHIJ"
    // into "ABCDEFGH".
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString applicationTitle() { return QCoreApplication::applicationName(); }

} // namespace

QString F8(const QString &text) { return fixedWidth(text, 8); }
QString F11(const QString &text) { return fixedWidth(text, 11); }

// The locale's long time form without its time zone, so that seconds show.
static QString timeOfDayFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time-zone field of the format; trimming takes away the blank it
    // leaves at an end.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString LogTimeOfDayText(const QTime &when) { return QLocale().toString(when, timeOfDayFormat()); }

QString LogDateTimeText(const QDateTime &when)
{
    return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           LogTimeOfDayText(when.time());
}

int LogRateMs(const QString &rateText)
{
    // "0.5" gives 500 ms; "0.0004" rounds to 0 and "70" gives 70000, both refused.
    const double ms = RoundHalfEven(Val(rateText) * 1000.0);
    // The logging timer takes 1 ms to 65535 ms; 0 would never tick.
    if (!(ms >= 1.0 && ms <= 65535.0))
        return -1;
    return int(ms);
}

DataLog::DataLog(AppState &state, Dialogs &dialogs, DataLogHost &host, QTimer *timer,
                 QObject *parent)
    : QObject(parent), state_(state), dialogs_(dialogs), host_(host),
      tmrLogging_(timer ? timer : &ownTimer_)
{
    // With an outside timer, the caller connects its timeout to tmrLogging_Timer.
    if (!timer)
        connect(&ownTimer_, &QTimer::timeout, this, &DataLog::tmrLogging_Timer);
}

DataLog::~DataLog() = default;

QString DataLog::fileName() const { return file_ ? path_ : QString(); }

bool DataLog::applyLogRate(const QString &typedText)
{
    const int ms = LogRateMs(typedText);
    if (ms < 0)
        return false;
    // The number is stored as NumText renders it, not as typed, and takes effect on the timer at
    // once.
    state_.LogInterval = NumText(Val(typedText));
    tmrLogging_->setInterval(ms);
    // The ini file is not written while the program is ending.
    if (!state_.ending())
        WriteProfileString(QStringLiteral("Logging"), QStringLiteral("Log Rate"),
                           state_.LogInterval, state_.IniFileName);
    return true;
}

void DataLog::mnuOptionsLograte_Click()
{
    LogOptionsDialog dialog(state_, *this, dialogs_, host_.logDialogParent());
    dialogs_.execDialog(dialog);
    host_.resumeScan();
}

void DataLog::mnuLog_Click()
{
    // The scan resumes first, whatever happens to the log afterwards.
    host_.resumeScan();

    // With a log open, the menu item closes it; a close error is only reported, the log is closed
    // either way.
    if (file_) {
        QString error;
        if (!closeLog(error))
            dialogs_.message(host_.logDialogParent(),
                             QStringLiteral("Error Closing Log File: ") + error,
                             QStringLiteral("vk4410"), Dialogs::OkOnly, Dialogs::Exclamation);
        return;
    }

    // A rate the timer cannot take is refused before any file is touched.
    if (!state_.TesterMode && LogRateMs(state_.LogInterval) < 0) {
        dialogs_.message(host_.logDialogParent(),
                         QStringLiteral("Error Opening Log File: Invalid logging rate"),
                         QStringLiteral("vk4410 Error"), Dialogs::OkOnly, Dialogs::Exclamation);
        return;
    }

    const QString path = chooseLogFile();
    if (path.isEmpty())
        return;

    QString error;
    if (!startLog(path, error))
        dialogs_.message(host_.logDialogParent(),
                         QStringLiteral("Error Opening Log File: ") + error,
                         QStringLiteral("vk4410 Error"), Dialogs::OkOnly, Dialogs::Exclamation);
}

QString DataLog::chooseLogFile()
{
    for (;;) {
        const QString name =
            dialogs_.saveFile(host_.logDialogParent(), QStringLiteral("Name Datalog File"),
                              QStringLiteral("Datalog Files (*.LOG *.log);;All Files (*)"),
                              QStringLiteral("LOG"), QStringLiteral("*.LOG"));
        // An empty or blank name is taken as the user cancelling.
        if (name.trimmed().isEmpty())
            return QString();
        if (!QFileInfo(name).exists())
            return name;
        // Yes overwrites, No asks for another name, Cancel or any other answer gives up.
        switch (dialogs_.message(host_.logDialogParent(), QStringLiteral("File Exists, Overwrite?"),
                                 QStringLiteral("Overwrite File"), Dialogs::YesNoCancel,
                                 Dialogs::Exclamation)) {
        case Dialogs::Yes:
            return name;
        case Dialogs::No:
            continue;
        default:
            return QString();
        }
    }
}

bool DataLog::startLog(const QString &path, QString &error)
{
    // Opening a FIFO waits for a reader and holds the window.
    struct stat st {};
    // A path that does not exist fails stat and goes on to the open, which creates it.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        error = QStringLiteral("a pipe takes no log");
        return false;
    }
    if (!openLogFile(path, error))
        return false;
    // A failure flag left from an earlier log must not silence this one.
    writeFailed_ = false;

    // Production-test mode has no header and no timer; its records come through LogAutoTestData.
    if (state_.TesterMode) {
        host_.setLogMenuCaption(menuCloseCaption());
        AutoTestLogging_ = true;
        return true;
    }

    // Fixes the columns and LogEnable for the whole log; every later sample line uses this set.
    BuildLogInfo();
    const QDateTime now = state_.clock->now();
    QStringList header;
    header << frmAbout::ProductName + QStringLiteral(" Version: ") +
                  QStringLiteral("%1.%2.%3")
                      .arg(frmAbout::VersionMajor)
                      .arg(frmAbout::VersionMinor)
                      .arg(frmAbout::VersionRevision) +
                  TAB + QStringLiteral("Corvane vk4410/7 Gas Gauge");
    header << LogDateTimeText(now) + TAB;
    header << QString(11, QLatin1Char(' '));
    static const char *const staticTitles[8] = {
        "Design Capacity: ", "Design Voltage: ", "Specification Info: ", "Mfg Date(yyyy-mm-dd): ",
        "Serial Number: ",   "Mfr Name: ",       "Device Name: ",        "Device Chemistry: "};
    for (int row = 1; row <= 8; ++row)
        header << QString::fromLatin1(staticTitles[row - 1]) + host_.staticDataText(row);
    header << QString();
    header << F8(QStringLiteral("Sample")) + TAB + F11(QStringLiteral("Stamp")) + TAB +
                  F11(QStringLiteral("Elapsed(s)")) + TAB + LogColumnTitles;
    header << QString();
    for (const QString &line : header) {
        if (!writeLine(line, error)) {
            // The half-written file is closed; the window never showed a log.
            file_.reset();
            return false;
        }
    }

    host_.setLogCaption(applicationTitle() + QStringLiteral(" [LOGGING]"));
    LogStartTime = now;
    host_.setLogMenuCaption(menuCloseCaption());
    LogSampleCount = 0;
    // mnuLog_Click already refused a rate that LogRateMs rejects, so this interval is at least 1
    // ms.
    tmrLogging_->setInterval(LogRateMs(state_.LogInterval));
    tmrLogging_->start();
    return true;
}

bool DataLog::openLogFile(const QString &path, QString &error)
{
    // Every write goes to the end of the file (O_APPEND), wherever another
    // writer left it; the file is emptied only once this log holds it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Two stations logging into one file would lose each other's lines: the
    // log holds an advisory lock on a regular file while it is open, and a
    // file another program holds is refused before anything in it changes.
    // Where the file system takes no locks, the log goes on without one; a
    // device (/dev/null) is shared as it is.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a lock held elsewhere (EWOULDBLOCK) refuses the file; any other flock failure goes on
    // unlocked.
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        error = QStringLiteral("Another program has this file open for its log");
        return false;
    }
    // Emptying comes after the lock, so a file another program is logging into is never cut; an
    // empty file needs no truncation.
    if (regular && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Unbuffered: a write error shows at the line that causes it. Closing
    // the file gives the lock back.
    file_ = std::make_unique<QFile>();
    // If QFile cannot take the descriptor it does not own it, so it is closed by hand.
    if (!file_->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        error = file_->errorString();
        file_.reset();
        ::close(fd);
        return false;
    }
    path_ = path;
    return true;
}

bool DataLog::closeLog(QString &error)
{
    host_.setLogCaption(applicationTitle());
    // An error left from an earlier write is cleared so that only the close itself can make this
    // call fail.
    file_->unsetError();
    file_->close();
    const bool ok = file_->error() == QFileDevice::NoError;
    if (!ok)
        error = file_->errorString();
    // Even a failed close leaves no log open.
    resetClosedState();
    return ok;
}

void DataLog::resetClosedState()
{
    file_.reset();
    LogSampleCount = 0;
    host_.setLogMenuCaption(menuStartCaption());
    tmrLogging_->stop();
    AutoTestLogging_ = false;
    writeFailed_ = false;
}

void DataLog::BuildLogInfo()
{
    LogColumnTitles.clear();
    LogEnable.fill(false);
    // Capped at 31 so every index fits LogEnable's 32 slots; every register gets a True or False
    // entry in the ini file, ticked or not.
    const int n = qBound(0, host_.numSbsRegs(), 31);
    QList<ProfileEntry> entries;
    for (int i = 0; i < n; ++i) {
        const QString name = host_.regShortName(i);
        LogEnable[i] = host_.logBoxTicked(i);
        if (LogEnable[i])
            LogColumnTitles += F8(name) + TAB;
        entries.append({QStringLiteral("Logging"), name,
                        LogEnable[i] ? QStringLiteral("True") : QStringLiteral("False")});
    }
    if (!state_.ending())
        WriteProfileStrings(entries, state_.IniFileName);
    // "AFE Sts" is always the last column, matching afeStatusHex at the end of each sample line.
    LogColumnTitles += F8(QStringLiteral("AFE Sts")) + TAB;
}

void DataLog::LogData()
{
    // Does nothing with no log, in production-test mode, or after a write has failed.
    if (!file_ || AutoTestLogging_ || writeFailed_)
        return;
    ++LogSampleCount;
    const QDateTime now = state_.clock->now();
    // Whole seconds since the header's time stamp.
    const qint64 elapsed = LogStartTime.secsTo(now);

    const int n = qBound(0, host_.numSbsRegs(), 31);
    QString registers;
    for (int i = 0; i < n; ++i)
        if (LogEnable[i])
            registers += F8(host_.registerValueText(i)) + TAB;
    registers += F8(host_.afeStatusHex());

    // One sample line: sample number, time of day, elapsed seconds, then the ticked register
    // values and the AFE status, each padded and separated by tabs.
    const QString line = F8(QString::number(LogSampleCount)) + TAB +
                         F11(LogTimeOfDayText(now.time())) + TAB + F11(QString::number(elapsed)) +
                         TAB + registers;
    QString error;
    if (!writeLine(line, error))
        failWrite(error);
}

void DataLog::LogAutoTestData(QString &sTrace)
{
    if (!file_ || !AutoTestLogging_ || writeFailed_)
        return;
    QString error;
    if (!writeLine(sTrace, error))
        failWrite(error);
}

bool DataLog::writeLine(const QString &line, QString &error)
{
    // A line cut by a full disk is taken back: the log ends on a whole line.
    return AppendWhole(*file_, line.toLatin1() + "\r\n", &error, appendCall_);
}

void DataLog::failWrite(const QString &error)
{
    // No further tick or record may write (or report) while the box shows.
    tmrLogging_->stop();
    writeFailed_ = true;
    dialogs_.message(host_.logDialogParent(), QStringLiteral("Error Logging Data: ") + error,
                     QStringLiteral("vk4410 System Error"), Dialogs::OkOnly, Dialogs::Exclamation);
    // The file is still open here, so mnuLog_Click takes its close branch; a close error shows a
    // second box.
    if (file_)
        mnuLog_Click();
}
