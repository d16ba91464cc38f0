// The password check: a stored text that is not a hash of the typed password
// matches nothing, whatever it holds; a hash made of a password matches that
// password and no other. Hashes made here use a handful of rounds, and stored
// texts asking for many are skipped, so that every input stays fast.
#include "fuzz_support.h"
#include "passwords.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr int kMostRounds = 64;

// The rounds a stored text asks for, when it has the hash's form; 0 otherwise.
qint64 roundsOf(const QString &stored)
{
    if (!stored.startsWith(QLatin1String("p1$")))
        return 0;
    bool ok = false;
    const qint64 rounds = stored.mid(3).section(u'$', 0, 0).toLongLong(&ok);
    return ok ? rounds : 0;
}

// The hash of `typed` that `stored` would have to be to match it.
QString rebuilt(const QString &typed, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return QString();
    const QByteArray salt = QByteArray::fromBase64(
        parts[2].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return EncodePassword(typed, salt, parts[1].toInt());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int rounds = 1 + data[0] % 3;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = size % 2 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    // typed text, a line end, stored text
    const QString typed = text.section(u'\n', 0, 0);
    const QString stored = text.section(u'\n', 1);

    if (roundsOf(stored) <= kMostRounds && PasswordMatches(typed, stored))
        check(rebuilt(typed, stored) == stored);
    check(!PasswordMatches(typed, QString()));

    // A hash of the typed text with a salt taken from the input.
    const QByteArray salt = bytes.left(16).leftJustified(16, '\0');
    const QString hash = EncodePassword(typed, salt, rounds);
    check(hash.size() <= 58);
    for (QChar c : hash)
        check(c > u' ' && c < QChar(0x7F) && c != u';' && c != u'=');
    check(PasswordMatches(typed, hash));
    check(!PasswordMatches(typed + u'x', hash));
    // any one character changed: no match
    const int at = data[0] % hash.size();
    const QChar other = stored.isEmpty() ? QChar(u'A') : stored.at(0);
    QString changed = hash;
    changed[at] = other;
    if (changed != hash && roundsOf(changed) <= kMostRounds)
        check(!PasswordMatches(typed, changed));
    check(!PasswordMatches(typed, hash.left(hash.size() - 1)));
    check(!PasswordMatches(typed, hash + u'A'));
    return 0;
}
