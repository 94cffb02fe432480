/*
 * Tests how the list of recently opened files is written to History.dat, read back and shown in
 * its dialog. The recording tests call recordRecentFile with a fixed time and compare the file
 * byte for byte; the reading tests go the other way, from given bytes to rows. The dialog tests
 * build the form on a prepared file and click its buttons. All of them share one temporary folder
 * and one list of captured message boxes, which init() empties before each run, so no test depends
 * on what another left behind.
 */
#include "documents/recentfiles.h"
#include "documents/recently.h"
#include "platform/codec.h"
#include "platform/flatlook.h"
#include "platform/mdi.h"
#include "platform/seams.h"
#include "files.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

using documents::RecentFiles::RecordResult;

namespace {

// Gives expected file bytes in the code page the program currently uses, so a Japanese literal can
// be compared with what was written to disk.
QByteArray ansi(const char *utf8) { return platform::toAnsi(QString::fromUtf8(utf8)); }

// Times all fall in January 2026, so a test names only the day and the time of day.
QDateTime at(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute, second));
}

// Rows flattened to path, date, path, date...
QStringList flatten(const QList<documents::RecentFiles::HistoryRow> &rows)
{
    QStringList out;
    for (const documents::RecentFiles::HistoryRow &row : rows)
        out << row.path << row.date;
    return out;
}

// A file that cannot be opened gives a marker instead of an empty array, so a missing file, a
// folder or a forbidden file is never mistaken for an empty history.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Qt Test runs all test functions and data rows on one object, so the members outlive a single
// test and must be reset in init().
class RecentFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Requests in the order they were shown. A test checks that it is empty to prove that the user
    // was not disturbed.
    QList<platform::MessageRequest> messages;
    std::optional<platform::SeamsGuard> scripted; // message boxes record into messages

    // Only builds the path; the file exists once a test or the recorder creates it.
    QString history() const { return dir.filePath(QStringLiteral("History.dat")); }
    QString write(const QString &name, const QByteArray &bytes)
    {
        return testsupport::writeBytes(dir.filePath(name), bytes);
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // An earlier row may have left a file, a link or a folder under this name. QFile::remove
        // takes the first two, a link without touching its target, but not a folder, so the next
        // call deals with that.
        QFile::remove(history());
        QDir(history()).removeRecursively();
        messages.clear();
        // Starts from a copy of the current hooks and replaces just the message box, so the others
        // stay as they were. Answering at once also keeps a test from waiting for a click.
        platform::Seams seams = platform::seams();
        seams.messageBox = [this](QWidget *, const platform::MessageRequest &request) {
            messages << request;
            return platform::MsgResult::Ok;
        };
        scripted.emplace(std::move(seams));
    }
    void cleanup()
    {
        scripted.reset();
        // A failed check returns from the test at once and skips its own restoring. Without this
        // line a folder left read-only would stop the next init() from removing the history, and
        // the temporary folder from being deleted.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // ---- recording ----

    void openingPutsTheNewestFirst()
    {
        // The first call finds no file and reports Created; the later ones rewrite an existing
        // file and report Written.
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), QStringLiteral("C:\\web\\a.html"), at(2, 3, 4, 5)),
                 RecordResult::Created);
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), QStringLiteral("C:\\web\\b.html"), at(2, 13, 0, 9)),
                 RecordResult::Written);
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), QStringLiteral("C:\\web\\a.html"), at(12, 23, 59, 59)),
                 RecordResult::Written);
        // Recording a path again adds a second line and keeps the older one. Month and day have
        // two digits, but the hour has no leading zero: 3:04:05, not 03:04:05.
        QCOMPARE(contents(history()), QByteArray("C:\\web\\a.html,2026/01/12 23:59:59\r\n"
                                                 "C:\\web\\b.html,2026/01/02 13:00:09\r\n"
                                                 "C:\\web\\a.html,2026/01/02 3:04:05\r\n"));
    }

    void missingHistoryIsCreatedWithOneEntry()
    {
        QString error;
        // In CP932 the second byte of both ソ and 表 is 0x5C, the same as a backslash, so this path
        // fails if the bytes are treated as single characters.
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), QString::fromUtf8("/文書/ソース表.html"), at(2, 3, 4, 5), &error),
                 RecordResult::Created);
        QCOMPARE(contents(history()), ansi("/文書/ソース表.html,2026/01/02 3:04:05\r\n"));
    }

    void oldLinesAreKeptByteForByte_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("kept");
        // The rows pair the old file with what must follow the new entry. The content of a line is
        // never changed, but its end is: LF, a lone CR or no end at all becomes CR LF, so
        // "a,1\nb,2" comes out as two lines that both end in CR LF.
        const QByteArray japanese = ansi("C:\\表示\\ソース.html,2025/12/31 9:00:00\r\nD:\\予定①～.htm,2025/12/30 23:01:02\r\n");
        QTest::newRow("CP932 paths") << japanese << japanese;
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("last line without end") << QByteArray("a,1\r\nb,2") << QByteArray("a,1\r\nb,2\r\n");
        QTest::newRow("LF and lone CR ends") << QByteArray("a,1\nb,2\rc,3") << QByteArray("a,1\r\nb,2\r\nc,3\r\n");
        QTest::newRow("blank lines") << QByteArray("\r\na,1\r\n\r\n  \r\n") << QByteArray("\r\na,1\r\n\r\n  \r\n");
        QTest::newRow("odd lines") << QByteArray("no comma\r\n\"quoted,x\" junk,d\r\n,,,\r\n\t x , y \r\n")
                                   << QByteArray("no comma\r\n\"quoted,x\" junk,d\r\n,,,\r\n\t x , y \r\n");
        // The length is given because the data holds a NUL, where a plain C string would stop. It
        // counts 10 bytes: 1 and CR LF, then 5 and CR LF.
        QTest::newRow("bytes no code page knows") << QByteArray("\x81\r\n\xff\xfe,\x00\x82\r\n", 10)
                                                  << QByteArray("\x81\r\n\xff\xfe,\x00\x82\r\n", 10);
    }
    void oldLinesAreKeptByteForByte()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, kept);
        write(QStringLiteral("History.dat"), old);
        // An empty file that exists also gives Written; Created is kept for a file that was not
        // there.
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), QStringLiteral("/x.html"), at(2, 3, 4, 5)), RecordResult::Written);
        QCOMPARE(contents(history()), QByteArray("/x.html,2026/01/02 3:04:05\r\n") + kept);
    }

    void awkwardPathsAreQuotedAndReadBackWhole_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("line");
        // A comma, a quote or a leading blank puts the path in quotes, and quotes inside it are
        // doubled. The path /a,"b" therefore ends in three quotes: two for its own last quote and
        // one that closes the field.
        QTest::newRow("comma") << QStringLiteral("C:\\a,b\\x.html") << QByteArray("\"C:\\a,b\\x.html\",2026/01/02 3:04:05\r\n");
        QTest::newRow("quote") << QStringLiteral("/a\"b.html") << QByteArray("\"/a\"\"b.html\",2026/01/02 3:04:05\r\n");
        QTest::newRow("both, quote at the end") << QStringLiteral("/a,\"b\"") << QByteArray("\"/a,\"\"b\"\"\",2026/01/02 3:04:05\r\n");
        // The reader drops blanks before an unquoted field, so without quotes this path would come
        // back as x.html.
        QTest::newRow("leading blank") << QStringLiteral(" x.html") << QByteArray("\" x.html\",2026/01/02 3:04:05\r\n");
        QTest::newRow("Japanese with comma") << QString::fromUtf8("/表,ソ.html") << ansi("\"/表,ソ.html\",2026/01/02 3:04:05\r\n");
        QTest::newRow("plain stays unquoted") << QStringLiteral("/a b/c.html") << QByteArray("/a b/c.html,2026/01/02 3:04:05\r\n");
    }
    void awkwardPathsAreQuotedAndReadBackWhole()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, line);
        write(QStringLiteral("History.dat"), "/old.html,2025/01/01 0:00:00\r\n");
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), path, at(2, 3, 4, 5)), RecordResult::Written);
        QCOMPARE(contents(history()), line + "/old.html,2025/01/01 0:00:00\r\n");
        // Reading back through the real reader proves that the quoting and the parsing agree,
        // which the byte comparison alone cannot show.
        const documents::RecentFiles::HistoryRead read = documents::RecentFiles::readHistory(history());
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(flatten(read.rows), QStringList({path, QStringLiteral("2026/01/02 3:04:05"), QStringLiteral("/old.html"),
                                                  QStringLiteral("2025/01/01 0:00:00")}));
    }

    void pathsOneLineCannotHoldAreSkipped_data()
    {
        QTest::addColumn<QString>("path");
        // There is no text to list here, and in the next two rows the path would break over two
        // lines and be read back as two entries.
        QTest::newRow("empty") << QString();
        QTest::newRow("LF") << QStringLiteral("/a\nb.html");
        QTest::newRow("CR") << QStringLiteral("/a\rb.html");
        // CP932 cannot hold these: written as "?" they would read back as another path.
        QTest::newRow("emoji folder") << QString::fromUtf8("/home/u/\U0001F600/doc.htm");
        QTest::newRow("Hangul") << QString::fromUtf8("/home/u/한국/doc.htm");
        QTest::newRow("wave dash that reads back as the full-width tilde") << QString::fromUtf8("/a\u301Cb.htm");
        QTest::newRow("a character the text uses for file bytes") << QString::fromUtf8("/a\U0010FF41.htm");
        QTest::newRow("lone surrogate") << QString(QStringLiteral("/a") + QChar(0xD800) + QStringLiteral(".htm"));
    }
    void pathsOneLineCannotHoldAreSkipped()
    {
        QFETCH(QString, path);
        // The missing line end is deliberate: any rewrite would add CR LF to this line, so equal
        // bytes afterwards show that the file was not rewritten at all.
        const QByteArray old("/old.html,2025/01/01 0:00:00");
        write(QStringLiteral("History.dat"), old);
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), path, at(2, 3, 4, 5)), RecordResult::Skipped);
        QCOMPARE(contents(history()), old);
        // The wrapper counts a skipped path as success: it returns true and shows no warning, as
        // opening the document itself did not fail.
        QVERIFY(documents::RecentFiles::RecordRecentFile(nullptr, history(), path));
        QVERIFY(messages.isEmpty());
    }

    // The same paths in a code page that holds them are recorded and read back whole.
    void pathsTheCodePageHoldsAreRecorded()
    {
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        platform::reloadAnsiCodec();
        // The guard runs on every return, also after a failed check. The variable goes first and
        // the reload second, so that the codec is built again from the default and later tests get
        // CP932 back.
        const auto restore = qScopeGuard([] {
            qunsetenv("TAGLOOM_CODEPAGE");
            platform::reloadAnsiCodec();
        });
        const QStringList paths = {QString::fromUtf8("/home/u/\U0001F600/doc.htm"), QString::fromUtf8("/home/u/한국/doc.htm")};
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), paths[0], at(2, 3, 4, 5)), RecordResult::Created);
        QCOMPARE(documents::RecentFiles::recordRecentFile(history(), paths[1], at(2, 3, 4, 5)), RecordResult::Written);
        // The expected bytes come from toUtf8() and not from ansi(), so they do not depend on the
        // codec that is being tested.
        QCOMPARE(contents(history()), (paths[1] + ",2026/01/02 3:04:05\r\n" + paths[0] + ",2026/01/02 3:04:05\r\n").toUtf8());
        const documents::RecentFiles::HistoryRead read = documents::RecentFiles::readHistory(history());
        QVERIFY(read.ok);
        QCOMPARE(flatten(read.rows), QStringList({paths[1], "2026/01/02 3:04:05", paths[0], "2026/01/02 3:04:05"}));
    }

    void failuresLeaveTheHistoryAlone_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("expected");
        // Failed stands for a history that could not be read or created. RewriteFailed means that
        // the old text was read but the new text could not be put in its place, as in the two rows
        // that expect it.
        QTest::newRow("History.dat is a folder") << "folder" << int(RecordResult::Failed);
        QTest::newRow("no folder to create it in") << "no folder" << int(RecordResult::Failed);
        QTest::newRow("link into a place nobody may write") << "proc link" << int(RecordResult::RewriteFailed);
        QTest::newRow("read-only folder") << "read-only folder" << int(RecordResult::RewriteFailed);
        QTest::newRow("unreadable file") << "unreadable" << int(RecordResult::Failed);
    }
    void failuresLeaveTheHistoryAlone()
    {
        QFETCH(QString, situation);
        QFETCH(int, expected);
        const QByteArray old("/old.html,2025/01/01 0:00:00\r\n");
        QString path = history();
        QByteArray before;
        if (situation == "folder") {
            QVERIFY(QDir().mkpath(history()));
        } else if (situation == "no folder") {
            // The parent folder does not exist and must not be made up: the file is still
            // unreadable when the contents are compared at the end.
            path = dir.filePath(QStringLiteral("gone/History.dat"));
        } else if (situation == "proc link") {
            // Even root cannot create a file in /proc, so the rewrite must fail after the read.
            QFile probe(QStringLiteral("/proc/version"));
            if (!probe.open(QIODevice::ReadOnly))
                QSKIP("/proc/version cannot be read here");
            // The link can be read through but its target's folder takes no new file, which
            // separates the reading step from the writing step.
            QVERIFY(QFile::link(probe.fileName(), history()));
        } else {
            // Both remaining situations rely on permission bits, which root ignores, so they would
            // report success there.
            if (geteuid() == 0)
                QSKIP("root is not stopped by permissions");
            write(QStringLiteral("History.dat"), old);
        }
        // Must be read before the permissions change, otherwise the unreadable case would save the
        // marker and compare it with the real text later. For the folder and the missing folder
        // the marker is the right value both times.
        before = contents(path);
        if (situation == "read-only folder")
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        else if (situation == "unreadable")
            QVERIFY(QFile::setPermissions(history(), QFile::WriteOwner));

        QString error;
        QCOMPARE(int(documents::RecentFiles::recordRecentFile(path, QStringLiteral("/new.html"), at(2, 3, 4, 5), &error)), expected);
        QVERIFY(!error.isEmpty());
        // Only what this test changed is put back: chmod follows a link, and the link's target is not ours.
        if (situation == "read-only folder")
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (situation == "unreadable")
            QFile::setPermissions(history(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(contents(path), before);
        if (situation == "folder")
            QVERIFY(QFileInfo(history()).isDir());
        // A rewrite that failed must not leave a helper file behind. The filter matches names
        // containing ".History.dat" with the dot, so History.dat itself does not count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".History.dat")),
                 QStringList());
    }

    void wrapperStampsTheClockAndWarnsOnFailure()
    {
        // Copies the hooks that init() installed, so the message recorder stays active along with
        // the stopped clock.
        platform::Seams seams = platform::seams();
        seams.clock = [] { return at(9, 8, 7, 6); };
        // A local guard goes away at the end of the test, before cleanup() drops the outer one, so
        // the two are undone in reverse order.
        const platform::SeamsGuard stoppedClock(seams);
        QVERIFY(documents::RecentFiles::RecordRecentFile(nullptr, history(), QStringLiteral("/a.html")));
        QCOMPARE(contents(history()), QByteArray("/a.html,2026/01/09 8:07:06\r\n"));
        QVERIFY(messages.isEmpty());

        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        // A folder in place of the file makes the recording fail. The wrapper then returns false
        // and shows exactly one warning.
        QVERIFY(!documents::RecentFiles::RecordRecentFile(nullptr, folder, QStringLiteral("/a.html")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("履歴ファイルが見つかりません"));
        QCOMPARE(messages[0].icon, platform::MsgIcon::Warning);
        QCOMPARE(messages[0].buttons, platform::MsgButtons::Ok);
        QCOMPARE(messages[0].title, QStringLiteral("Tagloom"));
    }

    // ---- reading ----

    void readerTakesFieldsInPairs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty file") << QByteArray() << QStringList() << true;
        // Blank lines yield no fields, so they neither make a row nor upset the pairing.
        QTest::newRow("only blank lines") << QByteArray("\r\n \t\r\n\n") << QStringList() << true;
        QTest::newRow("CR LF") << QByteArray("/a,1\r\n/b,2\r\n") << QStringList({"/a", "1", "/b", "2"}) << true;
        QTest::newRow("LF") << QByteArray("/a,1\n/b,2\n") << QStringList({"/a", "1", "/b", "2"}) << true;
        QTest::newRow("lone CR") << QByteArray("/a,1\r/b,2\r") << QStringList({"/a", "1", "/b", "2"}) << true;
        QTest::newRow("no final line end") << QByteArray("/a,1\r\n/b,2") << QStringList({"/a", "1", "/b", "2"}) << true;
        QTest::newRow("blank lines between entries") << QByteArray("/a,1\r\n\r\n  \r\n/b,2\r\n\r\n")
                                                     << QStringList({"/a", "1", "/b", "2"}) << true;
        // An odd number of fields leaves the last path without a date. The row is still returned,
        // with an empty date, but the read is reported as failed.
        QTest::newRow("one-field last line") << QByteArray("/a,1\r\n/b\r\n") << QStringList({"/a", "1", "/b", ""}) << false;
        QTest::newRow("one field only") << QByteArray("/a") << QStringList({"/a", ""}) << false;
        QTest::newRow("blanks before fields") << QByteArray("  /a,\t 1\r\n\t\"/b\", 2\r\n")
                                              << QStringList({"/a", "1", "/b", "2"}) << true;
        QTest::newRow("trailing blanks kept") << QByteArray("/a ,1 \r\n") << QStringList({"/a ", "1 "}) << true;
        // After /q come five quotes: two doubled pairs that stand for two quotes, and the one that
        // closes the field.
        QTest::newRow("quoted fields") << QByteArray("\"C:\\a,b\\x.html\",\"2026/01/02 3:04:05\"\r\n\"/q\"\"\"\"\",2\r\n")
                                       << QStringList({"C:\\a,b\\x.html", "2026/01/02 3:04:05", "/q\"\"", "2"}) << true;
        QTest::newRow("text after closing quote ignored") << QByteArray("\"/a\" junk\"x,1\r\n")
                                                          << QStringList({"/a", "1"}) << true;
        QTest::newRow("quote inside unquoted field") << QByteArray("/a\"b,1\r\n") << QStringList({"/a\"b", "1"}) << true;
        // The open quote swallows the comma, so the first line is the single field /a,b. With /c
        // and 3 that makes three fields: /a,b pairs with /c, and 3 is left without a partner.
        QTest::newRow("unclosed quote ends at line end") << QByteArray("\"/a,b\r\n/c,3\r\n")
                                                         << QStringList({"/a,b", "/c", "3", ""}) << false;
        QTest::newRow("empty date after comma") << QByteArray("/a,\r\n/b,2\r\n") << QStringList({"/a", "", "/b", "2"}) << true;
        // The comma opens a second field even though nothing follows, so the pair is complete.
        // Compare the file with just /a above, which fails.
        QTest::newRow("comma at file end") << QByteArray("/a,") << QStringList({"/a", ""}) << true;
        QTest::newRow("empty path") << QByteArray(",1\r\n") << QStringList({"", "1"}) << true;
        // Pairs are counted over the whole file, not per line: the five fields /a 1 x /b 2 become
        // /a with 1, x with /b, and 2 with nothing.
        QTest::newRow("three fields shift the pairs") << QByteArray("/a,1,x\r\n/b,2\r\n")
                                                      << QStringList({"/a", "1", "x", "/b", "2", ""}) << false;
        QTest::newRow("pairs across lines") << QByteArray("/a\r\n1\r\n") << QStringList({"/a", "1"}) << true;
        QTest::newRow("CP932") << ansi("C:\\表示\\ソース.html,2025/12/31 9:00:00\r\n")
                               << QStringList({QString::fromUtf8("C:\\表示\\ソース.html"), "2025/12/31 9:00:00"}) << true;
        // Both fields of the long line are dropped together, so /b still pairs with 3 and the read
        // counts as good.
        QTest::newRow("a line too long to be a path is skipped")
            << QByteArray("/a,1\r\n") + QByteArray(100 * 1024, 'x') + ",2\r\n/b,3"
            << QStringList({"/a", "1", "/b", "3"}) << true;
        // The path of 65534 characters plus ",4" makes exactly 65536 bytes before the line end,
        // the longest line these rows show as accepted.
        QTest::newRow("a line of 64 KB is still read") << QByteArray(64 * 1024 - 2, 'y') + ",4\r\n"
                                                       << QStringList({QString(64 * 1024 - 2, u'y'), "4"}) << true;
        // Eight bytes with a NUL inside, so the length is given again. The NUL stays in the path,
        // and the lone 0x81 must read as whatever fromAnsi makes of it.
        QTest::newRow("NUL and broken bytes") << QByteArray("/a\x00z,\x81\r\n", 8)
                                              << QStringList({QString::fromUtf8("/a\0z", 4), platform::fromAnsi("\x81")}) << true;
    }
    void readerTakesFieldsInPairs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(bool, ok);
        write(QStringLiteral("History.dat"), bytes);
        const documents::RecentFiles::HistoryRead read = documents::RecentFiles::readHistory(history());
        // The rows are compared before the result flag because a failed read still hands over what
        // it found.
        QCOMPARE(flatten(read.rows), rows);
        QCOMPARE(read.ok, ok);
        QCOMPARE(read.error.isEmpty(), ok);
    }

    void readerFailsWithoutAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << dir.filePath(QStringLiteral("none.dat"));
        QTest::newRow("folder") << dir.path();
        // An empty path has to fail like a missing file, with an error text and no rows.
        QTest::newRow("empty path") << QString();
    }
    void readerFailsWithoutAFile()
    {
        QFETCH(QString, path);
        const documents::RecentFiles::HistoryRead read = documents::RecentFiles::readHistory(path);
        QVERIFY(!read.ok);
        QVERIFY(!read.error.isEmpty());
        QVERIFY(read.rows.isEmpty());
    }

    // ---- the dialog ----

    void dialogListsTheHistory()
    {
        write(QStringLiteral("History.dat"), ansi("\"C:\\a,b\\x.html\",2026/01/02 3:04:05\r\n"
                                                  "C:\\表示\\ソース.html,2025/12/31 9:00:00\r\n"
                                                  "C:\\a.html,2025/12/30 23:01:02\r\n"));
        // The constructor itself reads the file and fills the list, so the result can be checked
        // without showing the form.
        documents::Recently form(history());
        QVERIFY(messages.isEmpty());
        QVERIFY(form.loadedOk());
        QCOMPARE(form.windowTitle(), QString::fromUtf8("最近使ったファイル"));
        QCOMPARE(form.ListView1->objectName(), QStringLiteral("ListView1"));
        QCOMPARE(form.Command1->objectName(), QStringLiteral("Command1"));
        QCOMPARE(form.Command2->objectName(), QStringLiteral("Command2"));
        QCOMPARE(form.Command1->text(), QString::fromUtf8("開く"));
        QCOMPARE(form.Command2->text(), QString::fromUtf8("閉じる"));
        // The flat look is tied to a good load: the test of an unreadable history expects the same
        // buttons without it.
        QVERIFY(platform::hasFlatLook(form.Command1));
        QVERIFY(platform::hasFlatLook(form.Command2));

        QTreeWidget *list = form.ListView1;
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(list->headerItem()->text(0), QString::fromUtf8("ファイル名"));
        QCOMPARE(list->headerItem()->text(1), QString::fromUtf8("更新日"));
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(list->columnWidth(0) > list->columnWidth(1));
        // The list has to end inside the form and above the buttons, so it covers neither of them.
        QVERIFY(list->geometry().right() < form.width() && list->geometry().bottom() < form.Command1->y());

        const QStringList expected{"C:\\a,b\\x.html", "2026/01/02 3:04:05", QString::fromUtf8("C:\\表示\\ソース.html"),
                                   "2025/12/31 9:00:00", "C:\\a.html", "2025/12/30 23:01:02"};
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0) << list->topLevelItem(i)->text(1);
        QCOMPARE(shown, expected);
    }

    void dialogWarnsWhenTheHistoryCannotBeRead_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("missing") << "missing" << QStringList();
        QTest::newRow("folder") << "folder" << QStringList();
        QTest::newRow("last line without a date") << "odd" << QStringList({"/a", "1", "/b", ""});
    }
    void dialogWarnsWhenTheHistoryCannotBeRead()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, rows);
        // The missing case needs no preparation, since init() has already removed the file.
        if (situation == "folder")
            QVERIFY(QDir().mkpath(history()));
        else if (situation == "odd")
            write(QStringLiteral("History.dat"), "/a,1\r\n/b\r\n");
        documents::Recently form(history());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("履歴ファイルが開けません。"));
        QCOMPARE(messages[0].icon, platform::MsgIcon::Warning);
        QCOMPARE(messages[0].buttons, platform::MsgButtons::Ok);
        QCOMPARE(messages[0].title, QStringLiteral("Tagloom"));
        QVERIFY(!form.loadedOk());
        QVERIFY(!platform::hasFlatLook(form.Command1));
        QVERIFY(!platform::hasFlatLook(form.Command2));
        QStringList shown;
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
            shown << form.ListView1->topLevelItem(i)->text(0) << form.ListView1->topLevelItem(i)->text(1);
        // A damaged file still shows the rows that could be read, in addition to the warning.
        QCOMPARE(shown, rows);
    }

    void openAsksOnlyForASelectedPath_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<QStringList>("emitted");
        QTest::newRow("nothing selected") << -1 << QStringList();
        // The signal carries the path without the quotes it has in the file.
        QTest::newRow("first row") << 0 << QStringList({"C:\\a,b\\x.html"});
        QTest::newRow("Japanese row") << 1 << QStringList({QString::fromUtf8("C:\\表示\\ソース.html")});
        // A row can be selected and still have nothing to open; the click must then stay silent.
        QTest::newRow("row with an empty path") << 2 << QStringList();
    }
    void openAsksOnlyForASelectedPath()
    {
        QFETCH(int, select);
        QFETCH(QStringList, emitted);
        write(QStringLiteral("History.dat"), ansi("\"C:\\a,b\\x.html\",2026/01/02 3:04:05\r\n"
                                                  "C:\\表示\\ソース.html,2025/12/31 9:00:00\r\n"
                                                  ",2025/12/30 23:01:02\r\n"));
        documents::Recently form(history());
        form.show();
        // A current row without a selection does not count.
        form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        // The current row remains the first one, so for the Japanese row the current and the
        // selected row differ, and a click that used the current row would give the wrong path.
        if (select >= 0)
            form.ListView1->topLevelItem(select)->setSelected(true);
        QSignalSpy spy(&form, &documents::Recently::openRequested);
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QStringList got;
        for (const QList<QVariant> &arguments : spy)
            got << arguments.at(0).toString();
        QCOMPARE(got, emitted);
        // Asking to open a file leaves the dialog on screen.
        QVERIFY(form.isVisible());
    }

    void closeShutsTheChildWindow()
    {
        write(QStringLiteral("History.dat"), "/a,1\r\n");
        QMdiArea area;
        area.resize(800, 600);
        // Made with new because closing the child window has to delete the form along with it,
        // which would be wrong for a local object.
        auto *form = new documents::Recently(history());
        QPointer<QMdiSubWindow> window = platform::addChildWindow(&area, form, platform::ChildKind::Dialog);
        QPointer<documents::Recently> alive(form);
        area.show();
        window->show();
        QTest::mouseClick(form->Command2, Qt::LeftButton);
        // The window may be deleted only once the event loop runs, so the check is repeated until
        // the pointer clears. After that the form must be gone too.
        QTRY_VERIFY(window.isNull());
        QVERIFY(alive.isNull());
    }

    void closeHidesAFormOfItsOwn()
    {
        write(QStringLiteral("History.dat"), "/a,1\r\n");
        // A form on the stack, without a child window around it: here closing may only hide it,
        // since deleting it would destroy a local object twice.
        documents::Recently form(history());
        form.show();
        QVERIFY(form.isVisible());
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }
};

// The .moc include below is needed because the class with Q_OBJECT is declared in a .cpp file and
// not in a header.
TAGLOOM_TEST(RecentFilesTest)
#include "tst_recent.moc"
