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
    sentKind_.fill(ReplyFor::Status);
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
    const QList<TesterReplyFrame> sent = ScanTesterFrames(sFrame).frames;
    const int seq = sent.isEmpty() ? -1 : sent.first().seq;
    if (seq >= 0 && seq < int(sentKind_.size()))
        sentKind_[size_t(seq)] = kind;
    // The numbers come round again: an answer numbered so from now on is
    // this command's, never that of a fetch 256 commands ago.
    openFetches_.removeAll(seq);
    // A frame begun before the send and still unended is joined with its end;
    // it started before this command was sent, so it is not its reply.
    const qsizetype before = tail_.size();
    port_.clearTesterReply();
    looked_.clear();
    const bool out = port_.SendTesterFrame(sFrame);
    if (out)
        awaitReply(kind, seq, before);
    looked_ = port_.sTesterReply();
    port_.endTransaction();

    const TesterFrameScan got = scan(looked_);
    const auto first =
        std::find_if(got.frames.begin(), got.frames.end(),
                     [before](const TesterReplyFrame &f) { return f.start >= before; }) -
        got.frames.begin();
    const qsizetype own = ownReply(got.frames, first, kind, seq);
    learnNumbering(got.frames, first, seq);

    qint32 code = TesterReply::Failed;
    for (qsizetype i = 0; i < got.frames.size(); ++i) {
        if (i == own)
            code = handleOwn(got.frames[i], kind);
        else
            takeLateFrame(got.frames[i]);
    }
    const bool brokenInWait = std::any_of(got.bad.begin(), got.bad.end(),
                                          [before](qsizetype at) { return at >= before; });
    // A broken frame begun before the send, or beside a fetch's own answer,
    // may be the answer of an earlier fetch (one in another command's wait
    // is more likely that command's reply).
    if (!got.bad.isEmpty() && (got.bad.first() < before || (kind == ReplyFor::Record && own >= 0)))
        tellBrokenRecord();
    if (kind == ReplyFor::Record && own < 0 && out) {
        if (brokenInWait) {
            // Bytes came, but no frame that can be read: a record the tester
            // has dropped, perhaps.
            note(QStringLiteral("Unreadable Test Record"));
        } else if (!echoes_ &&
                   std::any_of(got.frames.begin() + first, got.frames.end(),
                               [this](const TesterReplyFrame &f) { return !sentAgain(f); })) {
            // The tester answered, but not with a record: it may have dropped one.
            note(QStringLiteral("Invalid Test Record"));
        }
        // Its answer may still come, once.
        openFetches_.append(seq);
        if (openFetches_.size() > kMaxOpenFetches)
            openFetches_.removeFirst();
    }
    return code;
}

qsizetype TesterLink::ownReply(const QList<TesterReplyFrame> &frames, qsizetype first,
                               ReplyFor kind, int seq) const
{
    qsizetype bare = -1;
    qsizetype misnumbered = -1;
    for (qsizetype i = first; i < frames.size(); ++i) {
        const QByteArray &t = frames[i].text;
        if (echoes_) {
            // Numbered for another command: a late reply, never this one's.
            if (frames[i].seq == seq)
                return i;
            // But only a LOG is answered with a record: one numbered for no
            // fetch still awaited and for no command whose reply may carry a
            // record's fields is this LOG's answer from a tester that has
            // stopped echoing (the tester has dropped it).
            if (kind == ReplyFor::Record && misnumbered < 0 && strayRecord(frames[i]))
                misnumbered = i;
            continue;
        }
        const ReplyClass c = ClassifyTesterReply(t);
        // A record taken before, sent again: an answer already had, never
        // this command's.
        if (sentAgain(frames[i]))
            continue;
        switch (kind) {
        case ReplyFor::Command:
            // Whatever follows its "AOK"; but a record a fetch still awaits
            // answers that LOG.
            if (openFetches_.isEmpty() || !IsWholeRecordReply(t))
                return i;
            break;
        case ReplyFor::Status:
            // A status with a record's field is a status, unless a fetch
            // still awaits a record.
            if (c.parse && HasStatusField(t) && (!HasRecordOnlyField(t) || openFetches_.isEmpty()))
                return i;
            break;
        case ReplyFor::Record:
            if (IsWholeRecordReply(t))
                return i;
            break;
        }
        if (!c.parse && bare < 0)
            bare = i;
    }
    if (echoes_)
        return misnumbered;
    return kind == ReplyFor::Command ? -1 : bare;
}

bool TesterLink::strayRecord(const TesterReplyFrame &frame) const
{
    const QByteArray &t = frame.text;
    if (!IsWholeRecordReply(t) || HasStatusField(t) || sentAgain(frame) ||
        openFetches_.contains(frame.seq))
        return false;
    return frame.seq < 0 || sentKind_[size_t(frame.seq)] != ReplyFor::Command;
}

qint32 TesterLink::handleOwn(const TesterReplyFrame &frame, ReplyFor kind)
{
    const QByteArray &text = frame.text;
    const ReplyClass reply = ClassifyTesterReply(text);
    if (!reply.parse || kind == ReplyFor::Command)
        return reply.code;
    if (kind == ReplyFor::Status) {
        // Only a reply with a status's fields is a status.
        if (!HasStatusField(text))
            return TesterReply::Failed;
        applyStatus(text);
        return reply.code;
    }
    if (!IsRecordText(text)) {
        note(QStringLiteral("Invalid Test Record"));
        return TesterReply::Failed;
    }
    applyRecord(frame);
    return reply.code;
}

void TesterLink::takeLateFrame(const TesterReplyFrame &frame)
{
    const QByteArray &text = frame.text;
    if (openFetches_.isEmpty())
        return;
    qsizetype fetch = 0;
    if (echoes_) {
        fetch = openFetches_.indexOf(frame.seq);
        // A record numbered for no fetch that can only be a LOG's answer
        // comes from a tester that has stopped echoing: the oldest fetch's.
        if (fetch < 0 && strayRecord(frame))
            fetch = 0;
        if (fetch < 0 || !IsRecordReply(text))
            return;
    } else if (!IsWholeRecordReply(text) || sentAgain(frame)) {
        // The same frame twice is one record.
        return;
    }
    openFetches_.removeAt(fetch);
    applyRecord(frame);
}

void TesterLink::tellBrokenRecord()
{
    // A frame begun before this command that could not be read: the answer
    // of a fetch still awaited, which will not come again.
    if (openFetches_.isEmpty())
        return;
    openFetches_.removeFirst();
    note(QStringLiteral("Unreadable Test Record"));
}

void TesterLink::learnNumbering(const QList<TesterReplyFrame> &frames, qsizetype first, int seq)
{
    if (first >= frames.size())
        return;
    const bool numbered = std::any_of(frames.begin() + first, frames.end(),
                                      [seq](const TesterReplyFrame &f) { return f.seq == seq; });
    if (numbered) {
        missRun_ = 0;
        if (++echoRun_ >= kEchoesAfter)
            echoes_ = true;
    } else {
        echoRun_ = 0;
        if (echoes_ && ++missRun_ >= kEchoLostAfter) {
            echoes_ = false;
            missRun_ = 0;
        }
    }
}

TesterFrameScan TesterLink::scan(const QByteArray &bytes)
{
    const QByteArray all = tail_ + bytes;
    TesterFrameScan got = ScanTesterFrames(all);
    tail_.clear();
    if (got.rest >= 0) {
        // One that never ends is no frame.
        if (all.size() - got.rest > kTesterMaxText + 16)
            got.bad.append(got.rest);
        else
            tail_ = all.mid(got.rest);
    }
    return got;
}

void TesterLink::keepRecordsSinceLastWait()
{
    // What came after the last wait had ended, before this send: no reply to
    // this command, but perhaps the late answer of a record fetch.
    port_.readWaiting();
    const QByteArray now = port_.sTesterReply();
    const QByteArray fresh = now.startsWith(looked_) ? now.mid(looked_.size()) : now;
    if (fresh.isEmpty())
        return;
    const TesterFrameScan got = scan(fresh);
    for (const TesterReplyFrame &frame : got.frames)
        takeLateFrame(frame);
    if (!got.bad.isEmpty())
        tellBrokenRecord();
}

bool TesterLink::AwaitLateRecord()
{
    if (openFetches_.isEmpty() || state_.ending() || !port_.tryBeginTransaction())
        return false;
    const qint64 before = recordsTaken_;
    Clock &clock = *state_.clock;
    const qint64 deadline = clock.monotonicMs() + kReplyWaitMs;
    for (;;) {
        keepRecordsSinceLastWait();
        // Read now: the next look or send starts after it.
        looked_ = port_.sTesterReply();
        const qint64 left = deadline - clock.monotonicMs();
        if (recordsTaken_ != before || openFetches_.isEmpty() || left <= 0 || clock.stopping())
            break;
        clock.waitEvents(int(std::min<qint64>(left, kReplyPollMs)), kWaitFlags);
    }
    port_.endTransaction();
    return recordsTaken_ != before;
}

void TesterLink::awaitReply(ReplyFor kind, int seq, qsizetype before)
{
    Clock &clock = *state_.clock;
    clock.processPending(kWaitFlags);
    const qint64 deadline = clock.monotonicMs() + kReplyWaitMs;
    const auto answered = [&] {
        const QByteArray all = tail_ + port_.sTesterReply();
        const QList<TesterReplyFrame> frames = ScanTesterFrames(all).frames;
        const qsizetype first =
            std::find_if(frames.begin(), frames.end(),
                         [before](const TesterReplyFrame &f) { return f.start >= before; }) -
            frames.begin();
        return ownReply(frames, first, kind, seq) >= 0;
    };
    for (;;) {
        if (endWaitOnReply_ && answered())
            break;
        const qint64 left = deadline - clock.monotonicMs();
        if (left <= 0 || clock.stopping())
            break;
        clock.waitEvents(int(endWaitOnReply_ ? std::min<qint64>(left, kReplyPollMs) : left),
                         kWaitFlags);
    }
}

void TesterLink::note(const QString &text)
{
    ++recordNotices_;
    host_.SetTesterPanelText(text);
}

void TesterLink::applyStatus(const QByteArray &text)
{
    ++statusesTaken_;
    status_ = ParseTesterStatus(text);
    const Lamp tester = TesterLamp(status_.STA);
    if (tester.changes)
        view_.ShowTesterLamp(tester.fill, tester.caption);
    for (int n = 1; n <= 4; ++n) {
        const Lamp lamp = ModuleLamp(status_.ms(n));
        view_.ShowModuleLamp(n - 1, lamp.fill, lamp.caption);
    }
}

bool TesterLink::sentAgain(const TesterReplyFrame &frame) const
{
    const QByteArray &taken = takenUnder_[frame.seq < 0 ? 256 : size_t(frame.seq)];
    return !taken.isEmpty() && frame.text == taken;
}

void TesterLink::applyRecord(const TesterReplyFrame &frame)
{
    const QByteArray &text = frame.text;
    // Whatever the record holds, the tester has given it and dropped it: it
    // is shown, logged and counted, and what could not be read is named.
    record_ = ParseTestRecord(text);
    takenUnder_[frame.seq < 0 ? 256 : size_t(frame.seq)] = text;
    ++recordsTaken_;
    const QStringList unreadable = record_.unreadableTags();
    if (!unreadable.isEmpty())
        note(QStringLiteral("Unreadable Test Record Fields: ") +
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
