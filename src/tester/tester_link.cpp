#include "tester_link.h"

#include "app_state.h"
#include "clock.h"
#include "frm_rs232.h"
#include "tester_host.h"
#include "tester_view.h"

#include <algorithm>

namespace {
constexpr QEventLoop::ProcessEventsFlags kWaitFlags = QEventLoop::ExcludeUserInputEvents;
// How often the wait looks for its reply.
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
    // The exchange before this one is over first; all that came meanwhile is
    // its.
    settle();
    pull();
    takeHeldRecord();
    prev_ = cur_;
    cur_ = Exchange();
    cur_.kind = ReplyForCommand(sCmd);
    cur_.code = TesterReply::Failed;
    cur_.sent = sFrame;
    cur_.sentAt = received_;
    cur_.number = ++exchanges_;
    port_.clearTesterReply();
    read_ = 0;
    if (port_.SendTesterFrame(sFrame)) {
        cur_.open = true;
        cur_.waiting = true;
        awaitReply();
        cur_.waiting = false;
    }
    cur_.endAt = received_;
    cur_.endMs = state_.clock->monotonicMs();
    port_.endTransaction();
    return cur_.code;
}

void TesterLink::awaitReply()
{
    Clock &clock = *state_.clock;
    clock.processPending(kWaitFlags);
    const qint64 deadline = clock.monotonicMs() + kReplyWaitMs;
    for (;;) {
        pull();
        const qint64 now = clock.monotonicMs();
        if (now >= deadline || clock.stopping())
            break;
        // A copy sent right after the reply comes in this gap.
        if (cur_.answered && now - std::max(port_.lastInputMs(), cur_.answeredMs) >= kQuietGapMs)
            break;
        clock.waitEvents(int(std::min<qint64>(deadline - now, kReplyPollMs)), kWaitFlags);
    }
    cur_.deadlineAt = received_;
    // A reply begun in the half second is awaited until it is whole, while
    // the line keeps bringing it.
    if (!cur_.answered && begunInWait())
        port_.awaitQuietLine(kBegunQuietMs, kBegunLimitMs, clock.monotonicMs(), [this] {
            pull();
            return cur_.answered || !begunInWait();
        });
    if (cur_.answered)
        return;
    // A record held: the fetch's when nothing else comes for it before its
    // exchange ends (settle).
    if (!heldRecord_.isEmpty() && heldRecordFor_ == cur_.number && cur_.owesRecord()) {
        dropHeld();
        cur_.code = ClassifyTesterReply(heldRecordText_).code;
        return;
    }
    if (cur_.held.isEmpty())
        return;
    // Only a reply that may not be this command's came (a copy, or an
    // earlier command's late answer): the command's own may still follow,
    // so the line settles before the one held counts; for an acceptance of
    // STP, CTE, WEB or SRT, a whole settle time of quiet.
    const qint64 quiet = cur_.kind == ReplyFor::Command ? kSettleLimitMs : kSettleQuietMs;
    port_.awaitQuietLine(quiet, quiet + kReplyWaitMs, clock.monotonicMs(), [this] {
        pull();
        return cur_.held.isEmpty();
    });
    if (!cur_.held.isEmpty()) {
        const QByteArray raw = cur_.held;
        const QByteArray text = cur_.heldText;
        takeReply(text, raw);
        // Its own answer may still come: the next command's first reply is
        // held as well.
        lateAnswerUntilMs_ = clock.monotonicMs() + kCopyHorizonMs;
    }
}

bool TesterLink::begunInWait() const
{
    return !pending_.isEmpty() && pendingAt_ >= cur_.sentAt && pendingAt_ < cur_.deadlineAt;
}

bool TesterLink::inWait(qint64 at) const
{
    return cur_.waiting && at >= cur_.sentAt && (cur_.deadlineAt < 0 || at < cur_.deadlineAt);
}

void TesterLink::Settle()
{
    if (state_.ending() || !port_.tryBeginTransaction())
        return;
    settle();
    port_.endTransaction();
}

void TesterLink::settle()
{
    pull();
    if (!cur_.open)
        return;
    // A reply that did not come in its wait may still come: it, or a quiet
    // line, ends the exchange; so does a quiet gap after whatever came since
    // the wait. A record held waits for the quiet: the fetch's own answer
    // may still follow it. Bounded, however noisy the line.
    if (!cur_.answered || received_ > cur_.endAt || !heldRecord_.isEmpty()) {
        Clock &clock = *state_.clock;
        port_.awaitQuietLine(kSettleQuietMs, kSettleLimitMs, cur_.endMs, [&] {
            pull();
            return (cur_.answered || cur_.late) && heldRecord_.isEmpty() &&
                   clock.monotonicMs() - port_.lastInputMs() >= kQuietGapMs;
        });
    }
    takeHeldRecord();
    cur_.held.clear();
    cur_.open = false;
    // Its record may come later still: it is taken when it comes.
    if (cur_.owesRecord()) {
        owedLogs_.append(cur_.number);
        if (owedLogs_.size() > kOwedMost)
            owedLogs_.removeFirst();
    }
    // Nothing came for it: its answer may still come, in a later wait.
    if (!cur_.answered && !cur_.lateAnswer && !cur_.recordTaken)
        lateAnswerUntilMs_ = cur_.endMs + kCopyHorizonMs;
}

void TesterLink::takeHeldRecord()
{
    if (heldRecord_.isEmpty())
        return;
    const QByteArray raw = heldRecord_;
    const QByteArray text = heldRecordText_;
    heldRecord_.clear();
    heldRecordText_.clear();
    // No other record came after it: that LOG's.
    if (heldRecordFor_ == cur_.number && cur_.open && cur_.owesRecord()) {
        cur_.recordTaken = true;
        takeRecord(text, raw);
    } else if (owedLogs_.removeOne(heldRecordFor_)) {
        takeRecord(text, raw);
    }
}

void TesterLink::AwaitOwedRecords()
{
    // Only reading, once nothing can go out any more: what the tester has
    // given and dropped is taken. Bounded.
    if (!state_.ending() || port_.transactionActive())
        return;
    pull();
    // A tester answers one command at a time: each record owed may come as
    // late as a wait and a settle after the one before it.
    const int owed = int(owedLogs_.size()) + (cur_.open && cur_.owesRecord() ? 1 : 0);
    if (owed == 0)
        return;
    constexpr qint64 kEach = kReplyWaitMs + kSettleLimitMs;
    const qint64 limit = qint64(std::min(owed, kExitRecordsAwaited) + 1) * kEach;
    port_.awaitQuietLine(kEach, limit, state_.clock->monotonicMs(), [&] {
        pull();
        return owedLogs_.isEmpty() && !(cur_.open && cur_.owesRecord()) && heldRecord_.isEmpty();
    });
    takeHeldRecord();
}

void TesterLink::pull()
{
    port_.readWaiting();
    // The port's reply text keeps what came since this command was sent;
    // the link reads on from where it left it.
    const QByteArray &text = port_.sTesterReply();
    if (read_ > text.size())
        read_ = 0;
    const QByteArray in = text.mid(read_);
    read_ = text.size();
    if (in.isEmpty())
        return;
    if (pending_.isEmpty())
        pendingAt_ = received_;
    received_ += in.size();
    pending_ += in;
    const QByteArray all = pending_;
    const qint64 base = pendingAt_;
    const TesterFrameScan got = ScanTesterFrames(all);
    pending_.clear();
    pendingAt_ = received_;
    QList<qsizetype> bad = got.bad;
    if (got.rest >= 0) {
        // One that never ends is no frame.
        if (all.size() - got.rest > kTesterMaxText + 16) {
            bad.append(got.rest);
        } else {
            pending_ = all.mid(got.rest);
            pendingAt_ = base + got.rest;
        }
    }
    // Frames and broken frames in the order they came; a broken frame runs
    // to whatever comes next.
    QList<qsizetype> starts = bad;
    for (const TesterReplyFrame &frame : got.frames)
        starts.append(frame.start);
    std::sort(starts.begin(), starts.end());
    const auto after = [&](qsizetype at) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        qsizetype end = next == starts.end() ? all.size() : *next;
        if (got.rest > at && got.rest < end)
            end = got.rest;
        return end;
    };
    qsizetype b = 0;
    std::sort(bad.begin(), bad.end());
    const auto broken = [&](qsizetype at) {
        const QByteArray bytes = all.mid(at, after(at) - at);
        routeBroken(bytes.mid(6), base + at);
    };
    for (const TesterReplyFrame &frame : got.frames) {
        for (; b < bad.size() && bad[b] < frame.start; ++b)
            broken(bad[b]);
        route(frame, all.mid(frame.start, frame.size), base + frame.start);
    }
    for (; b < bad.size(); ++b)
        broken(bad[b]);
}

namespace {
// Whether a reply of `kind` can answer a command that takes `want`.
bool Answers(ReplyFor want, TesterReplyKind kind, const QByteArray &text)
{
    switch (want) {
    case ReplyFor::Status:
        return kind == TesterReplyKind::Status ||
               (kind == TesterReplyKind::Plain && !ClassifyTesterReply(text).parse);
    case ReplyFor::Record:
        return kind == TesterReplyKind::Plain;
    case ReplyFor::Command:
        return kind != TesterReplyKind::Record;
    }
    return false;
}
} // namespace

void TesterLink::route(const TesterReplyFrame &frame, const QByteArray &raw, qint64 at)
{
    // The command itself, sent back by a line that echoes: no reply.
    if (raw == cur_.sent || raw == prev_.sent)
        return;
    const TesterReplyKind kind = KindOfTesterReply(frame.text);
    if (kind == TesterReplyKind::Record) {
        routeRecord(frame.text, raw, at);
        return;
    }
    const bool ours =
        cur_.open && at >= cur_.sentAt && !cur_.answered && Answers(cur_.kind, kind, frame.text);
    const bool wait = inWait(at);
    if (raw == cur_.held)
        return;
    if (ours && wait) {
        // A copy of a reply taken lately, or, the first in the wait while an
        // earlier command's answer is still owed, perhaps that answer: held.
        // A reply after it is the command's own.
        if (isCopy(raw)) {
            hold(raw, frame.text, false);
            return;
        }
        if (cur_.held.isEmpty() && state_.clock->monotonicMs() < lateAnswerUntilMs_) {
            hold(raw, frame.text, true);
            return;
        }
        if (cur_.heldLate)
            lateAnswerUntilMs_ = 0;
        dropHeld();
        takeReply(frame.text, raw);
        return;
    }
    if (isCopy(raw))
        return;
    if (cur_.open && at >= cur_.sentAt && !wait) {
        cur_.late = true;
        if (ours && !cur_.lateAnswer) {
            // Its own answer, late: what was held was not. The command has
            // failed, but what the answer says stands: a status is shown, a
            // fetch's "none" says no record will come for it.
            if (cur_.heldLate)
                lateAnswerUntilMs_ = 0;
            dropHeld();
            const ReplyClass reply = ClassifyTesterReply(frame.text);
            cur_.lateAnswer = true;
            cur_.lateCode = reply.code;
            remember(raw);
            if (cur_.kind == ReplyFor::Record && !reply.parse && reply.code != TesterReply::Failed)
                cur_.saidNone = true;
            if (kind == TesterReplyKind::Status) {
                ++statusesTaken_;
                applyStatus(frame.text);
            }
            return;
        }
    }
    ++setAside_;
}

void TesterLink::hold(const QByteArray &raw, const QByteArray &text, bool late)
{
    // Of two that may not be the command's own, the first stays, unless the
    // later one refuses and the first accepts: when unsure, the command was
    // not taken, and is tried again.
    if (!cur_.held.isEmpty() &&
        !(ClassifyTesterReply(cur_.heldText).code == TesterReply::Accepted &&
          ClassifyTesterReply(text).code != TesterReply::Accepted))
        return;
    cur_.held = raw;
    cur_.heldText = text;
    cur_.heldLate = late;
}

void TesterLink::routeRecord(const QByteArray &text, const QByteArray &raw, qint64 at)
{
    // The LOG in whose exchange it comes, while it has no record.
    const bool forThisLog = cur_.open && at >= cur_.sentAt && cur_.owesRecord();
    if (raw == heldRecord_)
        return;
    const qint64 takenAt = recordTakenAt(raw);
    if (takenAt >= 0) {
        // The same bytes as a record taken: a copy, unless the answer of a
        // LOG sent after that one was taken, from a tester whose records are
        // alike. Held until the exchange ends: a record that is no copy
        // before then takes its place.
        if (heldRecord_.isEmpty()) {
            if (forThisLog && cur_.number > takenAt)
                heldRecordFor_ = cur_.number;
            else if (!owedLogs_.isEmpty() && owedLogs_.last() > takenAt)
                heldRecordFor_ = owedLogs_.last();
            else
                return;
            heldRecord_ = raw;
            heldRecordText_ = text;
        }
        return;
    }
    const bool wait = inWait(at);
    if (cur_.open && at >= cur_.sentAt && !wait)
        cur_.late = true;
    dropHeldRecord();
    if (forThisLog) {
        dropHeld();
        cur_.recordTaken = true;
        if (wait && !cur_.answered) {
            cur_.answered = true;
            cur_.answeredMs = state_.clock->monotonicMs();
            cur_.code = ClassifyTesterReply(text).code;
        }
        takeRecord(text, raw);
        return;
    }
    // An earlier LOG's, late.
    if (!owedLogs_.isEmpty()) {
        owedLogs_.removeFirst();
        lateAnswerUntilMs_ = 0;
        takeRecord(text, raw);
        return;
    }
    setAsideRecord(text, raw);
}

void TesterLink::routeBroken(const QByteArray &text, qint64 at)
{
    // A frame that cannot be read and carries a record's fields: a record
    // the tester has dropped, perhaps. Noise is skipped.
    const bool record = HasRecordOnlyField(text);
    if (record)
        note(QStringLiteral("Unreadable Test Record"));
    // Broken behind a frame held, in the exchange, it was the command's own
    // answer: the frame held was a copy.
    if (!cur_.open || at < cur_.sentAt || cur_.answered)
        return;
    if (record)
        dropHeldRecord();
    if (record || cur_.kind == ReplyFor::Command)
        dropHeld();
}

bool TesterLink::isCopy(const QByteArray &raw) const
{
    const qint64 since = state_.clock->monotonicMs() - kCopyHorizonMs;
    for (const auto &[bytes, ms] : recentReplies_)
        if (ms >= since && bytes == raw)
            return true;
    return false;
}

qint64 TesterLink::recordTakenAt(const QByteArray &raw) const
{
    for (auto r = recentRecords_.crbegin(); r != recentRecords_.crend(); ++r)
        if (r->first == raw)
            return r->second;
    return -1;
}

void TesterLink::rememberRecord(const QByteArray &raw)
{
    recentRecords_.append({raw, cur_.number});
    if (recentRecords_.size() > kRecordsRemembered)
        recentRecords_.removeFirst();
}

void TesterLink::dropHeld()
{
    if (cur_.held.isEmpty())
        return;
    cur_.held.clear();
    cur_.heldText.clear();
    cur_.heldLate = false;
    ++setAside_;
}

void TesterLink::dropHeldRecord()
{
    if (heldRecord_.isEmpty())
        return;
    heldRecord_.clear();
    heldRecordText_.clear();
    ++setAside_;
}

void TesterLink::takeReply(const QByteArray &text, const QByteArray &raw)
{
    cur_.held.clear();
    cur_.heldText.clear();
    cur_.heldLate = false;
    cur_.answered = true;
    cur_.answeredMs = state_.clock->monotonicMs();
    remember(raw);
    cur_.code = handleReply(text);
}

void TesterLink::remember(const QByteArray &raw)
{
    const qint64 now = state_.clock->monotonicMs();
    recentReplies_.removeIf([since = now - kCopyHorizonMs](const QPair<QByteArray, qint64> &r) {
        return r.second < since;
    });
    recentReplies_.append({raw, now});
}

void TesterLink::takeRecord(const QByteArray &text, const QByteArray &raw)
{
    rememberRecord(raw);
    applyRecord(text);
}

void TesterLink::setAsideRecord(const QByteArray &text, const QByteArray &raw)
{
    ++setAside_;
    ++recordsSetAside_;
    rememberRecord(raw);
    // Not taken, but the serial numbers it carries have been given.
    const TestRecord record = ParseTestRecord(text);
    if (record.readable(TestRecord::SSN))
        stats_.NoteSerial(record[TestRecord::SSN].toLongLong());
    if (record.readable(TestRecord::BSN))
        stats_.NoteSerial(record[TestRecord::BSN].toLongLong());
    noteNotTaken();
}

void TesterLink::noteNotTaken()
{
    // What this exchange or the one before said of a record it read matters
    // more than a record that answered nothing.
    if (toldAt_ >= 0 && toldAt_ >= cur_.number - 1)
        return;
    ++recordNotices_;
    host_.SetTesterPanelText(QStringLiteral("Test Record Not Taken"));
}

void TesterLink::note(const QString &text)
{
    toldAt_ = cur_.number;
    ++recordNotices_;
    host_.SetTesterPanelText(text);
}

qint32 TesterLink::handleReply(const QByteArray &text)
{
    const ReplyClass reply = ClassifyTesterReply(text);
    switch (cur_.kind) {
    case ReplyFor::Command:
        return reply.code;
    case ReplyFor::Status:
        if (reply.parse) {
            ++statusesTaken_;
            applyStatus(text);
        }
        return reply.code;
    case ReplyFor::Record:
        break;
    }
    // A fetch's plain answer: "none" ("???EMPTY", "!!!01", "!!!02"), or
    // neither, and the tester may have dropped a record, which is still
    // taken when it comes.
    if (!reply.parse && reply.code != TesterReply::Failed) {
        cur_.saidNone = true;
        return reply.code;
    }
    note(QStringLiteral("Invalid Test Record"));
    return TesterReply::Failed;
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
