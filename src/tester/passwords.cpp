/*
 * Stores operator passwords as text of the form prefix, rounds, salt and key, and checks typed
 * passwords against such text, with the key derived by PBKDF2 with HMAC-SHA256 through OpenSSL.
 * EncodePassword builds the text from a random or given salt. PasswordMatches splits a stored
 * text, rejects any part that does not re-encode to the same spelling, derives the key again from
 * the typed text and compares the bytes. CheckLoginPassword reads both stored keys through
 * ReadINI, and StoreLoginPassword writes a fresh hash and reads it back.
 */
#include "passwords.h"

#include "ini_file.h"
#include "read_ini.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

const QString kPrefix = QStringLiteral("p1$");
constexpr int kIterations = 200000;
// At most seven digits of rounds keep the text within 58 characters.
constexpr int kMaxIterations = 9999999;
constexpr int kSaltBytes = 16;
// Sixteen salt bytes encode to 22 characters and 18 key bytes to exactly 24 with no padding, so
// the text is at most 3 + 7 + 1 + 22 + 1 + 24 = 58 characters.
constexpr int kKeyBytes = 18;
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString toText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64(kBase64)); }

bool fromText(const QString &text, int expectedBytes, QByteArray &bytes)
{
    // A bad character or the wrong decoded length rejects the part, so a cut or padded salt or key
    // never reaches the derivation.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes)
        return false;
    // Only the one canonical spelling counts.
    if (toText(decoded.decoded) != text)
        return false;
    bytes = decoded.decoded;
    return true;
}

// Compares without an early end, so the time taken says nothing about where
// the texts differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Both sides are kKeyBytes long here, so this early return only ends mismatched lengths, which
    // never hold a match.
    if (a.size() != b.size())
        return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(quint8(a[i]) ^ quint8(b[i]));
    return diff == 0;
}

} // namespace

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength)
{
    // An empty array is the failure value that EncodePassword and PasswordMatches both test for.
    if (iterations < 1 || keyLength < 1)
        return QByteArray();
    QByteArray key(keyLength, Qt::Uninitialized);
    // OpenSSL returns 1 on success, and anything else leaves the key buffer unusable, so it is
    // dropped.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return QByteArray();
    return key;
}

QString EncodePassword(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray key = Pbkdf2Sha256(password.toUtf8(), salt, iterations, kKeyBytes);
    if (key.isEmpty())
        return QString();
    return kPrefix + QString::number(iterations) + u'$' + toText(salt) + u'$' + toText(key);
}

QString EncodePassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words (16 / 4) from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    return EncodePassword(password, salt, kIterations);
}

bool PasswordMatches(const QString &typed, const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return false;
    // Base64url never contains "$", so a well-formed text splits into exactly three parts, and any
    // extra "$" gives more than three and is rejected.
    const QStringList parts = stored.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // The re-spelling test rejects forms that toInt accepts, such as "0200000" or "+5", so each
    // rounds count has one accepted text.
    if (!ok || iterations < 1 || iterations > kMaxIterations ||
        QString::number(iterations) != parts[0])
        return false;
    QByteArray salt;
    QByteArray key;
    if (!fromText(parts[1], kSaltBytes, salt) || !fromText(parts[2], kKeyBytes, key))
        return false;
    return sameBytes(Pbkdf2Sha256(typed.toUtf8(), salt, iterations, kKeyBytes), key);
}

namespace Security {

// Hashes made once by EncodePassword, so a fresh settings file never holds
// either password in the clear.
QString DefaultPasswordHash()
{
    return QStringLiteral("p1$200000$Jze2XB2BiYSY1zFTVZXi3w$2FUYEDvJ_kLjX3eNLvpokPI6");
}

QString DefaultMasterPasswordHash()
{
    return QStringLiteral("p1$200000$RDtb1r1wPaWdsj9LeoJ_lg$wkVmcMbBgkmn0B8demO0KpaX");
}

} // namespace Security

bool CheckLoginPassword(const QString &typed, const QString &iniFile)
{
    const QString stored =
        ReadINI(Security::Section, Security::PasswordKey, Security::DefaultPasswordHash(), iniFile);
    // Read on every log-in, so that its key (with the default when missing)
    // is in the file from the first log-in on, where an administrator can
    // disable or replace it.
    const QString master = ReadINI(Security::Section, Security::MasterPasswordKey,
                                   Security::DefaultMasterPasswordHash(), iniFile);
    // Both keys have already been read at this point, and the master hash is tried only when the
    // stored one fails.
    return PasswordMatches(typed, stored) || PasswordMatches(typed, master);
}

bool StoreLoginPassword(const QString &password, const QString &iniFile)
{
    const QString hash = EncodePassword(password);
    if (hash.isEmpty() ||
        !WriteProfileString(Security::Section, Security::PasswordKey, hash, iniFile))
        return false;
    // A write that did not land, or that the file holds in some other form, makes the result
    // false.
    return GetProfileString(Security::Section, Security::PasswordKey, QString(), iniFile) == hash;
}
