#include "app/mainwindow.h"
#include "documents/filecommands.h"
#include "documents/fileload.h"
#include "documents/recently.h"
#include "documents/recovery.h"
#include "documents/tl.h"
#include "editor/browse.h"
#include "bytefiles.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <functional>
#include <memory>

using platform::MsgResult;
using testsupport::AppFixture;

namespace {

// Files from this size go in over several turns here: the pages below are a few pieces each,
// the small ones go in at once.
constexpr qint64 kPiecework = 100'000;

// About 400 KB of CP932 HTML with Japanese text and CR LF line ends: three pieces of the loader.
QString pageText(const QString &tag)
{
    QString text = QStringLiteral("<HTML>\r\n<HEAD><TITLE>%1のお知らせ</TITLE></HEAD>\r\n<BODY>\r\n").arg(tag);
    for (int i = 0; i < 7000; ++i)
        text += QStringLiteral("<P>%1 第%2段 日本語のテキスト、ｶﾀｶﾅ、～①と ASCII text</P>\r\n").arg(tag).arg(i);
    text += QStringLiteral("</BODY>\r\n</HTML>\r\n");
    return text;
}

QByteArray pageBytes(const QString &tag)
{
    return platform::toAnsi(pageText(tag));
}

platform::TextBox *box(app::Main *m)
{
    return m->browse() ? m->browse()->Text1 : nullptr;
}

// Every file under dir with its bytes: what a command must leave as it was.
QMap<QString, QByteArray> filesUnder(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

// Runs act once, while the load is under way with part of the file in the editor: in the
// progress report after a piece went in, before the next one.
class MidLoad
{
public:
    MidLoad(documents::Document &document, std::function<void()> act) : m_act(std::move(act))
    {
        m_connection = QObject::connect(&document, &documents::Document::loadProgress, [this](int percent) {
            if (percent <= 0 || percent >= 100 || m_ran)
                return;
            m_ran = true;
            m_percent = percent;
            m_act();
        });
    }
    ~MidLoad() { QObject::disconnect(m_connection); }
    bool ran() const { return m_ran; }
    int percent() const { return m_percent; }

private:
    std::function<void()> m_act;
    QMetaObject::Connection m_connection;
    bool m_ran = false;
    int m_percent = -1;
};

// Keeps the loads of a document from taking their turns of the event loop while held, as when
// a file takes longer to go in than start-up takes to show the frame; the worker goes on.
class TurnHold : public QObject
{
public:
    explicit TurnHold(documents::Document &document)
    {
        connect(&document, &documents::Document::loadProgress, this, [this, &document](int percent) {
            if (percent != 0)
                return;
            for (auto *load : document.findChildren<documents::FileLoad *>())
                for (QTimer *timer : load->findChildren<QTimer *>())
                    timer->installEventFilter(this);
        });
    }
    bool held = true;

protected:
    bool eventFilter(QObject *, QEvent *event) override { return held && event->type() == QEvent::Timer; }
};

// The byte marks the editor shows: ranges on a red ground, over all lines.
int byteMarkRanges(platform::TextBox *editor)
{
    int n = 0;
    for (QTextBlock b = testsupport::doc(*editor)->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            n += r.format.background().color() == QColor(0xD0, 0x10, 0x10) ? 1 : 0;
    return n;
}

// What the user sees of a loaded document.
struct Shown {
    QString text;
    QString path;
    QString caption;
    QString format;
    QString lines;
    bool modified = false;
    bool readOnly = false;
    int caret = 0;
    int selection = 0;
    bool undo = false;
    bool redo = false;
    int byteMarks = 0;
    QStringList messages;
};

Shown shownBy(AppFixture &f, app::Main *m)
{
    Shown s;
    platform::TextBox *e = box(m);
    s.text = e->text();
    s.path = m->document().path();
    s.caption = m->windowTitle();
    s.format = m->statusPanel(4)->text();
    s.lines = m->statusPanel(2)->text();
    s.modified = TL::CheckFlag(e) == 1;
    s.readOnly = e->isReadOnly();
    s.caret = e->selStart();
    s.selection = e->selLength();
    s.undo = m->findChild<QAction *>("Undo")->isEnabled();
    s.redo = m->findChild<QAction *>("Redo")->isEnabled();
    s.byteMarks = byteMarkRanges(e);
    s.messages = f.messageTexts();
    return s;
}

void compareShown(const Shown &got, const Shown &want)
{
    QCOMPARE(got.text.size(), want.text.size());
    QVERIFY(got.text == want.text);
    QCOMPARE(got.path, want.path);
    QCOMPARE(got.caption, want.caption);
    QCOMPARE(got.format, want.format);
    QCOMPARE(got.lines, want.lines);
    QCOMPARE(got.modified, want.modified);
    QCOMPARE(got.readOnly, want.readOnly);
    QCOMPARE(got.caret, want.caret);
    QCOMPARE(got.selection, want.selection);
    QCOMPARE(got.undo, want.undo);
    QCOMPARE(got.redo, want.redo);
    QCOMPARE(got.byteMarks, want.byteMarks);
    QCOMPARE(got.messages, want.messages);
}

enum class Way { Open, Drop, Recent };

} // namespace

// A large file going in over several turns, as the user meets it: the frame is there at once,
// Esc or closing stops it, and what ends in the editor is what a small file's load gives.
class LargeLoadTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    LargeLoadTest() : WindowTest(Frame::ByTest) {}

protected:
    void beforeEach() override
    {
        m_piecework = documents::pieceworkBytes();
        documents::setPieceworkBytes(kPiecework);
        m_status.clear();
        m_loaded.clear();
    }
    void afterEach() override
    {
        m_own.reset();
        m_hold.reset();
        documents::setPieceworkBytes(m_piecework);
    }

    // The frame started as the program starts it, watched from before its start-up: the status
    // messages it shows and the paths it finishes loading, in order. A large file's turns wait
    // until the frame is shown (held: until the test lets them go).
    app::Main *startWatched(const QString &commandLine, bool held = false)
    {
        m_own = std::make_unique<app::Main>();
        app::Main *m = m_own.get();
        QObject::connect(m->statusBar(), &QStatusBar::messageChanged, m, [this](const QString &text) { m_status << text; });
        QObject::connect(&m->document(), &documents::Document::loadProgress, m, [this, m](int percent) {
            if (percent < 0)
                m_loaded << m->document().path();
        });
        m_hold = std::make_unique<TurnHold>(m->document());
        m->Load(commandLine);
        m->show();
        if (!held) {
            if (!QTest::qWaitForWindowExposed(m))
                qWarning("the frame was not exposed");
            m_hold->held = false;
        }
        return m;
    }

    void waitForTheLoad(app::Main *m)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m->document().isLoading(), 20000);
        QTRY_VERIFY(m->isStarted());
    }

    // Start-up, Open, a drop or the recent-files dialog, of a small file or a large one.
    void loadBy(Way way, app::Main *m, const QString &path)
    {
        switch (way) {
        case Way::Open:
            f.fileAnswers = {path};
            f.trigger("Open");
            break;
        case Way::Drop: f.dropFiles({path}); break;
        case Way::Recent: {
            f.trigger("Recent");
            documents::Recently *dialog = m->recently();
            QVERIFY(dialog);
            QTreeWidgetItem *item = nullptr;
            for (int i = 0; i < dialog->ListView1->topLevelItemCount(); ++i)
                if (dialog->ListView1->topLevelItem(i)->text(0) == path)
                    item = dialog->ListView1->topLevelItem(i);
            QVERIFY(item);
            item->setSelected(true);
            f.click("Recently", "Command1");
            break;
        }
        }
    }

    qint64 m_piecework = 0; // what it was before the test
    std::unique_ptr<app::Main> m_own;
    std::unique_ptr<TurnHold> m_hold;
    QStringList m_status;
    QStringList m_loaded;

private slots:
    // The frame is shown while the file named on the command line is still going in; once in,
    // everything is as after the same file's load at once.
    void startupWithALargeFile()
    {
        const QByteArray bytes = pageBytes(QStringLiteral("起動"));
        f.writeFile("big.html", bytes);
        const QString path = f.path("big.html");

        // The same file through the load at once, in a frame of its own, for what it shows.
        Shown small;
        {
            documents::setPieceworkBytes(m_piecework);
            app::Main *m = startWatched(path);
            QVERIFY(!m->document().isLoading());
            waitForTheLoad(m);
            small = shownBy(f, m);
            m_own.reset();
            m_status.clear();
            m_loaded.clear();
            documents::setPieceworkBytes(kPiecework);
        }
        QCOMPARE(small.text, platform::fromAnsi(bytes));

        app::Main *m = startWatched(path, true);
        // Start-up is over but for the file: the frame is shown with the file on its way.
        QVERIFY(m->isVisible());
        QVERIFY(m->document().isLoading());
        QVERIFY(m->document().isBusy());
        QVERIFY(!m->editor());
        QVERIFY(!m->isStarted());
        QCOMPARE(m->statusBar()->currentMessage(), QStringLiteral("読み込み中… 0%"));
        QVERIFY(box(m)->isReadOnly());
        for (const char *name : {"New_Create", "Open", "Recent", "SaveAttachment", "Undo", "Redo"})
            QVERIFY2(!m->findChild<QAction *>(name)->isEnabled(), name);
        QVERIFY(QTest::qWaitForWindowExposed(m));
        QVERIFY(m->document().isLoading());
        m_hold->held = false;
        waitForTheLoad(m);

        QCOMPARE(m_loaded, QStringList{path});
        // The percentages rise, and the message goes at the end.
        QVERIFY2(m_status.size() >= 3, qPrintable(m_status.join(u'|')));
        QCOMPARE(m_status.constFirst(), QStringLiteral("読み込み中… 0%"));
        QCOMPARE(m_status.constLast(), QString());
        int last = -1;
        for (const QString &message : m_status.mid(0, m_status.size() - 1)) {
            QVERIFY2(message.startsWith(QStringLiteral("読み込み中… ")) && message.endsWith(u'%'), qPrintable(message));
            const int percent = message.mid(7).chopped(1).toInt();
            QVERIFY2(percent > last && percent < 100, qPrintable(m_status.join(u'|')));
            last = percent;
        }
        QCOMPARE(m->statusBar()->currentMessage(), QString());
        QVERIFY(m->editor());
        compareShown(shownBy(f, m), small);
        QVERIFY(!small.modified && !small.undo && !small.redo && !small.readOnly);

        // The history began after the load, as it does after a small one.
        platform::TextBox *e = m->editor();
        e->setFocus();
        e->setSelStart(e->textLength());
        QTest::keyClicks(e, QStringLiteral("x"));
        QVERIFY(m->findChild<QAction *>("Undo")->isEnabled());
        m->findChild<QAction *>("Undo")->trigger();
        QCOMPARE(e->text(), QString());
        m->findChild<QAction *>("Redo")->trigger();
        QVERIFY(e->text() == small.text + u'x');
    }

    // A large file through each command that loads one ends as the same file loaded at once:
    // recorded in the recent list by Open only, unmodified.
    void commandsThatLoad_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("Open") << int(Way::Open) << true;
        QTest::newRow("dropped") << int(Way::Drop) << false;
        QTest::newRow("recent files") << int(Way::Recent) << false;
    }
    void commandsThatLoad()
    {
        QFETCH(int, way);
        QFETCH(bool, recorded);
        const QByteArray bytes = pageBytes(QStringLiteral("開く"));
        f.writeFile("big.html", bytes);
        f.writeFile("before.html", "<P>before</P>");
        const QString path = f.path("big.html");
        const QByteArray history = path.toLocal8Bit() + ",2026/12/22 10:00:00\r\n";
        f.writeFile("History.dat", history);
        app::Main *m = f.start(f.path("before.html"));

        // At once first, for what it shows.
        documents::setPieceworkBytes(m_piecework);
        loadBy(Way(way), m, path);
        QVERIFY(!m->document().isLoading());
        if (Way(way) == Way::Recent && m->recently())
            f.click("Recently", "Command2");
        const Shown small = shownBy(f, m);
        QCOMPARE(small.text, platform::fromAnsi(bytes));
        QVERIFY(!small.modified);
        QCOMPARE(small.path, path);
        documents::setPieceworkBytes(kPiecework);
        f.setEditor(QStringLiteral("<P>between</P>"));
        TL::SendFalseFlag(f.editor());
        f.writeFile("History.dat", history);

        loadBy(Way(way), m, path);
        QVERIFY(m->document().isLoading());
        QVERIFY(!m->editor());
        QVERIFY(m->statusBar()->currentMessage().startsWith(QStringLiteral("読み込み中… ")));
        waitForTheLoad(m);
        if (Way(way) == Way::Recent && m->recently())
            f.click("Recently", "Command2");
        QCOMPARE(m->statusBar()->currentMessage(), QString());
        compareShown(shownBy(f, m), small);
        QCOMPARE(f.readFile("History.dat").count(path.toLocal8Bit()), recorded ? 2 : 1);
        QVERIFY(f.messages.isEmpty());
    }

    // Esc, to the editor or to the frame, while part of the file is in: the text, caret,
    // modified flag, caption and path there were come back, and nothing is written.
    void escapeStopsTheLoad_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("toFrame");
        QTest::addColumn<int>("way");
        QTest::newRow("unmodified, Esc to the editor, Open") << false << false << int(Way::Open);
        QTest::newRow("unmodified, Esc to the frame, Open") << false << true << int(Way::Open);
        QTest::newRow("modified, No to the question, Open") << true << false << int(Way::Open);
        QTest::newRow("modified, No to the question, dropped") << true << true << int(Way::Drop);
        QTest::newRow("unmodified, recent files") << false << false << int(Way::Recent);
    }
    void escapeStopsTheLoad()
    {
        QFETCH(bool, modified);
        QFETCH(bool, toFrame);
        QFETCH(int, way);
        f.writeFile("big.html", pageBytes(QStringLiteral("止める")));
        f.writeFile("before.html", platform::toAnsi(QStringLiteral("<P>前の文書</P>\r\n<P>二行目</P>")));
        f.writeFile("History.dat", f.path("big.html").toLocal8Bit() + ",2026/12/22 10:00:00\r\n");
        app::Main *m = f.start(f.path("before.html"));
        platform::TextBox *e = f.editor();
        if (modified) {
            e->setSelStart(e->textLength());
            f.typeText(QStringLiteral("abc"));
        }
        e->setSelStart(3);
        e->setSelLength(4);
        const Shown before = shownBy(f, m);
        QCOMPARE(before.modified, modified);
        const QMap<QString, QByteArray> files = filesUnder(f.dir());
        f.messageAnswers = {MsgResult::No};
        f.messages.clear();

        bool emptied = false;
        MidLoad esc(m->document(), [&] {
            // Part of the file is in, in place of the text there was.
            emptied = !box(m)->text().contains(QStringLiteral("前の文書"));
            QTest::keyClick(toFrame ? static_cast<QWidget *>(m) : box(m), Qt::Key_Escape);
        });
        loadBy(Way(way), m, f.path("big.html"));
        QTRY_VERIFY(esc.ran());
        QVERIFY(emptied);
        QVERIFY(!m->document().isLoading());
        QVERIFY(!m->document().isBusy());
        if (Way(way) == Way::Recent && m->recently())
            f.click("Recently", "Command2");
        QCOMPARE(m->statusBar()->currentMessage(), QString());
        Shown after = shownBy(f, m);
        // The save question came before the load and was answered No; nothing else was asked.
        QCOMPARE(after.messages.size(), modified ? 1 : 0);
        after.messages.clear();
        compareShown(after, before);
        QVERIFY(m->editor());
        // Whatever turns the loop still had in store change nothing.
        QCoreApplication::processEvents();
        after = shownBy(f, m);
        after.messages.clear();
        compareShown(after, before);
        QCOMPARE(filesUnder(f.dir()), files);
        // The text box goes on as before: typing goes in at the caret.
        f.typeText(QStringLiteral("Z"));
        QVERIFY(f.editorText().startsWith(before.text.left(3) + u'Z'));
    }

    // Closing the document window or the frame during the load: the load stops, nothing is
    // asked about a half text and nothing is saved.
    void closingDuringTheLoad_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("startup");
        QTest::newRow("the document window, Open") << false << false;
        QTest::newRow("the frame, Open") << true << false;
        QTest::newRow("the document window, start-up") << false << true;
        QTest::newRow("the frame, start-up") << true << true;
    }
    void closingDuringTheLoad()
    {
        QFETCH(bool, frame);
        QFETCH(bool, startup);
        f.writeFile("big.html", pageBytes(QStringLiteral("閉じる")));
        f.writeFile("before.html", "<P>before</P>");
        app::Main *m = startup ? startWatched(f.path("big.html")) : f.start(f.path("before.html"));
        const QMap<QString, QByteArray> files = filesUnder(f.dir());
        bool closed = false;
        MidLoad close(m->document(), [&] {
            if (frame)
                closed = m->close();
            else
                m->windows().window("Browse")->close();
        });
        if (!startup) {
            f.fileAnswers = {f.path("big.html")};
            f.trigger("Open");
        }
        QTRY_VERIFY(close.ran());
        QVERIFY(!m->document().isLoading());
        QVERIFY(f.messages.isEmpty());
        if (frame) {
            QVERIFY(closed);
            QTRY_VERIFY(!m->isVisible());
            // Closing stores the placement and ends the journal, which takes its lock away;
            // nothing else is written.
            const auto kept = [this](QMap<QString, QByteArray> all) {
                all.remove(f.path("set.ini"));
                all.removeIf([](const auto &file) { return file.key().endsWith(QLatin1String(".dat.lock")); });
                return all;
            };
            QCOMPARE(kept(filesUnder(f.dir())), kept(files));
        } else {
            QTRY_VERIFY(!m->browse());
            // Start-up's journal begins once the load ended; its lock is all it writes.
            const auto kept = [](QMap<QString, QByteArray> all) {
                all.removeIf([](const auto &file) { return file.key().endsWith(QLatin1String(".dat.lock")); });
                return all;
            };
            QCOMPARE(kept(filesUnder(f.dir())), kept(files));
            if (startup)
                QTRY_VERIFY(m->isStarted());
            QVERIFY(m->document().isUntitled());
            // The window comes back with a new document, and a load goes in as ever.
            f.fileAnswers = {f.path("big.html")};
            m->findChild<QAction *>("Open")->trigger();
            QVERIFY(m->document().isLoading());
            waitForTheLoad(m);
            QVERIFY(box(m)->text() == platform::fromAnsi(f.readFile("big.html")));
        }
    }

    // The frame deleted while the worker is still reading: no crash, no hang, and the next
    // frame loads as ever.
    void deletingTheFrameDuringTheLoad_data()
    {
        QTest::addColumn<bool>("midway");
        QTest::newRow("before any piece") << false;
        QTest::newRow("with pieces in") << true;
    }
    void deletingTheFrameDuringTheLoad()
    {
        QFETCH(bool, midway);
        f.writeFile("big.html", pageBytes(QStringLiteral("削除")));
        app::Main *m = startWatched(f.path("big.html"), !midway);
        QVERIFY(m->document().isLoading());
        if (midway) {
            bool ran = false;
            QObject::connect(&m->document(), &documents::Document::loadProgress, [&](int percent) {
                if (percent > 0 && !ran) {
                    ran = true;
                    // Not from inside the load's own turn: from the next.
                    QTimer::singleShot(0, [this] { m_own.reset(); });
                }
            });
            QTRY_VERIFY(!m_own);
        } else {
            m_own.reset();
        }
        QCoreApplication::processEvents();
        app::Main *next = startWatched(f.path("big.html"));
        waitForTheLoad(next);
        QCOMPARE(box(next)->text(), platform::fromAnsi(f.readFile("big.html")));
    }

    // Typing, paste, New, Save (F6 and the menu) and Undo during the load do nothing to the
    // text or the files, and the recovery journal writes no copy of the half text.
    void commandsDuringTheLoadDoNothing_data()
    {
        QTest::addColumn<bool>("piecesIn");
        QTest::newRow("before any piece is in") << false;
        QTest::newRow("with pieces in") << true;
    }
    void commandsDuringTheLoadDoNothing()
    {
        QFETCH(bool, piecesIn);
        const QByteArray bytes = pageBytes(QStringLiteral("編集"));
        f.writeFile("big.html", bytes);
        f.writeFile("before.html", "<P>before</P>");
        app::Main *m = f.start(f.path("before.html"));
        f.typeText(QStringLiteral("typed"));
        QVERIFY(m->document().isModified());
        QVERIFY(m->document().recovery());
        m->document().recovery()->writeNow();
        f.messageAnswers = {MsgResult::No};
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        const QMap<QString, QByteArray> files = filesUnder(f.dir());
        f.fileAnswers = {f.path("big.html"), f.path("saved-during-load.html"), f.path("saved-during-load.html")};

        bool acted = false;
        const auto act = [&] {
            acted = true;
            platform::TextBox *e = box(m);
            QWidget *view = testsupport::view(*e);
            const QString half = e->text();
            testsupport::typeInto(view, QStringLiteral("abc日本\n"));
            // Japanese through an input method: composing, then committing.
            QInputMethodEvent composing(QStringLiteral("にほん"), {});
            QApplication::sendEvent(view, &composing);
            QInputMethodEvent committing;
            committing.setCommitString(QStringLiteral("日本"));
            QApplication::sendEvent(view, &committing);
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
            // Open once more, and a drop of another file.
            m->findChild<QAction *>("Open")->trigger();
            documents::HandleDroppedFiles(m->document(), m, {f.path("before.html")});
            m->findChild<QAction *>("Paste")->trigger();
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            m->findChild<QAction *>("Undo")->trigger();
            m->findChild<QAction *>("New_Create")->trigger();
            m->findChild<QAction *>("html_New_Create")->trigger();
            m->findChild<QAction *>("SaveAttachment")->trigger();
            m->findChild<QAction *>("Save")->trigger();
            QTest::keyClick(view, Qt::Key_F6);
            m->document().recovery()->writeNow();
            QVERIFY(e->text() == half);
            QVERIFY(m->document().isLoading());
            // Only the save question before the load; no dialog, no file written.
            QCOMPARE(f.messages.size(), 1);
            QCOMPARE(f.fileRequests.size(), 1);
            QCOMPARE(filesUnder(f.dir()), files);
        };
        MidLoad midway(m->document(), [&] {
            if (piecesIn)
                act();
        });
        f.trigger("Open");
        QVERIFY(m->document().isLoading());
        if (!piecesIn)
            act();
        QTRY_VERIFY(acted);
        waitForTheLoad(m);
        QVERIFY(f.editorText() == platform::fromAnsi(bytes));
        QCOMPARE(m->document().path(), f.path("big.html"));
        QVERIFY(!m->document().isModified());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.fileRequests.size(), 1);
        QVERIFY(!QFile::exists(f.path("saved-during-load.html")));
        // The journal's copy is of the text before or of none, never of the half text.
        m->document().recovery()->writeNow();
        for (const QByteArray &kept : filesUnder(f.dir())) {
            QVERIFY(!kept.contains("PASTED"));
            QVERIFY(!kept.contains("abc"));
        }
    }

    // A start-up file of the options after a large file on the command line: both go in, in
    // that order, and the start-up file ends in the editor.
    void startupFileAfterALargeCommandLineFile_data()
    {
        QTest::addColumn<bool>("startupLarge");
        QTest::newRow("a large start-up file") << true;
        QTest::newRow("a small start-up file") << false;
    }
    void startupFileAfterALargeCommandLineFile()
    {
        QFETCH(bool, startupLarge);
        const QByteArray second = startupLarge ? pageBytes(QStringLiteral("二つ目")) : QByteArray("<P>second</P>");
        f.writeFile("first.html", pageBytes(QStringLiteral("一つ目")));
        f.writeFile("second.html", second);
        f.writeIni(QStringLiteral("[Option]\nOpenFile=1\nFilePath=%1\n").arg(f.path("second.html")));
        app::Main *m = startWatched(f.path("first.html"));
        QVERIFY(m->document().isLoading());
        waitForTheLoad(m);
        QCOMPARE(m_loaded.constFirst(), f.path("first.html"));
        if (startupLarge)
            QCOMPARE(m_loaded, (QStringList{f.path("first.html"), f.path("second.html")}));
        QVERIFY(box(m)->text() == platform::fromAnsi(second));
        QCOMPARE(m->document().path(), f.path("second.html"));
        // A load leaves the caption as it was.
        QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
        QVERIFY(!m->document().isModified());
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!m->findChild<QAction *>("Undo")->isEnabled());
        QCOMPARE(m->statusBar()->currentMessage(), QString());
    }

    // Open of a large file while the history runs: Undo brings back the text before, Redo the
    // file.
    void undoAcrossALargeOpen()
    {
        const QByteArray bytes = pageBytes(QStringLiteral("履歴"));
        f.writeFile("big.html", bytes);
        app::Main *m = f.start();
        f.typeText(QStringLiteral("<P>typed first</P>"));
        const QString before = f.editorText();
        f.messageAnswers = {MsgResult::No};
        f.fileAnswers = {f.path("big.html")};
        f.trigger("Open");
        QVERIFY(m->document().isLoading());
        waitForTheLoad(m);
        const QString loaded = platform::fromAnsi(bytes);
        QVERIFY(f.editorText() == loaded);
        QVERIFY(f.action("Undo")->isEnabled());
        f.trigger("Undo");
        QCOMPARE(f.editorText(), before);
        f.trigger("Redo");
        QVERIFY(f.editorText() == loaded);
        // And once more, the same steps.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), before);
        f.trigger("Redo");
        QVERIFY(f.editorText() == loaded);
    }

    // A large file that is not clean text goes in with the same byte marks and message as it
    // does at once.
    void undecodableOrBinary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray undecodable = pageBytes(QStringLiteral("壊れた"));
        for (qsizetype i = 1000; i < undecodable.size(); i += 9973)
            undecodable[i] = char(0xFF);
        QTest::newRow("CP932 with stray bytes") << undecodable;
        QTest::newRow("binary") << testsupport::randomBytes(300'000, 7, false);
        QTest::newRow("binary, CR LF only") << testsupport::randomBytes(300'000, 8, true);
    }
    void undecodableOrBinary()
    {
        QFETCH(QByteArray, bytes);
        f.writeFile("odd.html", bytes);
        f.writeFile("before.html", "<P>before</P>");
        app::Main *m = f.start(f.path("before.html"));

        documents::setPieceworkBytes(m_piecework);
        f.fileAnswers = {f.path("odd.html")};
        f.trigger("Open");
        QVERIFY(!m->document().isLoading());
        const Shown small = shownBy(f, m);
        QVERIFY(small.byteMarks > 0);
        documents::setPieceworkBytes(kPiecework);

        f.fileAnswers = {f.path("before.html")};
        f.trigger("Open");
        QCOMPARE(f.editorText(), QStringLiteral("<P>before</P>"));
        f.messages.clear();
        f.fileAnswers = {f.path("odd.html")};
        f.trigger("Open");
        QVERIFY(m->document().isLoading());
        waitForTheLoad(m);
        QCoreApplication::processEvents();
        compareShown(shownBy(f, m), small);
    }
};

TAGLOOM_TEST(LargeLoadTest)
#include "tst_largeload.moc"
