#pragma once

#include <QByteArray>
#include <QString>

// Operator passwords are kept only as salted, iterated hashes:
// "p1$" + rounds + "$" + salt + "$" + key, rounds in decimal, salt and key in
// unpadded base64url: at most 58 characters, so the text fits what ReadINI
// returns, and nothing the INI rules cut or change (no ";", "=", blanks or
// line ends).

// PBKDF2 with HMAC-SHA256, from OpenSSL; empty when it cannot be derived.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength);

// Hash of `password` with a fresh random salt.
QString EncodePassword(const QString &password);
// Hash of `password` with the given salt (16 bytes) and rounds; empty when
// the key cannot be derived.
QString EncodePassword(const QString &password, const QByteArray &salt, int iterations);

// True when `stored` is a hash made by EncodePassword of `typed`. Any other
// stored text (empty, cut, of an unknown form) matches nothing.
bool PasswordMatches(const QString &typed, const QString &stored);

// The stored log-in password "Security"/"PW" and the second password that is
// accepted beside it, "Security"/"Master PW", each with its default hash that
// ReadINI writes into a file that lacks the key.
namespace Security {
inline const QString Section = QStringLiteral("Security");
inline const QString PasswordKey = QStringLiteral("PW");
inline const QString MasterPasswordKey = QStringLiteral("Master PW");
inline const QString UserIdKey = QStringLiteral("UID");

// The default log-in password is the decimal text of this number.
constexpr quint16 DefaultPasswordNumber = 4410;

QString DefaultPasswordHash();
QString DefaultMasterPasswordHash();
} // namespace Security

// Log-in check: the typed text against "PW", then against "Master PW". Both
// keys are read on every check; reading a missing key writes its default hash
// into `iniFile`.
bool CheckLoginPassword(const QString &typed, const QString &iniFile);

// Stores the hash of `password` as "PW" and reads it back; false when the
// file does not hold it afterwards.
bool StoreLoginPassword(const QString &password, const QString &iniFile);
