/*
 * Drives the file commands of the running program (New, Open, Save, drop, recent files, preview,
 * print, close) and checks what each leaves in the editor, on disk, in the history and in the
 * caption. A test queues answers for the message and file dialogs, triggers the command and then
 * examines the recorded dialogs together with the results. The helpers below supply the queued
 * answers, changes made by another program, recovery copies and window activation. Many tests are
 * table-driven: a _data function fills rows that the function of the same name fetches by column
 * name. Tests that alter the environment or the platform seams restore them through guards.
 */
#include "documents/filecommands.h"
#include "documents/recovery.h"
#include "documents/recently.h"
#include "documents/tl.h"
#include "editor/browse.h"
#include "files.h"
#include "platform/codec.h"
#include "platform/readfile.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using platform::MsgResult;
using testsupport::AppFixture;

namespace {

// Compared as a whole, so a change of wording in the program has to be made here too.
const QString kQuestion = QStringLiteral("ファイルの内容が変更されています 変更を保存しますか？");
// Contains Japanese text, so the files saved from it also check the conversion to the ANSI code
// page.
const QString kChanged = QStringLiteral("<P>変更した文書</P>");

// How the question was answered.
enum class Answer { YesSaved, YesDialogCancelled, No, Cancel };

// Queues what a single question about unsaved changes will need. Only the Yes answers lead to a
// save dialog, so No and Cancel leave fileAnswers alone, and a test may still set it for a dialog
// that comes later.
void script(AppFixture &f, Answer answer, const QString &savePath)
{
    switch (answer) {
    case Answer::YesSaved:
        f.messageAnswers = {MsgResult::Yes};
        f.fileAnswers = {savePath};
        break;
    case Answer::YesDialogCancelled:
        f.messageAnswers = {MsgResult::Yes};
        f.fileAnswers = {QString()};
        break;
    case Answer::No: f.messageAnswers = {MsgResult::No}; break;
    case Answer::Cancel: f.messageAnswers = {MsgResult::Cancel}; break;
    }
}

const QByteArray kOurs = "<P>one</P>";
// As long as kOurs, 10 bytes each, so the size alone cannot give the change away; kTheirsLonger
// has 26.
const QByteArray kTheirsSameSize = "<P>two</P>";
const QByteArray kTheirsLonger = "<P>the other program's</P>";

bool setModified(const QString &path, const struct timespec &when)
{
    // The first entry is the access time, which UTIME_OMIT leaves untouched; only the modification
    // time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Another program changes the file, as editors and tools do; gives the bytes it wrote.
QByteArray changeElsewhere(const QString &path, const QString &how)
{
    // Taken before anything is written, because the other two ways set the new modification time
    // relative to the old one.
    struct stat before;
    // An empty result means that nothing was changed; aFileChangedElsewhere checks for it before
    // going on.
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return QByteArray();
    if (how == QLatin1String("longer")) {
        testsupport::writeBytes(path, kTheirsLonger);
        return kTheirsLonger;
    }
    if (how == QLatin1String("same size, later time")) {
        testsupport::writeBytes(path, kTheirsSameSize);
        // The time is moved on explicitly, because a write right after the load could fall within
        // the resolution of the file system's clock and leave the time the same.
        setModified(path, {before.st_mtim.tv_sec + 10, before.st_mtim.tv_nsec});
        return kTheirsSameSize;
    }
    // Same size and time, written beside it and renamed over it: only the inode tells.
    const QString temporary = path + QStringLiteral(".new");
    testsupport::writeBytes(temporary, kTheirsSameSize);
    // The replacement gets the old file's time before the rename, so size and time already match
    // when it takes the name over.
    setModified(temporary, before.st_mtim);
    std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    return kTheirsSameSize;
}

// What a run that crashed left: the unsaved text of the document at path.
void leaveRecoveryCopy(const QString &dir, const QString &path, const QString &text)
{
    // Builds a document and its journal apart from the program, in the same folder, as an earlier
    // run would have done.
    platform::TextBox editor;
    documents::Document document;
    document.attachEditor(&editor);
    document.setPath(path);
    documents::RecoveryJournal journal(document, dir);
    // This leaves only the helper when it fails; the calling test then goes on without a recovery
    // copy.
    QVERIFY(journal.start());
    editor.setText(text);
    // The text has to count as unsaved before the journal writes. The copy must also outlast the
    // journal, which is destroyed at the end of this function.
    editor.setModified(true);
    journal.writeNow();
}

// The user comes back to the program from another window.
void activate(app::Main *m)
{
    // Another window has to be active first: activating a window that is already active changes
    // nothing, and the program would not be told.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QApplication::setActiveWindow(m);
}

} // namespace

class FileCommandsTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    FileCommandsTest() : WindowTest(Frame::ByTest) {}

private slots:
    void newVariants_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("changedAfter");
        // The row's text is what the editor should hold afterwards: empty or the skeleton where
        // the command went through, the old text where it was given up.
        const QString skeleton = documents::kHtmlSkeleton;
        QTest::newRow("New, Yes and saved") << "New_Create" << int(Answer::YesSaved) << QString() << true << true;
        QTest::newRow("New, Yes, dialog cancelled") << "New_Create" << int(Answer::YesDialogCancelled) << kChanged << false << true;
        QTest::newRow("New, No") << "New_Create" << int(Answer::No) << QString() << false << true;
        QTest::newRow("New, Cancel") << "New_Create" << int(Answer::Cancel) << kChanged << false << true;
        QTest::newRow("New HTML, Yes and saved") << "html_New_Create" << int(Answer::YesSaved) << skeleton << true << true;
        QTest::newRow("New HTML, Yes, dialog cancelled") << "html_New_Create" << int(Answer::YesDialogCancelled) << kChanged << false << true;
        QTest::newRow("New HTML, No") << "html_New_Create" << int(Answer::No) << skeleton << false << true;
        QTest::newRow("New HTML, Cancel") << "html_New_Create" << int(Answer::Cancel) << kChanged << false << true;
    }
    void newVariants()
    {
        QFETCH(QString, item);
        // The enum travels through the table as an int, which saves registering it as a Qt meta
        // type, and is cast back on use.
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        QFETCH(bool, changedAfter);
        app::Main *m = f.start();
        f.setEditor(kChanged);
        script(f, Answer(answer), f.path("saved.html"));
        f.trigger(item);
        QCOMPARE(f.messageTexts(), QStringList{kQuestion});
        QCOMPARE(f.messages.constFirst().request.title, QStringLiteral("Tagloom"));
        QCOMPARE(f.messages.constFirst().request.buttons, platform::MsgButtons::YesNoCancel);
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.editorText(), text);
        QCOMPARE(QFile::exists(f.path("saved.html")), saved);
        if (saved) {
            QCOMPARE(f.readFile("saved.html"), platform::toAnsi(kChanged));
            // The new text is a new document: its next save asks for a name.
            QVERIFY(m->document().isUntitled());
            QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
            // The flag was cleared before the new text came in, which is itself a change.
        }
        // True in every row, for two reasons: a kept text is still unsaved, and a replaced one
        // counts as changed because setting the new text is a change.
        QCOMPARE(TL::CheckFlag(f.editor()) == 1, changedAfter);
        if (saved) {
            QCOMPARE(f.fileRequests.size(), 1);
            QCOMPARE(f.fileRequests.constFirst().kind, platform::FileDialogRequest::Save);
            QCOMPARE(f.fileRequests.constFirst().flags, 2);
            QCOMPARE(f.fileRequests.constFirst().filterIndex, 1);
            QCOMPARE(f.fileRequests.constFirst().filter, documents::kDocumentFilter);
        }
    }

    void newOnAnUnchangedDocumentAsksNothing()
    {
        f.writeFile("a.html", "<P>a</P>");
        f.start(f.path("a.html"));
        f.trigger("html_New_Create");
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.editorText(), documents::kHtmlSkeleton);
        // The new page has no file yet: overwrite save asks for one and leaves a.html alone.
        f.fileAnswers = {f.path("b.html")};
        // The first file request of this test: New asked nothing, and the path of a.html must not
        // have been carried over to the new page.
        f.trigger("SaveAttachment");
        QCOMPARE(f.fileRequests.size(), 1);
        QCOMPARE(f.fileRequests.constFirst().kind, platform::FileDialogRequest::Save);
        QCOMPARE(f.readFile("a.html"), QByteArray("<P>a</P>"));
        f.trigger("New_Create"); // the skeleton was saved: unchanged, emptied without a question
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.editorText(), QString());
        // Saved as the program writes it: ends in "</HTML>", no line end added.
        QVERIFY(f.readFile("b.html").endsWith("</HTML>"));
        QCOMPARE(f.readFile("b.html"), documents::kHtmlSkeleton.toLatin1());
    }

    void openVariants_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("text");
        // Yes ends the command after the save: the editor is emptied and the user has to choose
        // Open again. Only No goes on to the open dialog.
        QTest::newRow("Yes and saved: emptied, nothing opened") << int(Answer::YesSaved) << false << QString();
        QTest::newRow("Yes, dialog cancelled") << int(Answer::YesDialogCancelled) << false << kChanged;
        QTest::newRow("No: the open dialog follows") << int(Answer::No) << true << QStringLiteral("<P>B</P>");
        QTest::newRow("Cancel") << int(Answer::Cancel) << false << kChanged;
    }
    void openVariants()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(QString, text);
        f.writeFile("b.html", "<P>B</P>");
        app::Main *m = f.start();
        f.setEditor(kChanged);
        script(f, Answer(answer), f.path("saved.html"));
        // script() queues no file for No, so the next file dialog is the open dialog, and this is
        // its answer.
        if (Answer(answer) == Answer::No)
            f.fileAnswers = {f.path("b.html")};
        f.trigger("Open");
        QCOMPARE(f.editorText(), text);
        // Compares two truth values: the path must be that of b.html exactly when the row says the
        // file was opened.
        QCOMPARE(m->document().path() == f.path("b.html"), opened);
        // There is no history file at the start, so its existence shows whether an opening was
        // recorded.
        QCOMPARE(QFile::exists(f.path("History.dat")), opened);
        if (opened) {
            QCOMPARE(f.fileRequests.constLast().flags, 4096);
            QCOMPARE(TL::CheckFlag(f.editor()), 0);
        }
        if (Answer(answer) == Answer::YesSaved) {
            QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
            QCOMPARE(f.fileRequests.size(), 1); // only the save dialog
        }
    }

    // A file larger than the memory can hold is refused before it is read, with its size; the
    // document, its path and the history stay as they were. Sparse files, so no disk is used.
    void aTooLargeFileIsRefusedUnread_data()
    {
        QTest::addColumn<QString>("how");
        // The sizes go beyond what an int holds, hence qint64 throughout; 11 * gb / 2 is
        // 5,905,580,032, the 5.5 GB of that row.
        QTest::addColumn<qint64>("size"); // 0: one byte over the limit
        QTest::addColumn<QString>("shown");
        const qint64 gb = qint64(1) << 30;
        QTest::newRow("Open, 2 GB") << "Open" << 2 * gb << QStringLiteral("2.0 GB、2,147,483,648 バイト");
        QTest::newRow("Open, 600 MB") << "Open" << (qint64(600) << 20) << QStringLiteral("600 MB、629,145,600 バイト");
        QTest::newRow("Open, one byte over the limit") << "Open" << qint64(0) << QString();
        QTest::newRow("dropped, 5.5 GB") << "drop" << (11 * gb / 2) << QStringLiteral("5.5 GB、5,905,580,032 バイト");
        QTest::newRow("recent files, 2 GB") << "recent" << 2 * gb << QStringLiteral("2.0 GB、2,147,483,648 バイト");
        QTest::newRow("command line, 2 GB") << "command line" << 2 * gb << QStringLiteral("2.0 GB、2,147,483,648 バイト");
    }
    void aTooLargeFileIsRefusedUnread()
    {
        QFETCH(QString, how);
        QFETCH(qint64, size);
        QFETCH(QString, shown);
        // The limit is asked for at run time instead of being written into the table, so no exact
        // text is given for this row and the check of the shown size is skipped.
        if (size == 0)
            size = platform::maxReadSize() + 1;
        const QString big = f.path("big.html");
        {
            // The block closes the file before the program starts. Extending it with resize writes
            // no data, which is what keeps it sparse.
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        }
        f.writeFile("small.html", "<P>small</P>");
        // On the command line the large file comes first and no document exists to be kept. The
        // other ways start with a small one whose text, path and flag must survive.
        app::Main *m = f.start(how == QLatin1String("command line") ? big : f.path("small.html"));
        if (how != QLatin1String("command line")) {
            QCOMPARE(f.editorText(), QStringLiteral("<P>small</P>"));
            // The count further down is then about the refusal alone.
            f.messages.clear();
            if (how == QLatin1String("Open")) {
                f.fileAnswers = {big};
                f.trigger("Open");
            } else if (how == QLatin1String("drop")) {
                f.dropFiles({big});
            } else {
                documents::openHistoryEntry(m->document(), m, big);
            }
            QCOMPARE(f.editorText(), QStringLiteral("<P>small</P>"));
            QCOMPARE(m->document().path(), f.path("small.html"));
            QCOMPARE(TL::CheckFlag(f.editor()), 0);
        } else {
            QVERIFY(m->document().isUntitled());
        }
        QCOMPARE(f.messages.size(), 1);
        const QString text = f.messages.constFirst().request.text;
        QVERIFY2(text.startsWith(QStringLiteral("読み込み失敗\n%1\nファイルが大きすぎるため開けません（").arg(big)),
                 qPrintable(text));
        // The limit in the message is formatted with the program's own sizeText, so this holds on
        // machines with a different limit.
        QVERIFY2(text.endsWith(QStringLiteral("）。開けるのは %1 までです。").arg(platform::sizeText(platform::maxReadSize()))),
                 qPrintable(text));
        if (!shown.isEmpty())
            QVERIFY2(text.contains(u'（' + shown + u'）'), qPrintable(text));
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QVERIFY(!f.readFile("History.dat").contains("big.html"));
        // The refused file itself must not have been shortened or rewritten.
        QCOMPARE(QFileInfo(big).size(), size);
    }

    void saveAsAndOverwriteSave()
    {
        app::Main *m = f.start();
        // In the bytes expected below, the three kanji, ～ and ① take two bytes each (～ is 81 60, ①
        // is 87 40), while the half-width ｶﾞ stays two single bytes, b6 and de.
        const QString text = QStringLiteral("<P>日本語～①ｶﾞ</P>\r\n<P>end</P>");
        f.setEditor(text);
        // Overwrite save of a document without a file goes through Save As.
        f.fileAnswers = {f.path("doc.html")};
        f.trigger("SaveAttachment");
        QCOMPARE(f.readFile("doc.html"), platform::toAnsi(text));
        QCOMPARE(m->windowTitle(), f.path("doc.html") + QStringLiteral(" -Tagloom"));
        QCOMPARE(TL::CheckFlag(f.editor()), 0);
        // Byte for byte in CP932, no line end added.
        QCOMPARE(f.readFile("doc.html"),
                 QByteArray("<P>\x93\xfa\x96\x7b\x8c\xea\x81\x60\x87\x40\xb6\xde</P>\r\n<P>end</P>"));
        // Typed at the start of the text, which is why the saved file is expected to begin with
        // x<P>.
        f.typeText(QStringLiteral("x"));
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        f.pressKey(Qt::Key_F6);
        QCOMPARE(TL::CheckFlag(f.editor()), 0);
        QVERIFY(f.readFile("doc.html").startsWith("x<P>"));
        // A following Open leaves the caption in place.
        f.writeFile("other.html", "<P>o</P>");
        f.fileAnswers = {f.path("other.html")};
        f.trigger("Open");
        QCOMPARE(m->windowTitle(), f.path("doc.html") + QStringLiteral(" -Tagloom"));
        // The Save As and the Open. F6 wrote straight to the known path and asked for no name.
        QCOMPARE(f.fileRequests.size(), 2);
        QVERIFY(f.messages.isEmpty());
    }

    // Another program rewrote the open file: the window's activation and the overwrite save
    // notice it; nothing is written over it unless the user says so.
    void aFileChangedElsewhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        // The steps run in order and take the answers one after another: in the row with activate
        // and F6, No belongs to the activation and Yes to the overwrite question.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("disk");   // whose text the file holds afterwards
        QTest::addColumn<QString>("editor"); // whose text the editor holds afterwards
        QTest::addColumn<int>("questions");
        // The buttons mean different things: on activation Yes reloads and No keeps the text,
        // while on F6 Yes overwrites, No reloads and Cancel does neither.
        const int yes = int(MsgResult::Yes), no = int(MsgResult::No), cancel = int(MsgResult::Cancel);
        const QStringList activated{"activate"}, f6{"F6"};
        QTest::newRow("nothing changed: nothing asked") << "none" << true << QStringList{"activate", "F6"} << QList<int>() << "ours" << "ours" << 0;
        QTest::newRow("unchanged document, activated: reloaded without a word") << "longer" << false << activated << QList<int>() << "theirs" << "theirs" << 0;
        QTest::newRow("changed document, activated, reload") << "longer" << true << activated << QList<int>{yes} << "theirs" << "theirs" << 1;
        QTest::newRow("changed document, activated, kept; asked once") << "longer" << true << QStringList{"activate", "activate"} << QList<int>{no} << "theirs" << "ours" << 1;
        QTest::newRow("kept on activation, F6 asks again and overwrites") << "longer" << true << QStringList{"activate", "F6"} << QList<int>{no, yes} << "ours" << "ours" << 2;
        QTest::newRow("F6, overwrite") << "longer" << true << f6 << QList<int>{yes} << "ours" << "ours" << 1;
        QTest::newRow("F6, reload instead") << "longer" << true << f6 << QList<int>{no} << "theirs" << "theirs" << 1;
        QTest::newRow("F6, cancel") << "longer" << true << f6 << QList<int>{cancel} << "theirs" << "ours" << 1;
        QTest::newRow("F6 on an unchanged document, cancel") << "longer" << false << f6 << QList<int>{cancel} << "theirs" << "ours" << 1;
        QTest::newRow("same size, later time") << "same size, later time" << true << f6 << QList<int>{cancel} << "theirs" << "ours" << 1;
        QTest::newRow("same size and time, another inode") << "renamed over" << true << f6 << QList<int>{cancel} << "theirs" << "ours" << 1;
        QTest::newRow("same size and time, another inode, activated") << "renamed over" << false << activated << QList<int>() << "theirs" << "theirs" << 0;
    }
    void aFileChangedElsewhere()
    {
        QFETCH(QString, how);
        QFETCH(bool, typed);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, answers);
        QFETCH(QString, disk);
        QFETCH(QString, editor);
        QFETCH(int, questions);
        app::Main *m = f.start();
        const QString path = f.path("doc.htm");
        f.writeFile("doc.htm", kOurs);
        f.fileAnswers = {path};
        f.trigger("Open");
        // Behind <P>: the typed x gives <P>xone</P> and moves the caret from 3 to 4. A caret away
        // from the start is also needed to show that a reload keeps it.
        f.editor()->setSelStart(3);
        if (typed)
            f.typeText(QStringLiteral("x"));
        const QByteArray ours = typed ? QByteArray("<P>xone</P>") : kOurs;
        const int caret = f.editor()->selStart();
        // Without a change elsewhere both names stand for the same bytes, the ones F6 is expected
        // to write.
        const QByteArray theirs = how == QLatin1String("none") ? ours : changeElsewhere(path, how);
        // Stops the test when the change could not be made, since the checks below would then
        // prove nothing.
        QVERIFY(!theirs.isEmpty());
        for (int answer : answers)
            f.messageAnswers.push_back(MsgResult(answer));
        // A question beyond the queued answers is cancelled, which harms neither side, and shows
        // up in the count below.
        f.defaultAnswer = MsgResult::Cancel;
        for (const QString &step : steps) {
            if (step == QLatin1String("activate"))
                activate(m);
            else
                f.pressKey(Qt::Key_F6);
        }
        QCOMPARE(f.messages.size(), questions);
        for (const testsupport::ShownMessage &shown : f.messages)
            QVERIFY2(shown.request.text.contains(path), qPrintable(shown.request.text));
        QCOMPARE(f.readFile("doc.htm"), disk == QLatin1String("ours") ? ours : theirs);
        QCOMPARE(f.editorText(), QString::fromLatin1(editor == QLatin1String("ours") ? ours : theirs));
        QCOMPARE(m->document().path(), path);
        // Set only if something was typed and neither saved nor dropped. Cancelling F6 on an
        // untouched document leaves 0, although editor and file differ.
        QCOMPARE(TL::CheckFlag(f.editor()), typed && editor == QLatin1String("ours") && disk == QLatin1String("theirs") ? 1 : 0);
        // A reload keeps the caret where it was.
        if (editor == QLatin1String("theirs"))
            QCOMPARE(f.editor()->selStart(), caret);
        // What is on disk now is the document's again: nothing more is asked.
        f.messages.clear();
        activate(m);
        // Where the two still differ, F6 would have to ask again, so it is pressed only when they
        // agree.
        if (disk == editor)
            f.pressKey(Qt::Key_F6);
        QVERIFY(f.messages.isEmpty());
    }

    // A file deleted elsewhere: the save says so and writes it anew.
    void aFileDeletedElsewhereIsWrittenAnew()
    {
        app::Main *m = f.start();
        const QString path = f.path("doc.htm");
        f.writeFile("doc.htm", kOurs);
        f.fileAnswers = {path};
        f.trigger("Open");
        f.typeText(QStringLiteral("x"));
        QVERIFY(QFile::remove(path));
        // Coming back to the program must not empty the editor or ask anything just because the
        // file is gone; only the save mentions it.
        activate(m);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(path));
        // A notice and not a question: with the file gone there is no other text to lose, and the
        // save goes ahead.
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Information);
        QCOMPARE(f.readFile("doc.htm"), "x" + kOurs);
        QCOMPARE(TL::CheckFlag(f.editor()), 0);
        f.messages.clear();
        // The first save created the file, and the document has to know that new file, or this
        // press would report something again.
        f.pressKey(Qt::Key_F6);
        QVERIFY(f.messages.isEmpty());
    }

    // A restored recovery copy belongs to the file as it stood then: a later change elsewhere is asked about.
    void aRestoredCopyDoesNotWriteOverAChangeElsewhere()
    {
        const QString path = f.path("doc.htm");
        f.writeFile("doc.htm", kOurs);
        // Has to be in place before the start, because that is when the program offers to restore
        // it.
        leaveRecoveryCopy(f.dir(), path, QStringLiteral("<P>restored</P>"));
        // Accepts the offer to restore.
        f.messageAnswers = {MsgResult::Yes};
        app::Main *m = f.start();
        QCOMPARE(f.editorText(), QStringLiteral("<P>restored</P>"));
        // Made after the restore, so the file differs from the state the restored text belongs to.
        const QByteArray theirs = changeElsewhere(path, QStringLiteral("longer"));
        f.messages.clear();
        f.messageAnswers = {MsgResult::Cancel};
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(path));
        QCOMPARE(f.readFile("doc.htm"), theirs);
        // Cancel keeps the restored text as unsaved, and the Yes below can still write it.
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        f.messageAnswers = {MsgResult::Yes};
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.readFile("doc.htm"), QByteArray("<P>restored</P>"));
        QCOMPARE(m->document().path(), path);
    }

    // Minified HTML: a line of 300 KB, which the editor shows in rows, is read and saved whole.
    void aMinifiedFileComesBackByteForByte()
    {
        QByteArray bytes;
        // The loop ends on the size, not on i. The number in each item makes the items differ, so
        // a lost or swapped row would show in the comparison.
        for (int i = 0; bytes.size() < 300000; ++i)
            bytes += "<li class=\"i" + QByteArray::number(i) + "\">\x93\xfa\x96\x7b\x8c\xea\xb6\xde</li>";
        bytes += "\r\n<p>end</p>\r\n";
        f.writeFile("min.html", bytes);
        f.start();
        f.fileAnswers = {f.path("min.html")};
        f.trigger("Open");
        platform::TextBox *editor = f.editor();
        // Makes sure that the long line really was split into rows; without that the test would
        // miss its subject.
        QVERIFY(!testsupport::breaks(*editor).empty());
        // The long line, the paragraph and the empty line after the last CR LF. The rows of the
        // long line do not count as lines.
        QCOMPARE(editor->lineCount(), 3);
        QCOMPARE(f.editorText(), platform::fromAnsi(bytes));
        // A change in the middle of a row and one at a break, both taken back.
        editor->setSelStart(150000);
        f.typeText(QStringLiteral("x"));
        QTextCursor atBreak(testsupport::doc(*editor));
        // Just behind the sixth break. The cursor is placed in the underlying QTextDocument,
        // because the breaks are found by their positions there.
        atBreak.setPosition(testsupport::breaks(*editor).at(5) + 1);
        testsupport::view(*editor)->setTextCursor(atBreak);
        f.typeText(QStringLiteral("y"));
        // One Undo for each typed character: they were typed at different places and so are
        // separate steps.
        f.trigger("Undo");
        f.trigger("Undo");
        QCOMPARE(f.editorText(), platform::fromAnsi(bytes));
        f.trigger("SaveAttachment");
        QCOMPARE(f.readFile("min.html"), bytes);
        QVERIFY(f.messages.isEmpty());
    }

    // A UTF-8 file holding the characters the editor uses inside itself, plane-16 characters and
    // a long line: opened, edited elsewhere and saved, it comes back byte for byte.
    void internalCharactersOfAFileComeBack()
    {
        // The code page is read from the environment when the codec is loaded, so each change of
        // the variable is followed by a reload. The guard undoes both even if a check returns
        // early.
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        platform::reloadAnsiCodec();
        const auto restore = qScopeGuard([] {
            qunsetenv("TAGLOOM_CODEPAGE");
            platform::reloadAnsiCodec();
        });
        // U+2029 and U+2028 are separators of paragraphs and lines to Qt's text classes, so they
        // are the ones likeliest to turn into line ends.
        const QString special = QStringLiteral("<p>\uFDD0a\uFDD1b\uFDD2c\u2029d\u2028e\U0010FF41f\U0010FFFD</p>");
        // 700 copies on one line make it long enough to be split into rows, with the special
        // characters spread all along it.
        QByteArray bytes = (special + QStringLiteral("\r\n") + special.repeated(700) + QStringLiteral("\r\nend\r\n")).toUtf8();
        f.writeFile("u.html", bytes);
        f.start();
        f.fileAnswers = {f.path("u.html")};
        f.trigger("Open");
        platform::TextBox *editor = f.editor();
        // The short line, the long one, "end" and the empty line after the last CR LF. The
        // separators inside the text add none.
        QCOMPARE(editor->lineCount(), 4);
        // Plane-16 characters are held as characters, not as bytes of the file.
        QCOMPARE(editor->lineText(0), platform::fromAnsi(special.toUtf8()));
        // In UTF-16 both plane-16 characters begin with the high surrogate DBFF: U+10FF41 less
        // 0x10000 is 0xFFF41, and its upper ten bits are 0x3FF. The editor's line must not contain
        // it, so it holds them in another form.
        QVERIFY(!editor->lineText(0).contains(QChar(0xDBFF)));
        // Shows that the long line was split, as the test needs it to be.
        QVERIFY(!editor->rowStarts().isEmpty());
        // An edit in the last line, taken back with Backspace.
        editor->setSelStart(editor->lineStart(2));
        f.typeText(QStringLiteral("x"));
        // Takes the letter out by a second edit instead of Undo, so the text that is saved has
        // been edited and not rolled back.
        f.pressKey(Qt::Key_Backspace);
        f.trigger("SaveAttachment");
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.readFile("u.html"), bytes);
    }

    // CP932 characters with two forms come back in the forms the file had, one typed besides;
    // in a file that is not text, such a pair stays two bytes.
    void twoFormCharactersComeBackAsTheFileHadThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("NEC, IBM and NEC-selected forms, one character in two")
            << QByteArray("\x87\x90\x87\x91\xed\x40\xee\xef\xee\xf9\xfa\x54\xfa\x5b\x87\x9a");
        QByteArray picture("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\xed\xd7\x87\x90", 22);
        // Adds 40 bytes with the high bit set, from 80 in steps of 3 up to f5, which makes many
        // different pairs for a double-byte code page.
        for (int i = 0; i < 40; ++i)
            picture += char(0x80 + i * 3);
        QTest::newRow("a picture") << picture;
    }
    void twoFormCharactersComeBackAsTheFileHadThem()
    {
        QFETCH(QByteArray, bytes);
        f.writeFile("forms.htm", bytes);
        f.start();
        f.fileAnswers = {f.path("forms.htm")};
        // For the picture, whose load warns that it is not text; the other row has no need of it.
        f.messageAnswers = {platform::MsgResult::Ok};
        f.trigger("Open");
        f.editor()->setSelStart(0);
        // The edit makes the save convert the whole text again. It goes in front, so the rest of
        // the file must follow it unchanged.
        f.typeText(QStringLiteral("a"));
        // Drops the messages of the load, so the check below is about the save alone.
        f.messages.clear();
        f.trigger("SaveAttachment");
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.readFile("forms.htm"), "a" + bytes);
    }

    void failedSaveKeepsEverything()
    {
        app::Main *m = f.start();
        QDir(f.dir()).mkdir(QStringLiteral("locked"));
        f.writeFile("locked/doc.html", "old contents");
        f.fileAnswers = {f.path("locked/doc.html")};
        f.setEditor(QStringLiteral("first"));
        // Gives the document its path while the folder still takes new files.
        f.trigger("Save");
        QCOMPARE(f.readFile("locked/doc.html"), QByteArray("first"));
        f.setEditor(QStringLiteral("new contents"));
        // The copy of the old text goes to the state folder when the file's own takes none.
        QTemporaryDir state;
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        const auto restoreState = qScopeGuard([&] {
            // A null value means that the variable was not set, which is not the same as set but
            // empty, so it is removed again rather than set to nothing.
            if (oldState.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", oldState);
        });
        // Without write permission on the folder no file can be created, renamed or removed in it,
        // but an existing file can still be written. The object has to live until the end of the
        // test.
        testsupport::ReadOnlyFolder readOnly(f.path("locked"));
        if (!readOnly.isActive())
            QSKIP("this file system cannot make a folder read-only for this user");
        // The file itself may be written: it is, where it is.
        f.trigger("SaveAttachment");
        QCOMPARE(f.readFile("locked/doc.html"), QByteArray("new contents"));
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(TL::CheckFlag(f.editor()), 0);
        // Hidden files are listed as well, so a temporary file or copy left beside the document
        // would be found.
        QCOMPARE(QDir(f.path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.html"});
        // A new change, so there is unsaved text for the two failing saves to lose.
        f.setEditor(QStringLiteral("newer contents"));
        // Save As into the same place makes a new file, which the folder refuses: the old path
        // and caption stay, nothing discarded.
        const QString caption = m->windowTitle();
        f.fileAnswers = {f.path("locked/other.html")};
        f.trigger("Save");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(f.path("locked/other.html")));
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.readFile("locked/doc.html"), QByteArray("new contents"));
        QVERIFY(!QFile::exists(f.path("locked/other.html")));
        QCOMPARE(m->windowTitle(), caption);
        QCOMPARE(m->document().path(), f.path("locked/doc.html"));
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        // New asked to save first; the save fails, so the text is not discarded.
        f.messageAnswers = {MsgResult::Yes};
        f.fileAnswers = {f.path("locked/third.html")};
        f.trigger("New_Create");
        QCOMPARE(f.editorText(), QStringLiteral("newer contents"));
    }

    void unusablePathIsReported()
    {
        f.start();
        // A folder with the chosen name can neither be written to nor be replaced by a file.
        QDir(f.dir()).mkdir(QStringLiteral("taken.html"));
        f.setEditor(QStringLiteral("text"));
        f.fileAnswers = {f.path("taken.html")};
        f.trigger("Save");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(f.path("taken.html")));
        // The text still counts as unsaved after the failure, so closing or New would ask about
        // it.
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
        QVERIFY(QFileInfo(f.path("taken.html")).isDir());
    }

    void saveThroughASymbolicLink()
    {
        f.start();
        QDir(f.dir()).mkdir(QStringLiteral("real"));
        f.writeFile("real/doc.html", "old");
        // Permissions for the group but not for others are unlikely to come from the defaults, so
        // finding them again shows that they were kept.
        QFile::setPermissions(f.path("real/doc.html"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QVERIFY(QFile::link(f.path("real/doc.html"), f.path("link.html")));
        f.setEditor(QStringLiteral("new"));
        f.fileAnswers = {f.path("link.html")};
        f.trigger("Save");
        // A save that renames a new file over the given path would replace the link with a plain
        // file and leave the old text in the target.
        QVERIFY(QFileInfo(f.path("link.html")).isSymLink());
        QCOMPARE(f.readFile("real/doc.html"), QByteArray("new"));
        // Qt reports the rights of the current user beside those of the owner, hence the two extra
        // User flags for a file this user owns.
        QCOMPARE(QFileInfo(f.path("real/doc.html")).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void fileDialogMovesTheCurrentDirectory()
    {
        f.start();
        QDir(f.dir()).mkpath(QStringLiteral("site/img"));
        f.writeFile("site/page.html", "<P>page</P>");
        f.fileAnswers = {f.path("site/page.html")};
        f.trigger("Open");
        // The canonical path is needed, because the test folder may lie behind a symbolic link and
        // the current directory is reported with links resolved.
        QCOMPARE(QDir::currentPath(), QDir(f.path("site")).canonicalPath());
        // The preview file follows it.
        f.pressKey(Qt::Key_F2);
        QVERIFY(QFile::exists(f.path("site/Temp.htm")));
        // The preview file ends with a CR LF that the document does not have; the saved documents
        // above get none.
        QCOMPARE(f.readFile("site/Temp.htm"), QByteArray("<P>page</P>\r\n"));
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.constFirst().toLocalFile(), QDir(f.path("site")).canonicalPath() + QStringLiteral("/Temp.htm"));
        // The toolbar's preview button does the same.
        f.find<QToolBar>("Toolbar1")->actions().at(5)->trigger();
        QCOMPARE(f.opened.size(), 2);
        // Closing the program removes it.
        QVERIFY(f.closeMain());
        QVERIFY(!QFile::exists(f.path("site/Temp.htm")));
    }

    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("loaded");
        QTest::newRow(".html") << QStringList{"page.html"} << true;
        QTest::newRow(".htm") << QStringList{"page.htm"} << true;
        // The ending is compared with its case: html and htm in lower case are taken, HTML is not.
        QTest::newRow(".HTML is not taken") << QStringList{"PAGE.HTML"} << false;
        QTest::newRow(".txt is not taken") << QStringList{"notes.txt"} << false;
        QTest::newRow("two files are not taken") << QStringList{"page.html", "page.htm"} << false;
    }
    void droppedFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, loaded);
        app::Main *m = f.start();
        QStringList paths;
        for (const QString &name : names) {
            f.writeFile(name, "<P>dropped " + name.toLatin1() + "</P>");
            paths << f.path(name);
        }
        f.setEditor(QStringLiteral("kept"));
        // Clears the changed flag that setting the text leaves, so the drop does not stop at the
        // question about unsaved changes.
        TL::SendFalseFlag(f.editor());
        f.dropFiles(paths);
        if (loaded) {
            QCOMPARE(f.editorText(), QStringLiteral("<P>dropped %1</P>").arg(names.constFirst()));
            QCOMPARE(m->document().path(), paths.constFirst());
        } else {
            QCOMPARE(f.editorText(), QStringLiteral("kept"));
        }
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!QFile::exists(f.path("History.dat"))); // drops are not recorded
    }

    void dropHookResults()
    {
        app::Main *m = f.start();
        // The document window installed it when it loaded.
        QVERIFY(!m->browse()->InstallDropHook());
        QVERIFY(m->browse()->RemoveDropHook());
        QVERIFY(!m->browse()->RemoveDropHook());
        // Without the hook a drop loads nothing.
        f.writeFile("page.html", "<P>page</P>");
        f.dropFiles({f.path("page.html")});
        QVERIFY(!f.editorText().contains(QStringLiteral("<P>page</P>")));
        QVERIFY(m->browse()->InstallDropHook());
        // Empties the editor and clears the flag, so that the text found after the drop can only
        // come from the file and no question gets in the way.
        f.setEditor(QString());
        TL::SendFalseFlag(f.editor());
        QVERIFY(!m->browse()->InstallDropHook());
        f.dropFiles({f.path("page.html")});
        QCOMPARE(f.editorText(), QStringLiteral("<P>page</P>"));
    }

    void dropOnAChangedDocument_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        // Unlike Open, a drop goes on after the save: the file has been named already, so Yes and
        // No both end with its text loaded.
        QTest::newRow("Yes and saved") << int(Answer::YesSaved) << "<P>drop</P>";
        QTest::newRow("Yes, dialog cancelled") << int(Answer::YesDialogCancelled) << kChanged;
        QTest::newRow("No") << int(Answer::No) << "<P>drop</P>";
        QTest::newRow("Cancel") << int(Answer::Cancel) << kChanged;
    }
    void dropOnAChangedDocument()
    {
        QFETCH(int, answer);
        QFETCH(QString, text);
        app::Main *m = f.start();
        f.writeFile("drop.html", "<P>drop</P>");
        f.setEditor(kChanged);
        script(f, Answer(answer), f.path("saved.html"));
        f.dropFiles({f.path("drop.html")});
        // The first message is the question about the changes. New shows it under the program's
        // name, a drop with an empty title.
        QCOMPARE(f.messages.constFirst().request.title, QString()); // no title of its own
        QCOMPARE(f.editorText(), text);
        if (Answer(answer) == Answer::YesSaved) {
            QCOMPARE(f.readFile("saved.html"), platform::toAnsi(kChanged));
            QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
        }
    }

    void closingTheDocumentWindow_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Yes and saved") << int(Answer::YesSaved) << true;
        QTest::newRow("Yes, dialog cancelled: stays open") << int(Answer::YesDialogCancelled) << false;
        QTest::newRow("No") << int(Answer::No) << true;
        QTest::newRow("Cancel") << int(Answer::Cancel) << false;
    }
    void closingTheDocumentWindow()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        app::Main *m = f.start();
        f.setEditor(kChanged);
        f.pressKey(Qt::Key_F2); // the program's own preview file
        QVERIFY(QFile::exists(f.path("Temp.htm")));
        // Queued after the preview, so the answers are there for the close and nothing else.
        script(f, Answer(answer), f.path("saved.html"));
        // Closes the subwindow itself, as its close button does, so the question comes up on the
        // way.
        m->windows().window("Browse")->close();
        QApplication::processEvents();
        QCOMPARE(f.messageTexts(), QStringList{kQuestion});
        QCOMPARE(f.messages.constFirst().request.title, QString());
        // The window may be destroyed only after the close returns, so the comparison is retried
        // for a while instead of made once.
        QTRY_COMPARE(m->browse() == nullptr, closed);
        if (Answer(answer) == Answer::YesSaved)
            QCOMPARE(f.readFile("saved.html"), platform::toAnsi(kChanged));
        if (Answer(answer) == Answer::YesDialogCancelled) {
            // The preview file is removed even though the window stays open after the cancelled
            // dialog; the text is kept.
            QVERIFY(!QFile::exists(f.path("Temp.htm")));
            QCOMPARE(f.editorText(), kChanged);
        }
    }

    void closingTheProgramAsksTheDocumentWindow()
    {
        app::Main *m = f.start();
        f.setEditor(kChanged);
        f.messageAnswers = {MsgResult::Cancel};
        // Cancel in the document window's question has to stop the closing of the whole program.
        QVERIFY(!f.closeMain());
        QVERIFY(m->isVisible());
        QCOMPARE(f.messageTexts(), QStringList{kQuestion});
        // Placement was stored before the question.
        QVERIFY(!f.iniValue("Form_Section", "MainWidth").isEmpty());
        f.messageAnswers = {MsgResult::No};
        QVERIFY(f.closeMain());
    }

    void recentFiles()
    {
        // Fixes the time written to the history, so the whole file can be compared byte for byte.
        f.clock = QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0));
        app::Main *m = f.start();
        // A comma separates path and time in the history, so a path containing one has to be
        // written in quotes.
        QDir(f.dir()).mkdir(QStringLiteral("a,b"));
        f.writeFile("A.html", "<P>A</P>");
        f.writeFile("B.html", "<P>B</P>");
        f.writeFile("a,b/C.html", "<P>C</P>");
        // A.html is opened twice and is expected twice: the history keeps repeated entries and
        // puts the newest first, giving C, A, B, A.
        for (const QString &name : {QStringLiteral("A.html"), QStringLiteral("B.html"), QStringLiteral("A.html"), QStringLiteral("a,b/C.html")}) {
            f.fileAnswers = {f.path(name)};
            f.trigger("Open");
        }
        const QByteArray stamp = ",2026/12/22 10:00:00\r\n";
        QCOMPARE(f.readFile("History.dat"),
                 "\"" + f.path("a,b/C.html").toLocal8Bit() + "\"" + stamp + f.path("A.html").toLocal8Bit() + stamp +
                     f.path("B.html").toLocal8Bit() + stamp + f.path("A.html").toLocal8Bit() + stamp);
        // Undo after opening B brings back the previous document, not history lines.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>A</P>"));
        // Brings C.html back before the dialog is used.
        f.trigger("Redo");

        f.trigger("Recent");
        documents::Recently *dialog = m->recently();
        QVERIFY(dialog);
        QCOMPARE(dialog->ListView1->topLevelItemCount(), 4);
        QCOMPARE(dialog->ListView1->topLevelItem(0)->text(0), f.path("a,b/C.html"));
        QCOMPARE(dialog->ListView1->topLevelItem(0)->text(1), QStringLiteral("2026/12/22 10:00:00"));
        QVERIFY(f.messages.isEmpty());
        // The path with a comma opens again.
        f.setEditor(QStringLiteral("x"));
        // The text just set counts as a change; with the flag cleared the dialog opens the file
        // without asking.
        TL::SendFalseFlag(f.editor());
        dialog->ListView1->topLevelItem(0)->setSelected(true);
        f.click("Recently", "Command1");
        QCOMPARE(f.editorText(), QStringLiteral("<P>C</P>"));
        QCOMPARE(m->document().path(), f.path("a,b/C.html"));
        QCOMPARE(TL::CheckFlag(f.editor()), 0);
        // The recent-files dialog does not add to the history.
        QCOMPARE(f.readFile("History.dat").count('\n'), 4);
        f.click("Recently", "Command2");
        // The dialog may be destroyed after the click has returned, hence the retry.
        QTRY_VERIFY(!m->recently());
    }

    // A path CP932 cannot hold opens, but is not recorded as a path that would not open again.
    void aPathTheCodePageCannotHoldIsNotRecorded()
    {
        f.start();
        // An entry that is already there, so a rewritten history would show as well as an added
        // line.
        f.writeFile("History.dat", "C:\\a.html,2026/01/01 1:00:00\r\n");
        // CP932 has neither the emoji nor the Hangul syllable, so the path cannot be written to
        // the history without losing characters.
        const QString path = f.path(QString::fromUtf8("\U0001F600한/doc.htm"));
        testsupport::writeBytes(path, "<P>x</P>");
        f.fileAnswers = {path};
        f.trigger("Open");
        QCOMPARE(f.editorText(), QStringLiteral("<P>x</P>"));
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.readFile("History.dat"), QByteArray("C:\\a.html,2026/01/01 1:00:00\r\n"));
    }

    void recentFilesWithABrokenLastLine()
    {
        // The second line has no comma and no time. It is still listed, with an empty second
        // column, and the message is shown once for the file.
        f.writeFile("History.dat", "C:\\a.html,2026/01/01 1:00:00\r\nC:\\b.html\r\n");
        app::Main *m = f.start();
        f.trigger("Recent");
        QCOMPARE(m->recently()->ListView1->topLevelItemCount(), 2);
        QCOMPARE(m->recently()->ListView1->topLevelItem(1)->text(1), QString());
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("履歴ファイルが開けません。")});
    }

    void printingThroughTheMenu()
    {
        const QString pdf = f.path("out.pdf");
        // Starts from the seams in force and replaces one entry, so the fixture's other
        // replacements stay in effect.
        platform::Seams seams = platform::seams();
        // The path is captured by value and a new printer is made on each call, because the test
        // prints twice.
        seams.printerFactory = [pdf] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
        // Puts the seams in place until the end of the test, so it must not go out of scope before
        // the second print.
        const platform::SeamsGuard printToPdf(seams);
        f.start();
        f.setEditor(QStringLiteral("<HTML>\r\n<BODY>\r\ntop line\r\nかなのテキスト\r\n</BODY>\r\n</HTML>"));
        f.trigger("Print");
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        // Needs the pdftotext tool to be installed; if it cannot be started, the wait below
        // returns false and the test fails. The final dash sends the text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        qsizetype at = 0;
        for (const char *piece : {"<HTML>", "<BODY>", "top line", "かなのテキスト", "</BODY>", "</HTML>"}) {
            // Each piece is searched from where the last one was found, so the order counts too. A
            // missing piece gives -1, which is below any start position.
            const qsizetype found = printed.indexOf(QString::fromUtf8(piece), at);
            QVERIFY2(found >= at, piece);
            at = found;
        }
        f.trigger("Print_Set");
        QCOMPARE(f.printDialogs, 1);
        // The toolbar's printer button prints too.
        QFile::remove(pdf);
        f.find<QToolBar>("Toolbar1")->actions().at(3)->trigger();
        QVERIFY(QFile::exists(pdf));
    }

    void printingWithoutAPrinter()
    {
        platform::Seams seams = platform::seams();
        // A null printer stands for a system without one: the command has to warn and leave the
        // text alone.
        seams.printerFactory = [] { return std::unique_ptr<QPrinter>(); };
        const platform::SeamsGuard noPrinter(seams);
        f.start();
        f.setEditor(QStringLiteral("text"));
        f.trigger("Print");
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.editorText(), QStringLiteral("text"));
    }
};

// As in the other test file, the moc output below belongs to the class declared here.
TAGLOOM_TEST(FileCommandsTest)
#include "tst_filecommands.moc"
