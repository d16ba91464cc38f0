/*
 * Checks the password hashing behind the login settings. It compares a PBKDF2-HMAC-SHA256 routine
 * against fixed known keys, and it tests the text form that EncodePassword writes and
 * PasswordMatches parses. It also follows a password through StoreLoginPassword and
 * CheckLoginPassword into a settings file. Stored texts take the form p1$rounds$salt$key, with the
 * salt and key in unpadded base64url. PasswordMatches reads the round count back from the text,
 * not from a constant. The foreign-text rows each alter one part of a good hash, so each refusal
 * points at a single parsing rule.
 */
#include "ini_file.h"
#include "passwords.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a password, a salt, a round count and the expected key in hex; the length of
    // the hex text sets the key length the routine is asked for.
    void pbkdf2KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("keyHex");
        QTest::newRow("1") << QByteArray("password") << QByteArray("salt") << 1
                           << QByteArray("120fb6cffcf8b32c43e7225256c4f837"
                                         "a86548c92ccc35480805987cb70be17b");
        QTest::newRow("2") << QByteArray("password") << QByteArray("salt") << 2
                           << QByteArray("ae4d0c95af6b46d32d0adff928f06dd0"
                                         "2a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("4096") << QByteArray("password") << QByteArray("salt") << 4096
                              << QByteArray("c5e478d59288c841aa530db6845c4c8d"
                                            "962893a001ce4e11a4963873aa98134a");
        // RFC 7914, section 11: keys of two output blocks.
        QTest::newRow("RFC 7914, 1 round")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("RFC 7914, 80000 rounds")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        // A key longer than the hash block is hashed first.
        QTest::newRow("long key") << QByteArray(100, 'k') << QByteArray("NaCl") << 3
                                  << QByteArray();
    }
    void pbkdf2KnownAnswers()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, keyHex);
        // The 64-digit rows ask for 32 bytes and the 128-digit rows for 64 bytes, which is two
        // SHA-256 outputs; an empty row asks for 32 bytes and takes the other branch.
        const int length = keyHex.isEmpty() ? 32 : int(keyHex.size() / 2);
        const QByteArray key = Pbkdf2Sha256(password, salt, iterations, length);
        // With no known key, the row checks HMAC's rule for keys longer than SHA-256's 64-byte
        // block: the 100-byte password must give the same key as its own 32-byte digest.
        if (keyHex.isEmpty()) {
            // Same as a key given as its own hash.
            const QByteArray hashed =
                QCryptographicHash::hash(password, QCryptographicHash::Sha256);
            QCOMPARE(key, Pbkdf2Sha256(hashed, salt, iterations, 32));
        } else {
            QCOMPARE(key.toHex(), keyHex);
        }
    }

    // The second row puts blanks at both ends, INI separators, brackets and non-ASCII characters
    // into a password over 100 characters long, and none of it may reach the stored text.
    void hashFormFitsTheSettingsFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("numeral") << QString::number(Security::DefaultPasswordNumber);
        QTest::newRow("INI characters, non-Latin, long")
            << QString::fromUtf8(" a;b = c [x] p\xc3\xa4ss\xe2\x82\xac ") + QString(100, 'x');
    }
    void hashFormFitsTheSettingsFile()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString file = dir.filePath("s.ini");
        QVERIFY(StoreLoginPassword(password, file));
        // StoreLoginPassword writes the hash under Security/PW, and reading it back shows what the
        // file really holds.
        const QString hash = GetProfileString("Security", "PW", "", file);
        // The pattern below fixes 10 + 22 + 1 + 24 = 57 characters: the p1$200000$ prefix, a
        // 16-byte salt and an 18-byte key, both in base64url.
        QVERIFY(hash.size() <= 58);
        QVERIFY(QRegularExpression("^p1\\$200000\\$[A-Za-z0-9_-]{22}\\$[A-Za-z0-9_-]{24}$")
                    .match(hash)
                    .hasMatch());
        QVERIFY(!hash.contains(password));
        QVERIFY(PasswordMatches(password, hash));
        QVERIFY(!PasswordMatches(password + "x", hash));
        // A fresh salt every time.
        QVERIFY(StoreLoginPassword(password, file));
        // mid(10, 22) skips the 10-character prefix and takes just the salt, so a second store of
        // the same password must draw different salt bytes.
        QVERIFY(GetProfileString("Security", "PW", "", file).mid(10, 22) != hash.mid(10, 22));
    }

    // EncodePassword takes its salt and round count from the caller, and the rounds written into
    // the text are the ones PasswordMatches then uses.
    void roundsComeFromTheText()
    {
        const QByteArray salt(16, 'S');
        const QString few = EncodePassword("abc", salt, 3);
        QCOMPARE(few.left(5), QString("p1$3$"));
        QVERIFY(PasswordMatches("abc", few));
        QString more = few;
        // Position 3 is the round digit in p1$3$. Changing it to 4 derives a different key from
        // the same salt, so the match must fail.
        more.replace(3, 1, "4");
        QVERIFY(!PasswordMatches("abc", more));
        // The longest count still fits what ReadINI returns.
        QVERIFY(few.size() - 1 + 7 <= 59);
    }

    // The stored text is a fixed literal, so any change to the text form, the round count or the
    // salt decoding breaks the first check.
    void hashesStoredByEarlierBuildsStillVerify()
    {
        // Written into a settings file by the program before its hash came
        // from OpenSSL: same rounds, salt and key length, same text form.
        const QString password = QString::fromUtf8("Line 3 \xc3\xa4;x");
        const QString stored =
            QStringLiteral("p1$200000$igriecuELbpDDKc9M-DDmQ$0ZqnJbbN2XlBvv47Z_uVBIhA");
        QTemporaryDir dir;
        const QString file = dir.filePath("vk4410EV.ini");
        QVERIFY(WriteProfileString("Security", "PW", stored, file));
        QVERIFY(CheckLoginPassword(password, file));
        // The same password without its last two characters must be refused.
        QVERIFY(!CheckLoginPassword(QString::fromUtf8("Line 3 \xc3\xa4"), file));
        // The second password's default hash, written by the same build.
        QVERIFY(CheckLoginPassword("kwoz", file));
        // Re-encoding with the salt decoded from the stored text and 200000 rounds must reproduce
        // that text exactly, so encoding depends only on the password, salt and rounds.
        QCOMPARE(EncodePassword(password,
                                QByteArray::fromBase64("igriecuELbpDDKc9M-DDmQ",
                                                       QByteArray::Base64UrlEncoding |
                                                           QByteArray::OmitTrailingEquals),
                                200000),
                 stored);
    }

    // The default hashes are in the same stored form; these checks show they are case-sensitive
    // and that each default accepts only its own password.
    void defaultsAreHashes()
    {
        const QString numeral = QString::number(Security::DefaultPasswordNumber);
        QVERIFY(PasswordMatches(numeral, Security::DefaultPasswordHash()));
        QVERIFY(PasswordMatches("kwoz", Security::DefaultMasterPasswordHash()));
        QVERIFY(!PasswordMatches("KWOZ", Security::DefaultMasterPasswordHash()));
        QVERIFY(!PasswordMatches("kwoz", Security::DefaultPasswordHash()));
    }

    // Every row starts from good, a 3-round hash of abc with a fixed salt. It is verified to match
    // first, so each refusal comes from the one change made.
    void foreignTextsMatchNothing_data()
    {
        QTest::addColumn<QString>("stored");
        const QString good = EncodePassword("abc", QByteArray(16, 'S'), 3);
        QVERIFY(PasswordMatches("abc", good));
        QTest::newRow("empty") << "";
        QTest::newRow("the password itself") << "abc";
        QTest::newRow("cut") << good.left(good.size() - 3);
        QTest::newRow("other version") << QString(good).replace(0, 2, "p2");
        QTest::newRow("extra part") << good + "$x";
        QTest::newRow("no rounds") << QString(good).replace("$3$", "$$");
        QTest::newRow("zero rounds") << QString(good).replace("$3$", "$0$");
        // A leading zero is refused, so the round text must be the plain decimal form.
        QTest::newRow("rounds spelled otherwise") << QString(good).replace("$3$", "$03$");
        QTest::newRow("too many rounds") << QString(good).replace("$3$", "$10000000$");
        // '+' is outside the base64url alphabet.
        QTest::newRow("bad characters") << QString(good).replace(good.size() - 1, 1, "+");
        // The last-but-one key character is swapped between A and B, so it surely differs from the
        // original.
        QTest::newRow("key changed") << QString(good).replace(
            good.size() - 2, 1, good.at(good.size() - 2) == 'A' ? "B" : "A");
    }
    void foreignTextsMatchNothing()
    {
        QFETCH(QString, stored);
        // An empty password is tried too, so no malformed text may match it.
        QVERIFY(!PasswordMatches("abc", stored));
        QVERIFY(!PasswordMatches("", stored));
    }
};

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestPasswords)
#include "test_passwords.moc"
