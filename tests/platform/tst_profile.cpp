/*
 * Tests reading and writing one key of an INI-style file through getPrivateProfileString and
 * writePrivateProfileString, mostly against exact bytes in CP932. Every test row gets a new
 * temporary folder and a reloaded codec, so rows share nothing on disk. Reading rows write a file
 * and compare the text that comes back; writing rows compare the whole file afterwards, so a
 * change to a byte outside the key's line shows up. Further tests cover cutting to a buffer size,
 * names that cannot be stored, symbolic links, locked folders and very large or random files. The
 * data functions hold the format's rules as named rows, and the test functions after them are
 * short.
 */
#include "platform/codec.h"
#include "platform/profile.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using platform::getPrivateProfileString;
using platform::writePrivateProfileString;

// The folder in m_dir lives for one test row: init makes it and cleanup deletes it. The helpers
// below work only between those two calls, so a data function must not call path().
class ProfileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Joins the name to the temporary folder, which is why the tests that need a truly empty path
    // pass QString() instead of going through here.
    QString path(const QString &name = QStringLiteral("set.ini")) const { return m_dir->filePath(name); }

    // The checks here return from this helper only, not from the test that called it. A failed
    // write is still recorded as a failure, but the caller goes on to its next line.
    void writeFile(const QString &file, const QByteArray &bytes) const
    {
        QFile out(file);
        QVERIFY2(out.open(QIODevice::WriteOnly), qPrintable(file));
        QCOMPARE(out.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives the same empty array as an empty file. Tests that must
    // tell the two apart ask QFile::exists as well.
    QByteArray readFile(const QString &file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Bytes of a literal, NULs included.
    template <qsizetype N> static QByteArray bytes(const char (&text)[N]) { return QByteArray(text, N - 1); }

    // The visible default "<default>" separates a key that was not found from one found with an
    // empty value, which gives "". The buffer size counts bytes with room for a closing NUL, so
    // 1024 lets 1023 bytes of text through.
    static QString read(const QString &section, const QString &key, const QString &file,
                        const QString &defaultValue = QStringLiteral("<default>"), int bufferSize = 1024)
    {
        return getPrivateProfileString(section, key, defaultValue, bufferSize, file);
    }

private slots:
    // Qt Test runs this before each test function and before each of its data rows.
    void init()
    {
        // The variable has to be cleared before the reload, since the reload is what makes a
        // change to it count. Without this pair, the UTF-8 set by
        // bufferCutKeepsMultiByteCharacters would carry over into the CP932 byte comparisons that
        // follow it.
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // Runs after a failed or skipped row too, so a test may leave its folder locked.
    void cleanup()
    {
        // writeFailsInReadOnlyFolder takes away the folder's write permission. It must be given
        // back before the reset below, because deleting the folder means removing the files in it.
        if (m_dir)
            QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }
    // init undoes the UTF-8 setting only when another row follows. This does the same after the
    // last one, so the process does not go on with the test's code page.
    void cleanupTestCase()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    // Each row is a whole file, the names asked for and the text expected. "<default>" as the
    // expected text means the lookup must find nothing, because it is the default that read()
    // passes.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray basic("[Main]\r\nWidth=640\r\n");
        QTest::newRow("exact names") << basic << "Main" << "Width" << "640";
        QTest::newRow("section in other case") << basic << "MAIN" << "Width" << "640";
        QTest::newRow("key in other case") << basic << "Main" << "wIDTH" << "640";
        QTest::newRow("missing key") << basic << "Main" << "Height" << "<default>";
        QTest::newRow("missing section") << basic << "Other" << "Width" << "<default>";
        QTest::newRow("empty file") << QByteArray() << "Main" << "Width" << "<default>";
        // The expected "" is not the default: a key with nothing after its equals sign counts as
        // found.
        QTest::newRow("empty value is found") << QByteArray("[s]\r\nk=\r\n") << "s" << "k" << "";
        QTest::newRow("caller's names trimmed") << basic << " Main\t" << "\tWidth " << "640";

        QTest::newRow("blanks around key and value") << QByteArray("[s]\r\n \t k \t=  \t v a l \t \r\n") << "s" << "k"
                                                    << "v a l";
        QTest::newRow("blanks before and inside header") << QByteArray("  \t[  s \t]\r\nk=1\r\n") << "s" << "k" << "1";
        QTest::newRow("text after header ignored") << QByteArray("[s] ; note\r\nk=1\r\n") << "s" << "k" << "1";
        // The name is "s", from the first closing bracket, and "t]" is dropped like any other text
        // after a header.
        QTest::newRow("header ends at first bracket") << QByteArray("[s]t]\r\nk=1\r\n") << "s" << "k" << "1";
        QTest::newRow("value split at first equals") << QByteArray("[s]\r\nk = a=b = c\r\n") << "s" << "k"
                                                    << "a=b = c";
        // Without a closing bracket the line is no header, so it is split at its equals sign like
        // any key line and the key is "[x".
        QTest::newRow("key with brackets not a header") << QByteArray("[s]\r\n[x=1\r\n") << "s" << "[x" << "1";

        QTest::newRow("double quotes stripped") << QByteArray("[s]\r\nk=\"  a b  \"\r\n") << "s" << "k" << "  a b  ";
        QTest::newRow("single quotes stripped") << QByteArray("[s]\r\nk='a'\r\n") << "s" << "k" << "a";
        QTest::newRow("quotes outside blanks stripped") << QByteArray("[s]\r\nk=  \"a\"  \r\n") << "s" << "k" << "a";
        // Of ""a"" only the outermost pair goes, which leaves "a" with its quotes still on.
        QTest::newRow("one pair only") << QByteArray("[s]\r\nk=\"\"a\"\"\r\n") << "s" << "k" << "\"a\"";
        QTest::newRow("empty quotes") << QByteArray("[s]\r\nk=\"\"\r\n") << "s" << "k" << "";
        QTest::newRow("mismatched quotes kept") << QByteArray("[s]\r\nk=\"a'\r\n") << "s" << "k" << "\"a'";
        // A single quote is both the first and the last character of the value, so stripping must
        // ask for at least two characters and not just compare the two ends.
        QTest::newRow("lone quote kept") << QByteArray("[s]\r\nk=\"\r\n") << "s" << "k" << "\"";
        QTest::newRow("opening quote only kept") << QByteArray("[s]\r\nk=\"a\r\n") << "s" << "k" << "\"a";
        QTest::newRow("inner quotes kept") << QByteArray("[s]\r\nk=a \"b\" c\r\n") << "s" << "k" << "a \"b\" c";

        QTest::newRow("first of repeated keys") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s" << "k" << "1";
        QTest::newRow("first of repeated sections")
            << QByteArray("[s]\r\nk=1\r\n[t]\r\nk=t\r\n[S]\r\nk=2\r\n") << "s" << "k" << "1";
        // The search ends with the first section of that name. It does not go on to the second
        // [s], even though k stands there. Writing follows the same rule and adds a new key to the
        // first section.
        QTest::newRow("key only in later duplicate section")
            << QByteArray("[s]\r\na=1\r\n[t]\r\n[s]\r\nk=2\r\n") << "s" << "k" << "<default>";
        QTest::newRow("key of another section") << QByteArray("[s]\r\na=1\r\n[t]\r\nk=2\r\n") << "s" << "k"
                                               << "<default>";
        QTest::newRow("keys before first section") << QByteArray("k=0\r\n[s]\r\n") << "s" << "k" << "<default>";
        QTest::newRow("lines without equals ignored")
            << QByteArray("[s]\r\nk\r\n; k is a comment\r\nk 1\r\n\r\nk=found\r\n") << "s" << "k" << "found";
        // A line that opens a bracket and never closes it does not end the section, so k below it
        // still belongs to s.
        QTest::newRow("odd bracket line keeps section") << QByteArray("[s]\r\n[broken\r\nk=1\r\n") << "s" << "k" << "1";

        QTest::newRow("CR LF") << QByteArray("[s]\r\nk=1\r\nj=2\r\n") << "s" << "j" << "2";
        QTest::newRow("LF") << QByteArray("[s]\nk=1\nj=2\n") << "s" << "j" << "2";
        QTest::newRow("mixed line ends") << QByteArray("[s]\nk=1\r\nj=2\n") << "s" << "j" << "2";
        QTest::newRow("no final line end") << QByteArray("[s]\r\nk=1\r\nj=2") << "s" << "j" << "2";
        QTest::newRow("stray CR at end of value") << QByteArray("[s]\r\nk=1\r\r\n") << "s" << "k" << "1";
        QTest::newRow("stray CR at end of file") << QByteArray("[s]\r\nk=1\r") << "s" << "k" << "1";
        QTest::newRow("header without line end") << QByteArray("[s]") << "s" << "k" << "<default>";

        // CP932 names: trail bytes that look like ASCII must neither fold nor end a section name.
        QTest::newRow("Japanese section and key")
            << platform::toAnsi(u"[設定]\r\n幅=６４０\r\n") << QStringLiteral("設定") << QStringLiteral("幅")
            << QStringLiteral("６４０");
        // The first character of the name is the bytes 83 5D, and 5D alone is a closing bracket. A
        // search byte by byte would end the name in the middle of that character, so the header
        // has to be read a character at a time.
        QTest::newRow("bracket as trail byte") << QByteArray("[\x83\x5d\x81\x5b\x83\x93]\r\nk=1\r\n")
                                              << QStringLiteral("ゾーン") << "k" << "1";
        // The two keys are 83 61 and 83 41, whose second bytes are the ASCII codes of "a" and "A".
        // Folding case by byte would make them equal and return the first line; the right answer
        // is the second. The next row swaps the lines to test the other direction.
        QTest::newRow("trail bytes not case folded")
            << QByteArray("[s]\r\n\x83\x61=lower trail\r\n\x83\x41=upper trail\r\n") << "s" << QStringLiteral("ア")
            << "upper trail";
        QTest::newRow("trail bytes not case folded, other way")
            << QByteArray("[s]\r\n\x83\x41=upper trail\r\n\x83\x61=lower trail\r\n") << "s"
            << platform::fromAnsi("\x83\x61") << "lower trail";
        QTest::newRow("backslash trail byte in value")
            << QByteArray("[s]\r\nk=\x83\x5c\x83\x74\x83\x67\r\n") << "s" << "k" << QStringLiteral("ソフト");

        // The bytes() helper keeps the NUL, where a plain QByteArray made from the literal would
        // stop at it. The expected text needs its length of 3 for the same reason.
        QTest::newRow("NUL bytes are ordinary") << bytes("[s]\r\nk=a\0b\r\n") << "s" << "k"
                                               << QString::fromLatin1("a\0b", 3);
    }
    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile(path(), file);
        QCOMPARE(read(section, key, path()), expected);
    }

    // A default is returned whatever keeps the file from being read: no file, no folder on the way
    // to it, a folder in its place, or no path at all.
    void missingFileGivesDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such file") << "none.ini";
        QTest::newRow("no such folder") << "none/set.ini";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("empty path") << "";
    }
    void missingFileGivesDefault()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        // path() would turn the empty name into a path inside the temporary folder, so the empty
        // row passes an empty string directly.
        const QString file = name.isEmpty() ? QString() : path(name);
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), file, QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        // Windows drops trailing blanks from the default, and cuts it to the buffer like a value.
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), file, QStringLiteral("  fallback \t ")),
                 QStringLiteral("  fallback"));
        // A buffer of 5 has room for 4 bytes and the NUL. Each of these characters takes 2 bytes,
        // so two fit and the third is dropped whole.
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), file, QStringLiteral("既定値"), 5),
                 QStringLiteral("既定"));
    }

    // The size counts bytes in the ANSI code page, one of them for the closing NUL, and a
    // character that does not fit is left out whole. The expected texts are worked out from that.
    void bufferCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("expected");

        const QString a600(600, QChar(u'あ'));
        // 1023 bytes hold 511 characters of 2 bytes, 1022 in all, and the last byte stays unused
        // because half a character must not be returned.
        QTest::newRow("600 double-byte in 1024") << a600 << 1024 << a600.left(511);
        // With one single-byte character in front, 1 + 511 * 2 is exactly 1023, so as many
        // double-byte characters fit as without it.
        QTest::newRow("odd start shifts the cut") << u'x' + a600 << 1024 << u'x' + a600.left(511);
        // Two single bytes in front leave room for 510 characters: 2 + 510 * 2 is 1022, and one
        // more would need 1024.
        QTest::newRow("even start fills the buffer") << "xy" + a600 << 1024 << "xy" + a600.left(510);
        QTest::newRow("ASCII to 1023 bytes") << QString(2000, u'a') << 1024 << QString(1023, u'a');
        QTest::newRow("exactly fits") << QString(1023, u'a') << 1024 << QString(1023, u'a');
        QTest::newRow("half-width katakana are single bytes") << QString(1500, QChar(u'ｱ')) << 1024
                                                              << QString(1023, QChar(u'ｱ'));
        // Size 3 leaves 2 bytes for text. The "a" takes one and the next character needs two, so
        // it is dropped; size 4 in the next row is just enough.
        QTest::newRow("double-byte does not fit the last byte") << QStringLiteral("aあ") << 3 << "a";
        QTest::newRow("double-byte fits") << QStringLiteral("aあ") << 4 << QStringLiteral("aあ");
        QTest::newRow("room for the NUL only") << "abc" << 1 << "";
        // Zero and negative sizes have no room even for the NUL and must give an empty text, not
        // an error or an uncut value.
        QTest::newRow("zero") << "abc" << 0 << "";
        QTest::newRow("negative") << "abc" << -5 << "";
        QTest::newRow("huge buffer") << "abc" << INT_MAX << "abc";
    }
    void bufferCut()
    {
        QFETCH(QString, value);
        QFETCH(int, bufferSize);
        QFETCH(QString, expected);
        writeFile(path(), platform::toAnsi(QStringLiteral("[s]\r\nk=") + value + QStringLiteral("\r\n")));
        const QString got = read(QStringLiteral("s"), QStringLiteral("k"), path(), QString(), bufferSize);
        // The lengths are compared first so that a wrong cut is reported as two numbers rather
        // than as two long strings that differ only at their ends.
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(got, expected);
    }

    void bufferCutKeepsMultiByteCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("expected");
        // In UTF-8 these kana take 3 bytes each. Size 6 leaves 5 bytes, enough for 1 + 3 but not
        // for 1 + 3 + 3; size 8 leaves exactly those 7.
        QTest::newRow("three-byte kana") << QStringLiteral("aあい") << 6 << QStringLiteral("aあ");
        QTest::newRow("three-byte kana fits") << QStringLiteral("aあい") << 8 << QStringLiteral("aあい");
        // A lone high surrogate would fit in three bytes; the pair needs four.
        QTest::newRow("surrogate pair kept whole") << QStringLiteral("a\U0001F600") << 5 << "a";
        QTest::newRow("surrogate pair fits") << QStringLiteral("a\U0001F600") << 6 << QStringLiteral("a\U0001F600");
    }
    // Calls the cutting function itself, with no file between. The variable is set before the
    // reload so that the reload picks it up, and init puts both back before the next row.
    void bufferCutKeepsMultiByteCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, bufferSize);
        QFETCH(QString, expected);
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        platform::reloadAnsiCodec();
        QCOMPARE(platform::fitProfileBuffer(text, bufferSize), expected);
    }

    void writeCreatesFile()
    {
        QVERIFY(writePrivateProfileString(QStringLiteral("Main"), QStringLiteral("Width"), QStringLiteral("640"),
                                          path()));
        QCOMPARE(readFile(path()), QByteArray("[Main]\r\nWidth=640\r\n"));
        // A new file is as readable as any other the user creates, not private like a temporary file.
        const mode_t mask = umask(0);
        // umask() returns the current mask only by setting another one, so the old mask is put
        // back at once, before anything else creates a file.
        umask(mask);
        const QFile::Permissions permissions = QFile::permissions(path());
        // The file must be readable by the group exactly when the mask lets it be. With a mask of
        // 022 the group's read bit is free and must be set; with 077 it must be clear. The next
        // line asks the same for others.
        QCOMPARE(bool(permissions & QFile::ReadGroup), !(mask & S_IRGRP));
        QCOMPARE(bool(permissions & QFile::ReadOther), !(mask & S_IROTH));
        // The second key joins the section that is already there, after its last key. The third
        // write names a section the file lacks, so its header is added at the end.
        QVERIFY(writePrivateProfileString(QStringLiteral("Main"), QStringLiteral("Height"), QStringLiteral("480"),
                                          path()));
        QVERIFY(writePrivateProfileString(QStringLiteral("Other"), QStringLiteral("On"), QStringLiteral("1"), path()));
        QCOMPARE(readFile(path()), QByteArray("[Main]\r\nWidth=640\r\nHeight=480\r\n[Other]\r\nOn=1\r\n"));
    }

    // Before and after are complete files. The rows show that a replaced line keeps its own line
    // end, that a new line is written with CR LF, and that nothing else in the file moves.
    void writeChangesOnlyTheKeyLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // The key's line is written anew as KEY=new, in the caller's spelling and without the old
        // blanks. The LF line ends, the comment, the odd line and the key of the same name in [B]
        // stay as they were.
        QTest::newRow("replace keeps every other byte")
            << QByteArray("; comment\r\n[A]\r\nfirst = 1\n\t key \t=  old value \r\n\r\nodd line\r\n[B]\nkey=b\n")
            << "a" << "KEY" << "new"
            << QByteArray("; comment\r\n[A]\r\nfirst = 1\nKEY=new\r\n\r\nodd line\r\n[B]\nkey=b\n");
        QTest::newRow("replace keeps LF") << QByteArray("[s]\nk=1\nj=2\n") << "s" << "k" << "x"
                                         << QByteArray("[s]\nk=x\nj=2\n");
        QTest::newRow("replace last line without line end") << QByteArray("[s]\r\nk=1") << "s" << "k" << "2"
                                                           << QByteArray("[s]\r\nk=2");
        // A CR with no LF after it is not part of the value, so it is kept behind the new value
        // just as a full line end would be.
        QTest::newRow("replace keeps stray CR") << QByteArray("[s]\r\nk=1\r") << "s" << "k" << "2"
                                               << QByteArray("[s]\r\nk=2\r");
        QTest::newRow("replace first of repeated keys") << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << "s" << "k" << "3"
                                                       << QByteArray("[s]\r\nk=3\r\nk=2\r\n");
        QTest::newRow("replace with empty value") << QByteArray("[s]\r\nk=1\r\n") << "s" << "k" << ""
                                                 << QByteArray("[s]\r\nk=\r\n");
        // Only "one" is stored. If the text after the break were written as well, it would become
        // a header and a key of its own in the file.
        QTest::newRow("value cut at line break") << QByteArray("[s]\r\nk=1\r\nj=2\r\n") << "s" << "k"
                                                << "one\r\n[evil]\r\nx=y" << QByteArray("[s]\r\nk=one\r\nj=2\r\n");
        QTest::newRow("value cut at lone LF") << QByteArray("[s]\r\nk=1\r\n") << "s" << "k" << "a\nb"
                                             << QByteArray("[s]\r\nk=a\r\n");
        QTest::newRow("value cut at lone CR") << QByteArray("[s]\r\nk=1\r\n") << "s" << "k" << "a\rb"
                                             << QByteArray("[s]\r\nk=a\r\n");

        // The new line goes right after the section's last key, not at the section's end. Blank
        // lines and comments that lead up to the next header therefore stay next to it.
        QTest::newRow("new key after last key, before blank lines")
            << QByteArray("[a]\r\nx=1\r\ny=2\r\n\r\n\r\n[b]\r\nz=3\r\n") << "A" << "k" << "v"
            << QByteArray("[a]\r\nx=1\r\ny=2\r\nk=v\r\n\r\n\r\n[b]\r\nz=3\r\n");
        QTest::newRow("new key before comment of next section")
            << QByteArray("[a]\r\nx=1\r\n; about b\r\n[b]\r\n") << "a" << "k" << "v"
            << QByteArray("[a]\r\nx=1\r\nk=v\r\n; about b\r\n[b]\r\n");
        QTest::newRow("new key in section without keys") << QByteArray("[a]\r\n\r\n[b]\r\n") << "a" << "k" << "v"
                                                        << QByteArray("[a]\r\nk=v\r\n\r\n[b]\r\n");
        // The added line ends in CR LF even where the rest of the file uses LF, and the existing
        // line ends are not converted.
        QTest::newRow("new key after LF line") << QByteArray("[a]\nx=1\n") << "a" << "k" << "v"
                                              << QByteArray("[a]\nx=1\nk=v\r\n");
        QTest::newRow("new key after last line without line end") << QByteArray("[a]\r\nx=1") << "a" << "k" << "v"
                                                                 << QByteArray("[a]\r\nx=1\r\nk=v\r\n");
        // The CR already there becomes half of the line end. Adding a whole CR LF after it would
        // leave CR CR LF.
        QTest::newRow("new key after last line with stray CR") << QByteArray("[a]\r\nx=1\r") << "a" << "k" << "v"
                                                              << QByteArray("[a]\r\nx=1\r\nk=v\r\n");
        QTest::newRow("new key after header ending the file") << QByteArray("[a]") << "a" << "k" << "v"
                                                             << QByteArray("[a]\r\nk=v\r\n");
        QTest::newRow("new key goes to first of repeated sections")
            << QByteArray("[s]\r\na=1\r\n[t]\r\n[s]\r\nk=1\r\n") << "s" << "k" << "2"
            << QByteArray("[s]\r\na=1\r\nk=2\r\n[t]\r\n[s]\r\nk=1\r\n");
        QTest::newRow("section keeps its spelling") << QByteArray("[SECTION]\r\n") << "section" << "k" << "v"
                                                   << QByteArray("[SECTION]\r\nk=v\r\n");
        QTest::newRow("names written trimmed") << QByteArray("[s]\r\n") << "  s " << " k\t" << "v"
                                              << QByteArray("[s]\r\nk=v\r\n");
        QTest::newRow("section named with bracket trail byte")
            << QByteArray("[\x83\x5d\x81\x5b\x83\x93]\r\nx=1\r\n") << QStringLiteral("ゾーン") << "k" << "v"
            << QByteArray("[\x83\x5d\x81\x5b\x83\x93]\r\nx=1\r\nk=v\r\n");

        QTest::newRow("new section appended") << QByteArray("[a]\r\nx=1\r\n") << "b" << "k" << "v"
                                             << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
        QTest::newRow("new section after missing line end") << QByteArray("[a]\r\nx=1") << "b" << "k" << "v"
                                                           << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
        QTest::newRow("new section after LF file") << QByteArray("[a]\nx=1\n") << "b" << "k" << "v"
                                                  << QByteArray("[a]\nx=1\n[b]\r\nk=v\r\n");
        QTest::newRow("new section after stray CR") << QByteArray("x=1\r") << "b" << "k" << "v"
                                                   << QByteArray("x=1\r\n[b]\r\nk=v\r\n");
        QTest::newRow("new section in empty file") << QByteArray() << "b" << "k" << "v"
                                                  << QByteArray("[b]\r\nk=v\r\n");
        // A key above the first header belongs to no section, so it is left alone and the value
        // goes into a new line under [s].
        QTest::newRow("keys before first section are not the section's") << QByteArray("k=1\r\n[s]\r\n") << "s"
                                                                          << "k" << "2"
                                                                          << QByteArray("k=1\r\n[s]\r\nk=2\r\n");
        // The bytes around the section are not all valid text in the code page, among them a lead
        // byte 81 just before a line end and another at the end of the file. They survive only if
        // the untouched parts are copied as bytes and not decoded and encoded again.
        QTest::newRow("binary bytes elsewhere kept")
            << bytes("\xff\xfe\0\x81\r\n[s]\r\nk=1\r\n\x81") << "s" << "k" << "2"
            << bytes("\xff\xfe\0\x81\r\n[s]\r\nk=2\r\n\x81");
    }
    void writeChangesOnlyTheKeyLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeFile(path(), before);
        QVERIFY(writePrivateProfileString(section, key, value, path()));
        QCOMPARE(readFile(path()), after);
        QString stored = value;
        // Repeats the cut at the first line break, whichever kind comes first:
        // "one\r\n[evil]\r\nx=y" becomes "one" at the CR, and the pass for LF then finds nothing.
        // None of the rows' values has outer blanks or quotes, which reading would strip and so
        // make this comparison fail.
        for (const char16_t lineBreak : {u'\r', u'\n'})
            stored.truncate(stored.indexOf(lineBreak) < 0 ? stored.size() : stored.indexOf(lineBreak));
        QCOMPARE(read(section, key, path()), stored);
    }

    // Names that could not be read back as given. A section "a]b" would read as "a", and a key
    // "a=b" would read as the key "a".
    void unstorableNamesLeaveFileAlone_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("bracket in section") << "a]b" << "k" << "v";
        QTest::newRow("line break in section") << "a\r\nb" << "k" << "v";
        QTest::newRow("equals in key") << "s" << "a=b" << "v";
        QTest::newRow("line break in key") << "s" << "a\nb" << "v";
        QTest::newRow("key reads as header") << "s" << "[x]" << "v";
        // The key "[x" can be stored with most values, but here the line would be "[x=y]", which
        // has a closing bracket and reads as a header. The check must therefore look at key and
        // value together.
        QTest::newRow("key and value read as header") << "s" << "[x" << "y]";
    }
    void unstorableNamesLeaveFileAlone()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[s]\r\nk=1\r\n");
        writeFile(path(), before);
        QVERIFY(!writePrivateProfileString(section, key, value, path()));
        QCOMPARE(readFile(path()), before);
        // The same call on a path with no file must fail before anything is created, so that a
        // refused name does not leave an empty file behind.
        QVERIFY(!writePrivateProfileString(section, key, value, path(QStringLiteral("new.ini"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("new.ini"))));
    }

    void japaneseRoundTrip()
    {
        const QString section = QStringLiteral("設定");
        const QString key = QStringLiteral("表示");   // 95 5C: a backslash trail byte
        const QString value = QStringLiteral("日本語の値～①ｶﾞ");
        QVERIFY(writePrivateProfileString(section, key, value, path()));
        // The backslash byte 5C inside the key must be written as it is, without escaping. The two
        // half-width characters at the end of the value take one byte each, B6 and DE.
        QCOMPARE(readFile(path()), QByteArray("[\x90\xdd\x92\xe8]\r\n\x95\x5c\x8e\xa6="
                                              "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x92\x6c\x81\x60\x87\x40\xb6\xde\r\n"));
        QCOMPARE(read(section, key, path()), value);
        // The key is looked up again by its double-byte name. If it were not recognised, the file
        // would hold two lines for it instead of one changed line.
        QVERIFY(writePrivateProfileString(section, key, QStringLiteral("二"), path()));
        QCOMPARE(readFile(path()), QByteArray("[\x90\xdd\x92\xe8]\r\n\x95\x5c\x8e\xa6=\x93\xf1\r\n"));
    }

    void writeFailsInReadOnlyFolder()
    {
        const QByteArray before("[s]\r\nk=old\r\n");
        writeFile(path(), before);
        // A file that may be written is written in place even in a locked folder: lock it too.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner));
        // The execute bit stays, because without it the file inside could not be opened at all and
        // the later reads would fail for the wrong reason.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not bind root, so the probe finds out whether the folder is really
        // locked. If a file can be created, the process has to be root, otherwise the test fails,
        // and the rest is skipped as it could prove nothing.
        QFile probe(path(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QVERIFY(geteuid() == 0);
            QSKIP("Running as root: a read-only folder still takes files.");
        }
        QVERIFY(!writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"), path()));
        QCOMPARE(readFile(path()), before);
        // Hidden files are listed too, so that a temporary file left behind by the failed write is
        // found even if its name starts with a dot.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.ini")});
        QVERIFY(!writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"),
                                           path(QStringLiteral("new.ini"))));
    }

    void writeFailsWhereNoFileCanBe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "none/set.ini";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("link loop") << "loop";
        QTest::newRow("ring of relative links") << "ring-a";
        QTest::newRow("41 links") << "chain0";
        QTest::newRow("empty path") << "";
    }
    // Every row builds the same folder with all the links in it, then tries one name. After the
    // failed write that folder must be as it was, with no new file and no link replaced by one.
    void writeFailsWhereNoFileCanBe()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(path(QStringLiteral("loop")), path(QStringLiteral("loop"))));
        QVERIFY(QFile::link(QStringLiteral("ring-b"), path(QStringLiteral("ring-a"))));
        QVERIFY(QFile::link(QStringLiteral("ring-a"), path(QStringLiteral("ring-b"))));
        // chain0 -> chain1 -> ... -> chain40 -> end.ini: one link more than the system follows.
        for (int i = 0; i <= 40; ++i)
            QVERIFY(QFile::link(i == 40 ? QStringLiteral("end.ini") : QStringLiteral("chain%1").arg(i + 1),
                                path(QStringLiteral("chain%1").arg(i))));
        const QString file = name.isEmpty() ? QString() : path(name);
        QVERIFY(!writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), file));
        QVERIFY(QFileInfo(path(QStringLiteral("folder"))).isDir());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("end.ini"))));
        // QDir lists links that lead nowhere only with the System flag. The folder itself is not
        // listed without a flag for folders, so every entry here must be one of the links made
        // above, and an ordinary file would be something the write left behind.
        for (const QFileInfo &entry : QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY2(entry.isSymLink(), qPrintable(entry.fileName()));
    }

    // Writing must change the file at the end of the links. Replacing the path it was given would
    // turn a link into a plain file and leave the real one with its old value.
    void writeThroughSymbolicLinks()
    {
        const QString real = path(QStringLiteral("real.ini"));
        writeFile(real, QByteArray("[s]\r\nk=1\r\n"));
        // An unusual mode, so that the check below can tell whether the written file kept it or
        // got the one a newly created file would have.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(QStringLiteral("real.ini"), path(QStringLiteral("first"))));
        QVERIFY(QFile::link(QStringLiteral("first"), path(QStringLiteral("second"))));
        QVERIFY(writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"),
                                          path(QStringLiteral("second"))));
        QVERIFY(QFileInfo(path(QStringLiteral("second"))).isSymLink());
        QVERIFY(QFileInfo(path(QStringLiteral("first"))).isSymLink());
        QCOMPARE(readFile(real), QByteArray("[s]\r\nk=2\r\n"));
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // QFile::permissions also reports what the current user may do, in flags of their own. The
        // mask leaves the nine owner, group and other bits, which can be compared exactly.
        QCOMPARE(QFile::permissions(real) & everyone, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), path(QStringLiteral("second"))), QStringLiteral("2"));

        // A dangling link gets its target created.
        QVERIFY(QFile::link(QStringLiteral("later.ini"), path(QStringLiteral("dangling"))));
        QVERIFY(writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("3"),
                                          path(QStringLiteral("dangling"))));
        QVERIFY(QFileInfo(path(QStringLiteral("dangling"))).isSymLink());
        QCOMPARE(readFile(path(QStringLiteral("later.ini"))), QByteArray("[s]\r\nk=3\r\n"));

        // A relative target counts from the link's folder, as the system sees it: "inner" is a
        // link to deep/inner, so "../up.ini" from inner/set.ini is deep/up.ini.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("deep/inner")));
        QVERIFY(QFile::link(QStringLiteral("deep/inner"), path(QStringLiteral("inner"))));
        QVERIFY(::symlink("../up.ini", QFile::encodeName(path(QStringLiteral("deep/inner/set.ini"))).constData()) == 0);
        QVERIFY(writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("4"),
                                          path(QStringLiteral("inner/set.ini"))));
        QCOMPARE(readFile(path(QStringLiteral("deep/up.ini"))), QByteArray("[s]\r\nk=4\r\n"));
        // Shortening inner/../up.ini as text would give up.ini in the top folder. A file there
        // would mean that the link "inner" was not followed before the step up.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("up.ini"))));
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), path(QStringLiteral("inner/set.ini"))),
                 QStringLiteral("4"));
    }

    void garbageReadsWithoutHarm_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");

        // The fixed seed gives the same bytes on every run, so a failure can be repeated and the
        // first row's expected default cannot change by chance.
        QRandomGenerator random(20240611);
        QByteArray binary(3 << 20, Qt::Uninitialized);
        for (char &c : binary)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << binary << "<default>";
        // The line feed in front ends whatever line the random bytes left open, so that the header
        // starts a line of its own.
        QTest::newRow("random bytes before the section") << binary + "\n[s]\r\nk=found\r\n" << "found";
        QTest::newRow("NUL bytes") << QByteArray(1 << 20, '\0') + "\n[s]\nk=found" << "found";
        // In "[s\x81]" the lead byte takes the bracket as its second byte, so that line does not
        // open section s. The value ends in a lead byte with nothing after it, and fromAnsi
        // supplies whatever such a half character decodes to.
        QTest::newRow("lead bytes everywhere") << QByteArray(1 << 20, '\x81') + "\n[s\x81]\n[s]\nk=found\x81" << platform::fromAnsi("found\x81");
        // The value is far longer than the default buffer of 1024 in read(), so 1023 single-byte
        // characters come back.
        QTest::newRow("1 MB value") << "[s]\r\nk=" + QByteArray(1 << 20, 'v') << QString(1023, u'v');
        QTest::newRow("1 MB header without end") << "[s]\r\n[" + QByteArray(1 << 20, 'x') + "\r\nk=found" << "found";
        QTest::newRow("1 MB of equals") << "[s]\r\n" + QByteArray(1 << 20, '=') + "\r\nk=found" << "found";
        QTest::newRow("1 MB of line ends") << "[s]\r\n" + QByteArray(1 << 20, '\n') + "k=found" << "found";
        QTest::newRow("1 MB of CRs") << "[s]\r\n" + QByteArray(1 << 20, '\r') + "k=found" << "found";
        // None of the 200000 names is "s" alone, though all begin with it, and each section has a
        // k of its own. A match on the beginning of a name would return one of those values.
        QByteArray sections;
        for (int i = 0; i < 200000; ++i)
            sections += "[s" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
        QTest::newRow("many sections") << sections + "[s]\r\nk=found\r\n" << "found";
        // All the keys stand in the right section ahead of k, so the lookup has to pass 400000
        // lines that do not match, each starting with the letter it seeks.
        QByteArray keys("[s]\r\n");
        for (int i = 0; i < 400000; ++i)
            keys += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        QTest::newRow("many keys") << keys + "k=found\r\n" << "found";
    }
    // After the first read, the same file is written twice. The first write replaces k, or adds
    // the section in the row that has none, and is read back; the second names a section that the
    // built rows do not contain, so it has to be added after whatever bytes end the file.
    void garbageReadsWithoutHarm()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        writeFile(path(), file);
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), path()), expected);
        QVERIFY(writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"), path()));
        QCOMPARE(read(QStringLiteral("s"), QStringLiteral("k"), path()), QStringLiteral("new"));
        QVERIFY(writePrivateProfileString(QStringLiteral("other"), QStringLiteral("k"), QStringLiteral("new"), path()));
    }
};

// The moc file included below holds the meta-object code for the class. It has to come after the
// class definition, because the class is declared in this source file and not in a header.
TAGLOOM_TEST(ProfileTest)
#include "tst_profile.moc"
