/*
 * Tests for the log-in and unseal-password window, the change-password window and the log-in menu.
 * Each test builds a Fixture whose settings file sits in a fresh temporary folder. It queues a
 * script for the modal window before the call that opens it. It then checks the window titles and
 * message texts recorded by the scripted dialogs, the Security keys of the settings file, and the
 * transport calls recorded on the link. Passwords are checked against hashes read from that file:
 * "PW" for the operators' password and "Master PW" for the second one.
 */
#include "frm_change_password.h"
#include "frm_login.h"
#include "ini_file.h"
#include "login_menu.h"
#include "passwords.h"
#include "scripted_bus.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Fixture : ScriptedBus {
    QTemporaryDir dir;

    // Each fixture starts with no settings file at all, which cancelDoesNothing and unsealWords
    // rely on when they check that none was created.
    Fixture() { state.IniFileName = dir.filePath("vk4410EV.ini"); }
    QByteArray file() const
    {
        QFile f(state.IniFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString key(const QString &k) const
    {
        return GetProfileString("Security", k, "<none>", state.IniFileName);
    }
    // Scripts the next modal window: type into its two boxes and press OK.
    template <class Fill> void nextWindow(Fill fill)
    {
        // Each call appends one script. The lambda copies fill, but the fills in these tests
        // capture locals by reference, so those locals must outlive the window. The script's
        // return value is whatever result the clicks inside fill left on the dialog.
        dialogs.dialogs << [fill](QDialog &d) {
            fill(d);
            return d.result();
        };
    }
};

void typeLogin(QDialog &d, const QString &uid, const QString &pw)
{
    // The queued window is assumed to be a frmLogin. OK is pressed with index 0, while
    // cancelDoesNothing presses index 1 to cancel.
    auto &login = static_cast<frmLogin &>(d);
    login.txtUID->setText(uid);
    login.txtPW->setText(pw);
    login.cmdOK_Click(0);
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void logIn_data()
    {
        // An empty "stored" means no password is set and no file exists before the log-in.
        QTest::addColumn<QString>("stored"); // "" = no settings file
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The rows show that both typed passwords are compared case-sensitively, and that the
        // built-in "kwoz" works with or without a stored password. The default numeral works only
        // while none is stored. A stored value containing ';' is taken whole, so "a;b" opens and
        // "a" does not.
        const QString numeral = QString::number(Security::DefaultPasswordNumber);
        QTest::newRow("built-in, no file") << ""
                                           << "kwoz" << true;
        QTest::newRow("default numeral, no file") << "" << numeral << true;
        QTest::newRow("built-in, other case") << ""
                                              << "Kwoz" << false;
        QTest::newRow("empty, no file") << ""
                                        << "" << false;
        QTest::newRow("stored password") << "Secret1"
                                         << "Secret1" << true;
        QTest::newRow("stored password, other case") << "Secret1"
                                                     << "secret1" << false;
        QTest::newRow("stored replaces the default") << "Secret1" << numeral << false;
        QTest::newRow("built-in beside a stored one") << "Secret1"
                                                      << "kwoz" << true;
        QTest::newRow("semicolon in stored password") << "a;b"
                                                      << "a;b" << true;
        QTest::newRow("semicolon, first part") << "a;b"
                                               << "a" << false;
    }
    void logIn()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Fixture f;
        if (!stored.isEmpty())
            QVERIFY(StoreLoginPassword(stored, f.state.IniFileName));
        frmLogin login(f.state, f.bus, f.dialogs);
        bool signalled = false;
        // Records whether loggedIn was emitted, so that acceptance is checked through the result,
        // the state and the signal alike.
        connect(&login, &frmLogin::loggedIn, this, [&] { signalled = true; });
        f.nextWindow([&](QDialog &d) { typeLogin(d, "op7", typed); });
        const int result = login.DoLogin();

        QCOMPARE(f.dialogs.dialogTitles, QStringList{"Log In"});
        QCOMPARE(result == QDialog::Accepted, accepted);
        QCOMPARE(f.state.LoggedIn, accepted);
        QCOMPARE(signalled, accepted);
        QCOMPARE(f.dialogs.messageTexts(),
                 accepted ? QStringList() : QStringList{"Incorrect Password"});
        // The user ID is written only on a successful log-in; a refusal leaves the key missing.
        QCOMPARE(f.key("UID"), accepted ? QString("op7") : QString("<none>"));
        // The second password is in the file from the first log-in on, for
        // an administrator to disable or replace.
        QCOMPARE(f.key("Master PW"), Security::DefaultMasterPasswordHash());
        // A refusal leaves the window open with what was typed.
        if (!accepted)
            QCOMPARE(login.txtPW->text(), typed);
        // Logging in never talks to the device link.
        QVERIFY(f.link.calls.isEmpty());
    }

    // Logging in with the default numeral and no file stores that numeral only as its hash under
    // "PW"; its digits never appear in the file.
    void firstLogInWritesTheDefaultAsAHash()
    {
        Fixture f;
        const QString numeral = QString::number(Security::DefaultPasswordNumber);
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) { typeLogin(d, "", numeral); });
        QCOMPARE(login.DoLogin(), int(QDialog::Accepted));
        const QString pw = f.key("PW");
        QCOMPARE(pw, Security::DefaultPasswordHash());
        QVERIFY(!f.file().contains(numeral.toLatin1()));
        // An empty user ID is written as it is.
        QCOMPARE(f.key("UID"), QString());
        // The empty UID line may be in the middle of the file or be its last line.
        QVERIFY(f.file().contains("\r\nUID=\r\n") || f.file().endsWith("UID=\r\n"));
    }

    void builtInPasswordIsASetting()
    {
        Fixture f;
        // The second password is replaced by the hash of "other", so the built-in "kwoz" no longer
        // matches it.
        QVERIFY(WriteProfileString("Security", "Master PW", EncodePassword("other"),
                                   f.state.IniFileName));
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) {
            // The first OK with "kwoz" is refused and the window stays open. The second OK with
            // "other" then succeeds, so exactly one refusal message is expected.
            typeLogin(d, "a", "kwoz");
            static_cast<frmLogin &>(d).txtPW->setText("other");
            static_cast<frmLogin &>(d).cmdOK_Click(0);
        });
        QCOMPARE(login.DoLogin(), int(QDialog::Accepted));
        QCOMPARE(f.dialogs.messageTexts(), QStringList{"Incorrect Password"});
        QVERIFY(!f.file().contains("kwoz"));
    }

    // What an administrator writes as "Master PW" with a text editor: a word
    // that is no hash disables it (and stays), an empty value brings the
    // default back, and the "PW" hash of a password set with Change Password,
    // copied over, makes that password the second one.
    void masterPasswordByHand_data()
    {
        QTest::addColumn<QString>("master"); // "<none>": no key; "<PW>": copied
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // An empty "kept" stands for the default hash, which a log-in writes back when the key is
        // missing or empty.
        QTest::addColumn<QString>("kept"); // "Master PW" afterwards; "" = the default
        QTest::newRow("missing: the default") << "<none>"
                                              << "kwoz" << true << "";
        QTest::newRow("empty: the default") << ""
                                            << "kwoz" << true << "";
        QTest::newRow("a word disables it") << "off"
                                            << "kwoz" << false << "off";
        QTest::newRow("a word is no password") << "off"
                                               << "off" << false << "off";
        QTest::newRow("a comment disables it") << "disabled ; by admin"
                                               << "kwoz" << false << "disabled ; by admin";
        QTest::newRow("copied hash: its password") << "<PW>"
                                                   << "Admin-7" << true << "<PW>";
        QTest::newRow("copied hash: the default gone") << "<PW>"
                                                       << "kwoz" << false << "<PW>";
    }
    void masterPasswordByHand()
    {
        QFETCH(QString, master);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, kept);
        Fixture f;
        QString copied;
        // StoreLoginPassword writes "Admin-7" as "PW". That hash is copied as the Master PW value
        // and as the expected result, before "PW" is overwritten with the operators' own password
        // below.
        if (master == "<PW>") {
            QVERIFY(StoreLoginPassword("Admin-7", f.state.IniFileName));
            copied = f.key("PW");
            master = copied;
            kept = copied;
        }
        // The operators' own password, set afterwards (few rounds: quick).
        QVERIFY(WriteProfileString("Security", "PW",
                                   EncodePassword("Operator1", QByteArray(16, 'S'), 3),
                                   f.state.IniFileName));
        // An empty master writes the key with an empty value, which is not the same as leaving it
        // out.
        if (master != "<none>")
            QVERIFY(WriteProfileString("Security", "Master PW", master, f.state.IniFileName));
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) { typeLogin(d, "admin", typed); });
        QCOMPARE(login.DoLogin() == QDialog::Accepted, accepted);
        // A word that is not a hash stays in the file untouched, while an empty or missing value
        // comes back as the default hash.
        QCOMPARE(f.key("Master PW"), kept.isEmpty() ? Security::DefaultMasterPasswordHash() : kept);
        // The operators' password works whatever the second one is.
        frmLogin again(f.state, f.bus, f.dialogs);
        // A fresh window on the same fixture shows that the "PW" hash is checked apart from
        // whatever the second password holds.
        f.nextWindow([&](QDialog &d) { typeLogin(d, "op", "Operator1"); });
        QCOMPARE(again.DoLogin(), int(QDialog::Accepted));
    }

    void clearTextInTheFileIsNoPassword()
    {
        // Only hashes are taken: a numeral left in the file opens nothing.
        Fixture f;
        const QString numeral = QString::number(Security::DefaultPasswordNumber);
        // The numeral is written in clear text where a hash belongs.
        QVERIFY(WriteProfileString("Security", "PW", numeral, f.state.IniFileName));
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) { typeLogin(d, "a", numeral); });
        QCOMPARE(login.DoLogin(), int(QDialog::Rejected));
        QVERIFY(!f.state.LoggedIn);
    }

    void cancelDoesNothing()
    {
        Fixture f;
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            l.txtPW->setText("kwoz");
            // Index 1 cancels. The window closes rejected and writes nothing, not even the user ID
            // or the second password, so no file appears.
            l.cmdOK_Click(1);
        });
        QCOMPARE(login.DoLogin(), int(QDialog::Rejected));
        QVERIFY(!f.state.LoggedIn);
        QVERIFY(!QFile::exists(f.state.IniFileName));
    }

    void menuLogInChangePasswordLogOff()
    {
        Fixture f;
        QWidget window;
        QAction logIn(&window);
        QAction change(&window);
        // The menu drives the two actions. Their texts toggle between log in and log off, and
        // Change Password is enabled only while logged in.
        LoginMenu menu(f.state, f.bus, f.dialogs, &logIn, &change, &window);
        QCOMPARE(logIn.text(), QString("&Log In"));
        QCOMPARE(change.text(), QString("&Change Password"));
        QVERIFY(!change.isEnabled());

        f.nextWindow([&](QDialog &d) { typeLogin(d, "op", "kwoz"); });
        menu.mnuLogIn_Click();
        QVERIFY(f.state.LoggedIn);
        QCOMPARE(logIn.text(), QString("&Log Off"));
        QVERIFY(change.isEnabled());

        // Empty entries and a confirmation that differs are refused, then the
        // third try is taken.
        f.nextWindow([&](QDialog &d) {
            auto &c = static_cast<frmChangePassword &>(d);
            QCOMPARE(c.txtPW[0]->echoMode(), QLineEdit::Password);
            QCOMPARE(c.txtPW[1]->echoMode(), QLineEdit::Password);
            // Empty entries are refused first. Then entries that differ only in case are refused,
            // which shows that the confirmation is compared case-sensitively.
            c.cmdOK_Click(0);
            c.txtPW[0]->setText("NewOne");
            c.txtPW[1]->setText("newone");
            c.cmdOK_Click(0);
            c.txtPW[1]->setText("NewOne");
            c.cmdOK_Click(0);
        });
        menu.mnuChangePassword_Click();
        QCOMPARE(f.dialogs.dialogTitles.last(), QString("Change Password"));
        QCOMPARE(f.dialogs.messageTexts(),
                 (QStringList{"Invalid Password Entry", "Invalid Password Entry",
                              "New Password Accepted"}));
        const QString pw = f.key("PW");
        // The new password is stored only as a hash that PasswordMatches accepts.
        QVERIFY(PasswordMatches("NewOne", pw));
        QVERIFY(!f.file().contains("NewOne"));

        menu.mnuLogIn_Click(); // log off: no question
        QVERIFY(!f.state.LoggedIn);
        QCOMPARE(logIn.text(), QString("&Log In"));
        QVERIFY(!change.isEnabled());
        // Logging off opened no window: only the log-in and change-password windows have been
        // shown.
        QCOMPARE(f.dialogs.dialogTitles.size(), 2);
        // Logging off leaves the last user ID in the file.
        QCOMPARE(f.key("UID"), QString("op"));

        f.nextWindow([&](QDialog &d) { typeLogin(d, "op2", "NewOne"); });
        // Logging in again works with the changed password and records the new user ID.
        menu.mnuLogIn_Click();
        QVERIFY(f.state.LoggedIn);
        QCOMPARE(f.key("UID"), QString("op2"));
    }

    void changePasswordReportsAFileThatCannotBeWritten()
    {
        Fixture f;
        // A folder where the file should be: the write cannot succeed.
        f.state.IniFileName = f.dir.path();
        frmChangePassword change(f.state, f.dialogs);
        change.txtPW[0]->setText("abc");
        change.txtPW[1]->setText("abc");
        // Both entries match, so only the write can fail. A message is shown and the window is not
        // accepted.
        change.cmdOK_Click(0);
        QCOMPARE(f.dialogs.messageTexts(), QStringList{"The new password could not be saved"});
        QVERIFY(change.result() != QDialog::Accepted);
    }

    void unsealWords_data()
    {
        // One OK is pressed for each pair of entries; an odd last entry would be ignored.
        QTest::addColumn<QStringList>("entries"); // pairs typed, one OK per pair
        QTest::addColumn<QStringList>("written"); // words reaching command 0x00
        // Valid words have one to four hex digits and reach the device as four upper-case digits,
        // so "5" becomes "0005". A bad first word sends nothing. A bad second word comes after the
        // first was already written, and a retry writes both words again.
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("closed");
        QTest::newRow("two words")
            << QStringList{"0414", "3672"} << QStringList{"0414", "3672"} << 0 << true;
        QTest::newRow("short words")
            << QStringList{"5", "abc"} << QStringList{"0005", "0ABC"} << 0 << true;
        QTest::newRow("bad first") << QStringList{"G1", "3672"} << QStringList{} << 1 << false;
        QTest::newRow("empty first") << QStringList{"", "3672"} << QStringList{} << 1 << false;
        QTest::newRow("five digits second")
            << QStringList{"0414", "36720"} << QStringList{"0414"} << 1 << false;
        QTest::newRow("second mended, first sent again")
            << QStringList{"0414", "36720", "0414", "3672"} << QStringList{"0414", "0414", "3672"}
            << 1 << true;
    }
    void unsealWords()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, written);
        QFETCH(int, messages);
        QFETCH(bool, closed);
        Fixture f;
        frmLogin login(f.state, f.bus, f.dialogs);
        f.nextWindow([&](QDialog &d) {
            auto &l = static_cast<frmLogin &>(d);
            // DoPassword turns the same window into the unseal-password mode, with both boxes
            // masked and the labels renamed.
            QVERIFY(l.passwordMode());
            QCOMPARE(l.txtUID->echoMode(), QLineEdit::Password);
            QCOMPARE(l.txtPW->echoMode(), QLineEdit::Password);
            QCOMPARE(l.lblGeneric[0]->text(), QString("Password 1"));
            QCOMPARE(l.lblGeneric[1]->text(), QString("Password 2"));
            for (int i = 0; i + 1 < entries.size(); i += 2) {
                l.txtUID->setText(entries[i]);
                l.txtPW->setText(entries[i + 1]);
                l.cmdOK_Click(0);
            }
        });
        const int result = login.DoPassword();
        QCOMPARE(f.dialogs.dialogTitles, QStringList{"Set Unseal Passwords"});
        QCOMPARE(result == QDialog::Accepted, closed);
        QStringList sent;
        // Every recorded call must be a word write to command 0x00. Its high and low bytes are
        // printed as two hex digits each, so high 0x04 and low 0x14 give "0414".
        for (const auto &c : f.link.calls) {
            QCOMPARE(c.kind, ScriptedTransport::WriteWord);
            QCOMPARE(c.command, quint8(0x00));
            sent << QString("%1%2")
                        .arg(c.high, 2, 16, QChar('0'))
                        .arg(c.low, 2, 16, QChar('0'))
                        .toUpper();
        }
        QCOMPARE(sent, written);
        // One message is expected for each refused pair of entries.
        QCOMPARE(f.dialogs.messageTexts(),
                 QStringList(messages, "Please enter a valid hex data word"));
        // The words are never kept anywhere.
        QVERIFY(!QFile::exists(f.state.IniFileName));
    }

    void modesSwitchCaptionsAndMasking()
    {
        Fixture f;
        // A new window starts in log-in mode. Each DoPassword or DoLogin call resets the title,
        // the labels and the masking for its own mode, so switching back restores the log-in look.
        frmLogin login(f.state, f.bus, f.dialogs);
        QCOMPARE(login.windowTitle(), QString("Log In"));
        QVERIFY(!login.passwordMode());
        QCOMPARE(login.txtUID->echoMode(), QLineEdit::Normal);
        login.DoPassword();
        QCOMPARE(login.windowTitle(), QString("Set Unseal Passwords"));
        login.DoLogin();
        QCOMPARE(login.windowTitle(), QString("Log In"));
        QCOMPARE(login.lblGeneric[0]->text(), QString("User ID"));
        QCOMPARE(login.lblGeneric[1]->text(), QString("Password"));
        QCOMPARE(login.txtUID->echoMode(), QLineEdit::Normal);
        QCOMPARE(login.txtPW->echoMode(), QLineEdit::Password);
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
