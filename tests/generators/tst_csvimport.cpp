/*
 * Drives the reading of a CSV file into the open document as an HTML table and checks the text,
 * the caption, the commands and the messages it leaves. A test starts the fixture's frame, queues
 * a path as the file dialog's answer and triggers ReadCSV. The import then works in slices from
 * the event loop, first making the table and then putting it in. Tests of the result wait for the
 * end with runImport; those that need to act halfway use startSlowImport, which shrinks the slices
 * until many turns of the event loop are needed.
 */
#include "app/childwindows.h"
#include "files.h"
#include "generators/csvimport.h"
#include "generators/csvtable.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "windowtest.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <sys/fsuid.h>
#include <unistd.h>

using testsupport::AppFixture;

namespace {

// The opening tag brings its own line end but the closing tag has none, so the text behind the
// insertion point follows directly on </TABLE>. An empty file gives just these two, 20 + 8 = 28
// characters.
const QString kStart = QStringLiteral("<TABLE border=\"1\">\r\n");
const QString kEnd = QStringLiteral("</TABLE>");

// Found by object name among the frame's children, so it needs a started frame; null when there is
// no such child.
generators::CsvImport *importOf(const AppFixture &f)
{
    return f.main()->findChild<generators::CsvImport *>(QStringLiteral("CsvImport"));
}

// Chooses path in the import's dialog and waits until the import is over.
void runImport(AppFixture &f, const QString &path)
{
    generators::CsvImport *import = importOf(f);
    QVERIFY(import);
    // The answer has to be queued before the command is triggered. With nothing queued the dialog
    // counts as cancelled, which dialog() relies on.
    f.fileAnswers.push_back(path);
    f.trigger("ReadCSV");
    // Runs the event loop while it waits, which is what lets the import go on. A failed check here
    // leaves only this helper; the calling test continues with its own checks.
    QTRY_VERIFY(!import->isRunning());
}

// An import that takes one line a turn, so that it is still running between events.
generators::CsvImport *startSlowImport(AppFixture &f, const QString &path)
{
    generators::CsvImport *import = importOf(f);
    // QVERIFY returns without a value, so it cannot be used in a function that returns a pointer.
    // The callers check for null instead.
    if (!import)
        return nullptr;
    import->setSliceBytes(1);
    import->setSliceMilliseconds(0);
    // The slice limits are set before the command is triggered, so that the first slice already
    // keeps to them.
    f.fileAnswers.push_back(path);
    f.trigger("ReadCSV");
    return import;
}

// manyLines(2) gives "a0,b" and "a1,b", each ended by CR LF. The number in the first field lets a
// test tell the first row from the last.
QByteArray manyLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "a" + QByteArray::number(i) + ",b\r\n";
    return bytes;
}

// A drop of files onto a widget, as a file manager makes it.
void dropOnto(QWidget *target, const QStringList &paths)
{
    // The events keep a pointer to this object and do not own it. It may live on the stack because
    // sendEvent returns only after the widget has handled the event.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // The enter event comes before the drop, the order a real drag has. Whether the widget accepts
    // either is not looked at here; the caller checks the document instead.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Actions that have to be off for as long as an import runs, and afterwards back in the state they
// had before it.
const char *const kDocumentCommands[] = {"New_Create", "html_New_Create", "Open", "Recent", "SaveAttachment",
                                         "Save", "Undo", "Redo", "ReadCSV", "Rakuraku_Serease", "Find"};

} // namespace

// Reading a CSV file as a table through the frame's menu.
class CsvImportTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // The frame is not made beforehand: each test calls f.start() itself, so it can write files
    // first or pass a page to open.
    CsvImportTest() : WindowTest(Frame::ByTest) {}

private slots:
    void dialog()
    {
        f.start();
        f.setEditor(QStringLiteral("text"), 2);
        const QString caption = f.main()->windowTitle();
        QVERIFY(f.action("ReadCSV")->isEnabled());
        f.trigger("ReadCSV");
        QCOMPARE(f.fileRequests.size(), 1);
        const platform::FileDialogRequest &r = f.fileRequests.first();
        QCOMPARE(r.kind, platform::FileDialogRequest::Open);
        QCOMPARE(r.filter, QStringLiteral("CSV(*.csv)|*.csv|すべて(*.*)|*.*"));
        QCOMPARE(r.filterIndex, 1);
        QCOMPARE(r.flags, 4096);
        // Cancelled: nothing changes.
        QVERIFY(!importOf(f)->isRunning());
        QCOMPARE(f.editorText(), QStringLiteral("text"));
        QCOMPARE(f.main()->windowTitle(), caption);
        QVERIFY(!f.editor()->isReadOnly());
    }

    // Each row pairs the bytes of a file with the exact table expected, line ends included.
    void shapes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("empty file") << QByteArray() << kStart + kEnd;
        // Two commas make three cells, so ",c," has an empty field on either side of c. An empty
        // field becomes &nbsp;, and rows may differ in their number of cells.
        QTest::newRow("a,b and ,c,") << QByteArray("a,b\r\n,c,\r\n")
                                     << kStart + "<TR>\r\n<TD>a</TD><TD>b</TD></TR>\r\n<TR>\r\n"
                                                 "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD></TR>\r\n" + kEnd;
        QTest::newRow(",,") << QByteArray(",,\r\n")
                            << kStart + "<TR>\r\n<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD></TR>\r\n" + kEnd;
        // Quotes have no meaning to the import: the comma between them splits the field, and each
        // half keeps its quote.
        QTest::newRow("quotes kept") << QByteArray("\"x,y\"\r\n")
                                     << kStart + "<TR>\r\n<TD>\"x</TD><TD>y\"</TD></TR>\r\n" + kEnd;
        QTest::newRow("blanks kept") << QByteArray("a , b\r\n")
                                     << kStart + "<TR>\r\n<TD>a </TD><TD> b</TD></TR>\r\n" + kEnd;
        // The end of the file closes the last line too, so b gets a row of its own.
        QTest::newRow("last line without end") << QByteArray("a\r\nb")
                                               << kStart + "<TR>\r\n<TD>a</TD></TR>\r\n<TR>\r\n<TD>b</TD></TR>\r\n" +
                                                      kEnd;
        // Fields go in as they are, without escaping, so markup in the CSV file stays markup in
        // the document.
        QTest::newRow("field a<b") << QByteArray("a<b\r\n") << kStart + "<TR>\r\n<TD>a<b</TD></TR>\r\n" + kEnd;
        // A line with nothing in it gives one truly empty cell, unlike the empty fields between
        // commas, which get &nbsp;.
        QTest::newRow("empty line") << QByteArray("\r\n") << kStart + "<TR>\r\n<TD></TD></TR>\r\n" + kEnd;
        QTest::newRow("LF ends") << QByteArray("a,b\nc\n")
                                 << kStart + "<TR>\r\n<TD>a</TD><TD>b</TD></TR>\r\n<TR>\r\n<TD>c</TD></TR>\r\n" + kEnd;
        QTest::newRow("CR ends") << QByteArray("a,b\rc")
                                 << kStart + "<TR>\r\n<TD>a</TD><TD>b</TD></TR>\r\n<TR>\r\n<TD>c</TD></TR>\r\n" + kEnd;
        // The second byte of 本 is 0x7B, which alone would be an ASCII brace, so the bytes have to
        // be decoded in pairs.
        QTest::newRow("CP932") << QByteArray("\x93\xfa\x96\x7b,\x8c\xea\r\n")
                               << kStart + "<TR>\r\n<TD>日本</TD><TD>語</TD></TR>\r\n" + kEnd;
        // However the box breaks so long a line for display, those breaks must not turn up in the
        // text it returns.
        QTest::newRow("a field of 30,000 characters, shown in rows")
            << QByteArray(30000, 'x') + ",b\r\n"
            << kStart + "<TR>\r\n<TD>" + QString(30000, QLatin1Char('x')) + "</TD><TD>b</TD></TR>\r\n" + kEnd;
        // The mark at the start selects UTF-8 and must not end up in the first cell.
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC,\xE8\xAA\x9E\r\n")
                                    << kStart + "<TR>\r\n<TD>日本</TD><TD>語</TD></TR>\r\n" + kEnd;
    }
    void shapes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, table);
        f.start();
        const QString path = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), file);
        // The selection stays in front of the table; what followed it comes after.
        f.setEditor(QStringLiteral("<abc>"), 1, 3);
        // Counted from after setEditor, so that only the import's own changes are seen. The whole
        // import has to report a single change, however many pieces it is put in with.
        int changes = 0;
        connect(f.editor(), &platform::TextBox::changed, this, [&changes] { ++changes; });
        runImport(f, path);
        QCOMPARE(f.editorText(), QStringLiteral("<abc") + table + QStringLiteral(">"));
        // The caret ends right behind the table with nothing selected. For the empty file that is
        // 4 for "<abc" plus 28, so 32, just in front of the ">".
        QCOMPARE(f.editor()->selStart(), 4 + int(table.size()));
        QCOMPARE(f.editor()->selLength(), 0);
        QCOMPARE(changes, 1);
        QVERIFY(!f.editor()->isReadOnly());
        QVERIFY(f.messages.isEmpty());
    }

    void pathCaptionAndDialogNameKept()
    {
        // Written before the start, because the frame opens with this page as its document.
        const QString page = testsupport::writeBytes(f.path(QStringLiteral("page.html")), "<P>\r\n");
        f.start(page);
        documents::Document &doc = f.main()->document();
        doc.setLastDialogFileName(page);
        const QString caption = f.main()->windowTitle();
        QCOMPARE(doc.path(), page);
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), "a,b\r\n");
        runImport(f, csv);
        QVERIFY(f.editorText().contains(QStringLiteral("<TD>a</TD><TD>b</TD>")));
        QCOMPARE(doc.path(), page);
        QCOMPARE(doc.lastDialogFileName(), page);
        QCOMPARE(f.main()->windowTitle(), caption);
        // Save As starts with the document's name, not the CSV file's.
        f.trigger("Save");
        // The first request was the import's and the second is this one. The only queued answer is
        // used up, so this dialog is cancelled and the document keeps its name.
        QCOMPARE(f.fileRequests.size(), 2);
        QCOMPARE(f.fileRequests.last().fileName, page);
        // The import's own dialog starts where it was last.
        f.trigger("ReadCSV");
        QCOMPARE(f.fileRequests.last().fileName, csv);
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing") << "missing.csv" << false;
        QTest::newRow("folder") << "folder.csv" << true;
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        f.start();
        const QString path = f.path(name);
        // A folder with a .csv name exists and yet cannot be read as a file, which is a different
        // failure from a missing path.
        if (folder)
            QVERIFY(QDir().mkpath(path));
        f.setEditor(QStringLiteral("keep"), 2, 1);
        const QString caption = f.main()->windowTitle();
        runImport(f, path);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.first().request.text.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(f.messages.first().request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.editorText(), QStringLiteral("keep"));
        QCOMPARE(f.main()->windowTitle(), caption);
        QVERIFY(!f.editor()->isReadOnly());
        // The failure has to release the document and turn the commands on again just as a
        // finished import does, or the user could not try another file.
        QVERIFY(!f.main()->document().isBusy());
        QVERIFY(f.action("Open")->isEnabled());
        QVERIFY(f.action("ReadCSV")->isEnabled());
    }

    void unreadableFileIsExplainedInJapanese_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason"); // the message's last line
        QTest::newRow("missing") << "missing" << QStringLiteral("ファイルまたはフォルダが見つかりません。");
        QTest::newRow("folder") << "folder" << QStringLiteral("フォルダです。");
        QTest::newRow("not allowed to read") << "locked" << QStringLiteral("読み込みが許可されていません。");
    }
    void unreadableFileIsExplainedInJapanese()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        f.start();
        const QString path = f.path(QStringLiteral("data.csv"));
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (obstacle == QLatin1String("locked")) {
            testsupport::writeBytes(path, "a,b\r\n");
            // No permission at all, not even for the owner. The file has to be written before
            // this.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        f.setEditor(QStringLiteral("keep"), 2, 1);
        {
            // Root reads every file; as nobody, for this thread's file access only, it may not.
            const bool asNobody = obstacle == QLatin1String("locked") && ::geteuid() == 0;
            if (asNobody)
                ::setfsuid(65534);
            // Gives root its file access back at the end of the block, before the checks and the
            // clean-up that follow.
            const auto back = qScopeGuard([asNobody] {
                if (asNobody)
                    ::setfsuid(0);
            });
            runImport(f, path);
        }
        QCOMPARE(f.messages.size(), 1);
        // The message has several lines: the first names the file and the last gives the reason.
        // What stands between them is left open here.
        const QStringList lines = f.messages.first().request.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("%1 を読み込めませんでした。").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(lines.last(), reason);
        QCOMPARE(f.editorText(), QStringLiteral("keep"));
    }

    void commandsOffWhileRunning()
    {
        f.start();
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), manyLines(300));
        const QString other = testsupport::writeBytes(f.path(QStringLiteral("other.html")), "other");
        f.setEditor(QStringLiteral("before"), 6);
        QPointer<platform::TextBox> editor = f.editor();
        // The states from before the import are kept, because the import has to restore each
        // command's own state and not simply turn them all on.
        QHash<QString, bool> enabled;
        for (const char *name : kDocumentCommands)
            enabled.insert(QLatin1String(name), f.action(QLatin1String(name))->isEnabled());
        const QString caption = f.main()->windowTitle();

        generators::CsvImport *import = startSlowImport(f, csv);
        QVERIFY(import);
        QVERIFY(import->isRunning());
        // One round of events is far too little for 300 lines at a line a turn, so the import is
        // still running for the checks below.
        QApplication::processEvents();
        QVERIFY(import->isRunning());
        QVERIFY(f.main()->windowTitle().startsWith(QStringLiteral("ＣＳＶファイル読み込み中...")));
        QVERIFY(editor->isReadOnly());
        for (const char *name : kDocumentCommands)
            QVERIFY2(!f.action(QLatin1String(name))->isEnabled(), name);
        f.main()->grab().save(testsupport::picturePath("csv-import-running.png"));

        // Nothing reaches the document meanwhile: menus, the tag bar, keys, a drop, a recent file.
        const int requests = int(f.fileRequests.size());
        f.trigger("Open");
        f.trigger("Undo");
        f.trigger("ReadCSV");
        f.trigger("Bold");
        f.click(QStringLiteral("HTMLBar"), QStringLiteral("Command1"));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("xy"));
        // The viewport is the widget under the mouse in a scrolling text box, so the drop is sent
        // there and not to the box itself.
        dropOnto(editor->viewport(), {other});
        f.main()->document().setLastDialogFileName(QString());
        QCOMPARE(int(f.fileRequests.size()), requests);
        QVERIFY(import->isRunning());
        // This also shows that the table is still being made: none of it is in the box yet.
        QCOMPARE(editor->text(), QStringLiteral("before"));
        QVERIFY(f.main()->document().path().isEmpty());

        QTRY_VERIFY(!import->isRunning());
        QCOMPARE(f.main()->windowTitle(), caption);
        QVERIFY(!editor->isReadOnly());
        for (const char *name : kDocumentCommands)
            QCOMPARE(f.action(QLatin1String(name))->isEnabled(), enabled.value(QLatin1String(name)));
        const QString text = editor->text();
        // The caret stood at 6, the end of "before", so the table starts right there. Checking the
        // first row, the last row and the count of 300 shows that no slice was lost or repeated.
        QVERIFY(text.startsWith(QStringLiteral("before<TABLE border=\"1\">\r\n<TR>\r\n<TD>a0</TD><TD>b</TD></TR>")));
        QVERIFY(text.endsWith(QStringLiteral("<TD>a299</TD><TD>b</TD></TR>\r\n</TABLE>")));
        QCOMPARE(text.count(QStringLiteral("<TR>")), 300);
        // The whole import is one Undo.
        f.trigger("Undo");
        QCOMPARE(editor->text(), QStringLiteral("before"));
        f.trigger("Redo");
        QCOMPARE(editor->text(), text);
    }

    void progressInCaption()
    {
        f.start();
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), manyLines(50));
        generators::CsvImport *import = startSlowImport(f, csv);
        QVERIFY(import);
        QList<int> seen;
        // Connected after the import has started, so anything reported during the trigger itself
        // is missed; the 50 slow lines leave enough to count.
        connect(import, &generators::CsvImport::progressed, this, [&seen](int p) { seen << p; });
        QTRY_VERIFY(!import->isRunning());
        QVERIFY(seen.size() >= 10);
        // The value may repeat from one slice to the next but must not go back, and it ends at 100
        // or below.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i] >= seen[i - 1]);
        QVERIFY(seen.last() <= 100);
    }

    // The import can be cut off in either of its two phases; only in the second is there text to
    // take out again.
    void frameClosedDuringImport_data()
    {
        QTest::addColumn<bool>("whileInserting");
        QTest::newRow("making the table") << false;
        QTest::newRow("putting it in") << true;
    }
    void frameClosedDuringImport()
    {
        QFETCH(bool, whileInserting);
        f.start();
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), manyLines(300));
        // Closing the frame may destroy the box. The guarded pointer then turns null and the
        // checks on the box are skipped.
        QPointer<platform::TextBox> editor = f.editor();
        generators::CsvImport *import = startSlowImport(f, csv);
        QVERIFY(import && import->isRunning());
        QApplication::processEvents();
        if (whileInserting) {
            // The opening tag has 20 characters and each of the first rows 34, so more than 200
            // means that over five rows are in. The full table has about 10,700, so this is well
            // short of the end.
            QTRY_VERIFY(import->isInserting() && editor->textLength() > 200);
            QVERIFY(import->isRunning());
        }
        // Half a table is taken out again: the document is unchanged, so nothing asks to save.
        QVERIFY(f.closeMain());
        QVERIFY(f.messages.isEmpty());
        if (editor) {
            QVERIFY(!editor->isModified());
            // Nor is there anything to undo.
            f.trigger("Undo");
            QCOMPARE(editor->text(), QString());
        }
        QVERIFY(!import->isRunning());
        QVERIFY(!f.main()->document().isBusy());
        if (editor) {
            QCOMPARE(editor->text(), QString());
            QVERIFY(!editor->isReadOnly());
        }
        QCOMPARE(f.main()->document().caption(), QStringLiteral("Tagloom"));
        // Lets the event loop run a little longer: a slice that was still waiting must not put
        // text in after the import was stopped.
        QTest::qWait(20);
        if (editor)
            QCOMPARE(editor->text(), QString());
    }

    // Lines of minified HTML in the CSV file: the table goes in a piece at a time, shown in rows,
    // and closing the frame halfway takes every piece out again.
    void longLinesTakenOutWhenClosedHalfway()
    {
        f.start();
        // Twenty lines of 20,000 equal letters, a different letter for each line, over 400,000
        // characters in all.
        QByteArray bytes;
        for (int line = 0; line < 20; ++line)
            bytes += QByteArray(20000, char('a' + line)) + "," + QByteArray::number(line) + "\r\n";
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("long.csv")), bytes);
        // The caret stands behind "<p>", so the pieces go into the middle of the text and both
        // sides have to join up again afterwards.
        f.setEditor(QStringLiteral("<p>before</p>"), 3, 0);
        // Starts from an unmodified document; otherwise the close could ask to save for a reason
        // that has nothing to do with the import.
        f.editor()->setModified(false);
        QPointer<platform::TextBox> editor = f.editor();
        generators::CsvImport *import = importOf(f);
        QVERIFY(import);
        import->setSliceBytes(7000);
        import->setSliceMilliseconds(0);
        f.fileAnswers.push_back(csv);
        f.trigger("ReadCSV");
        // Waits until about a quarter of the table is in. A slice of 7,000 bytes is smaller than
        // one line of the file.
        QTRY_VERIFY(import->isInserting() && editor->textLength() > 100000);
        // The box must be showing lines broken into rows at this point, or the test would not
        // cover taking such text out.
        QVERIFY(!testsupport::breaks(*editor).empty());
        QVERIFY(f.closeMain());
        QVERIFY(f.messages.isEmpty());
        if (editor) {
            QCOMPARE(editor->text(), QStringLiteral("<p>before</p>"));
            QVERIFY(!editor->isModified());
        }
    }

    void documentWindowClosedDuringImport()
    {
        f.start();
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), manyLines(300));
        generators::CsvImport *import = startSlowImport(f, csv);
        QVERIFY(import && import->isRunning());
        QApplication::processEvents();
        // Closes the document's window while the frame stays open, so the import has to stop
        // without the frame going away.
        f.closeForm(QStringLiteral("Browse"));
        QVERIFY(!import->isRunning());
        QVERIFY(!f.main()->document().isBusy());
        QCOMPARE(f.main()->windowTitle(), QStringLiteral("Tagloom"));
        QVERIFY(f.action("Open")->isEnabled());
        QVERIFY(f.action("ReadCSV")->isEnabled());
        // Commands that need the document window stay off while it is closed.
        QVERIFY(!f.action("SaveAttachment")->isEnabled());
        // A new document window is a new, empty document.
        f.trigger("Browser");
        QTRY_VERIFY(f.main()->browse());
        QCOMPARE(f.editorText(), QString());
        QVERIFY(!f.editor()->isReadOnly());
        // Reads the same file into the new window; all 300 rows show that the stopped import left
        // nothing behind that hinders the next.
        runImport(f, csv);
        QCOMPARE(f.editorText().count(QStringLiteral("<TR>")), 300);
    }

    // Read a line a turn, the file gives the table of the whole file: a U+FEFF where a piece
    // starts stays, and bytes of the CSV file that do not decode come in as characters, never
    // as bytes of the document.
    void piecesGiveTheWholeTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rows");
        // The literals are split after \xBF because a hex escape takes in every hex digit that
        // follows, and a and c are hex digits. The last line holds nothing but a mark and still
        // counts as the third row.
        QTest::newRow("U+FEFF where pieces start")
            << QByteArray("\xEF\xBB\xBF" "a,b\r\n\xEF\xBB\xBF" "c\r\n\xEF\xBB\xBF") << 3;
        // The file ends in a lone 0x82, the first half of a two-byte CP932 character, so the last
        // piece has an incomplete character.
        QTest::newRow("undecodable bytes") << QByteArray("\x80,a\r\n\x93\xfa\xff\r\n\x82") << 3;
        // C0 AF is never valid UTF-8, while F4 8F BD 81 is well formed and stands for U+10FF41, a
        // private-use character.
        QTest::newRow("UTF-8 undecodable bytes") << QByteArray("\xEF\xBB\xBF\xC0\xAF\r\n\xF4\x8F\xBD\x81") << 2;
    }
    void piecesGiveTheWholeTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rows);
        f.start();
        // With an empty document the box holds the table alone afterwards, so its text can be
        // compared with the whole result.
        f.setEditor(QString());
        const QString csv = testsupport::writeBytes(f.path(QStringLiteral("data.csv")), file);
        generators::CsvImport *import = startSlowImport(f, csv);
        QVERIFY(import && import->isRunning());
        QTRY_VERIFY(!import->isRunning());
        const QString text = f.editorText();
        // The reference is made from all the bytes in one call, so any difference comes from
        // cutting the file into pieces.
        QCOMPARE(text, generators::csvTableText(file));
        QCOMPARE(text.count(QStringLiteral("<TR>")), rows);
        // A character above U+FFFF takes two UTF-16 units, so each pair is joined into its code
        // point before the test. The bound i + 1 keeps the second unit inside the text and skips
        // the loop when the text is empty.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate())
                QVERIFY(!platform::isByteMarker(QChar::surrogateToUcs4(text.at(i), text.at(i + 1))));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below the class.
TAGLOOM_TEST(CsvImportTest)
#include "tst_csvimport.moc"
