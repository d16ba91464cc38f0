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
    // The exchange before this one is over first.
    settle();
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
    // Nothing came after the frame held: it was the reply. A fetch's own
    // record may still come late: the settle tells. So may STP's, CTE's,
    // WEB's or SRT's own answer, and a copy of the "AOK" before is no
    // acceptance: that command's exchange settles before its result is known.
    if (!cur_.answered && !cur_.held.isEmpty()) {
        if (cur_.kind == ReplyFor::Record && IsRecordReply(cur_.heldText)) {
            cur_.code = ClassifyTesterReply(cur_.heldText).code;
        } else {
            if (cur_.kind == ReplyFor::Command)
                port_.awaitQuietLine(kSettleQuietMs, kSettleLimitMs, clock.monotonicMs(), [this] {
                    pull();
                    return cur_.held.isEmpty();
                });
            if (!cur_.held.isEmpty())
                takeReply(cur_.heldText, cur_.held);
        }
    }
    if (cur_.answered)
        cur_.held.clear();
}

bool TesterLink::begunInWait() const
{
    return !pending_.isEmpty() && pendingAt_ >= cur_.sentAt && pendingAt_ < cur_.deadlineAt;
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
    cur_.open = false;
    // A reply that did not come in its wait may still come: it, or a quiet
    // line, ends the exchange; so do the rest of a frame begun after it and a
    // quiet gap after what came between exchanges. Bounded, however noisy.
    const bool owed = !cur_.answered;
    if (owed || received_ > cur_.endAt || !pending_.isEmpty()) {
        Clock &clock = *state_.clock;
        port_.awaitQuietLine(kSettleQuietMs, kSettleLimitMs, cur_.endMs, [&] {
            pull();
            return (!owed || cur_.lateFrames > 0) && pending_.isEmpty() &&
                   clock.monotonicMs() - port_.lastInputMs() >= kQuietGapMs;
        });
    }
    // No record came after the one held: that was the fetch's.
    if (!cur_.held.isEmpty() && !cur_.answered && !cur_.recordTaken) {
        cur_.recordTaken = true;
        cur_.taken = cur_.held;
        applyRecord(cur_.heldText);
    }
    cur_.held.clear();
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

void TesterLink::routeBroken(const QByteArray &text, qint64 at)
{
    // A frame that cannot be read and carries a record's fields: a record
    // the tester has dropped, perhaps. Noise is skipped.
    const bool record = HasRecordOnlyField(text);
    if (record)
        note(QStringLiteral("Unreadable Test Record"));
    // Broken behind the frame held, before the exchange is over, it was the
    // command's reply, and the frame held a copy: no record of a fetch, no
    // acceptance.
    if (at >= cur_.sentAt && !cur_.answered && !cur_.held.isEmpty() &&
        (record || cur_.kind == ReplyFor::Command)) {
        cur_.held.clear();
        ++setAside_;
    }
}

void TesterLink::route(const TesterReplyFrame &frame, const QByteArray &raw, qint64 at)
{
    // What began before this command went out belongs to the one before.
    Exchange &x = at < cur_.sentAt ? prev_ : cur_;
    // The command itself, sent back by a line that echoes: no reply.
    if (raw == x.sent)
        return;
    const bool inWait =
        &x == &cur_ && cur_.waiting && (cur_.deadlineAt < 0 || at < cur_.deadlineAt);
    if (inWait && !cur_.answered) {
        // The one before sent its reply again, late, or this reply is the
        // same as that one (a tester numbering every reply alike): the wait
        // tells which.
        if (!prev_.taken.isEmpty() && raw == prev_.taken) {
            if (cur_.held.isEmpty()) {
                cur_.held = raw;
                cur_.heldText = frame.text;
            }
            return;
        }
        if (!cur_.held.isEmpty()) {
            cur_.held.clear();
            ++setAside_;
        }
        takeReply(frame.text, raw);
        return;
    }
    if (&x == &cur_ && (!cur_.waiting || cur_.deadlineAt >= 0))
        ++cur_.lateFrames;
    takeOther(x, frame, raw);
}

void TesterLink::takeReply(const QByteArray &text, const QByteArray &raw)
{
    cur_.answered = true;
    cur_.answeredMs = state_.clock->monotonicMs();
    cur_.taken = raw;
    cur_.code = handleReply(cur_, text);
}

void TesterLink::takeOther(Exchange &x, const TesterReplyFrame &frame, const QByteArray &raw)
{
    if ((!x.taken.isEmpty() && raw == x.taken) || (!x.held.isEmpty() && raw == x.held))
        return; // a copy
    // The fetch's own answer after the frame held: that was a copy.
    if (!x.held.isEmpty()) {
        x.held.clear();
        ++setAside_;
    }
    // The answer of a fetch that came outside its wait (or behind another
    // frame in it): the tester has dropped that record, so it is kept, once.
    if (x.kind == ReplyFor::Record && !x.recordTaken && IsWholeRecordReply(frame.text)) {
        x.recordTaken = true;
        x.taken = raw;
        applyRecord(frame.text);
        return;
    }
    ++setAside_;
    // A record that answers no fetch is not taken, but the operator sees
    // that the tester sent one; a copy of the one the exchange before took
    // is no news.
    if (IsWholeRecordReply(frame.text) && !(&x == &cur_ && raw == prev_.taken))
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

qint32 TesterLink::handleReply(Exchange &x, const QByteArray &text)
{
    const ReplyClass reply = ClassifyTesterReply(text);
    switch (x.kind) {
    case ReplyFor::Command:
        return reply.code;
    case ReplyFor::Status:
        if (!reply.parse)
            return reply.code;
        // Only a reply with a status's fields is a status.
        if (!HasStatusField(text))
            return TesterReply::Failed;
        applyStatus(text);
        return reply.code;
    case ReplyFor::Record:
        break;
    }
    if (IsRecordReply(text)) {
        x.recordTaken = true;
        applyRecord(text);
        return reply.code;
    }
    // Neither a record nor a reply that carries nothing ("???EMPTY", "!!!01",
    // "!!!02"): the tester may have dropped a record.
    if (reply.parse || reply.code == TesterReply::Failed) {
        note(QStringLiteral("Invalid Test Record"));
        return TesterReply::Failed;
    }
    return reply.code;
}

void TesterLink::note(const QString &text)
{
    toldAt_ = cur_.number;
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
