#include "tester_link.h"

#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "tester_host.h"
#include "tester_view.h"

#include <algorithm>

namespace {
constexpr QEventLoop::ProcessEventsFlags kWaitFlags = QEventLoop::ExcludeUserInputEvents;
// How often a test's wait looks for a whole reply.
constexpr int kReplyPollMs = 5;

QString figure(qint64 value) { return QString::number(value); }
} // namespace

TesterLink::TesterLink(AppState &state, frmRS232 &port, TesterView &view, TesterHost &host)
    : state_(state), port_(port), view_(view), host_(host)
{
}

qint32 TesterLink::SendTesterCommand(QString &sCommand, const QString &sName, qint16 &iLen)
{
    // Inside another transaction's wait nothing may go out, and the number
    // stays for the next command that really is sent.
    if (port_.transactionActive())
        return TesterReply::Failed;
    if (iLen == 0)
        iLen = qint16(std::min<qsizetype>(sCommand.size(), 0x7FFF));
    qint32 result = TesterReply::Failed;
    if (sCommand.size() <= kTesterMaxText && iLen > 0 && iLen <= sCommand.size())
        result = SendTesterFrame(BuildTesterFrame(sCommand.toLatin1(), iLen, seq_), sName);
    seq_ = seq_ >= 255 ? 0 : qint16(seq_ + 1);
    return result;
}

qint32 TesterLink::SendTesterFrame(const QByteArray &sFrame, const QString &sCmd)
{
    // Once the program is ending nothing reaches the tester.
    if (state_.ending())
        return TesterReply::Failed;
    if (!port_.tryBeginTransaction())
        return TesterReply::Failed;
    keepRecordsSinceLastWait();
    const ReplyFor kind = ReplyForCommand(sCmd);
    QByteArray collected;
    if (port_.SendTesterFrame(sFrame))
        collected = awaitReply(kind);
    looked_ = port_.sTesterReply();
    port_.endTransaction();

    const QList<QByteArray> texts = TesterReplyTexts(collected);
    QByteArray text;
    const bool answered = CheckTesterReply(collected, kind, text);
    qint32 code = TesterReply::Failed;
    if (!answered) {
        // The tester answered, but not with a record: it may have dropped one.
        if (kind == ReplyFor::Record && !texts.isEmpty())
            host_.SetTesterPanelText(QStringLiteral("Invalid Test Record"));
    } else {
        const ReplyClass reply = ClassifyTesterReply(text);
        code = reply.code;
        if (reply.parse && kind == ReplyFor::Status)
            applyStatus(text);
        else if (reply.parse && kind == ReplyFor::Record)
            applyRecord(text);
    }
    // Any other record in this wait came late, or after the fetched one: the
    // tester dropped it when it sent it, so it is kept here. The reply taken
    // is the first text equal to it, and the reply text holds only this
    // command's wait, so no record is kept twice.
    applyOtherRecords(texts, 0, answered ? texts.indexOf(text) : -1);
    return code;
}

void TesterLink::applyOtherRecords(const QList<QByteArray> &texts, qsizetype from, qsizetype taken)
{
    for (qsizetype i = from; i < texts.size(); ++i)
        if (i != taken && IsRecordReply(texts[i]))
            applyRecord(texts[i]);
}

void TesterLink::keepRecordsSinceLastWait()
{
    // A record that came after the last command's wait had ended is still in
    // the reply text, which the send is about to empty: the tester dropped it
    // when it sent it. Frames are read from the front, so those the last
    // command saw come first, in the same order, when the text has only grown.
    const QByteArray now = port_.sTesterReply();
    const QList<QByteArray> texts = TesterReplyTexts(now);
    const qsizetype seen = now.startsWith(looked_) ? TesterReplyTexts(looked_).size() : 0;
    looked_ = now;
    applyOtherRecords(texts, seen, -1);
}

QByteArray TesterLink::awaitReply(ReplyFor kind)
{
    Clock &clock = *state_.clock;
    clock.processPending(kWaitFlags);
    const qint64 deadline = clock.monotonicMs() + kReplyWaitMs;
    QByteArray text;
    for (;;) {
        if (endWaitOnReply_ && CheckTesterReply(port_.sTesterReply(), kind, text))
            break;
        const qint64 left = deadline - clock.monotonicMs();
        if (left <= 0 || clock.stopping())
            break;
        clock.waitEvents(int(endWaitOnReply_ ? std::min<qint64>(left, kReplyPollMs) : left),
                         kWaitFlags);
    }
    return port_.sTesterReply();
}

void TesterLink::applyStatus(const QByteArray &text)
{
    status_ = ParseTesterStatus(text);
    const Lamp tester = TesterLamp(status_.STA);
    if (tester.changes)
        view_.ShowTesterLamp(tester.fill, tester.caption);
    for (int n = 1; n <= 4; ++n) {
        const Lamp lamp = ModuleLamp(status_.ms(n));
        view_.ShowModuleLamp(n - 1, lamp.fill, lamp.caption);
    }
}

void TesterLink::applyRecord(const QByteArray &text)
{
    // Whatever the record holds, the tester has given it and dropped it: it
    // is shown, logged and counted, and what could not be read is named.
    record_ = ParseTestRecord(text);
    ++recordsTaken_;
    const QStringList unreadable = record_.unreadableTags();
    if (!unreadable.isEmpty())
        host_.SetTesterPanelText(QStringLiteral("Unreadable Test Record Fields: ") +
                                 unreadable.join(QStringLiteral(", ")));
    // Both serial numbers a record carries have been given to a module.
    if (record_.readable(TestRecord::SSN))
        stats_.NoteSerial(record_[TestRecord::SSN].toLongLong());
    if (record_.readable(TestRecord::BSN))
        stats_.NoteSerial(record_[TestRecord::BSN].toLongLong());
    view_.AddResultLine(record_.ListLine(), state_.iAutotestListLen);
    if (host_.AutoTestLogging()) {
        QString trace = record_.LogText();
        host_.LogAutoTestData(trace);
    }

    stats_.Count(record_.passed, state_.dtTestStart, state_.clock->now());
    view_.ShowStatistic(TesterView::ModulesTested, figure(stats_.lModulesTested));
    if (record_.passed) {
        view_.ShowStatistic(TesterView::ModulesPassed, figure(stats_.lModulesPassed));
        const qint64 module = record_.module();
        if (module > 0) {
            if (module <= 4)
                view_.ShowModuleSerial(int(module) - 1, record_[TestRecord::SSN]);
            // Without a readable serial number there is no last good one to
            // show; the one before it would be stale.
            QString lastGood;
            if (record_.readable(TestRecord::SSN)) {
                stats_.lLastGoodSerial = record_[TestRecord::SSN].toLongLong();
                lastGood = figure(stats_.lLastGoodSerial);
            }
            view_.ShowStatistic(TesterView::LastGoodSerialNumber, lastGood);
        }
    } else {
        view_.ShowStatistic(TesterView::ModulesFailed, figure(stats_.lModulesFailed));
    }
    view_.ShowStatistic(TesterView::ModulesPassedPerHour, figure(stats_.iPassedPerHour));
}

void TesterLink::ResetStatistics()
{
    state_.dtTestStart = state_.clock->now();
    stats_.ResetCounts();
    for (TesterView::Statistic s :
         {TesterView::LastGoodSerialNumber, TesterView::ModulesTested, TesterView::ModulesPassed,
          TesterView::ModulesFailed, TesterView::ModulesPassedPerHour})
        view_.ShowStatistic(s, QString());
}
