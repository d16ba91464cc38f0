/*
 * Checks the INI reading and writing layer through Qt Test by writing raw bytes into a temporary
 * folder, calling the readers (GetProfileString, ReadINI, BatchIniReader, ProfileSnapshot,
 * GetProfileKeys) and the WriteProfileString family on them, and comparing the results and the
 * exact bytes left behind. Data-driven slots pair a _data method, which declares columns and adds
 * rows, with a body that fetches one row per run. The single QTemporaryDir lives as long as the
 * test object, so files from one slot or row stay for the next; slots that reuse a name therefore
 * remove or overwrite the file first. QTest calls init before every slot.
 */
#include "file_bytes.h"
#include "ini_file.h"
#include "read_ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <unistd.h>

class TestIni : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Puts every test file inside the shared temporary folder, so a name reused by two slots or
    // rows points at the same file.
    QString path(const QString &name) { return dir.filePath(name); }

private slots:
    // Runs before each slot; if the temporary folder could not be made, every slot fails here
    // instead of writing elsewhere.
    void init() { QVERIFY(dir.isValid()); }

    // Every reader of the layer skips an editor's UTF-8 byte-order mark, and
    // a run of them (a marked text pasted after another): the first section
    // is found.
    void byteOrderMarkIsNoPartOfTheFirstLine_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("marks");
        // Seven readers times three mark counts gives twenty-one rows, each named after its reader
        // and count.
        for (const char *r :
             {"GetProfileString", "ReadINI", "BatchIniReader file", "BatchIniReader text",
              "ProfileSnapshot text", "GetProfileKeys", "GetProfileKeysInText"})
            for (int marks : {1, 2, 3})
                QTest::addRow("%s, %d marks", r, marks) << r << marks;
    }
    void byteOrderMarkIsNoPartOfTheFirstLine()
    {
        QFETCH(QString, reader);
        QFETCH(int, marks);
        // With marks = 2 the file starts with six mark bytes, then "[System]"; a reader that
        // strips only one mark would see the rest glued to the section line.
        const QByteArray text =
            QByteArray("\xEF\xBB\xBF").repeated(marks) + "[System]\r\nAutotest Mode=True\r\n";
        const QString file = path("marked.ini");
        writeFile(file, text);
        const QString section = QStringLiteral("System");
        const QString key = QStringLiteral("Autotest Mode");
        QString value;
        // The two key listers have no value to return, so they score "True" only when the listed
        // keys join to exactly "Autotest Mode"; a mark left on the section name would give an
        // empty list and fail the compare.
        if (reader == "GetProfileString")
            value = GetProfileString(section, key, "none", file);
        else if (reader == "ReadINI")
            value = ReadINI(section, key, "none", file);
        else if (reader == "BatchIniReader file")
            value = BatchIniReader(file).read(section, key, "none");
        else if (reader == "BatchIniReader text")
            value = BatchIniReader(text).read(section, key, "none");
        else if (reader == "ProfileSnapshot text")
            value = ProfileSnapshot::FromText(text).getString(section, key, "none");
        else if (reader == "GetProfileKeys")
            value = GetProfileKeys(section, file).join(',') == key ? "True" : "";
        else
            value = GetProfileKeysInText(section, text).join(',') == key ? "True" : "";
        QCOMPARE(value, QStringLiteral("True"));
        QCOMPARE(readFile(file), text); // nothing written
    }

    // A write into a marked file changes what it changes in the same file
    // without the mark, and keeps the marks first, two of them too (its
    // section is no new one); it never adds one.
    void writesKeepTheMarkAndAddNone_data()
    {
        QTest::addColumn<int>("marks");
        QTest::newRow("one mark") << 1;
        QTest::newRow("two marks") << 2;
    }
    void writesKeepTheMarkAndAddNone()
    {
        QFETCH(int, marks);
        const QByteArray mark = QByteArray("\xEF\xBB\xBF").repeated(marks);
        const QByteArray text("[System]\r\nAutotest Mode=True\r\n[Other]\r\nA=1\r\n");
        // The lowercase "system" entry must land in the existing [System] section, and "Last"
        // names a section the file lacks, so the batch both edits and appends.
        const QList<ProfileEntry> entries = {
            {"System", "Autotest Mode", "False"}, {"system", "New", "1"}, {"Last", "B", "2"}};
        writeFile(path("plain.ini"), text);
        writeFile(path("marked.ini"), mark + text);
        QVERIFY(WriteProfileStrings(entries, path("plain.ini")));
        QVERIFY(WriteProfileStrings(entries, path("marked.ini")));
        const QByteArray plain = readFile(path("plain.ini"));
        // Writing the unmarked copy adds no mark, so the marked result can be checked as mark plus
        // this.
        QVERIFY(!plain.startsWith("\xEF\xBB\xBF"));
        // A single [System] header proves the lowercase "system" entry joined the existing section
        // instead of starting a new one.
        QCOMPARE(plain.count("[System]"), 1);
        // The marked file must end up byte for byte as the plain one with the same marks in front:
        // the marks move nothing and are neither dropped nor doubled.
        QCOMPARE(readFile(path("marked.ini")), mark + plain);
        QByteArray inMemory = mark + text;
        // The in-memory writer edits the byte array in place and must give the same bytes as the
        // file writer.
        QVERIFY(WriteProfileStringsInText(inMemory, entries));
        QCOMPARE(inMemory, mark + plain);
        // A file that does not exist yet is written with no mark and CRLF line ends.
        QVERIFY(WriteProfileString("Fresh", "C", "3", path("new.ini")));
        QCOMPARE(readFile(path("new.ini")), QByteArray("[Fresh]\r\nC=3\r\n"));
    }

    // A marked file joined to the end of another leaves its mark at the start
    // of a line inside the file: the section or key on that line is found
    // by every reader, and written where it stands (no second section).
    void markStartingALineInsideTheFile_data()
    {
        QTest::addColumn<QByteArray>("head");   // the file's first bytes
        QTest::addColumn<QByteArray>("marks");  // before the [System] line
        QTest::addColumn<bool>("beforeTheKey"); // before the key's line too
        const QByteArray mark("\xEF\xBB\xBF");
        // The Latin-1 rows have an empty head, so the file carries no leading mark and the mark
        // inside is the only one.
        QTest::newRow("UTF-8, one mark") << mark << mark << false;
        QTest::newRow("UTF-8, two marks") << mark << mark + mark << false;
        QTest::newRow("UTF-8, before the key too") << mark << mark << true;
        QTest::newRow("Latin-1, one mark") << QByteArray() << mark << false;
        QTest::newRow("Latin-1, before the key too") << QByteArray() << mark << true;
    }
    void markStartingALineInsideTheFile()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, marks);
        QFETCH(bool, beforeTheKey);
        const QByteArray keyMark = beforeTheKey ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        // For "UTF-8, one mark" this gives mark, "[Other]\r\nA=1\r\n", mark, "[System]\r\nAutotest
        // Mode=True\r\n".
        const QByteArray text = head + "[Other]\r\nA=1\r\n" + marks + "[System]\r\n" + keyMark +
                                "Autotest Mode=True\r\n";
        const QString file = path("joined.ini");
        writeFile(file, text);
        // The file reader, the in-memory batch reader and the key lister each see through the mark
        // at the start of the inner section line and, when set, the key line.
        QCOMPARE(GetProfileString("System", "Autotest Mode", "none", file), QString("True"));
        QCOMPARE(BatchIniReader(text).read("System", "Autotest Mode", "none"), QString("True"));
        QCOMPARE(GetProfileKeysInText("System", text), QStringList{"Autotest Mode"});

        const QList<ProfileEntry> entries = {{"System", "Autotest Mode", "False"},
                                             {"System", "New", "1"}};
        // The expected result keeps every mark where it stood, replaces only the value and appends
        // New after the last key line of [System].
        const QByteArray after = head + "[Other]\r\nA=1\r\n" + marks + "[System]\r\n" + keyMark +
                                 "Autotest Mode=False\r\nNew=1\r\n";
        QVERIFY(WriteProfileStrings(entries, file));
        QCOMPARE(readFile(file), after);
        QByteArray inMemory = text;
        QVERIFY(WriteProfileStringsInText(inMemory, entries));
        QCOMPARE(inMemory, after);
    }

    void readIniValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row names a key in the file written below and the value ReadINI must return for it.
        QTest::newRow("plain") << "Plain"
                               << "abc";
        QTest::newRow("comment cut and trimmed") << "Delay"
                                                 << "0.07";
        QTest::newRow("comment only") << "Semi"
                                      << "";
        QTest::newRow("blanks kept by reader rules") << "Blanks"
                                                     << "12";
        QTest::newRow("blanks then comment") << "BlanksSemi"
                                             << "12";
        QTest::newRow("inner blanks kept") << "Inner"
                                           << "a b  c";
        QTest::newRow("key case") << "PLAIN"
                                  << "abc";
        QTest::newRow("equals in value") << "Eq"
                                         << "a=b";
        // The file holds 80 x's under Long; ReadINI returns only the first 59.
        QTest::newRow("long value cut to 59") << "Long" << QString(59, 'x');
        // LongSemi holds 70 y's and then ";z"; the semicolon lies past the 59th character, so the
        // cut alone gives 59 y's.
        QTest::newRow("semicolon after 59") << "LongSemi" << QString(59, 'y');
    }
    void readIniValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString file = path("values.ini");
        // Blanks around a value, a comment after ';', an '=' inside a value and over-long values
        // each sit on their own line of one [Sys] section.
        const QByteArray content = "[Sys]\r\nPlain=abc\r\nDelay=0.07 ; seconds\r\nSemi=;x\r\n"
                                   "Blanks=  12  \r\nBlanksSemi=  12  ;x\r\nInner=a b  c\r\n"
                                   "Eq=a=b\r\nLong=" +
                                   QByteArray(80, 'x') + "\r\nLongSemi=" + QByteArray(70, 'y') +
                                   ";z\r\n";
        writeFile(file, content);
        // The lowercase "sys" must find "[Sys]", and the key in the "key case" row is looked up in
        // capitals.
        QCOMPARE(ReadINI("sys", key, "dflt", file), value);
        QCOMPARE(readFile(file), content); // present keys never write
    }

    void missingKeyWritesDefault()
    {
        const QString file = path("missing.ini");
        writeFile(file, "[system]\r\nComm Port=1\r\n\r\n[Other]\r\nA=1\r\n");
        QCOMPARE(ReadINI("System", "Autotest Mode", "False", file), QString("False"));
        // The default goes in after the last key of [system], before its blank line, although the
        // section was asked for as "System".
        QCOMPARE(
            readFile(file),
            QByteArray("[system]\r\nComm Port=1\r\nAutotest Mode=False\r\n\r\n[Other]\r\nA=1\r\n"));
        // an empty default reads empty and leaves the file alone
        const QByteArray before = readFile(file);
        // An empty default returns an empty string and adds nothing to the file.
        QCOMPARE(ReadINI("System", "Nothing", "", file), QString());
        QCOMPARE(readFile(file), before);
    }

    // A key with a trailing blank is written once and found again.
    void keyWithTrailingBlank()
    {
        const QString file = path("blank.ini");
        QVERIFY(WriteProfileString("Logging", "@RateEmp ", "True", file));
        // The second write replaces the value on the same line; the key is kept with its trailing
        // blank, so no second line appears.
        QVERIFY(WriteProfileString("Logging", "@RateEmp ", "False", file));
        QCOMPARE(readFile(file), QByteArray("[Logging]\r\n@RateEmp =False\r\n"));
        QCOMPARE(GetProfileString("Logging", "@RateEmp ", "x", file), QString("False"));
        // ReadINI finds the key with its blank and returns the stored value, not its default, so
        // the file stays as it was.
        QCOMPARE(ReadINI("Logging", "@RateEmp ", "True", file), QString("False"));
        QCOMPARE(readFile(file), QByteArray("[Logging]\r\n@RateEmp =False\r\n"));
    }

    void emptyValueCountsAsMissing()
    {
        const QString file = path("empty.ini");
        writeFile(file, "[A]\r\nK=\r\n");
        // An empty value counts as missing: ReadINI returns the default and writes it onto the
        // existing K= line instead of adding another.
        QCOMPARE(ReadINI("A", "K", "5", file), QString("5"));
        QCOMPARE(readFile(file), QByteArray("[A]\r\nK=5\r\n"));
    }

    void missingFileIsCreated()
    {
        const QString file = dir.filePath("sub/folder/new.ini");
        // The folders sub and folder do not exist; reading with a default creates them and the
        // file.
        QCOMPARE(ReadINI("system", "Write Delay", "0.07", file), QString("0.07"));
        QCOMPARE(readFile(file), QByteArray("[system]\r\nWrite Delay=0.07\r\n"));
    }

    // One golden comparison: every kind of write, nothing else changed.
    void writerGolden()
    {
        const QString file = path("golden.ini");
        writeFile(file, "; top comment\r\n"
                        "[system]\r\n"
                        "Comm Port = 1\r\n"
                        "; keep me\r\n"
                        "Write Delay=0.07 ; serial wait\r\n"
                        "\r\n"
                        "[Logging]\r\n"
                        "Voltage=True\n" // a lone LF stays as it is
                        "[Empty]\r\n"
                        "[Last]\r\n"
                        "X=1"); // no line end at the end of the file
        // The section and key match in any case; the key keeps its spelling and blank ("Comm Port
        // "), and everything after '=' becomes the new value.
        QVERIFY(WriteProfileString("SYSTEM", "comm port", "11", file));
        // A new key goes after the section's last key line, so after the "; keep me" comment and
        // "Write Delay", and before the blank line.
        QVERIFY(WriteProfileString("system", "Autotest Mode", "False", file));
        // The line before the insertion ends in a lone LF that stays as it is, while the new line
        // gets CRLF.
        QVERIFY(WriteProfileString("logging", "Current", "False", file));
        // A section with no keys gets the new key right after its header.
        QVERIFY(WriteProfileString("Empty", "K", "v", file));
        // The file's last line had no line end; the writer adds CRLF to it before appending Y=2.
        QVERIFY(WriteProfileString("Last", "Y", "2", file));
        // An unknown section is appended at the end of the file with its key, and the inner blank
        // of the value is kept.
        QVERIFY(WriteProfileString("New Section", "Key", "va lue", file));
        const QByteArray golden = "; top comment\r\n"
                                  "[system]\r\n"
                                  "Comm Port =11\r\n"
                                  "; keep me\r\n"
                                  "Write Delay=0.07 ; serial wait\r\n"
                                  "Autotest Mode=False\r\n"
                                  "\r\n"
                                  "[Logging]\r\n"
                                  "Voltage=True\n"
                                  "Current=False\r\n"
                                  "[Empty]\r\n"
                                  "K=v\r\n"
                                  "[Last]\r\n"
                                  "X=1\r\n"
                                  "Y=2\r\n"
                                  "[New Section]\r\n"
                                  "Key=va lue\r\n";
        QCOMPARE(readFile(file), golden);
        QCOMPARE(GetProfileString("System", "COMM PORT", "", file), QString("11"));
        // Keys are listed in file order with the file's spelling, the newly written key last.
        QCOMPARE(GetProfileKeys("system", file),
                 QStringList({"Comm Port", "Write Delay", "Autotest Mode"}));
    }

    void writerRefusesLineBreaks_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row carries a CR or LF in the value, key or section, or an empty key or section;
        // every one must be refused.
        QTest::newRow("value LF") << "A"
                                  << "K"
                                  << "1\nB=2";
        QTest::newRow("value CR") << "A"
                                  << "K"
                                  << "1\rB=2";
        QTest::newRow("key") << "A"
                             << "K\r\n[X]"
                             << "1";
        QTest::newRow("section") << "A]\n[B"
                                 << "K"
                                 << "1";
        QTest::newRow("empty key") << "A"
                                   << ""
                                   << "1";
        QTest::newRow("empty section") << ""
                                       << "K"
                                       << "1";
    }
    void writerRefusesLineBreaks()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString file = path("refuse.ini");
        writeFile(file, "[A]\r\nK=0\r\n");
        // The write returns false and leaves the file byte for byte as it was.
        QVERIFY(!WriteProfileString(section, key, value, file));
        QCOMPARE(readFile(file), QByteArray("[A]\r\nK=0\r\n"));
    }

    // A batch ends the file exactly as the same writes one by one do.
    void batchEqualsSingleWrites()
    {
        // The start has no line end after X=1, so the first append has to add one.
        const QByteArray start = "[Logging]\r\nVoltage=True\r\n\r\n[Other]\r\nX=1";
        // The batch mixes a case-changed section, a new section used twice, and keys that differ
        // only by a trailing blank.
        const QList<ProfileEntry> entries = {{"Logging", "Voltage", "False"},
                                             {"Scanning", "Voltage", "True"},
                                             {"logging", "@RateEmp ", "True"},
                                             {"Scanning", "@RateEmp ", "False"},
                                             {"Logging", "@RateEmp", "False"}};
        const QString one = path("one.ini");
        const QString batch = path("batch.ini");
        writeFile(one, start);
        writeFile(batch, start);
        for (const ProfileEntry &e : entries)
            QVERIFY(WriteProfileString(e.section, e.key, e.value, one));
        QVERIFY(WriteProfileStrings(entries, batch));
        QCOMPARE(readFile(batch), readFile(one));
        QCOMPARE(GetProfileString("Logging", "@RateEmp", "", batch), QString("False"));
        // the same on the text in memory, and the keys read from it
        QByteArray text = start;
        QVERIFY(WriteProfileStringsInText(text, entries));
        QCOMPARE(text, readFile(one));
        // "none" names no section in the text; both listers must agree on it as well.
        for (const char *section : {"logging", "Scanning", "Other", "none"})
            QCOMPARE(GetProfileKeysInText(section, text), GetProfileKeys(section, one));
        // one bad entry: nothing written, and the reason names it
        QString error;
        // One bad entry makes the whole batch fail: the good entry before it is not written
        // either, and the error names the bad key.
        QVERIFY(!WriteProfileStrings({{"A", "K", "1"}, {"A", "K2", "x\ny"}}, batch, &error));
        QCOMPARE(readFile(batch), readFile(one));
        QCOMPARE(error, QString("the value of \"K2\" holds a line break"));
        error.clear();
        // The in-memory writer is all or nothing as well: the text is unchanged and the error text
        // is the same.
        QVERIFY(!WriteProfileStringsInText(text, {{"A", "K", "1"}, {"A", "K2", "x\ny"}}, &error));
        QCOMPARE(text, readFile(one));
        QCOMPARE(error, QString("the value of \"K2\" holds a line break"));
    }

    // Many keys read with one read of the file answer and write back their
    // defaults exactly as ReadINI key by key does.
    void batchReaderEqualsReadIniOneByOne_data()
    {
        QTest::addColumn<QByteArray>("start");
        // A null array marks the row with no file at all; the body checks isNull to skip writing
        // one.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("values, empties, comments")
            << QByteArray("[Fixed Values]\r\n39=09\r\n51=\r\n52= 7F ; kept\r\n\r\n"
                          "[Test Config]\r\nTest Mode=2;x\r\n");
        // Duplicate keys, sections repeated in other cases, a key with a blank before '=' and no
        // final line end.
        QTest::newRow("case, duplicates, no last line end")
            << QByteArray("[fixed values]\r\n39=1\r\n39=2\r\n[Other]\r\nA=1\r\n"
                          "[FIXED VALUES]\r\n51=3\r\n[Test Config]\r\nTEST MODE =4");
        // An 80-character value checks that the batch reader cuts it as ReadINI does.
        QTest::newRow("value longer than the buffer")
            << QByteArray("[Test Config]\r\nTest Mode=") + QByteArray(80, 'a') + "\r\n";
    }
    void batchReaderEqualsReadIniOneByOne()
    {
        QFETCH(QByteArray, start);
        struct Key {
            const char *section, *key, *def;
        };
        // The keys include empty defaults, which write nothing, and a section found in no row,
        // which must be created.
        const Key keys[] = {{"Fixed Values", "39", "AA"}, {"Fixed Values", "51", "BB"},
                            {"Fixed Values", "52", "CC"}, {"Test Config", "Test Mode", ""},
                            {"Fixed Values", "53", ""},   {"New Section", "K", "1"}};
        const QString one = path("one.tst");
        const QString batch = path("batch.tst");
        // Rows reuse these names, so files left by the row before are removed first.
        QFile::remove(one);
        QFile::remove(batch);
        if (!start.isNull()) {
            writeFile(one, start);
            writeFile(batch, start);
        }
        QStringList single, batched;
        for (const Key &k : keys)
            single << ReadINI(k.section, k.key, k.def, one);
        // The batch reader is built once on the file and then asked every key.
        BatchIniReader reader(batch);
        for (const Key &k : keys)
            batched << reader.read(k.section, k.key, k.def);
        // flush is called before comparing, so any defaults the batch reader collected reach the
        // file before the byte comparison.
        QVERIFY(reader.flush());
        QCOMPARE(batched, single);
        QCOMPARE(readFile(batch), readFile(one));
    }

    void latin1RoundTrip()
    {
        const QString file = path("latin.ini");
        // Characters up to U+00FF go into a file without a mark as one Latin-1 byte each.
        QVERIFY(WriteProfileString("A", "Name", QString::fromUtf8("M\u00fcller \u00b0C"), file));
        QCOMPARE(readFile(file), QByteArray("[A]\r\nName=M\xfcller \xb0"
                                            "C\r\n"));
        // Read back with section and key in other cases, the Latin-1 bytes decode to the original
        // string.
        QCOMPARE(GetProfileString("a", "name", "", file), QString::fromUtf8("M\u00fcller \u00b0C"));
    }

    // After a byte-order mark the file is UTF-8, when it is valid UTF-8:
    // names and values read as UTF-8 and writes go in as UTF-8, the mark kept.
    // A file without a mark, or one that is no valid UTF-8 after it, is
    // Latin-1 and written so, never under a mark.
    void textFormFollowsTheMark_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");     // [S] N as read
        QTest::addColumn<QByteArray>("after"); // the file after [S] "K\u00e9y" = "Zo\u00eb"
        const QByteArray mark("\xEF\xBB\xBF");
        QTest::newRow("UTF-8 with a mark")
            << mark + "[S]\r\nN=M\xC3\xBCller\r\n"
            << QString::fromUtf8("M\u00fcller")
            << mark + "[S]\r\nN=M\xC3\xBCller\r\nK\xC3\xA9y=Zo\xC3\xAB\r\n";
        QTest::newRow("UTF-8 with two marks")
            << mark + mark + "[S]\r\nN=M\xC3\xBCller\r\n"
            << QString::fromUtf8("M\u00fcller")
            << mark + mark + "[S]\r\nN=M\xC3\xBCller\r\nK\xC3\xA9y=Zo\xC3\xAB\r\n";
        // Without a mark the two bytes C3 BC read as two Latin-1 characters, and the new key and
        // value are written one byte per character.
        QTest::newRow("UTF-8 bytes without a mark are Latin-1")
            << QByteArray("[S]\r\nN=M\xC3\xBCller\r\n") << QString::fromUtf8("M\u00c3\u00bcller")
            << QByteArray("[S]\r\nN=M\xC3\xBCller\r\nK\xE9y=Zo\xEB\r\n");
        // The bytes after the mark are not valid UTF-8, so the file is read as Latin-1 and the
        // write leaves the mark out.
        QTest::newRow("Latin-1 under a mark: Latin-1, written without the mark")
            << mark + "[S]\r\nN=M\xFCller\r\n"
            << QString::fromUtf8("M\u00fcller")
            << QByteArray("[S]\r\nN=M\xFCller\r\nK\xE9y=Zo\xEB\r\n");
        // A mark inside a value is no mark of the file: it reads as the character U+FEFF and is
        // kept on write.
        QTest::newRow("a mark inside a UTF-8 value is kept")
            << mark + "[S]\r\nN=\xEF\xBB\xBFx\r\n"
            << QString(QChar(0xFEFF)) + "x"
            << mark + "[S]\r\nN=\xEF\xBB\xBFx\r\nK\xC3\xA9y=Zo\xC3\xAB\r\n";
    }
    void textFormFollowsTheMark()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        const QString f = path("form.ini");
        writeFile(f, file);
        // Every reader must decode N in the file's form, per row.
        QCOMPARE(GetProfileString("S", "N", "", f), name);
        QCOMPARE(ReadINI("S", "N", "", f), name);
        QCOMPARE(BatchIniReader(file).read("S", "N", ""), name);
        QCOMPARE(GetProfileKeysInText("S", file), QStringList{"N"});
        const QString key = QString::fromUtf8("K\u00e9y");
        const QString value = QString::fromUtf8("Zo\u00eb");
        QVERIFY(WriteProfileString("S", key, value, f));
        QCOMPARE(readFile(f), after);
        QByteArray inMemory = file;
        QVERIFY(WriteProfileStringsInText(inMemory, {{"S", key, value}}));
        QCOMPARE(inMemory, after);
        QCOMPARE(GetProfileString("s", key, "", f), value);
        // The listed key is the decoded name, after N in file order.
        QCOMPARE(GetProfileKeys("S", f), (QStringList{"N", key}));
    }

    // A character the file's text cannot hold is refused, never written as
    // other bytes: above U+00FF in a Latin-1 file (every new file is one),
    // half of a surrogate pair in any. A UTF-8 file takes every other one.
    void charactersTheFileCannotHold_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error"); // empty: written
        const QByteArray mark("\xEF\xBB\xBF");
        const QByteArray latin1("[S]\r\nN=M\xFCller\r\n");
        const QByteArray utf8 = mark + "[S]\r\nN=M\xC3\xBCller\r\n";
        const QString euro = QString::fromUtf8("\u20ac");
        const QString face = QString::fromUtf8("\U0001F600");
        QTest::newRow("euro sign into Latin-1")
            << latin1 << "N" << euro
            << "the value of \"N\" holds U+20AC, a character a Latin-1 file cannot hold";
        // The empty row writes no file, so the write creates a new file, which is Latin-1 and
        // cannot take the euro sign.
        QTest::newRow("euro sign into a new file")
            << QByteArray() << "N" << euro
            << "the value of \"N\" holds U+20AC, a character a Latin-1 file cannot hold";
        QTest::newRow("emoji key into Latin-1")
            << latin1 << face << "1"
            << "the key \"" + face + "\" holds U+1F600, a character a Latin-1 file cannot hold";
        // A lone high surrogate has no UTF-8 form, so even a UTF-8 file refuses it.
        QTest::newRow("half a pair into UTF-8")
            << utf8 << "N" << QString(QChar(0xD83D))
            << "the value of \"N\" holds U+D83D, a character a UTF-8 file cannot hold";
        QTest::newRow("euro sign into UTF-8") << utf8 << "N" << euro << "";
        QTest::newRow("emoji into UTF-8") << utf8 << "N" << face << "";
    }
    void charactersTheFileCannotHold()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, error);
        const QString f = path("hold.ini");
        // All rows share this name, so a file from an earlier row is removed before this one.
        QFile::remove(f);
        if (!file.isEmpty())
            writeFile(f, file);
        QString why;
        // Success must match an empty expected error, and the reason text must equal it exactly,
        // empty on success.
        QCOMPARE(WriteProfileStrings({{"S", key, value}}, f, &why), error.isEmpty());
        QCOMPARE(why, error);
        QByteArray inMemory = file;
        why.clear();
        QCOMPARE(WriteProfileStringsInText(inMemory, {{"S", key, value}}, &why), error.isEmpty());
        QCOMPARE(why, error);
        // On success the file and the in-memory text hold the same bytes; on failure both are as
        // they started.
        if (error.isEmpty()) {
            QCOMPARE(GetProfileString("S", key, "", f), value);
            QCOMPARE(readFile(f), inMemory);
        } else {
            QCOMPARE(readFile(f), file);
            QCOMPARE(inMemory, file);
        }
    }

    // What a reader gives back of a value is computed without a file: the
    // same as writing it and reading it, in a Latin-1 and a UTF-8 file.
    void readBackIsWhatTheReaderGives_data()
    {
        // Each value is written into a Latin-1 and a UTF-8 text; what the two read-back helpers
        // compute must equal what the readers then return.
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "abc";
        QTest::newRow("blanks and tabs around") << " \t abc \t";
        QTest::newRow("vertical tab and form feed") << "\v\fab\f";
        QTest::newRow("no-break space") << QString::fromUtf8("\u00a0ab\u00a0");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks only") << "   ";
        QTest::newRow("comment") << "12 ; x";
        QTest::newRow("comment only") << ";x";
        QTest::newRow("equals sign") << "a=b";
        QTest::newRow("brackets") << "[x]";
        QTest::newRow("80 characters") << QString(80, 'x');
        // Sixty y's put the semicolon past the 59-character cut, so the cut decides, not the
        // comment.
        QTest::newRow("; after 59") << QString(60, 'y') + ";z";
        QTest::newRow("blank at 59") << QString(58, 'y') + " z";
        QTest::newRow("Latin-1") << QString::fromLatin1("A\xe9\xff\xbb\x85");
        QTest::newRow("NUL") << QString(QChar(0)) + "a";
        QTest::newRow("line feed") << "a\nb";
        QTest::newRow("carriage return") << "a\rb";
    }
    void readBackIsWhatTheReaderGives()
    {
        QFETCH(QString, value);
        // The second start has a mark, so the same value is tried in a Latin-1 and a UTF-8 text.
        for (const QByteArray &start : {QByteArray("[S]\r\n"), QByteArray("\xEF\xBB\xBF[S]\r\n")}) {
            QByteArray text = start;
            // When the writer refuses a value, such as one with a line break, both read-back
            // helpers must return a null string.
            if (!WriteProfileStringsInText(text, {{"S", "K", value}})) {
                QVERIFY(ProfileValueReadBack(value).isNull());
                QVERIFY(IniValueReadBack(value).isNull());
                continue;
            }
            const QString raw = ProfileSnapshot::FromText(text).getString("S", "K", "");
            QCOMPARE(ProfileValueReadBack(value), raw);
            // The same must hold when 0 is passed as an extra argument to both the helper and
            // getString.
            QCOMPARE(ProfileValueReadBack(value, 0),
                     ProfileSnapshot::FromText(text).getString("S", "K", "", 0));
            // IniValueReadBack follows BatchIniReader's rules while ProfileValueReadBack follows
            // ProfileSnapshot's; the two may differ.
            QCOMPARE(IniValueReadBack(value), BatchIniReader(text).read("S", "K", ""));
        }
    }

    // A value cut at the reader's 59 characters loses a whole character
    // outside the first plane, never half of it.
    void cutKeepsSurrogatePairsWhole()
    {
        const QString face = QString::fromUtf8("\U0001F600");
        // The face takes two UTF-16 units, so 58 x's plus the pair reach 60 units; a 59-unit cut
        // would split the pair, so the whole face is dropped, leaving 58 x's.
        const QString value = QString(58, 'x') + face + "y";
        const QByteArray text = "\xEF\xBB\xBF[S]\r\nK=" + value.toUtf8() + "\r\n";
        QCOMPARE(BatchIniReader(text).read("S", "K", ""), QString(58, 'x'));
        QCOMPARE(ProfileValueReadBack(value), QString(58, 'x'));
        // With 57 x's the pair ends exactly at unit 59, so the face is kept and only y is cut.
        const QString early = QString(57, 'x') + face + "y";
        QCOMPARE(ProfileValueReadBack(early), QString(57, 'x') + face);
    }

    // Lookups in any order of sections, and in a copy of the snapshot,
    // answer as one lookup on a fresh read of the file does.
    void lookupsInAnyOrder()
    {
        // Sections [A] and [a] repeat in other cases, and [A] holds K and k, so the first match
        // decides each lookup.
        const QByteArray text = "[A]\r\nK=1\r\nk=5\r\n[b]\r\nK=2\r\n[C]\r\nk=3\r\n[a]\r\nK=4\r\n";
        const ProfileSnapshot snapshot = ProfileSnapshot::FromText(text);
        // Sections are asked for in mixed order and case, with repeats, a name with blanks and an
        // absent one.
        const QStringList sections = {"A", "b", "C", "a", "B", "c", "x", " A ", "x", "C", "A"};
        // Two passes repeat every lookup on the same snapshot and on a fresh copy, so no answer
        // may depend on lookups made before.
        for (int pass = 0; pass < 2; ++pass) {
            const ProfileSnapshot copy(snapshot);
            for (const QString &section : sections)
                for (const QString &key : QStringList{"K", "k", " K", "none"}) {
                    const QString one =
                        ProfileSnapshot::FromText(text).getString(section, key, "d");
                    QCOMPARE(snapshot.getString(section, key, "d"), one);
                    QCOMPARE(copy.getString(section, key, "d"), one);
                }
        }
        // "a" finds the first [A] and "k" matches K=1 before k=5, since both match in any case.
        QCOMPARE(snapshot.getString("a", "k", "d"), QString("1"));
        QCOMPARE(snapshot.getString("C", "K", "d"), QString("3"));
    }

    void firstSectionAndKeyWin()
    {
        const QString file = path("dup.ini");
        writeFile(file, "[A]\r\nK=1\r\nK=2\r\n[B]\r\nK=3\r\n[a]\r\nK=4\r\n");
        // The first K of the first [A] wins over K=2 and over [a]'s K=4.
        QCOMPARE(GetProfileString("A", "K", "", file), QString("1"));
        QVERIFY(WriteProfileString("A", "K", "9", file));
        // Only that first K changes; the duplicate and the later sections stay.
        QCOMPARE(readFile(file), QByteArray("[A]\r\nK=9\r\nK=2\r\n[B]\r\nK=3\r\n[a]\r\nK=4\r\n"));
    }

    void bareNameGoesToSettingsFolder()
    {
        const QString folder = dir.filePath("cfg");
        // With this variable set, a bare file name resolves into the given folder, which does not
        // exist yet.
        qputenv("VK4410_CONFIG_DIR", folder.toLocal8Bit());
        QCOMPARE(ResolveProfilePath("vk4410EV.ini"), folder + "/vk4410EV.ini");
        // A name that is already an absolute path is returned unchanged.
        QCOMPARE(ResolveProfilePath("/tmp/x.ini"), QString("/tmp/x.ini"));
        QCOMPARE(ReadINI("system", "Comm Port", "1", "vk4410EV.ini"), QString("1"));
        // Reading with a default created the folder and the file there.
        QVERIFY(QFile::exists(folder + "/vk4410EV.ini"));
        qunsetenv("VK4410_CONFIG_DIR");
        // Without the first variable, the settings folder is taken from XDG_CONFIG_HOME and,
        // without that, from .config under the home folder.
        qputenv("XDG_CONFIG_HOME", "/nonexistent-xdg");
        QCOMPARE(SettingsFolder(), QString("/nonexistent-xdg/vk4410EV"));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(SettingsFolder(), QDir::homePath() + "/.config/vk4410EV");
    }

    // The settings file holds password hashes: it is written for its owner
    // only, also when it was there before with wider permissions. Files named
    // with a folder (test plans, flash files) keep the usual permissions.
    void settingsFileIsTheOwnersOnly()
    {
        const QString folder = dir.filePath("private");
        qputenv("VK4410_CONFIG_DIR", folder.toLocal8Bit());
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Keeps only the nine owner, group and other bits, since QFile::permissions also reports
        // the current user's bits, which would spoil the compare.
        const auto mode = [](const QString &file) {
            return QFile::permissions(file) &
                   (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        };
        const QString settings = folder + "/vk4410EV.ini";
        QVERIFY(WriteProfileString("Security", "PW", "hash", "vk4410EV.ini"));
        QCOMPARE(mode(settings), ownerOnly);
        // ReadINI writing a default back makes the file too.
        QVERIFY(QFile::remove(settings));
        QCOMPARE(ReadINI("Security", "PW", "4410", "vk4410EV.ini"), QString("4410"));
        QCOMPARE(mode(settings), ownerOnly);

        const auto wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // The existing file is widened to be readable by group and others before the next write.
        QVERIFY(QFile::setPermissions(settings, wide));
        QVERIFY(WriteProfileString("Security", "UID", "op", "vk4410EV.ini"));
        QCOMPARE(mode(settings), ownerOnly);
        // The write narrowed the mode and kept the earlier PW line, adding UID after it.
        QCOMPARE(readFile(settings), QByteArray("[Security]\r\nPW=4410\r\nUID=op\r\n"));
        qunsetenv("VK4410_CONFIG_DIR");

        // A file named with a folder is written with its mode as it was.
        const QString plan = path("plan.tst");
        writeFile(plan, "[Device]\r\n");
        QVERIFY(QFile::setPermissions(plan, wide));
        QVERIFY(WriteProfileString("Device", "Name", "vk4410", plan));
        QCOMPARE(mode(plan), wide);
    }

    void unwritableFileIsIgnored()
    {
        // a folder where the file should be: the default still comes back
        const QString file = dir.filePath("isdir.ini");
        // A folder now stands at the file's path, so no write there can succeed.
        QVERIFY(QDir().mkpath(file));
        // ReadINI still returns its default although it cannot write it back.
        QCOMPARE(ReadINI("A", "K", "7", file), QString("7"));
        QVERIFY(!WriteProfileString("A", "K", "7", file));
        QString error;
        // The batch writer fails as well and fills in a reason.
        QVERIFY(!WriteProfileStrings({{"A", "K", "7"}}, file, &error));
        QVERIFY(!error.isEmpty());
    }

    // A settings file that is there but cannot be read is never replaced by
    // the one key written (nor by a default that ReadINI writes back).
    void unreadableFileIsLeftAsItWas()
    {
        // A separate folder is used, so its permissions can be changed without touching the shared
        // one.
        QTemporaryDir open;
        QVERIFY(open.isValid());
        QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
        const QString file = open.filePath("vk4410EV.ini");
        const QByteArray before = "[Security]\r\nPW=hash\r\n[system]\r\nComm Port=2\r\n";
        writeFile(file, before);
        // The file is write-only, so it exists but cannot be read.
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                                QFileDevice::WriteOther));
        // The owner of the file may read it whatever its mode when that is
        // the superuser: look at it as nobody instead.
        const bool root = geteuid() == 0;
        // setfsuid changes only the ID used for file access; it is set back right after the two
        // calls, before any check can end the slot early.
        if (root)
            setfsuid(65534);
        const bool written = WriteProfileString("system", "Comm Port", "1", file);
        const QString read = ReadINI("system", "Write Delay", "0.07", file);
        if (root)
            setfsuid(0);
        // The write was refused and ReadINI returned its default instead of replacing the
        // unreadable file.
        QVERIFY(!written);
        QCOMPARE(read, QString("0.07"));
        // Read permission is given back so the test can check that the bytes are unchanged.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readFile(file), before);
    }
};

// Runs every slot without a GUI application; the moc include supplies the Q_OBJECT code for a
// class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
