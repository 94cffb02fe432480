#include "editor/preview.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLoadTimeout = 20000;
constexpr int kAnswerTimeout = 5000; // for a script's answer from a page already loaded

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The page's text as the browser renders it; nothing when the browser does not answer.
std::optional<QString> pageText(QWebEnginePage *page)
{
    auto result = std::make_shared<std::optional<QString>>();
    page->toPlainText([result](const QString &text) { *result = text; });
    QElapsedTimer timer;
    timer.start();
    while (!*result && timer.elapsed() < kAnswerTimeout)
        QTest::qWait(20);
    return *result;
}

// A listening socket on the loopback interface: any request let through would connect here.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool isListening() const { return m_fd >= 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Connections made so far (each is closed at once).
    int connections()
    {
        while (m_fd >= 0) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                break;
            ::close(client);
            ++m_connections;
        }
        return m_connections;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    int m_connections = 0;
};

// A 1x1 PNG.
const QByteArray kPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=");

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    QString oldCwd;
    QString text; // what the editor holds
    std::unique_ptr<QWidget> host;
    std::unique_ptr<editor::Preview> preview;
    QList<platform::MessageRequest> messages;
    QList<QUrl> opened;
    std::optional<platform::SeamsGuard> scripted; // message boxes and opening record into the lists above

    QString tempPath(const QString &name) const { return QDir(dir->path()).absoluteFilePath(name); }

    // Refreshes and waits for the page to finish loading; false when it never did.
    bool refreshAndWait()
    {
        preview->RefreshPreview();
        if (!preview->view())
            return false;
        QSignalSpy loaded(preview->view(), &QWebEngineView::loadFinished);
        return loaded.wait(kLoadTimeout);
    }

private slots:
    void initTestCase()
    {
        oldCwd = QDir::currentPath();
    }

    void init()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        text.clear();
        messages.clear();
        opened.clear();
        platform::Seams seams = platform::seams();
        seams.messageBox = [this](QWidget *, const platform::MessageRequest &request) {
            messages.append(request);
            return platform::MsgResult::Ok;
        };
        seams.open = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        scripted.emplace(std::move(seams));
        host = std::make_unique<QWidget>();
        host->resize(320, 240);
        preview = std::make_unique<editor::Preview>(host.get(), [this] { return text; });
    }

    void cleanup()
    {
        preview.reset();
        host.reset();
        scripted.reset();
        QDir::setCurrent(oldCwd);
        dir.reset();
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    void fileHoldsTextInCodePage_data()
    {
        QTest::addColumn<QString>("editorText");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty editor") << QString() << QByteArray("\r\n");
        QTest::newRow("ascii") << QStringLiteral("<P>a</P>") << QByteArray("<P>a</P>\r\n");
        QTest::newRow("lines keep their ends") << QStringLiteral("a\r\nb\r\n") << QByteArray("a\r\nb\r\n\r\n");
        QTest::newRow("a lone LF is not changed") << QStringLiteral("a\nb") << QByteArray("a\nb\r\n");
        QTest::newRow("kanji and kana") << QStringLiteral("日本語のテキスト")
                                        << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\r\n");
        QTest::newRow("windows-only sign") << QStringLiteral("①") << QByteArray("\x87\x40\r\n");
    }
    void fileHoldsTextInCodePage()
    {
        QFETCH(QString, editorText);
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY2(editor::writePreviewFile(editorText, &error), qPrintable(error));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), bytes);
    }

    void replacesAnOlderFile()
    {
        writeBytes(tempPath(QStringLiteral("Temp.htm")), QByteArray(4096, 'x'));
        QVERIFY(editor::writePreviewFile(QStringLiteral("short")));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), QByteArray("short\r\n"));
    }

    void fileFollowsCurrentDirectory()
    {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("other")));
        QVERIFY(editor::writePreviewFile(QStringLiteral("first")));
        QVERIFY(QDir::setCurrent(tempPath(QStringLiteral("other"))));
        QCOMPARE(editor::previewFilePath(), tempPath(QStringLiteral("other/Temp.htm")));
        QVERIFY(editor::writePreviewFile(QStringLiteral("second")));
        QCOMPARE(readAll(tempPath(QStringLiteral("other/Temp.htm"))), QByteArray("second\r\n"));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), QByteArray("first\r\n"));
    }

    void pathInRootHasOneSeparator()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
        QCOMPARE(editor::previewFilePath(), QStringLiteral("/Temp.htm"));
    }

    void symbolicLinkIsReplaced_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("dangling link") << false;
    }
    void symbolicLinkIsReplaced()
    {
        QFETCH(bool, targetExists);
        const QString target = tempPath(QStringLiteral("precious.txt"));
        if (targetExists)
            writeBytes(target, "keep me");
        QVERIFY(QFile::link(target, tempPath(QStringLiteral("Temp.htm"))));

        QString error;
        QVERIFY2(editor::writePreviewFile(QStringLiteral("page"), &error), qPrintable(error));
        const QFileInfo written(tempPath(QStringLiteral("Temp.htm")));
        QVERIFY(!written.isSymLink());
        QCOMPARE(readAll(written.filePath()), QByteArray("page\r\n"));
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readAll(target), QByteArray("keep me"));
    }

    void deleteRemovesOnlyTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("file") << "file";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void deleteRemovesOnlyTheFile()
    {
        QFETCH(QString, kind);
        const QString path = tempPath(QStringLiteral("Temp.htm"));
        const QString target = tempPath(QStringLiteral("target.txt"));
        writeBytes(target, "target");
        if (kind == QLatin1String("file"))
            writeBytes(path, "old");
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));

        editor::deletePreviewFile();
        // A folder of that name is not the program's to remove.
        QCOMPARE(QFileInfo(path).isDir(), kind == QLatin1String("folder"));
        if (kind != QLatin1String("folder"))
            QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
        QCOMPARE(readAll(target), QByteArray("target"));
    }

    void removedCurrentDirectoryWritesNowhere()
    {
        const QString gone = tempPath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));
        const bool rootHadOne = QFileInfo::exists(QStringLiteral("/Temp.htm"));

        QString error;
        QVERIFY(!editor::writePreviewFile(QStringLiteral("page"), &error));
        QVERIFY(!error.isEmpty());
        editor::deletePreviewFile();
        if (!rootHadOne)
            QVERIFY(!QFileInfo::exists(QStringLiteral("/Temp.htm")));
    }

    void localUrls_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("local");
        QTest::newRow("file") << QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")) << true;
        QTest::newRow("data") << QUrl(QStringLiteral("data:text/plain,hi")) << true;
        QTest::newRow("blob") << QUrl(QStringLiteral("blob:file:///0b5e")) << true;
        QTest::newRow("about") << QUrl(QStringLiteral("about:blank")) << true;
        QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/icons/a.png")) << true;
        QTest::newRow("upper-case file") << QUrl(QStringLiteral("FILE:///tmp/a")) << true;
        QTest::newRow("http") << QUrl(QStringLiteral("http://example.com/")) << false;
        QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/")) << false;
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/a")) << false;
        QTest::newRow("websocket") << QUrl(QStringLiteral("ws://example.com/")) << false;
        QTest::newRow("secure websocket") << QUrl(QStringLiteral("wss://example.com/")) << false;
        QTest::newRow("no scheme") << QUrl(QStringLiteral("//example.com/a")) << false;
    }
    void localUrls()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, local);
        QCOMPARE(editor::isLocalUrl(url), local);
    }

    void viewIsCreatedOnFirstRefresh()
    {
        host->show();
        QVERIFY(!preview->view());
        QVERIFY(!host->findChild<QWebEngineView *>());
        QVERIFY(refreshAndWait());
        QWebEngineView *view = preview->view();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), host.get());
        QCOMPARE(view->objectName(), QStringLiteral("WebBrowser1View"));
        QVERIFY(view->page()->profile()->isOffTheRecord());
        QCOMPARE(view->geometry(), host->rect());
        QVERIFY(view->isVisible());

        host->resize(500, 410);
        QTRY_COMPARE(view->geometry(), QRect(0, 0, 500, 410));

        // Later refreshes keep the one browser.
        QVERIFY(refreshAndWait());
        QCOMPARE(preview->view(), view);
        QCOMPARE(host->findChildren<QWebEngineView *>().size(), 1);
    }

    void hiddenHostIsFilledWhenShown()
    {
        QVERIFY(refreshAndWait());
        host->resize(410, 260);
        host->show();
        QTRY_COMPARE(preview->view()->geometry(), QRect(0, 0, 410, 260));
    }

    void pageShowsText_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("japanese without charset")
            << QByteArray() << QStringLiteral("<HTML><BODY>日本語のテキスト①～</BODY></HTML>")
            << QStringLiteral("日本語のテキスト①～");
        QTest::newRow("japanese in a UTF-8 code page")
            << QByteArray("UTF-8") << QStringLiteral("<HTML><BODY>日本語のテキスト</BODY></HTML>")
            << QStringLiteral("日本語のテキスト");
        QTest::newRow("script writes the body")
            << QByteArray() << QStringLiteral("<BODY><SCRIPT>document.write('書いた' + (6 * 7));</SCRIPT></BODY>")
            << QStringLiteral("書いた42");
        QTest::newRow("local image beside the page")
            << QByteArray()
            << QStringLiteral("<BODY><IMG src=\"pixel.png\" onload=\"document.body.append('loaded')\"></BODY>")
            << QStringLiteral("loaded");
        QTest::newRow("image in the page")
            << QByteArray()
            << QStringLiteral("<BODY><IMG src=\"data:image/png;base64,%1\" onload=\"document.body.append('loaded')\"></BODY>")
                   .arg(QString::fromLatin1(kPixel.toBase64()))
            << QStringLiteral("loaded");
    }
    void pageShowsText()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, html);
        QFETCH(QString, shown);
        if (!codePage.isEmpty()) {
            qputenv("TAGLOOM_CODEPAGE", codePage);
            platform::reloadAnsiCodec();
            QCOMPARE(platform::ansiCodecName(), QString::fromLatin1(codePage));
        }
        writeBytes(tempPath(QStringLiteral("pixel.png")), kPixel);
        text = html;
        QVERIFY(refreshAndWait());
        QTRY_COMPARE_WITH_TIMEOUT(pageText(preview->view()->page()).value_or(QString()).trimmed(), shown,
                                  kLoadTimeout);
        QCOMPARE(preview->blockedRequestCount(), 0);
    }

    void defaultEncodingFollowsCodePage_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("webName");
        QTest::newRow("CP932") << QByteArray() << QStringLiteral("Shift_JIS");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("UTF-8");
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << QStringLiteral("EUC-JP");
    }
    void defaultEncodingFollowsCodePage()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, webName);
        if (!codePage.isEmpty()) {
            qputenv("TAGLOOM_CODEPAGE", codePage);
            platform::reloadAnsiCodec();
            QCOMPARE(platform::ansiCodecName(), QString::fromLatin1(codePage));
        }
        QVERIFY(refreshAndWait());
        QCOMPARE(preview->view()->page()->settings()->defaultTextEncoding(), webName);
    }

    void secondRefreshShowsNewText()
    {
        text = QStringLiteral("<BODY>最初</BODY>");
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(preview->view()->page()).value_or(QString()).trimmed(), QStringLiteral("最初"));
        text = QStringLiteral("<BODY>二番目</BODY>");
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(preview->view()->page()).value_or(QString()).trimmed(), QStringLiteral("二番目"));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), platform::toAnsi(text) + "\r\n");
    }

    void outsideRequestsAreRefused_data()
    {
        // %1 is an address on this machine that answers like any web server would.
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("waitForTitle"); // the page sets its title to 'refused' once it saw the refusal
        QTest::newRow("image") << QStringLiteral("<IMG src=\"%1/x.png\" onerror=\"document.title='refused'\">") << true;
        QTest::newRow("style sheet")
            << QStringLiteral("<LINK rel=\"stylesheet\" href=\"%1/a.css\" onerror=\"document.title='refused'\">") << true;
        QTest::newRow("script")
            << QStringLiteral("<SCRIPT src=\"%1/a.js\" onerror=\"document.title='refused'\"></SCRIPT>") << true;
        QTest::newRow("fetch") << QStringLiteral("<SCRIPT>fetch('%1/data').then(() => document.title = 'fetched',"
                                                 " () => document.title = 'refused');</SCRIPT>")
                               << true;
        QTest::newRow("frame") << QStringLiteral("<IFRAME src=\"%1/frame.htm\"></IFRAME>") << false;
        QTest::newRow("navigation away") << QStringLiteral("<SCRIPT>location.href = '%1/away';</SCRIPT>") << false;
    }
    void outsideRequestsAreRefused()
    {
        QFETCH(QString, html);
        QFETCH(bool, waitForTitle);
        LoopbackListener server;
        QVERIFY(server.isListening());
        text = QStringLiteral("<HTML><HEAD><TITLE>start</TITLE></HEAD><BODY>") + html.arg(server.address()) +
               QStringLiteral("</BODY></HTML>");
        const bool loaded = refreshAndWait();
        QCOMPARE(server.connections(), 0);
        QVERIFY(loaded);
        if (waitForTitle)
            QTRY_COMPARE_WITH_TIMEOUT(preview->view()->title(), QStringLiteral("refused"), kLoadTimeout);
        else
            QTest::qWait(1000);
        QCOMPARE(server.connections(), 0);
    }

    void interceptorRefusesWhatIsNotLocal_data()
    {
        QTest::addColumn<QString>("start"); // what the browser is sent to; %1 is the address on this machine
        QTest::addColumn<QString>("blocked");
        QTest::newRow("navigation to the web") << "%1/page.htm" << "%1/page.htm";
        QTest::newRow("image of a page in an address")
            << "data:text/html,<IMG src=\"%1/x.png\">" << "%1/x.png";
    }
    void interceptorRefusesWhatIsNotLocal()
    {
        // Requests the page settings alone would let through, such as those of a page not from a file.
        QFETCH(QString, start);
        QFETCH(QString, blocked);
        LoopbackListener server;
        QVERIFY(server.isListening());
        QVERIFY(refreshAndWait());
        QCOMPARE(preview->blockedRequestCount(), 0);
        preview->view()->load(QUrl(start.arg(server.address())));
        QTRY_VERIFY_WITH_TIMEOUT(preview->blockedRequestCount() > 0 || server.connections() > 0, kLoadTimeout);
        QTest::qWait(200);
        QCOMPARE(server.connections(), 0);
        QCOMPARE(preview->lastBlockedUrl(), QUrl(blocked.arg(server.address())));
    }

    void refreshIgnoresFailures()
    {
        // A folder where the file belongs: neither removing nor writing works, and nobody is asked.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));
        text = QStringLiteral("<BODY>x</BODY>");
        QVERIFY(refreshAndWait());
        QVERIFY(QFileInfo(tempPath(QStringLiteral("Temp.htm"))).isDir());
        QVERIFY(messages.isEmpty());
    }

    void refreshWithoutCurrentDirectory()
    {
        const QString gone = tempPath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));
        text = QStringLiteral("<BODY>x</BODY>");
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(preview->view()->page()).value_or(QStringLiteral("?")).trimmed(), QString());
        QVERIFY(messages.isEmpty());
    }

    void openExternallyWritesAndOpens()
    {
        text = QStringLiteral("<BODY>外部</BODY>");
        QVERIFY(preview->OpenPreviewExternally(host.get()));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(tempPath(QStringLiteral("Temp.htm")))});
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), platform::toAnsi(text) + "\r\n");
        QVERIFY(messages.isEmpty());
        // The embedded browser is not needed for this.
        QVERIFY(!preview->view());
    }

    void openExternallyReportsAnUnwritableFile_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("folder named Temp.htm") << "folder";
        QTest::newRow("current directory removed") << "removed";
    }
    void openExternallyReportsAnUnwritableFile()
    {
        QFETCH(QString, obstacle);
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));
        } else {
            const QString gone = tempPath(QStringLiteral("gone"));
            QVERIFY(QDir().mkdir(gone));
            QVERIFY(QDir::setCurrent(gone));
            QVERIFY(QDir().rmdir(gone));
        }
        text = QStringLiteral("<BODY>x</BODY>");
        QVERIFY(!preview->OpenPreviewExternally(host.get()));
        QVERIFY(opened.isEmpty());
        QCOMPARE(messages.size(), 1);
        const platform::MessageRequest &shown = messages.constFirst();
        QCOMPARE(shown.title, QStringLiteral("Tagloom"));
        QCOMPARE(shown.icon, platform::MsgIcon::Warning);
        QCOMPARE(shown.buttons, platform::MsgButtons::Ok);
        QVERIFY2(shown.text.contains(QStringLiteral("Temp.htm")), qPrintable(shown.text));
        // The reason follows the file's name.
        const QStringList lines = shown.text.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2 && !lines.last().trimmed().isEmpty(), qPrintable(shown.text));
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QFileInfo(tempPath(QStringLiteral("Temp.htm"))).isDir());
    }

    void teardownInEitherOrder_data()
    {
        QTest::addColumn<bool>("hostFirst");
        QTest::newRow("preview first") << false;
        QTest::newRow("host first") << true;
    }
    void teardownInEitherOrder()
    {
        QFETCH(bool, hostFirst);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Release of profile requested")));
        host->show();
        text = QStringLiteral("<BODY>x</BODY>");
        QVERIFY(refreshAndWait());
        QPointer<QWebEngineView> view = preview->view();
        if (hostFirst) {
            host.reset();
            QVERIFY(!view);
            QVERIFY(!preview->view());
            preview.reset();
        } else {
            preview.reset();
            QVERIFY(!view);
            QVERIFY(host->findChildren<QWebEngineView *>().isEmpty());
        }
        QTest::qWait(50);
    }
};

TAGLOOM_TEST(PreviewTest)
#include "tst_preview.moc"
