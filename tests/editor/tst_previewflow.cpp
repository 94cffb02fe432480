#include "editor/browse.h"
#include "editor/preview.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "webview.h"
#include "windowtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using testsupport::AppFixture;

namespace {
QString pageText(QWebEngineView *view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000)
        QTest::qWait(20);
    return text;
}

// Shows the preview as the user asks for it: "F1" (the embedded browser, the editor stays in
// front), "tab" (the preview tab) or "F2" (the system's browser).
void showPreview(AppFixture &f, editor::Browse *b, const QString &how)
{
    if (how == QLatin1String("F1")) {
        f.pressKey(Qt::Key_F1);
        QCOMPARE(b->SSTab1->currentIndex(), 0);
    } else if (how == QLatin1String("tab")) {
        b->SSTab1->setCurrentIndex(1);
    } else {
        f.pressKey(Qt::Key_F2);
    }
}

// Files of this process may grow to bytes at most for as long as it lives; a longer write fails
// with EFBIG instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const struct rlimit limit {bytes, m_old.rlim_max};
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return m_active; }

private:
    struct rlimit m_old {};
    void (*m_oldSignal)(int) = SIG_DFL;
    bool m_active = false;
};
} // namespace

// The preview as the document window offers it: its tab, its buttons and the keys.
class PreviewFlowTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    PreviewFlowTest() : WindowTest(Frame::ByTest) {}

private slots:
    void tabSwitchAndButtons()
    {
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        QVERIFY(!webView(b->preview()));
        // The preview tab with an empty editor: a file of just CR LF, an empty page.
        b->SSTab1->setCurrentIndex(1);
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("\r\n"));
        QVERIFY(webView(b->preview()));
        QTRY_VERIFY_WITH_TIMEOUT(webView(b->preview())->url().isLocalFile(), 20000);
        // Back on the editor tab the file is gone; the preview tab again shows the newest text.
        b->SSTab1->setCurrentIndex(0);
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
        f.setEditor(QStringLiteral("<P>ぷれびゅー</P>"));
        QSignalSpy loaded(webView(b->preview()), &QWebEngineView::loadFinished);
        b->SSTab1->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        // The first page's own load may end after the spy starts: wait for the page itself.
        QTRY_COMPARE_WITH_TIMEOUT(pageText(webView(b->preview())).trimmed(), QStringLiteral("ぷれびゅー"), 20000);
        // 更新 rewrites and reloads.
        f.setEditor(QStringLiteral("<P>second</P>"));
        loaded.clear();
        b->Command1->click();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(webView(b->preview())).trimmed(), QStringLiteral("second"), 20000);
        // ブラウザ hands the file to the system's browser.
        b->Command2->click();
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened.constFirst().toLocalFile().endsWith(QStringLiteral("/Temp.htm")));
    }

    void functionKeysFromTheEditor()
    {
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        f.setEditor(QStringLiteral("<P>F1</P>"));
        f.pressKey(Qt::Key_F1);
        QVERIFY(webView(b->preview()));
        QCOMPARE(b->SSTab1->currentIndex(), 0);
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("<P>F1</P>\r\n"));
        f.pressKey(Qt::Key_F2);
        QCOMPARE(f.opened.size(), 1);
    }

    // The preview gets the permissions any new file of the user gets.
    void previewFileFollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("022") << 022;
        QTest::newRow("002") << 002;
        QTest::newRow("077") << 077;
    }
    void previewFileFollowsTheUmask()
    {
        QFETCH(int, mask);
        f.start();
        const mode_t old = ::umask(mode_t(mask));
        f.pressKey(Qt::Key_F2);
        ::umask(old);
        QCOMPARE(f.opened.size(), 1);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(f.path("Temp.htm")).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0666 & ~mask);
    }

    // F2 when the preview cannot be written: the reason in Japanese after the file's name, no
    // browser opened, and no file of the attempt left in the folder.
    void unwritablePreviewIsReported_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason"); // the message's last line
        QTest::newRow("folder refuses new files") << "locked" << QStringLiteral("書き込みが許可されていません。");
        QTest::newRow("file too large to write") << "size limit" << QStringLiteral("ファイルが大きすぎます。");
    }
    void unwritablePreviewIsReported()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        f.start();
        const QString text = QStringLiteral("<P>") + QString(8192, QLatin1Char('x')) + QStringLiteral("</P>");
        f.setEditor(text);
        {
            std::optional<testsupport::ReadOnlyFolder> locked;
            std::optional<FileSizeLimit> limit;
            if (obstacle == QLatin1String("locked")) {
                locked.emplace(f.dir());
                if (!locked->isActive())
                    QSKIP("this file system cannot make a folder refuse new files");
            } else {
                limit.emplace(4096);
                if (!limit->isActive())
                    QSKIP("no file size limit can be set");
            }
            f.pressKey(Qt::Key_F2);
        }
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.messages.size(), 1);
        const platform::MessageRequest &shown = f.messages.constFirst().request;
        QCOMPARE(shown.icon, platform::MsgIcon::Warning);
        QCOMPARE(shown.buttons, platform::MsgButtons::Ok);
        const QStringList lines = shown.text.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 2, qPrintable(shown.text));
        QVERIFY2(lines.first().contains(QStringLiteral("Temp.htm")), qPrintable(shown.text));
        QCOMPARE(lines.last(), reason);
        QCOMPARE(QDir(f.dir()).entryList({QStringLiteral("*Temp*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());

        // With the obstacle gone the same key writes the preview and opens it.
        f.pressKey(Qt::Key_F2);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.readFile("Temp.htm"), platform::toAnsi(text) + "\r\n");
    }

    void previewFilesAtClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("before"); // what stands at Temp.htm when the program starts
        for (const char *how : {"F1", "tab", "F2"}) {
            QTest::addRow("%s, no Temp.htm", how) << how << "nothing";
            QTest::addRow("%s, the user's Temp.htm", how) << how << "file";
            QTest::addRow("%s, a link at Temp.htm", how) << how << "link";
        }
    }
    void previewFilesAtClose()
    {
        // Only what the program wrote is removed; what was there stays byte for byte.
        QFETCH(QString, how);
        QFETCH(QString, before);
        const QString folder = QDir(f.dir()).canonicalPath();
        const QByteArray users = platform::toAnsi(QStringLiteral("<P>利用者のページ</P>\r\n")) + QByteArray("\0\xff", 2);
        f.writeFile("target.htm", "<P>target</P>");
        if (before == QLatin1String("file"))
            f.writeFile("Temp.htm", users);
        else if (before == QLatin1String("link"))
            QVERIFY(QFile::link(f.path("target.htm"), f.path("Temp.htm")));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        const QString text = QStringLiteral("<P>プレビュー</P>");
        f.setEditor(text);
        const QString shown = folder + (before == QLatin1String("nothing") ? QStringLiteral("/Temp.htm")
                                                                           : QStringLiteral("/Temp-1.htm"));

        showPreview(f, b, how);
        QCOMPARE(f.readFile(QFileInfo(shown).fileName()), platform::toAnsi(text) + "\r\n");
        if (how == QLatin1String("F2")) {
            QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(shown)});
        } else {
            QVERIFY(webView(b->preview()));
            QTRY_COMPARE_WITH_TIMEOUT(webView(b->preview())->url(), QUrl::fromLocalFile(shown), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(pageText(webView(b->preview())).trimmed(), QStringLiteral("プレビュー"), 20000);
        }
        if (before == QLatin1String("file"))
            QCOMPARE(f.readFile("Temp.htm"), users);
        if (before == QLatin1String("link"))
            QCOMPARE(QFileInfo(f.path("Temp.htm")).symLinkTarget(), f.path("target.htm"));
        if (how == QLatin1String("tab")) {
            // Back on the editor the preview goes, and only it; the preview tab brings it back.
            b->SSTab1->setCurrentIndex(0);
            QVERIFY(!QFileInfo::exists(shown));
            if (before == QLatin1String("file"))
                QCOMPARE(f.readFile("Temp.htm"), users);
            b->SSTab1->setCurrentIndex(1);
            QVERIFY(QFileInfo::exists(shown));
        }

        f.messageAnswers = {platform::MsgResult::No}; // do not save the changed document
        QVERIFY(f.closeMain());
        QVERIFY(!QFileInfo::exists(shown) && !QFileInfo(shown).isSymLink());
        if (before == QLatin1String("file"))
            QCOMPARE(f.readFile("Temp.htm"), users);
        if (before == QLatin1String("link")) {
            QVERIFY(QFileInfo(f.path("Temp.htm")).isSymLink());
            QCOMPARE(QFileInfo(f.path("Temp.htm")).symLinkTarget(), f.path("target.htm"));
        }
        QCOMPARE(f.readFile("target.htm"), QByteArray("<P>target</P>"));
    }

    void previewChangedByTheUserSurvivesClose_data()
    {
        QTest::addColumn<QByteArray>("edited");
        QTest::newRow("rewritten") << QByteArray("<P>mine now</P>");
        QTest::newRow("same bytes written again") << QByteArray("<P>F1</P>\r\n");
    }
    void previewChangedByTheUserSurvivesClose()
    {
        QFETCH(QByteArray, edited);
        f.start();
        f.setEditor(QStringLiteral("<P>F1</P>"));
        f.pressKey(Qt::Key_F1);
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("<P>F1</P>\r\n"));
        // Saved over by another program: a new file at that name is the user's.
        const QString fresh = f.path("fresh.htm");
        f.writeFile("fresh.htm", edited);
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(f.path("Temp.htm")).constData()) == 0);
        f.messageAnswers = {platform::MsgResult::No};
        QVERIFY(f.closeMain());
        QCOMPARE(f.readFile("Temp.htm"), edited);
    }

    void previewOfEveryFolderIsRemovedAtClose()
    {
        // The current directory follows the file dialogs; each folder had its own preview.
        f.start();
        QDir(f.dir()).mkpath(QStringLiteral("site"));
        QDir(f.dir()).mkpath(QStringLiteral("other"));
        f.writeFile("site/page.html", "<P>page</P>");
        f.writeFile("other/page.html", "<P>other</P>");
        f.writeFile("other/Temp.htm", "mine");
        f.pressKey(Qt::Key_F2);
        QVERIFY(QFile::exists(f.path("Temp.htm")));
        f.fileAnswers = {f.path("site/page.html")};
        f.trigger("Open");
        f.pressKey(Qt::Key_F1);
        QCOMPARE(f.readFile("site/Temp.htm"), QByteArray("<P>page</P>\r\n"));
        f.fileAnswers = {f.path("other/page.html")};
        f.trigger("Open");
        f.pressKey(Qt::Key_F2);
        QCOMPARE(f.readFile("other/Temp-1.htm"), QByteArray("<P>other</P>\r\n"));
        QVERIFY(f.closeMain());
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
        QVERIFY(!QFile::exists(f.path("site/Temp.htm")));
        QVERIFY(!QFile::exists(f.path("other/Temp-1.htm")));
        QCOMPARE(f.readFile("other/Temp.htm"), QByteArray("mine"));
    }
};

TAGLOOM_TEST(PreviewFlowTest)
#include "tst_previewflow.moc"
