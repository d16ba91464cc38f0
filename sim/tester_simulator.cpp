/*
 * Reads command frames from the pseudo-terminal, answers them as the tester would, and simulates a
 * test run whose records the LOG command hands out. onReceived cuts the byte stream into frames
 * and passes each to handle, which logs it, may echo it, draws a pending fault and gets the answer
 * text from answer; reply then numbers, checksums and frames that text and hands it, whole or in
 * pieces, to writeAt. writeAt and writeDue share lineFreeAtMs_ and outQueue_ so that every byte
 * leaves in the order given, with outTimer_ firing for bytes due later. A run is driven by
 * paceTimer_ or testNext through step, which turns module states and appends records built by
 * makeRecord.
 */
#include "tester_simulator.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {
constexpr char kEsc = 27;
constexpr char kCr = 13;
// A partial frame older than this is dropped: the next ESC starts afresh.
constexpr qint64 kInterByteTimeoutMs = 200;

// CLOCK_MONOTONIC does not jump when the wall clock is set, so timeouts and send times stay
// consistent; e.g. 5 s and 250000000 ns give 5250 ms.
qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Returns -1 when the field runs past the end or any of its characters is not a hex digit, so both
// toInt's ok flag and the per-character check must pass; "1F" gives 31.
int hexField(const QByteArray &b, int from, int digits)
{
    if (from + digits > b.size())
        return -1;
    bool ok = false;
    const int v = b.mid(from, digits).toInt(&ok, 16);
    for (int i = from; i < from + digits; ++i)
        if (!isxdigit(uchar(b[i])))
            return -1;
    return ok ? v : -1;
}

// The low 8 bits of the byte sum: "AOK" gives 65 + 79 + 75 = 219, 0xDB.
int sum8(const QByteArray &text)
{
    int sum = 0;
    for (char c : text)
        sum = (sum + quint8(c)) & 0xFF;
    return sum;
}

QByteArray hex(int value, int digits)
{
    // Zero-padded on the left and then cut to the last `digits` characters, so a wider value loses
    // its high digits: hex(5, 2) is "05", hex(0x1ABC, 3) is "ABC".
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0').right(digits);
}

// Upper-case hex of a 32-bit number, at least four digits.
QByteArray hexAtLeast4(quint32 value)
{
    // Unlike hex() it never cuts, so a serial number past 0xFFFF keeps all its digits: 70000 gives
    // "11170".
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}
} // namespace

TesterSimulator::TesterSimulator(QObject *parent) : QObject(parent)
{
    connect(&pty_, &PseudoTerminal::received, this, &TesterSimulator::onReceived);
    connect(&paceTimer_, &QTimer::timeout, this, &TesterSimulator::step);
    outTimer_.setSingleShot(true);
    // Single-shot and precise because writeDue re-arms it for the exact time of the next queued
    // bytes.
    outTimer_.setTimerType(Qt::PreciseTimer);
    connect(&outTimer_, &QTimer::timeout, this, &TesterSimulator::writeDue);
}

void TesterSimulator::injectFault(const Fault &fault, int times)
{
    // Zero times is ignored; a negative count is never counted down by takeFault, so such a fault
    // stays. Faults are matched in the order injected.
    if (times != 0)
        faults_.append({fault, times});
}

void TesterSimulator::setStatusField(const QByteArray &tag, std::optional<QByteArray> value)
{
    // A later call for the same tag replaces the earlier value; a stored std::nullopt is what
    // drops the field from STS replies.
    statusFields_.insert(tag, std::move(value));
}

void TesterSimulator::onReceived(const QByteArray &bytes)
{
    const qint64 now = monotonicMs();
    // A leftover partial frame is dropped only when more than 200 ms passed since the previous
    // bytes; the time is renewed on every call.
    if (!rx_.isEmpty() && now - lastRxMs_ > kInterByteTimeoutMs)
        rx_.clear();
    lastRxMs_ = now;
    rx_.append(bytes);
    for (;;) {
        const int start = rx_.indexOf(kEsc);
        // Without an ESC nothing in the buffer can start a frame, so all of it goes.
        if (start < 0) {
            rx_.clear();
            return;
        }
        rx_.remove(0, start);
        // ESC, two sequence digits and three length digits must all be in before the frame's size
        // is known.
        if (rx_.size() < 6)
            return;
        Command c;
        c.seq = hexField(rx_, 1, 2);
        const int length = hexField(rx_, 3, 3);
        // With an unreadable length the six header bytes are reported as a bad frame and only the
        // ESC is removed, so an ESC inside them is tried next.
        if (length < 0) {
            c.frame = rx_.left(6);
            rx_.remove(0, 1);
            handle(c, false);
            continue;
        }
        // ESC, sequence and length, text, two checksum digits and CR: a 3-character text such as
        // "STS" needs 12 bytes.
        const int size = 6 + length + 3;
        if (rx_.size() < size)
            return;
        c.frame = rx_.left(size);
        c.text = rx_.mid(6, length);
        c.checksum = hexField(rx_, 6 + length, 2);
        const bool ended = rx_[size - 1] == kCr;
        // A frame that does not end where its length says is dropped up to
        // the next ESC.
        rx_.remove(0, ended ? size : 1);
        // Only a frame ending in CR whose checksum matches its text counts as good; a frame with
        // an unreadable sequence can still be good, and is then carried out without a reply.
        handle(c, ended && c.checksum == sum8(c.text));
    }
}

void TesterSimulator::handle(Command command, bool frameOk)
{
    // Every command on the line is listed, a missed one too.
    commands_.append(command);
    emit commandReceived(command);
    if (localEcho_)
        writeAt(0, command.frame);
    // A bad frame looks up faults under an empty name, which only faults for any command match.
    const Fault fault = takeFault(frameOk ? command.name() : QByteArray());
    if (fault.kind == Fault::Missed)
        return;
    // Runs the command, with its side effects, before the reply is built; a Missed fault returns
    // earlier, so the command is not carried out, while a bad frame gets "!!!01" without running
    // anything.
    const QByteArray text = frameOk ? answer(command.text) : QByteArray("!!!01");
    if (command.seq >= 0)
        reply(command.seq, text, frameOk ? command.name() : QByteArray(), fault);
}

TesterSimulator::Fault TesterSimulator::takeFault(const QByteArray &command)
{
    // The first pending fault for this command or for any command wins; a positive count is
    // decremented and the fault removed when it reaches zero; no match gives a Fault of kind None.
    for (qsizetype i = 0; i < faults_.size(); ++i) {
        if (!faults_[i].fault.command.isEmpty() && faults_[i].fault.command != command)
            continue;
        const Fault fault = faults_[i].fault;
        int &remaining = faults_[i].remaining;
        if (remaining > 0 && --remaining == 0)
            faults_.removeAt(i);
        return fault;
    }
    return Fault();
}

QByteArray TesterSimulator::answer(const QByteArray &text)
{
    const QByteArray name = text.left(3);
    // replyFields_ gives an empty suffix for a command without set fields; STS and LOG build their
    // own text instead.
    const QByteArray aok = "AOK" + replyFields_.value(name);
    if (name == "STP") {
        stopRun();
        return aok;
    }
    if (name == "CTE") {
        cte_ = text;
        return echoConfiguration_ ? "AOK" + text.mid(3) : aok;
    }
    if (name == "WEB") {
        web_ = text;
        return aok;
    }
    if (name == "SRT") {
        if (cte_.isEmpty() || web_.isEmpty())
            return "!!!02";
        // PEM is read as a decimal number; a missing or non-numeric value gives mask 0, and a run
        // with mask 0 never steps.
        startRun(configValue("PEM").toInt());
        return aok;
    }
    if (name == "STS")
        return statusText();
    if (name == "LOG") {
        if (records_.isEmpty())
            return "???EMPTY";
        return "AOK" + records_.takeFirst();
    }
    return "???";
}

QByteArray TesterSimulator::configValue(const QByteArray &key) const
{
    const QByteArray tag = key + '=';
    // The first field beginning with KEY= wins: from "CTEPEM=3,SSN=100", "SSN" gives "100"; a
    // missing key gives an empty value.
    for (const QByteArray &field : cte_.mid(3).split(','))
        if (field.startsWith(tag))
            return field.mid(tag.size());
    return QByteArray();
}

QList<QPair<QByteArray, QByteArray>> TesterSimulator::configurationFields() const
{
    QList<QPair<QByteArray, QByteArray>> fields;
    if (!cte_.startsWith("CTE"))
        return fields;
    for (const QByteArray &field : cte_.mid(3).split(',')) {
        const int eq = field.indexOf('=');
        // A field without "=" becomes a key with an empty value.
        fields.append(eq < 0 ? qMakePair(field, QByteArray())
                             : qMakePair(field.left(eq), field.mid(eq + 1)));
    }
    return fields;
}

QByteArray TesterSimulator::dataBytes() const
{
    // Everything after the first "DAT=" is taken as the hex data, so DAT must be the last field.
    const int at = web_.indexOf("DAT=");
    if (!web_.startsWith("WEB") || at < 0)
        return QByteArray();
    const QByteArray hex = web_.mid(at + 4);
    int count = -1;
    // The count comes from BYT= before DAT, the last one winning; without it the count stays -1
    // and never matches: "WEBBYT=2,DAT=0A1B" gives the bytes 0x0A and 0x1B.
    for (const QByteArray &field : web_.mid(3, at - 3).split(','))
        if (field.startsWith("BYT="))
            count = field.mid(4).toInt();
    if (hex.size() % 2 != 0 || hex.size() / 2 != count)
        return QByteArray();
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    return QByteArray::fromHex(hex);
}

QByteArray TesterSimulator::statusText() const
{
    int sta = 0;
    if (running_) {
        // While running, STA is TMO from the configuration, any value outside 1 to 4 taken as 1;
        // stopped it is 0.
        sta = configValue("TMO").toInt();
        if (sta < 1 || sta > 4)
            sta = 1;
    }
    const QList<QPair<QByteArray, QByteArray>> own = {
        {"STA", QByteArray::number(sta)},
        {"DEV", "vk4410A"},
        {"LGI", "0"},
        {"LGO", "0"},
        {"LOG", hex(int(records_.size()), 4)},
        {"MS1", hex(moduleState_[0], 4)},
        {"MS2", hex(moduleState_[1], 4)},
        {"MS3", hex(moduleState_[2], 4)},
        {"MS4", hex(moduleState_[3], 4)},
    };
    QByteArray text = "AOK";
    bool first = true;
    // The fields keep this fixed order; an override changes only one of these tags, so a set field
    // with any other tag never appears; commas go only between fields present.
    for (const auto &[tag, value] : own) {
        std::optional<QByteArray> v = value;
        if (statusFields_.contains(tag))
            v = statusFields_.value(tag);
        if (!v)
            continue;
        if (!first)
            text += ',';
        first = false;
        text += tag + '=' + *v;
    }
    return text;
}

void TesterSimulator::writeAt(int ms, const QByteArray &bytes)
{
    // Bytes go out in the order they were given, each no earlier than its
    // time: one line.
    const qint64 now = monotonicMs();
    // A send time never precedes the one before it, so bytes never overtake: after writeAt(50, A),
    // writeAt(0, B) is also due 50 ms from now and goes after A.
    const qint64 at = std::max(now + ms, lineFreeAtMs_);
    lineFreeAtMs_ = at;
    // Writes at once only when due now with nothing waiting, since queued bytes must go first.
    if (at <= now && outQueue_.isEmpty()) {
        pty_.write(bytes);
        return;
    }
    outQueue_.append({at, bytes});
    writeDue();
}

void TesterSimulator::writeDue()
{
    const qint64 now = monotonicMs();
    // The queue is in order of time because writeAt never lowers a send time, so writing from the
    // front until the first future entry is enough; the timer is then set for that entry.
    while (!outQueue_.isEmpty() && outQueue_.first().first <= now)
        pty_.write(outQueue_.takeFirst().second);
    if (!outQueue_.isEmpty())
        outTimer_.start(int(outQueue_.first().first - now));
}

void TesterSimulator::reply(int seq, const QByteArray &answerText, const QByteArray &command,
                            const Fault &fault)
{
    // A scripted text is used up even by a silenced reply, and BareAok or Error replace it.
    QByteArray text = scriptedText_.isEmpty() ? answerText : scriptedText_.takeFirst();
    if (fault.kind == Fault::Silence)
        return;
    if (fault.kind == Fault::BareAok)
        text = "AOK";
    else if (fault.kind == Fault::Error)
        text = "!!!" + fault.code;
    // The checksum covers the final text, so a scripted or fault text still gets a correct sum
    // unless WrongChecksum adds one modulo 256.
    int sum = sum8(text);
    if (fault.kind == Fault::WrongChecksum)
        sum = (sum + 1) & 0xFF;
    int echoed = seq;
    if (ownSequence_) {
        // From 0xA0 with period 3 the replies carry A0, A1, A2, then 00, 01, 02, and so on.
        echoed = ownSeq_;
        ownSeq_ = (ownSeq_ + 1) & 0xFF;
        if (++ownCount_ >= ownPeriod_) {
            ownCount_ = 0;
            ownSeq_ = 0;
        }
    }
    // The lag is taken modulo 256: sequence 00 with lag 1 is numbered FF; WrongSequence then adds
    // one.
    echoed = (echoed - lag_) & 0xFF;
    if (fault.kind == Fault::WrongSequence)
        echoed = (echoed + 1) & 0xFF;
    QByteArray frame = kEsc + hex(echoed, 2) + hex(int(text.size()), 3) + text + hex(sum, 2) + kCr;
    if (crLf_)
        frame += '\n';
    if (!scriptedBytes_.isEmpty())
        frame = scriptedBytes_.takeFirst();

    // One line: a reply starts only after the bytes of the one before it.
    int late = 0;
    if (lateMax_ > 0) {
        // A linear congruential step from a fixed seed, so the lateness of replies is the same on
        // every run, within lateMin_ to lateMax_ inclusive.
        lateSeed_ = lateSeed_ * 1103515245u + 12345u;
        late = lateMin_ + int((lateSeed_ >> 16) % quint32(lateMax_ - lateMin_ + 1));
    }
    const int delay =
        delays_.value(command) + late + int(std::max<qint64>(0, lineFreeAtMs_ - monotonicMs()));
    if (!fault.noise.isEmpty())
        writeAt(delays_.value(command) + late + fault.noiseMs, fault.noise);
    if (fault.kind == Fault::Late) {
        writeAt(delay + fault.ms, frame);
    } else if (fault.kind == Fault::Split) {
        // A 12-byte frame in chunks of 5 bytes, 10 ms apart, goes as 5, 5 and 2 bytes at delay,
        // delay + 10 and delay + 20.
        const int size = qMax(1, fault.bytes);
        int at = delay;
        for (int i = 0; i < frame.size(); i += size, at += fault.ms)
            writeAt(at, frame.mid(i, size));
    } else if (fault.kind == Fault::Pieces) {
        int from = 0;
        for (const auto &[bytes, ms] : fault.pieces) {
            writeAt(delay + ms, frame.mid(from, bytes));
            from += bytes;
        }
        if (from < frame.size())
            writeAt(delay + (fault.pieces.isEmpty() ? 0 : fault.pieces.last().second),
                    frame.mid(from));
    } else {
        writeAt(delay, frame);
        if (fault.kind == Fault::Twice)
            writeAt(delay + fault.ms, frame);
    }
    // After the last of the reply's bytes.
    if (!fault.trailer.isEmpty())
        writeAt(int(std::max<qint64>(0, lineFreeAtMs_ - monotonicMs())) + fault.trailerMs,
                fault.trailer);
}

void TesterSimulator::setPace(int ms)
{
    if (ms <= 0) {
        paceTimer_.stop();
        paceTimer_.setInterval(0);
        return;
    }
    // Half the pace testing, half done.
    paceTimer_.setInterval(qMax(1, ms / 2));
    if (running_)
        paceTimer_.start();
}

void TesterSimulator::startRun(int mask)
{
    running_ = true;
    // Only the low four bits count, one per position; a new run clears all module states and
    // starts before position 1.
    mask_ = mask & 0xF;
    position_ = 0;
    for (int &s : moduleState_)
        s = 0;
    // Serial numbers run on past 65535, as far as 32 bits go.
    const qint64 first = configValue("SSN").toLongLong();
    // A missing, zero, negative or over-32-bit SSN starts numbering at 1.
    serial_ = first > 0 && first <= 0xFFFFFFFF ? quint32(first) : 1;
    if (paceTimer_.interval() > 0)
        paceTimer_.start();
}

void TesterSimulator::stopRun()
{
    running_ = false;
    paceTimer_.stop();
    // A module under test goes back to 0; finished states and stored records stay.
    if (position_ > 0 && moduleState_[position_ - 1] == 1)
        moduleState_[position_ - 1] = 0;
}

void TesterSimulator::step()
{
    if (!running_ || mask_ == 0)
        return;
    // A position in state 1 is finished first: a status up to 0x7FFF passes (state 2), anything
    // higher fails, and one record is stored while the position stays put.
    if (position_ > 0 && moduleState_[position_ - 1] == 1) {
        const quint16 status = nextStatus();
        moduleState_[position_ - 1] = status <= 0x7FFF ? 2 : FailedModuleState;
        records_.append(makeRecord(position_, status));
        return;
    }
    // Walks 1 to 4 and back to 1 to the next enabled position, which the non-zero mask guarantees:
    // mask 0b0101 tests 1, 3, 1, 3.
    do
        position_ = position_ % 4 + 1;
    while (!(mask_ & (1 << (position_ - 1))));
    moduleState_[position_ - 1] = 1;
}

void TesterSimulator::testNext()
{
    if (!running_ || mask_ == 0)
        return;
    // Starts a test when none is under way, then ends it, so each call stores exactly one record.
    if (!(position_ > 0 && moduleState_[position_ - 1] == 1))
        step();
    step();
}

quint16 TesterSimulator::nextStatus()
{
    // Queued modules count too, so with failEvery 3 and nothing queued the third, sixth, ...
    // module fails.
    ++tested_;
    if (!statusQueue_.isEmpty())
        return statusQueue_.takeFirst();
    if (failEvery_ > 0 && tested_ % failEvery_ == 0)
        return 0xFFFE;
    return 0x0001;
}

void TesterSimulator::storeRecords(int count, quint32 firstSerial)
{
    // serial_ is put back afterwards, so the run's numbering is not moved by stored records.
    const quint32 serial = serial_;
    serial_ = firstSerial;
    for (int i = 0; i < count; ++i)
        records_.append(makeRecord(i % 4 + 1, 0x0001));
    serial_ = serial;
}

QByteArray TesterSimulator::makeRecord(int position, quint16 status)
{
    const bool passed = status <= 0x7FFF;
    // Each record takes the next serial number; BSN carries it only for a failed module.
    const quint32 serial = serial_++;
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray r;
    r += "TME=" + now.toString(QStringLiteral("hh:mm:ss")).toLatin1();
    r += ",DAT=" + now.toString(QStringLiteral("yy/MM/dd")).toLatin1();
    r += ",SSN=" + hexAtLeast4(serial);
    r += ",STS=" + hex(status, 4);
    r += ",BSN=" + hexAtLeast4(passed ? 0 : serial);
    r += ",MOD=" + hex(position, 1);
    r += ",LVC=0C80,TVC=0CE4,MVC=0D48,LIC=0064,TIC=0096,MIC=00C8";
    r += ",LBV=2EE0,TBV=3840,MBV=41A0,DCR=01F4,PCR=01F4,DBV=3700,PBV=3840";
    r += ",CCR=0064";
    return r;
}
