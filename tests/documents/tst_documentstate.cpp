/*
 * Runs the program in a test fixture and checks which file the document belongs to after its
 * window was closed, a load failed or a Save As failed. The tests prepare files and settings,
 * start the program, queue answers for the file and message dialogs, then trigger commands or
 * keys. The outcome is read from the bytes on disk, the document's path, the caption and the
 * changed flag. Answers have to be queued before the command that asks for them. Two further tests
 * cover the editor's background colour and the line count shown in the palette.
 */
#include "app/options.h"
#include "documents/document.h"
#include "documents/filecommands.h"
#include "documents/tl.h"
#include "editor/browse.h"
#include "markup/tool.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using platform::MsgResult;
using testsupport::AppFixture;

namespace {

// Ends in CR LF, so the byte comparisons also show a line end that was dropped, added or converted
// on the way through the editor.
const QByteArray kA = "<P>a</P>\r\n";

void closeDocumentWindow(AppFixture &f)
{
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but the
    // caller goes on with its next line.
    QVERIFY(f.main()->windows().window(QStringLiteral("Browse")));
    f.closeForm(QStringLiteral("Browse"));
}

// A path a document load must fail on without blocking: a FIFO.
QString makeFifo(AppFixture &f, const QString &name)
{
    const QString path = f.path(name);
    // mkfifo also fails when the name exists already or its folder is missing. The empty string
    // tells the callers to skip the test instead of failing it.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return QString();
    return path;
}

} // namespace

// The document's file state: a save never writes over a file with text that is not its own.
class DocumentStateTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // The tests call f.start() themselves, because many need files, an ini or a FIFO in place
    // before the program comes up.
    DocumentStateTest() : WindowTest(Frame::ByTest) {}

private slots:
    void savesWithTheDocumentWindowClosedWriteNothing()
    {
        f.writeFile("a.html", kA);
        app::Main *m = f.start(f.path("a.html"));
        closeDocumentWindow(f);
        QVERIFY(m->document().isUntitled());
        QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
        // The commands have nothing to save and say so by being unavailable.
        for (const char *name : {"SaveAttachment", "Save", "Print", "Preview"})
            QVERIFY2(!f.action(QLatin1String(name))->isEnabled(), name);
        // No dialog is expected, yet two answers naming a.html are queued: a save that did ask
        // would write over the file, and the comparison below would show it.
        f.fileAnswers = {f.path("a.html"), f.path("a.html")};
        f.trigger("SaveAttachment");
        f.trigger("Save");
        // Called directly, past the disabled menu items, so the functions themselves have to cope
        // with there being no document window.
        documents::overwriteSave(m->document(), m);
        documents::saveAs(m->document(), m);
        QCOMPARE(f.readFile("a.html"), kA);
        QVERIFY(f.fileRequests.isEmpty());
        QVERIFY(f.messages.isEmpty());
        // Showing the window again brings the commands back, for a new untitled document.
        f.trigger("Browser");
        QVERIFY(f.editor());
        QVERIFY(f.action("SaveAttachment")->isEnabled());
        // An empty path is how a cancelled file dialog answers.
        f.fileAnswers = {QString()};
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.fileRequests.size(), 1); // asked for a name instead of emptying a.html
        QCOMPARE(f.readFile("a.html"), kA);
    }

    void openWithTheDocumentWindowClosedShowsItAndLoads()
    {
        f.writeFile("b.html", "<P>b</P>");
        app::Main *m = f.start();
        closeDocumentWindow(f);
        f.fileAnswers = {f.path("b.html")};
        f.trigger("Open");
        QVERIFY(f.messages.isEmpty());
        QVERIFY(m->browse() && m->windows().window("Browse")->isVisible());
        QCOMPARE(f.editorText(), QStringLiteral("<P>b</P>"));
        QCOMPARE(m->document().path(), f.path("b.html"));
        // A history line is the path, a comma and the time. Only the part up to the comma is
        // compared, since the clock is not fixed here.
        QVERIFY(f.readFile("History.dat").startsWith(f.path("b.html").toLocal8Bit() + ','));
        // The caret is at the start after a load, so the typed character lands in front of the
        // text.
        f.typeText(QStringLiteral("!"));
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.readFile("b.html"), QByteArray("!<P>b</P>"));
    }

    void failedLoadsChangeNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Open") << "Open";
        QTest::newRow("drop") << "drop";
        QTest::newRow("recent files") << "recent";
    }
    void failedLoadsChangeNothing()
    {
        QFETCH(QString, how);
        f.writeFile("a.html", kA);
        // The history starts with an entry of its own, so both an added line and a lost one would
        // change the bytes compared at the end.
        f.writeFile("History.dat", "x.html,2026/01/01 0:00:00\r\n");
        const QString fifo = makeFifo(f, QStringLiteral("b.html"));
        if (fifo.isEmpty())
            QSKIP("no FIFO here");
        app::Main *m = f.start(f.path("a.html"));
        f.fileAnswers = {f.path("a.html")};
        f.trigger("Save"); // a caption of its own and a saved, unchanged text
        const QString caption = m->windowTitle();
        QCOMPARE(caption, f.path("a.html") + QStringLiteral(" -Tagloom"));
        f.typeText(QStringLiteral("x")); // changed: the question comes first, answered No
        f.messageAnswers = {MsgResult::No};
        // Read after the start and the Save, so that only what the failing load does can make a
        // difference.
        const QByteArray history = f.readFile("History.dat");

        if (how == QLatin1String("Open")) {
            f.fileAnswers = {fifo};
            f.trigger("Open");
        } else if (how == QLatin1String("drop")) {
            f.dropFiles({fifo});
        } else {
            // Opens the entry without the recent-files dialog, so no selection in its list is
            // needed.
            documents::openHistoryEntry(m->document(), m, fifo);
        }
        // Only the last message is compared, because the question about the changed text is
        // recorded before it.
        QCOMPARE(f.messageTexts().constLast(), QStringLiteral("読み込み失敗"));
        QCOMPARE(m->document().path(), f.path("a.html"));
        QCOMPARE(m->windowTitle(), caption);
        // Answering No gives up the text only if the load succeeds; after the failure it still
        // counts as changed.
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        QCOMPARE(f.readFile("History.dat"), history);
        QCOMPARE(f.editorText(), QStringLiteral("x<P>a</P>\r\n"));
        // The next save goes where the text came from.
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.readFile("a.html"), QByteArray("x<P>a</P>\r\n"));
    }

    // A Save As that fails gives the old file back with what was known of it: a change made
    // elsewhere before is still asked about at the next overwrite save.
    void aFailedSaveAsStillKnowsTheFileChangedElsewhere()
    {
        f.writeFile("a.html", kA);
        app::Main *m = f.start(f.path("a.html"));
        f.typeText(QStringLiteral("x"));
        // Written after the load, so the file on disk no longer matches what the document knows of
        // it.
        f.writeFile("a.html", "<P>written elsewhere</P>");
        // A folder already has the name chosen for Save As, which makes that save fail for root as
        // well.
        QDir(f.dir()).mkdir(QStringLiteral("taken.html"));
        f.fileAnswers = {f.path("taken.html")};
        f.trigger("Save");
        QCOMPARE(f.messages.size(), 1); // the failed save
        QCOMPARE(m->document().path(), f.path("a.html"));
        f.messages.clear();
        // Cancel leaves both sides as they are, so the file's text and the editor's can each be
        // checked afterwards.
        f.messageAnswers = {MsgResult::Cancel};
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(f.path("a.html")));
        QCOMPARE(f.readFile("a.html"), QByteArray("<P>written elsewhere</P>"));
        QCOMPARE(f.editorText(), QStringLiteral("x<P>a</P>\r\n"));
    }

    void anUnreadableFileIsNotOverwrittenByTheNextSave()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root from reading");
        f.writeFile("locked.html", "<P>keep</P>");
        // Write permission alone makes the load fail while a save would still go through. Only the
        // missing document path keeps the file from being overwritten.
        QFile::setPermissions(f.path("locked.html"), QFileDevice::WriteOwner);
        app::Main *m = f.start(f.path("locked.html"));
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("読み込み失敗")});
        QVERIFY(m->document().isUntitled());
        f.pressKey(Qt::Key_F6); // asks for a name; the dialog is cancelled
        // Reading is allowed again so that the test itself can compare the contents.
        QFile::setPermissions(f.path("locked.html"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(f.readFile("locked.html"), QByteArray("<P>keep</P>"));
    }

    void aFifoOrDeviceNeverBlocksStartUp_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("command line") << "command line";
        QTest::newRow("start-up file") << "start-up file";
        QTest::newRow("device on the command line") << "device";
    }
    void aFifoOrDeviceNeverBlocksStartUp()
    {
        QFETCH(QString, where);
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an
        // end of file, so a plain read would hang on either.
        QString path = where == QLatin1String("device") ? QStringLiteral("/dev/zero") : makeFifo(f, QStringLiteral("pipe.html"));
        if (path.isEmpty())
            QSKIP("no FIFO here");
        if (where == QLatin1String("start-up file")) {
            f.writeIni(QStringLiteral("[Option]\nOpenFile=1\nFilePath=%1\n").arg(path));
            // With the path emptied, the ini entry is the only thing that names the FIFO.
            path.clear();
        }
        app::Main *m = f.start(path);
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("読み込み失敗")});
        QVERIFY(m->document().isUntitled());
    }

    void aFifoAsHistoryOrWordListNeverBlocks()
    {
        f.writeFile("a.html", kA);
        // Both FIFOs have to exist before the start, because the palette's list is checked right
        // after it and is expected to be empty.
        if (makeFifo(f, QStringLiteral("History.dat")).isEmpty() || makeFifo(f, QStringLiteral("Text/Face.txt")).isEmpty())
            QSKIP("no FIFO here");
        app::Main *m = f.start();
        QCOMPARE(m->tool()->Combo1->count(), 0);
        f.fileAnswers = {f.path("a.html")};
        f.trigger("Open");
        QCOMPARE(f.editorText(), QString::fromLatin1(kA));
        // The history is not a file the program can rewrite: said so, the document stays loaded.
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("履歴ファイルが見つかりません")});
        QCOMPARE(m->document().path(), f.path("a.html"));
        f.trigger("Recent");
        // The list still holds the message from Open, so this one is looked for among them rather
        // than compared alone.
        QVERIFY(f.messageTexts().contains(QStringLiteral("履歴ファイルが開けません。")));
    }

    void newDocumentsAndARecreatedWindowAreUntitled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("New") << "New_Create";
        QTest::newRow("New as HTML") << "html_New_Create";
        QTest::newRow("window shown again") << "Browser";
    }
    void newDocumentsAndARecreatedWindowAreUntitled()
    {
        QFETCH(QString, how);
        f.writeFile("a.html", kA);
        app::Main *m = f.start(f.path("a.html"));
        // Only this case needs the window gone first, because the command then creates a new one.
        if (how == QLatin1String("Browser"))
            closeDocumentWindow(f);
        f.trigger(how);
        QVERIFY(m->document().isUntitled());
        f.typeText(QStringLiteral("new text"));
        f.fileAnswers = {QString()}; // Save As asked, then cancelled
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.fileRequests.size(), 1);
        QCOMPARE(f.fileRequests.constFirst().kind, platform::FileDialogRequest::Save);
        QCOMPARE(f.readFile("a.html"), kA);
    }

    void aRecreatedWindowTakesOnlyAppliedColours()
    {
        app::Main *m = f.start();
        app::Options *o = m->options();
        o->check(6)->setChecked(true);
        // The low byte is red in this colour value: 0x0000FF is compared with Qt::red further
        // down.
        f.colorAnswers = {0x0000FF};
        f.click("Options", "Command4");
        f.click("Options", "Command3"); // Cancel: nothing applied
        // Taken after Cancel, so it is the colour in force without the red picked in the dialog.
        const QColor plain = f.editor()->backColor();
        closeDocumentWindow(f);
        f.trigger("Browser");
        QCOMPARE(f.editor()->backColor(), plain);
        // No colour is picked again: the dialog still holds the red from before Cancel, and Apply
        // puts it into force.
        f.click("Options", "Command2"); // Apply
        QCOMPARE(f.editor()->backColor(), QColor(Qt::red));
        closeDocumentWindow(f);
        f.trigger("Browser");
        QCOMPARE(f.editor()->backColor(), QColor(Qt::red));
    }

    void aFileThatIsNotTextWarnsAndComesBackByteForByte()
    {
        // Binary-looking bytes that hold no character with two forms in the code page (those
        // come back in the one form the code page writes): ASCII and controls, lone CR and LF,
        // bytes that are never characters, half-width katakana.
        const QByteArray alphabet = QByteArray("\0\r\n\x1a\x7f<a>", 8) + "\x80\xa0\xfd\xfe\xff\xb1\xdf";
        QByteArray bytes;
        // 7919 leaves 14 when divided by the 15 bytes of the alphabet, so the index steps down by
        // one each time, and i / 13 holds it for one step: i = 0, 1, 2 give 0, 14, 13, while i =
        // 12 and i = 13 both give 3. As the index never steps up by one, no CR is directly
        // followed by LF.
        for (int i = 0; i < 4096; ++i)
            bytes.append(alphabet.at((i * 7919 + i / 13) % alphabet.size()));
        f.writeFile("picture.html", bytes);
        app::Main *m = f.start();
        f.fileAnswers = {f.path("picture.html")};
        f.trigger("Open");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.constFirst().request.text.contains(QStringLiteral("テキストではない")),
                 qPrintable(f.messages.constFirst().request.text));
        QCOMPARE(m->document().path(), f.path("picture.html"));
        f.messageAnswers = {MsgResult::No}; // in case anything could not be written: it can
        f.pressKey(Qt::Key_F6);
        // Still only the warning from Open: the save had nothing to ask.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.readFile("picture.html"), bytes);
    }

    void thePaletteShowsTheLineCountOfTheStartUpDocument()
    {
        // The last line has no line end, so two line ends make three lines.
        f.writeFile("a.html", "1\r\n2\r\n3");
        app::Main *m = f.start(f.path("a.html"));
        QCOMPARE(m->tool()->Label1->text(), QStringLiteral("文字行数：3"));
        QCOMPARE(m->statusPanel(2)->text(), QStringLiteral("3行"));
        // A palette created anew shows it too.
        f.closeForm(QStringLiteral("Tool"));
        f.trigger("Toolbar");
        QCOMPARE(m->tool()->Label1->text(), QStringLiteral("文字行数：3"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
TAGLOOM_TEST(DocumentStateTest)
#include "tst_documentstate.moc"
