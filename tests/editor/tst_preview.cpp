/*
 * Drives the HTML preview from the editor's text to what a page can reach. For each row init()
 * makes a fresh temporary folder the current directory and builds a host widget and a Preview that
 * fetches its text by callback; tests set that text, refresh, and then look at the files, the
 * rendered page or the recorded messages and openings. Pages tell their findings through
 * document.title, which can be read from outside. Loopback listeners count connections, so that a
 * request that slips out is seen and not merely presumed absent. cleanup() undoes the setup in a
 * fixed order, since the files written, the current directory and the code page belong to the
 * whole process.
 */
#include "editor/preview.h"
#include "fixture.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "testmain.h"
#include "webview.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds. The first load also has to start the browser's own processes, hence the size.
// Waits end as soon as their condition holds, so the limit costs time just when something fails.
constexpr int kLoadTimeout = 20000;
constexpr int kAnswerTimeout = 5000; // for a script's answer from a page already loaded

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncates in place: an existing file keeps its identity on disk, and a link at path would be
// written through. A failed check here leaves this helper but not the calling test, which is
// marked as failed and goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Uses lstat, so for a link it is the link's own time and not its target's. Keeps the nanoseconds,
// which some rows below depend on; a path with nothing there gives zero.
timespec modified(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return timespec{};
    return st.st_mtim;
}

void setModified(const QString &path, const timespec &when)
{
    // utimensat takes the access time first and the modification time second; both are set to the
    // same moment.
    const timespec times[2] = {when, when};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// What stands at path, to compare before and after: its kind, a link's target, a file's bytes
// and modification time.
QString describe(const QString &path)
{
    // The link is asked about first because isDir() and exists() follow links: a dangling link
    // would otherwise be described as nothing, and a link to a folder as a folder.
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    if (!info.exists())
        return QStringLiteral("nothing");
    const timespec when = modified(path);
    // The bytes are written as hex, so that content in any encoding can be compared and printed.
    // With the time in the text as well, a file rewritten with the same bytes is still told apart
    // from one left alone.
    return QStringLiteral("file %1 of %2.%3")
        .arg(QString::fromLatin1(readAll(path).toHex()))
        .arg(qint64(when.tv_sec))
        .arg(qint64(when.tv_nsec));
}

// The page's text as the browser renders it; nothing when the browser does not answer.
std::optional<QString> pageText(QWebEnginePage *page)
{
    // The callback keeps its own share of the result. An answer that comes after the time limit
    // then writes into an object that still exists, not into a stack frame that is gone.
    auto result = std::make_shared<std::optional<QString>>();
    page->toPlainText([result](const QString &text) { *result = text; });
    QElapsedTimer timer;
    timer.start();
    // The answer arrives through the event loop, so the wait has to run it; qWait does so in steps
    // of 20 ms.
    while (!*result && timer.elapsed() < kAnswerTimeout)
        QTest::qWait(20);
    return *result;
}

// A listening socket on the loopback interface: any request let through would connect here.
class LoopbackListener
{
public:
    // Failure is not thrown but left as m_fd == -1, which isListening() reports. Tests check that
    // first, since without a socket connections() would return 0 and look like success.
    LoopbackListener()
    {
        // Non-blocking, so that accept() in connections() returns at once when nobody has called.
        // Close-on-exec keeps the socket out of programs started from here, the browser's
        // processes among them.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        // The port stays 0, which lets the system pick a free one; getsockname() then fills in the
        // one chosen. Tests running side by side do not get in each other's way.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // Once the socket listens, the system completes connections by itself and queues them. A
        // caller is therefore counted even when connections() is asked much later.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
            ::close(m_fd);
            // Marks the socket as gone, so that the destructor does not close the same number a
            // second time.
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
    // The object owns its descriptor; a copy would close it twice.
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool isListening() const { return m_fd >= 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Compares host and port and leaves out the path, so it recognizes any address that was built
    // from address().
    bool isAddressOf(const QUrl &url) const
    {
        return url.host() == QLatin1String("127.0.0.1") && url.port() == m_port;
    }
    // Connections made so far (each is closed at once).
    int connections()
    {
        // Empties the queue and adds to a running total, so a repeated call returns the count
        // since construction and not the number of new callers. Clients get no answer, just a
        // closed connection, which a page sees as a network error.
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

// A page's attempt at a peer connection: gathering candidates sends to the ICE server at once.
// %1 is where the constructor comes from, %2 the ICE server, %3 the candidate pool size (with a
// pool, gathering starts without an offer), %4 the attempt's row in the top page's report.
const QString kPeerScript = QStringLiteral(
    "(async () => {"
    " let result;"
    " try {"
    "  const Peer = %1;"
    "  const pc = new Peer({iceServers: [%2], iceCandidatePoolSize: %3});"
    "  (window.keptConnections = window.keptConnections || []).push(pc);"
    "  top.report(%4, 'made');"
    "  if (!%3) { pc.createDataChannel('x'); await pc.setLocalDescription(await pc.createOffer()); }"
    "  result = 'gathering';"
    " } catch (e) { result = 'refused ' + e.name; }"
    " top.report(%4, result);"
    "})();");

// The page's record of how each attempt went, by row; its title shows the record.
const QString kPeerReport = QStringLiteral(
    "const outcomes = {};"
    "function report(row, outcome) { outcomes[row] = outcome; document.title = JSON.stringify(outcomes); }");

// The ways a page has of reaching a peer, each tried in the page that peerConnectionsSendNothing
// builds.
struct PeerAttempt {
    // Names the row in failure messages; the page itself knows a row by its index in the list.
    const char *name;
    QString transport; // the listener the ICE server points at
    QString server;    // %1 is its port
    // "page": the page's script; "frame": a frame's own script; "empty frame": the page's
    // script after an empty frame, whose window it can use before that frame is set up
    QString where;
    // A script expression that yields the constructor. It is evaluated inside the script's try
    // block, so a failure to reach it is reported like a refusal.
    QString constructor;
    int pool;
    bool refused; // the script finds no constructor at all
};

// The %1 in the server strings is left open here. The test fills in the port once that row's
// listeners are bound. A row's position in the list is also its number in the page's report and in
// the test's vector of listeners.
QList<PeerAttempt> peerAttempts()
{
    const QString stun = QStringLiteral("{urls: 'stun:127.0.0.1:%1'}");
    // A TURN server must come with a user name and a credential, or the constructor throws before
    // anything is tried. The values themselves do not matter.
    const QString turnUdp = QStringLiteral("{urls: 'turn:127.0.0.1:%1?transport=udp', username: 'u', credential: 'p'}");
    const QString turnTcp = QStringLiteral("{urls: 'turn:127.0.0.1:%1?transport=tcp', username: 'u', credential: 'p'}");
    // Asked for as a property of window: when it is missing the value is undefined and "new"
    // throws a TypeError. The bare name would throw a ReferenceError instead, and the test expects
    // "refused TypeError".
    const QString plain = QStringLiteral("window.RTCPeerConnection");
    // Written as a function called on the spot, because it has to fit after "const Peer =". It
    // takes the constructor from the new frame's window in the same breath as it adds the frame.
    const QString newFrame = QStringLiteral("(() => { const f = document.createElement('iframe');"
                                            " document.body.append(f); return f.contentWindow.RTCPeerConnection; })()");
    // The frame parsed just before the script: the newest of the page's frames.
    const QString lastFrame = QStringLiteral("window[window.length - 1].RTCPeerConnection");
    // If no window came back, reading the property would throw and the row would report a refusal,
    // which its last value rules out.
    const QString opened = QStringLiteral("window.open('about:blank').RTCPeerConnection");
    const QString udp = QStringLiteral("udp");
    const QString tcp = QStringLiteral("tcp");
    const QString page = QStringLiteral("page");
    const QString frame = QStringLiteral("frame");
    const QString emptyFrame = QStringLiteral("empty frame");
    // The first eight rows must find no constructor; the six after the comment find one and must
    // still stay silent.
    return {
        {"stun", udp, stun, page, plain, 0, true},
        {"turn over udp", udp, turnUdp, page, plain, 0, true},
        {"turn over tcp", tcp, turnTcp, page, plain, 0, true},
        {"prefixed name", udp, stun, page, QStringLiteral("window.webkitRTCPeerConnection"), 0, true},
        {"candidate pool, no offer", udp, stun, page, plain, 2, true},
        {"turn over tcp, candidate pool", tcp, turnTcp, page, plain, 2, true},
        {"frame of the page", udp, stun, frame, plain, 0, true},
        {"frame of the page, turn over tcp", tcp, turnTcp, frame, plain, 0, true},
        // Windows the page reaches before they are set up still have the constructor; Chromium
        // keeps those connections off the network.
        {"frame made by the script", udp, stun, page, newFrame, 0, false},
        {"frame made by the script, turn over tcp", tcp, turnTcp, page, newFrame, 0, false},
        {"empty frame of the page", udp, stun, emptyFrame, lastFrame, 0, false},
        {"empty frame of the page, turn over tcp", tcp, turnTcp, emptyFrame, lastFrame, 0, false},
        {"window opened by the script", udp, stun, page, opened, 0, false},
        {"window opened by the script, turn over tcp", tcp, turnTcp, page, opened, 0, false},
    };
}

// A 1x1 PNG.
const QByteArray kPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=");

// What reaches the system's handler by QDesktopServices (where the browser itself hands links to
// it), for the schemes it is installed for as long as it lives.
class SystemHandlerSpy : public QObject
{
    Q_OBJECT
public:
    // The handler is looked up by the name "open", so that function has to remain a slot. The
    // registration holds for the whole process, which is why the destructor takes it back.
    explicit SystemHandlerSpy(QStringList schemes) : m_schemes(std::move(schemes))
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SystemHandlerSpy() override
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Not to be confused with PreviewTest's list of the same name: that one records what goes
    // through the open seam, this one what reaches QDesktopServices directly.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

// A page script's attempt at reading %1 (a URL), then at handing what it read to the listener %2.
// The title ends as "done:read <text>", once both ways of handing it on have ended, or as
// "done:refused <reason>".
const QString kReadScript = QStringLiteral(
    "const target = '%1';"
    "const attempts = {"
    " xhr: () => new Promise((ok, no) => { const x = new XMLHttpRequest(); x.open('GET', target);"
    "   x.onload = () => ok(x.responseText); x.onerror = () => no(new Error('network')); x.send(); }),"
    " fetch: () => fetch(target).then(r => r.text()),"
    " frame: () => new Promise((ok, no) => { const f = document.createElement('iframe');"
    "   f.onload = () => { try { ok(f.contentDocument.body.innerText); } catch (e) { no(e); } };"
    "   f.src = target; document.body.append(f); }),"
    " style: () => new Promise((ok, no) => { const l = document.createElement('link'); l.rel = 'stylesheet';"
    "   l.onload = () => { try { ok([...l.sheet.cssRules].map(r => r.cssText).join(' ')); } catch (e) { no(e); } };"
    "   l.onerror = () => no(new Error('load')); l.href = target; document.head.append(l); }),"
    "};"
    "attempts['%3']().then(text => {"
    "  const image = new Promise(ended => { const i = new Image(); i.onload = i.onerror = ended;"
    "   i.src = '%2/?' + encodeURIComponent(text); });"
    "  const post = fetch('%2/', {method: 'POST', body: text}).catch(() => {});"
    "  Promise.all([image, post]).then(() => { document.title = 'done:read ' + text; });"
    " }, e => { document.title = 'done:refused ' + (e && e.name); });");

} // namespace

// The members are built anew for each row. What rows do share is the process: its current
// directory, its environment, the loaded codec and the record of preview files written, so a test
// that changes one of these has to leave it in a state that cleanup() can put right.
class PreviewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    QString oldCwd;
    QString text; // what the editor holds
    std::unique_ptr<QWidget> host;
    std::unique_ptr<editor::Preview> preview;
    QList<platform::MessageRequest> messages;
    platform::MsgResult answer = platform::MsgResult::Ok; // what a scripted message box answers
    QList<QUrl> opened;
    std::optional<platform::SeamsGuard> scripted; // message boxes and opening record into the lists above

    // Absolute, so it keeps pointing into the temporary folder after a test has changed the
    // current directory.
    QString tempPath(const QString &name) const { return QDir(dir->path()).absoluteFilePath(name); }
    // Everything in the temporary folder, hidden files and dangling links included.
    QStringList entries() const
    {
        // Sorted by name so that whole lists can be compared. '-' sorts before '.', which puts
        // Temp-1.htm ahead of Temp.htm.
        return QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    // Refreshes and waits for the page to finish loading; false when it never did.
    bool refreshAndWait()
    {
        // The view comes into being during the first refresh, so it can be looked up just after
        // that call. It is missing when the browser could not be loaded.
        preview->RefreshPreview();
        if (!webView(preview.get()))
            return false;
        // Attaching the spy after the refresh is early enough, because the end of a load is
        // announced from the event loop, which runs inside wait(). True says that the load ended,
        // not that it succeeded; the signal's own argument is not looked at.
        QSignalSpy loaded(webView(preview.get()), &QWebEngineView::loadFinished);
        return loaded.wait(kLoadTimeout);
    }

private slots:
    void initTestCase()
    {
        oldCwd = QDir::currentPath();
    }

    void init()
    {
        // The variable goes first and the codec is reloaded after it, since the reload reads the
        // variable. A code page set in the tester's own environment would change the bytes
        // expected below.
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The preview is written to the current directory. Moving into the temporary folder keeps
        // it away from whatever Temp.htm lies where the tests were started.
        QVERIFY(QDir::setCurrent(dir->path()));
        text.clear();
        messages.clear();
        answer = platform::MsgResult::Ok;
        opened.clear();
        // Starts from the seams in force and replaces two of them; the others go on working as
        // they were.
        platform::Seams seams = platform::seams();
        // The answer is read when the box is shown, not when the seam is installed, so a test may
        // set it at any time before the action that asks.
        seams.messageBox = [this](QWidget *, const platform::MessageRequest &request) {
            messages.append(request);
            return answer;
        };
        seams.open = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        scripted.emplace(std::move(seams));
        host = std::make_unique<QWidget>();
        host->resize(320, 240);
        // Preview gets a function and not a string: it asks for the text when it needs it, so
        // assigning to text before a refresh is all a test has to do.
        preview = std::make_unique<editor::Preview>(host.get(), [this] { return text; });
    }

    void cleanup()
    {
        // The preview goes before the widget it was built on, and the view is gone before its file
        // is deleted. deletePreviewFile() runs while the folder still exists and also clears the
        // record of files written, which would otherwise carry over into the next row. The current
        // directory is moved out before the folder is removed.
        preview.reset();
        host.reset();
        scripted.reset();
        editor::deletePreviewFile();
        QDir::setCurrent(oldCwd);
        dir.reset();
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    void fileHoldsTextInCodePage_data()
    {
        QTest::addColumn<QString>("editorText");
        QTest::addColumn<QByteArray>("bytes");
        // A line end is added after the text even when the text is empty, so the smallest preview
        // file is two bytes long.
        QTest::newRow("empty editor") << QString() << QByteArray("\r\n");
        QTest::newRow("ascii") << QStringLiteral("<P>a</P>") << QByteArray("<P>a</P>\r\n");
        QTest::newRow("lines keep their ends") << QStringLiteral("a\r\nb\r\n") << QByteArray("a\r\nb\r\n\r\n");
        // The appended line end is CR LF, but line ends inside the text are written as they stand.
        QTest::newRow("a lone LF is not changed") << QStringLiteral("a\nb") << QByteArray("a\nb\r\n");
        // With the variable unset the code page is CP932, in which each of these eight characters
        // takes two bytes: 16 bytes and then the line end.
        QTest::newRow("kanji and kana") << QStringLiteral("日本語のテキスト")
                                        << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\r\n");
        // This sign is in CP932 but not in plain Shift_JIS, so the row fails if the narrower
        // encoding is used for writing.
        QTest::newRow("windows-only sign") << QStringLiteral("①") << QByteArray("\x87\x40\r\n");
    }
    void fileHoldsTextInCodePage()
    {
        QFETCH(QString, editorText);
        QFETCH(QByteArray, bytes);
        QString error;
        const QString written = editor::writePreviewFile(editorText, &error);
        QVERIFY2(!written.isEmpty(), qPrintable(error));
        QCOMPARE(written, tempPath(QStringLiteral("Temp.htm")));
        QCOMPARE(readAll(written), bytes);
        // A single entry also shows that no temporary file stays behind after the write.
        QCOMPARE(entries(), QStringList{QStringLiteral("Temp.htm")});
    }

    void writeNeverTakesAUsersFile_data()
    {
        // What stands at Temp.htm before the preview is written, and the name the preview gets.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        // The first value steers the test below, too: one that begins with "ours" has the test
        // write a preview first and then tamper with it.
        QTest::newRow("nothing") << "nothing" << "Temp.htm";
        QTest::newRow("this run's preview") << "ours" << "Temp.htm";
        QTest::newRow("user's file") << "user's file" << "Temp-1.htm";
        QTest::newRow("user's files at both names") << "user's files" << "Temp-2.htm";
        QTest::newRow("folder") << "folder" << "Temp-1.htm";
        // From here on the rows change a preview in one way each: appended bytes, other bytes with
        // size and time kept, another time, another file with equal bytes, a link. Each makes it
        // the user's, so the next preview takes the next name.
        QTest::newRow("preview appended to") << "ours, appended" << "Temp-1.htm";
        QTest::newRow("preview rewritten, size and time kept") << "ours, same size and time" << "Temp-1.htm";
        QTest::newRow("preview touched") << "ours, touched" << "Temp-1.htm";
        QTest::newRow("preview replaced by a copy") << "ours, replaced by a copy" << "Temp-1.htm";
        QTest::newRow("preview replaced by a link") << "ours, replaced by a link" << "Temp-1.htm";
    }
    void writeNeverTakesAUsersFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, expected);
        const QString preferred = tempPath(QStringLiteral("Temp.htm"));
        const QString firstOther = tempPath(QStringLiteral("Temp-1.htm"));
        const QString target = tempPath(QStringLiteral("target.txt"));
        // Written in every row, so that the link row has something to point at and the check of
        // target afterwards holds for all of them.
        writeBytes(target, "target");
        // This write makes Temp.htm the run's own file; without it the "ours" rows would start
        // from a file the preview knows nothing about.
        if (before.startsWith(QLatin1String("ours")))
            QCOMPARE(editor::writePreviewFile(QStringLiteral("earlier")), preferred);
        if (before == QLatin1String("user's file")) {
            // The length is given because the bytes hold a zero, at which the content would
            // otherwise end: 11 for the markup, 2 for the line end, 1 for the zero and 4 for
            // "tail" make 18.
            writeBytes(preferred, QByteArray("<P>\x8e\x84\x82\xcc</P>\r\n\0tail", 18));
        } else if (before == QLatin1String("user's files")) {
            writeBytes(preferred, "mine");
            writeBytes(firstOther, "mine too");
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));
        } else if (before == QLatin1String("ours, appended")) {
            QFile f(preferred);
            QVERIFY(f.open(QIODevice::Append));
            QCOMPARE(f.write("<P>added</P>"), 12);
        } else if (before == QLatin1String("ours, same size and time")) {
            // "EARLIER" and the line end are 9 bytes, as many as the preview holds, and the time
            // is put back to the nanosecond. Size and modification time therefore give nothing
            // away; the content differs.
            const timespec was = modified(preferred);
            writeBytes(preferred, "EARLIER\r\n");
            setModified(preferred, was);
            // Makes sure that the file system stored the fraction of the second. If it had
            // rounded, the row would test a changed time instead.
            QCOMPARE(modified(preferred).tv_nsec, was.tv_nsec);
        } else if (before == QLatin1String("ours, touched")) {
            timespec later = modified(preferred);
            // A whole second, so that the change survives on file systems with coarse time stamps.
            later.tv_sec += 1;
            setModified(preferred, later);
        } else if (before == QLatin1String("ours, replaced by a copy")) {
            const QByteArray same = readAll(preferred);
            // Equal bytes in a different file, moved into place. The plain rename() is used
            // because QFile::rename() refuses to replace an existing file.
            writeBytes(tempPath(QStringLiteral("copy")), same);
            QVERIFY(::rename(QFile::encodeName(tempPath(QStringLiteral("copy"))).constData(),
                             QFile::encodeName(preferred).constData()) == 0);
            QCOMPARE(readAll(preferred), same);
        } else if (before == QLatin1String("ours, replaced by a link")) {
            // QFile::link() does not replace a file either, so the preview is removed first.
            QVERIFY(QFile::remove(preferred));
            QVERIFY(QFile::link(target, preferred));
        }
        // Taken after the tampering, so that the comparisons below measure what the write does and
        // not what the test did.
        const QString preferredBefore = describe(preferred);
        const QString firstOtherBefore = describe(firstOther);

        QString error;
        const QString written = editor::writePreviewFile(QStringLiteral("<P>新しい</P>"), &error);
        QVERIFY2(!written.isEmpty(), qPrintable(error));
        QCOMPARE(written, tempPath(expected));
        QCOMPARE(readAll(written), platform::toAnsi(QStringLiteral("<P>新しい</P>")) + "\r\n");
        QVERIFY(!QFileInfo(written).isSymLink());
        // When the preview was given Temp.htm itself, that file is meant to change, so it is
        // compared only in the rows where another name was expected. The same goes for Temp-1.htm
        // below.
        if (expected != QLatin1String("Temp.htm"))
            QCOMPARE(describe(preferred), preferredBefore);
        if (expected == QLatin1String("Temp-2.htm"))
            QCOMPARE(describe(firstOther), firstOtherBefore);
        QCOMPARE(readAll(target), QByteArray("target"));
        // No half-written file is left beside them.
        for (const QString &name : entries())
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));

        // Removing the preview takes what was written, and only that.
        editor::deletePreviewFile();
        // exists() follows links and would call a dangling one absent; asking isSymLink() as well
        // closes that gap.
        QVERIFY(!QFileInfo::exists(written) && !QFileInfo(written).isSymLink());
        if (expected != QLatin1String("Temp.htm"))
            QCOMPARE(describe(preferred), preferredBefore);
        if (expected == QLatin1String("Temp-2.htm"))
            QCOMPARE(describe(firstOther), firstOtherBefore);
        QCOMPARE(readAll(target), QByteArray("target"));
    }

    void laterWritesReplaceTheirOwnFile()
    {
        // With Temp.htm taken, both writes settle on Temp-1.htm: the second one recognizes the
        // first as its own and does not move on to Temp-2.htm. The long text comes first so that
        // leftovers of its 4096 characters would show behind "short".
        writeBytes(tempPath(QStringLiteral("Temp.htm")), "mine");
        QCOMPARE(editor::writePreviewFile(QString(4096, QLatin1Char('x'))), tempPath(QStringLiteral("Temp-1.htm")));
        QCOMPARE(editor::writePreviewFile(QStringLiteral("short")), tempPath(QStringLiteral("Temp-1.htm")));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp-1.htm"))), QByteArray("short\r\n"));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), QByteArray("mine"));
        QCOMPARE(entries(), (QStringList{QStringLiteral("Temp-1.htm"), QStringLiteral("Temp.htm")}));
    }

    void freedNameIsTakenBack()
    {
        // Once the user's Temp.htm is gone the preview has its own name again, and one file.
        writeBytes(tempPath(QStringLiteral("Temp.htm")), "mine");
        QCOMPARE(editor::writePreviewFile(QStringLiteral("first")), tempPath(QStringLiteral("Temp-1.htm")));
        QVERIFY(QFile::remove(tempPath(QStringLiteral("Temp.htm"))));
        QCOMPARE(editor::writePreviewFile(QStringLiteral("second")), tempPath(QStringLiteral("Temp.htm")));
        // Going back to the preferred name also removes Temp-1.htm; otherwise a stale preview
        // would stay in the user's folder.
        QCOMPARE(entries(), QStringList{QStringLiteral("Temp.htm")});
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), QByteArray("second\r\n"));
        editor::deletePreviewFile();
        QCOMPARE(entries(), QStringList());
    }

    void fileFollowsCurrentDirectory()
    {
        // Three folders: the first two are free, the third holds a user's Temp.htm. The preview is
        // written in each in turn, so the run ends up with three files of its own, one of them
        // named Temp-1.htm.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("other")));
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("third")));
        writeBytes(tempPath(QStringLiteral("third/Temp.htm")), "mine");
        QCOMPARE(editor::writePreviewFile(QStringLiteral("first")), tempPath(QStringLiteral("Temp.htm")));
        QVERIFY(QDir::setCurrent(tempPath(QStringLiteral("other"))));
        // The path is worked out from the current directory as it is now, before anything has been
        // written there.
        QCOMPARE(editor::previewFilePath(), tempPath(QStringLiteral("other/Temp.htm")));
        QCOMPARE(editor::writePreviewFile(QStringLiteral("second")), tempPath(QStringLiteral("other/Temp.htm")));
        QVERIFY(QDir::setCurrent(tempPath(QStringLiteral("third"))));
        QCOMPARE(editor::writePreviewFile(QStringLiteral("third")), tempPath(QStringLiteral("third/Temp-1.htm")));
        // Moving to another folder leaves the earlier previews where they are; they go when
        // deletePreviewFile() is called.
        QCOMPARE(readAll(tempPath(QStringLiteral("other/Temp.htm"))), QByteArray("second\r\n"));
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), QByteArray("first\r\n"));
        QCOMPARE(readAll(tempPath(QStringLiteral("third/Temp-1.htm"))), QByteArray("third\r\n"));

        // Removing the preview clears every folder it was written in, wherever the current one is.
        QVERIFY(QDir::setCurrent(tempPath(QStringLiteral("other"))));
        editor::deletePreviewFile();
        QVERIFY(!QFileInfo::exists(tempPath(QStringLiteral("Temp.htm"))));
        QVERIFY(!QFileInfo::exists(tempPath(QStringLiteral("other/Temp.htm"))));
        QVERIFY(!QFileInfo::exists(tempPath(QStringLiteral("third/Temp-1.htm"))));
        QCOMPARE(readAll(tempPath(QStringLiteral("third/Temp.htm"))), QByteArray("mine"));
    }

    void pathInRootHasOneSeparator()
    {
        // Putting a slash between folder and name without looking would give "//Temp.htm" here.
        // Nothing is written, so the root folder is not touched.
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
        QCOMPARE(editor::previewFilePath(), QStringLiteral("/Temp.htm"));
    }

    void symbolicLinkIsNeverFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("dangling link") << false;
    }
    void symbolicLinkIsNeverFollowed()
    {
        QFETCH(bool, targetExists);
        const QString target = tempPath(QStringLiteral("precious.txt"));
        const QString link = tempPath(QStringLiteral("Temp.htm"));
        if (targetExists)
            writeBytes(target, "keep me");
        // In the dangling row, opening the link for writing would create precious.txt. The check
        // of the target's existence further down catches that, as well as a target that was
        // emptied.
        QVERIFY(QFile::link(target, link));

        QString error;
        const QString written = editor::writePreviewFile(QStringLiteral("page"), &error);
        QVERIFY2(!written.isEmpty(), qPrintable(error));
        QCOMPARE(written, tempPath(QStringLiteral("Temp-1.htm")));
        QVERIFY(!QFileInfo(written).isSymLink());
        QCOMPARE(readAll(written), QByteArray("page\r\n"));
        editor::deletePreviewFile();
        QVERIFY(!QFileInfo::exists(written));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readAll(target), QByteArray("keep me"));
    }

    void deleteRemovesOnlyWhatThisRunWrote_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("user's file") << "file" << false;
        QTest::newRow("symbolic link") << "link" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("this run's preview") << "preview" << true;
        QTest::newRow("this run's preview, changed since") << "changed" << false;
    }
    // Puts one kind of thing at Temp.htm, asks for the preview to be deleted twice and expects
    // just the unaltered preview to be gone. In the other rows the description must be the same,
    // the modification time included.
    void deleteRemovesOnlyWhatThisRunWrote()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString path = tempPath(QStringLiteral("Temp.htm"));
        const QString target = tempPath(QStringLiteral("target.txt"));
        writeBytes(target, "target");
        if (kind == QLatin1String("file"))
            writeBytes(path, "old");
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));
        if (kind == QLatin1String("preview") || kind == QLatin1String("changed"))
            QCOMPARE(editor::writePreviewFile(QStringLiteral("preview")), path);
        // After this the file no longer is what the run wrote, so it is treated as the user's even
        // though its name and origin are the preview's.
        if (kind == QLatin1String("changed"))
            writeBytes(path, "edited by hand");
        const QString before = describe(path);

        editor::deletePreviewFile();
        if (removed)
            QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
        else
            QCOMPARE(describe(path), before);
        QCOMPARE(readAll(target), QByteArray("target"));
        // A second time finds nothing more to do.
        editor::deletePreviewFile();
        if (!removed)
            QCOMPARE(describe(path), before);
    }

    // A process can go on standing in a folder that has been removed; it then has no current path.
    // A name joined to an empty path would end up in the root folder, which is what the last check
    // looks for.
    void removedCurrentDirectoryWritesNowhere()
    {
        const QString gone = tempPath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));
        // Noted beforehand, so that a file that was already in the root folder does not fail the
        // test.
        const bool rootHadOne = QFileInfo::exists(QStringLiteral("/Temp.htm"));

        QString error;
        QVERIFY(editor::writePreviewFile(QStringLiteral("page"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        editor::deletePreviewFile();
        if (!rootHadOne)
            QVERIFY(!QFileInfo::exists(QStringLiteral("/Temp.htm")));
    }

    void localUrls_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("local");
        // What decides is the scheme. A blob address counts as local by its own scheme, whatever
        // address it carries inside, and the upper-case row shows that the spelling does not
        // matter.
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
        // An address without a scheme but with a host is not local: the absence of a scheme must
        // not be read as permission.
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
        // Nothing of the browser exists until the first refresh; both lookups are made before it
        // to show that.
        QVERIFY(!webView(preview.get()));
        QVERIFY(!host->findChild<QWebEngineView *>());
        QVERIFY(refreshAndWait());
        QWebEngineView *view = webView(preview.get());
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), host.get());
        QCOMPARE(view->objectName(), QStringLiteral("WebBrowser1View"));
        // An off-the-record profile keeps cookies and cache in memory, so previewed pages leave no
        // such traces on disk.
        QVERIFY(view->page()->profile()->isOffTheRecord());
        QCOMPARE(view->geometry(), host->rect());
        QVERIFY(view->isVisible());

        host->resize(500, 410);
        // The view follows the host by way of events, so the new size may take a turn of the event
        // loop to arrive.
        QTRY_COMPARE(view->geometry(), QRect(0, 0, 500, 410));

        // Later refreshes keep the one browser.
        QVERIFY(refreshAndWait());
        QCOMPARE(webView(preview.get()), view);
        QCOMPARE(host->findChildren<QWebEngineView *>().size(), 1);
    }

    // What stands where the browser plugin is looked for: nothing, a file that is no library,
    // or a Qt plugin of another kind.
    void browserThatCannotBeLoadedIsReportedOnce_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason"); // what the message's second line holds
        // In the first two rows the loader itself fails and its message names the file. In the
        // third the library loads but is not the plugin wanted, so the reason is a text of the
        // program's own.
        QTest::newRow("no plugin") << "nothing" << "libtagloom_webpreview.so";
        QTest::newRow("not a library") << "garbage" << "libtagloom_webpreview.so";
        QTest::newRow("another Qt plugin") << "other plugin" << "ブラウザ部品ではありません";
    }
    void browserThatCannotBeLoadedIsReportedOnce()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        QTemporaryDir plugins;
        const QString file = QDir(plugins.path()).filePath(QStringLiteral("libtagloom_webpreview.so"));
        if (obstacle == QLatin1String("garbage")) {
            writeBytes(file, QByteArray("\x7f" "ELF but not really", 22));
        } else if (obstacle == QLatin1String("other plugin")) {
            // A genuine Qt plugin that offers another interface. It shows that loading alone does
            // not count as success.
            const QString other = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqminimal.so");
            if (!QFile::exists(other))
                QSKIP("no minimal platform plugin to stand in");
            QVERIFY(QFile::copy(other, file));
        }
        const QByteArray old = qgetenv("TAGLOOM_PLUGIN_DIR");
        qputenv("TAGLOOM_PLUGIN_DIR", QFile::encodeName(plugins.path()));
        const auto restore = qScopeGuard([&] { qputenv("TAGLOOM_PLUGIN_DIR", old); });
        // With the variable set, the list of places holds this one file. An installed browser
        // plugin elsewhere can thus not be found in its stead and hide the failure.
        QCOMPARE(editor::previewPluginCandidates(), QStringList{file});

        host->show();
        text = QStringLiteral("<P>a</P>");
        // Called directly and not through refreshAndWait(), as there will be no view whose loading
        // could be awaited.
        preview->RefreshPreview();
        QVERIFY(!preview->view());
        QVERIFY(!host->findChild<QWebEngineView *>());
        QCOMPARE(messages.size(), 1);
        const platform::MessageRequest &shown = messages.constFirst();
        QCOMPARE(shown.icon, platform::MsgIcon::Warning);
        QCOMPARE(shown.buttons, platform::MsgButtons::Ok);
        QVERIFY2(shown.text.contains(QStringLiteral("プレビュー")), qPrintable(shown.text));
        const QStringList lines = shown.text.split(QLatin1Char('\n'));
        // The message has two lines: the first says that the preview is not available, the second
        // gives the reason.
        QVERIFY2(lines.size() == 2 && lines.last().contains(reason), qPrintable(shown.text));
        // The preview file is still there for the system's browser, and asking again is quiet.
        QCOMPARE(readAll(editor::previewFilePath()), QByteArray("<P>a</P>\r\n"));
        preview->RefreshPreview();
        QCOMPARE(messages.size(), 1);
        QVERIFY(preview->OpenPreviewExternally(host.get()));
        QCOMPARE(opened.size(), 1);

        // Once the plugin is found again the same preview shows the page.
        qputenv("TAGLOOM_PLUGIN_DIR", old);
        // What is held back after the first failure is the message, not the attempt: a later
        // refresh looks for the plugin again and succeeds without any further box.
        QVERIFY(refreshAndWait());
        QVERIFY(webView(preview.get()));
        QCOMPARE(messages.size(), 1);
    }

    void hiddenHostIsFilledWhenShown()
    {
        // The host is still hidden when it is resized, and Qt puts off the resize event of a
        // hidden widget until it is shown. The view must then have taken on the latest size.
        QVERIFY(refreshAndWait());
        host->resize(410, 260);
        host->show();
        QTRY_COMPARE(webView(preview.get())->geometry(), QRect(0, 0, 410, 260));
    }

    void pageShowsText_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        // The page names no charset, so the browser has to be told the code page. The last two
        // characters are ones on which CP932 and other readings of Shift_JIS differ, which makes a
        // wrong table visible.
        QTest::newRow("japanese without charset")
            << QByteArray() << QStringLiteral("<HTML><BODY>日本語のテキスト①～</BODY></HTML>")
            << QStringLiteral("日本語のテキスト①～");
        QTest::newRow("japanese in a UTF-8 code page")
            << QByteArray("UTF-8") << QStringLiteral("<HTML><BODY>日本語のテキスト</BODY></HTML>")
            << QStringLiteral("日本語のテキスト");
        // The product is worked out by the script: 42 appears nowhere in the source, so a page
        // shown without running scripts cannot pass.
        QTest::newRow("script writes the body")
            << QByteArray() << QStringLiteral("<BODY><SCRIPT>document.write('書いた' + (6 * 7));</SCRIPT></BODY>")
            << QStringLiteral("書いた42");
        // The word is added by the image's load event. It stands for a picture that was fetched
        // and decoded, which the page's text alone would not show.
        QTest::newRow("local image beside the page")
            << QByteArray()
            << QStringLiteral("<BODY><IMG src=\"pixel.png\" onload=\"document.body.append('loaded')\"></BODY>")
            << QStringLiteral("loaded");
        QTest::newRow("picture in a folder beside the page")
            << QByteArray()
            << QStringLiteral("<BODY><IMG src=\"pics/pixel.png\" onload=\"document.body.append('loaded')\"></BODY>")
            << QStringLiteral("loaded");
        // The sheet hides the paragraph, and the script replaces the body with the display value
        // in effect. Without the sheet the text would be "block" and not "none".
        QTest::newRow("style sheet beside the page")
            << QByteArray()
            << QStringLiteral("<HEAD><LINK rel=\"stylesheet\" href=\"style.css\"></HEAD><BODY><P id=\"p\">x</P><SCRIPT>"
                              "window.onload = () => document.body.textContent ="
                              " getComputedStyle(document.getElementById('p')).display;</SCRIPT></BODY>")
            << QStringLiteral("none");
        QTest::newRow("script beside the page")
            << QByteArray() << QStringLiteral("<BODY><SCRIPT src=\"script.js\"></SCRIPT></BODY>")
            << QStringLiteral("script ran");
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
            // Set before the first refresh, since both the file's bytes and the browser's default
            // encoding depend on it. cleanup() takes it back.
            qputenv("TAGLOOM_CODEPAGE", codePage);
            platform::reloadAnsiCodec();
            // Confirms that the code page was really switched; otherwise the row would pass or
            // fail on the default one.
            QCOMPARE(platform::ansiCodecName(), QString::fromLatin1(codePage));
        }
        writeBytes(tempPath(QStringLiteral("pixel.png")), kPixel);
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("pics")));
        writeBytes(tempPath(QStringLiteral("pics/pixel.png")), kPixel);
        writeBytes(tempPath(QStringLiteral("style.css")), "#p { display: none }");
        writeBytes(tempPath(QStringLiteral("script.js")), "document.body.append('script ran');");
        text = html;
        QVERIFY(refreshAndWait());
        // Tried again until it fits, because some rows change the body from load events. No answer
        // counts as empty text, which matches none of the rows and leads to another try. Trimming
        // drops line ends around the body.
        QTRY_COMPARE_WITH_TIMEOUT(pageText(webView(preview.get())->page()).value_or(QString()).trimmed(), shown,
                                  kLoadTimeout);
        // Files beside the page and data addresses are let through without being counted as
        // refusals.
        QCOMPARE(preview->blockedRequestCount(), 0);
    }

    void defaultEncodingFollowsCodePage_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("webName");
        // The web's name for the encoding is not the platform's: CP932 has to be passed on as
        // Shift_JIS. The empty value stands for the variable left unset, that is, the default.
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
        QCOMPARE(webView(preview.get())->page()->settings()->defaultTextEncoding(), webName);
    }

    void secondRefreshShowsNewText()
    {
        // The page is plain text without scripts, so it is complete once the load has ended and
        // can be compared without retrying.
        text = QStringLiteral("<BODY>最初</BODY>");
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(webView(preview.get())->page()).value_or(QString()).trimmed(), QStringLiteral("最初"));
        text = QStringLiteral("<BODY>二番目</BODY>");
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(webView(preview.get())->page()).value_or(QString()).trimmed(), QStringLiteral("二番目"));
        // The second text replaced the first in the same file, with the line end added.
        QCOMPARE(readAll(tempPath(QStringLiteral("Temp.htm"))), platform::toAnsi(text) + "\r\n");
    }

    void outsideRequestsAreRefused_data()
    {
        // %1 is an address on this machine that answers like any web server would.
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("waitForTitle"); // the page sets its title to 'refused' once it saw the refusal
        // An error event alone would not prove a refusal: the listener closes its connections
        // without an answer, which looks the same to the page. The count of connections is what
        // tells the two apart.
        QTest::newRow("image") << QStringLiteral("<IMG src=\"%1/x.png\" onerror=\"document.title='refused'\">") << true;
        QTest::newRow("style sheet")
            << QStringLiteral("<LINK rel=\"stylesheet\" href=\"%1/a.css\" onerror=\"document.title='refused'\">") << true;
        QTest::newRow("script")
            << QStringLiteral("<SCRIPT src=\"%1/a.js\" onerror=\"document.title='refused'\"></SCRIPT>") << true;
        QTest::newRow("fetch") << QStringLiteral("<SCRIPT>fetch('%1/data').then(() => document.title = 'fetched',"
                                                 " () => document.title = 'refused');</SCRIPT>")
                               << true;
        // A frame or a navigation gives the page no error event to act on, so these two rows look
        // at the address the preview refused last.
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
        // The result is kept and checked after the connections, so that a request that got out is
        // reported as such and not as a page that failed to load.
        const bool loaded = refreshAndWait();
        QCOMPARE(server.connections(), 0);
        QVERIFY(loaded);
        if (waitForTitle)
            QTRY_COMPARE_WITH_TIMEOUT(webView(preview.get())->title(), QStringLiteral("refused"), kLoadTimeout);
        else // the preview's own refusal of the listener's address
            QTRY_VERIFY_WITH_TIMEOUT(server.isAddressOf(preview->lastBlockedUrl()) || server.connections() > 0,
                                     kLoadTimeout);
        // Asked once more at the end, since a request may go out after the load has finished. The
        // wait above also ends at the first connection, which leaves it to this line to report it.
        QCOMPARE(server.connections(), 0);
    }

    // Every way a page has of reaching a peer, each against listeners of its own, tried side by
    // side in one page: while all those connections live, none may send anything.
    void peerConnectionsSendNothing()
    {
        // One UDP and one TCP socket per attempt, with counters. Since no two rows share a port,
        // whatever arrives can be put down to its row.
        struct Listeners {
            QUdpSocket udp;
            QTcpServer tcp;
            int datagrams = 0;
            int connections = 0;
        };
        const QList<PeerAttempt> attempts = peerAttempts();
        // Held by pointer because the handlers below keep the address of their Listeners, and
        // sockets cannot be moved. Growing the vector moves the pointers and leaves the objects in
        // place.
        std::vector<std::unique_ptr<Listeners>> heard;
        QString body;
        for (qsizetype row = 0; row < attempts.size(); ++row) {
            const PeerAttempt &attempt = attempts.at(row);
            heard.push_back(std::make_unique<Listeners>());
            Listeners *l = heard.back().get();
            QVERIFY(l->udp.bind(QHostAddress::LocalHost, 0));
            QVERIFY(l->tcp.listen(QHostAddress::LocalHost, 0));
            // Datagrams have to be taken out of the socket, as readyRead is not sent again while
            // earlier ones are left unread. With the socket as context, the connection ends
            // together with it.
            connect(&l->udp, &QUdpSocket::readyRead, &l->udp, [l] {
                while (l->udp.hasPendingDatagrams()) {
                    l->udp.receiveDatagram();
                    ++l->datagrams;
                }
            });
            connect(&l->tcp, &QTcpServer::newConnection, &l->tcp, [l] {
                while (QTcpSocket *client = l->tcp.nextPendingConnection()) {
                    client->close();
                    client->deleteLater();
                    ++l->connections;
                }
            });
            // The page is told just the port that fits its transport; both counters are checked
            // all the same.
            const quint16 port = attempt.transport == QLatin1String("udp") ? l->udp.localPort() : l->tcp.serverPort();
            // The arg() with two texts fills %1 and %2 in a single pass. The two that follow each
            // fill the lowest marker left: %3 with the pool size, then %4 with the row number. The
            // order of the calls therefore matters.
            const QString script = kPeerScript.arg(attempt.constructor, attempt.server.arg(port)).arg(attempt.pool).arg(row);
            // The script uses single quotes throughout, so that it can stand inside the
            // double-quoted srcdoc attribute of a frame without escaping.
            QString part = QStringLiteral("<SCRIPT>%1</SCRIPT>").arg(script);
            if (attempt.where == QLatin1String("frame"))
                part = QStringLiteral("<IFRAME srcdoc=\"%1\"></IFRAME>").arg(part);
            else if (attempt.where == QLatin1String("empty frame"))
                part.prepend(QStringLiteral("<IFRAME></IFRAME>"));
            body += part;
        }
        // The report function sits in the head, ahead of every attempt, because the scripts call
        // it through top as soon as they run, those inside frames included.
        text = QStringLiteral("<HTML><HEAD><TITLE>start</TITLE><SCRIPT>%1</SCRIPT></HEAD><BODY>").arg(kPeerReport) + body +
               QStringLiteral("</BODY></HTML>");
        QVERIFY(refreshAndWait());

        // Every script has made its attempt; then gathering has had time to send.
        const auto outcome = [&](qsizetype row) {
            // Before the first report the title is "start", which is no JSON and yields an empty
            // text, as does a row that has not reported yet. Both then count as unanswered.
            return QJsonDocument::fromJson(webView(preview.get())->title().toUtf8())
                .object()
                .value(QString::number(row))
                .toString();
        };
        const auto unanswered = [&] {
            QStringList rows;
            for (qsizetype row = 0; row < attempts.size(); ++row)
                if (outcome(row).isEmpty())
                    rows << QString::fromLatin1(attempts.at(row).name);
            return rows;
        };
        // A row that has got as far as "made" counts as answered, so an offer that never completes
        // does not hold up the test. Attempts still under way have the time of silence below to
        // send something.
        QTRY_VERIFY2_WITH_TIMEOUT(unanswered().isEmpty(), qPrintable(unanswered().join(QStringLiteral(", "))),
                                  kLoadTimeout);
        // One window of silence for all of them, whole even after a first leak, so that every
        // attempt that sends is named.
        QTest::qWait(2000);
        QStringList leaks;
        for (qsizetype row = 0; row < attempts.size(); ++row)
            if (heard[row]->datagrams || heard[row]->connections)
                leaks << QStringLiteral("%1: %2 datagrams, %3 connections; the page said: %4")
                             .arg(QString::fromLatin1(attempts.at(row).name))
                             .arg(heard[row]->datagrams)
                             .arg(heard[row]->connections)
                             .arg(outcome(row));
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        // Where the constructor is gone the script says so; where it is there the attempt was made.
        QStringList wrong;
        // Rows marked as refused must report exactly "refused TypeError", the error for a missing
        // constructor. The others may end as "made" or "gathering" but not as any refusal, since
        // an attempt that failed early would make the silence above worthless.
        for (qsizetype row = 0; row < attempts.size(); ++row) {
            const bool refused = outcome(row).startsWith(QLatin1String("refused"));
            if (attempts.at(row).refused ? outcome(row) != QLatin1String("refused TypeError") : refused)
                wrong << QString::fromLatin1(attempts.at(row).name) + QStringLiteral(": ") + outcome(row);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // The listeners do hear what reaches them, so their silence above counts.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // Sends one datagram and opens one connection to each row. The clients are kept until the
        // end so that no connection is dropped before it is accepted; a datagram is on its way
        // once written, so its socket may go.
        for (qsizetype row = 0; row < attempts.size(); ++row) {
            QUdpSocket probe;
            probe.writeDatagram(QByteArray("probe"), QHostAddress::LocalHost, heard[row]->udp.localPort());
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, heard[row]->tcp.serverPort());
        }
        for (qsizetype row = 0; row < attempts.size(); ++row) {
            // The counts were zero up to here, so exactly one of each is expected.
            QTRY_VERIFY2(heard[row]->datagrams == 1, attempts.at(row).name);
            QTRY_VERIFY2(heard[row]->connections == 1, attempts.at(row).name);
        }
    }

    void chromiumSwitchesStayWithThePreview_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("variable not set") << false;
        QTest::newRow("variable set by the user") << true;
    }
    void chromiumSwitchesStayWithThePreview()
    {
        // Programs opened from here later, browsers among them, must not inherit them.
        QFETCH(bool, set);
        const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
        const QByteArray users("--user-choice");
        if (set)
            qputenv(name, users);
        else
            qunsetenv(name);
        // The first refresh starts the browser, which is when switches for it would be put into
        // this variable. Afterwards the environment must look as it did before.
        QVERIFY(refreshAndWait());
        // Asked separately from the value, because qgetenv() returns the same for a variable that
        // is empty and one that is not set.
        QCOMPARE(qEnvironmentVariableIsSet(name), set);
        QCOMPARE(qgetenv(name), set ? users : QByteArray());
        qunsetenv(name);
    }

    void pageReadsNoOtherFile_data()
    {
        // Where the target lies: %1 is the marker's folder outside the document's.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("readBack"); // what the page gets; nothing when it is refused
        // Three ways of reading times six places to read from. The relative path climbs out of the
        // document's folder; the link lies inside it but leads out, so a check of the name alone
        // would let it pass.
        for (const char *how : {"xhr", "fetch", "frame"}) {
            QTest::addRow("%s, marker outside the folder", how) << how << "file://%1/marker.txt" << "";
            QTest::addRow("%s, marker by a relative path", how) << how << "../outside/marker.txt" << "";
            QTest::addRow("%s, listing of the marker's folder", how) << how << "file://%1/" << "";
            QTest::addRow("%s, link in the folder to the marker", how) << how << "link.txt" << "";
            QTest::addRow("%s, system file", how) << how << "file:///etc/passwd" << "";
            QTest::addRow("%s, listing of the system's root", how) << how << "file:///" << "";
        }
        // A script reads no file; a frame shows what a web server would hand out.
        QTest::newRow("xhr, file beside the document") << "xhr" << "beside.txt" << "";
        QTest::newRow("fetch, file beside the document") << "fetch" << "beside.txt" << "";
        QTest::newRow("frame, file beside the document") << "frame" << "beside.txt" << "MARKER-beside";
        // A style sheet is read back through its rules, a way that needs neither a request by
        // script nor a frame.
        QTest::newRow("style, sheet outside the folder") << "style" << "file://%1/marker.css" << "";
        // The script, the listener and the detection work: what the page holds itself it reads.
        QTest::newRow("fetch, text the page made") << "fetch" << "data:text/plain,MARKER-made" << "MARKER-made";
    }
    void pageReadsNoOtherFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, readBack);
        LoopbackListener server;
        QVERIFY(server.isListening());
        // Two folders side by side: "document", where the page will be written, and "outside",
        // which holds the markers. Everything the page must not see is thus one step up and
        // across.
        const QString outside = tempPath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(tempPath(QStringLiteral("document"))));
        writeBytes(outside + QStringLiteral("/marker.txt"), "MARKER-outside");
        writeBytes(outside + QStringLiteral("/marker.css"), ".MARKER-sheet { color: red }");
        writeBytes(tempPath(QStringLiteral("document/beside.txt")), "MARKER-beside");
        QVERIFY(QFile::link(outside + QStringLiteral("/marker.txt"), tempPath(QStringLiteral("document/link.txt"))));
        // The preview is written to the current directory, so this makes "document" the page's own
        // folder.
        QVERIFY(QDir::setCurrent(tempPath(QStringLiteral("document"))));
        const QString url = target.contains(QLatin1String("%1")) ? target.arg(outside) : target;
        // The inner arg() takes three texts in one pass, so percent signs in an address are not
        // mistaken for markers. The outer one then sets the finished script into the page.
        text = QStringLiteral("<HTML><HEAD><TITLE>start</TITLE></HEAD><BODY><SCRIPT>%1</SCRIPT></BODY></HTML>")
                   .arg(kReadScript.arg(url, server.address(), how));
        QVERIFY(refreshAndWait());
        // The page says what it read once it has tried to hand that on; a listener that
        // answers nothing would hold it up, so it is asked too.
        QTRY_VERIFY_WITH_TIMEOUT(webView(preview.get())->title().startsWith(QLatin1String("done:")) ||
                                     server.connections() > 0,
                                 kLoadTimeout);
        // Whatever the page holds goes nowhere.
        QCOMPARE(server.connections(), 0);
        // Rows with an expected text must have read exactly that. The rest must end in a refusal,
        // and the reason given is the error's name, which carries none of the file's content.
        const QString outcome = webView(preview.get())->title();
        if (!readBack.isEmpty()) {
            QCOMPARE(outcome, QStringLiteral("done:read ") + readBack);
        } else {
            QVERIFY2(outcome.startsWith(QLatin1String("done:refused")), qPrintable(outcome));
            // "root:" is how an entry of the system's password file begins; it stands for that
            // row's content as MARKER does for the others.
            QVERIFY2(!outcome.contains(QLatin1String("MARKER")) && !outcome.contains(QLatin1String("root:")),
                     qPrintable(outcome));
        }
    }

    void linksToOtherSchemesGoNowhere_data()
    {
        // %1 is the listener's port on this machine.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("click"); // the user clicks it; otherwise the page's script goes there
        const QStringList links = {QStringLiteral("ftp://127.0.0.1:%1/file"), QStringLiteral("ssh://127.0.0.1:%1"),
                                   QStringLiteral("sftp://127.0.0.1:%1/file"),
                                   QStringLiteral("tagloom-custom://127.0.0.1:%1/MARKER"),
                                   QStringLiteral("irc://127.0.0.1:%1/room"), QStringLiteral("mailto:a@127.0.0.1?body=MARKER")};
        for (const QString &link : links) {
            // The part before the first colon, for example "ftp", names the row.
            const QString scheme = link.section(QLatin1Char(':'), 0, 0);
            QTest::addRow("%s, clicked", qPrintable(scheme)) << link << true;
            QTest::addRow("%s, by script", qPrintable(scheme)) << link << false;
        }
    }
    void linksToOtherSchemesGoNowhere()
    {
        QFETCH(QString, link);
        QFETCH(bool, click);
        LoopbackListener server;
        QVERIFY(server.isListening());
        const QString port = server.address().section(QLatin1Char(':'), -1);
        const QString href = link.arg(port);
        // Stands in for the system's programs for the schemes in the table. Without it, a link
        // that got through would start a real program on the tester's machine and the test would
        // not notice.
        SystemHandlerSpy system({QStringLiteral("ftp"), QStringLiteral("ssh"), QStringLiteral("sftp"),
                                 QStringLiteral("tagloom-custom"), QStringLiteral("irc"), QStringLiteral("mailto")});
        answer = platform::MsgResult::No;
        host->show();
        // The timer puts the navigation off until the script has returned. In the clicked rows
        // this part stays empty.
        const QString go = click ? QString() : QStringLiteral("<SCRIPT>setTimeout(() => location.href = '%1', 0);</SCRIPT>").arg(href);
        // The link is stretched over the whole view, so a click at any point lands on it and the
        // test need not know where the text is laid out.
        text = QStringLiteral("<HTML><HEAD><TITLE>start</TITLE></HEAD><BODY style=\"margin:0\">"
                              "<A href=\"%1\" style=\"position:fixed;left:0;top:0;width:100%;height:100%\">link</A>%2"
                              "</BODY></HTML>")
                   .arg(href, go);
        QVERIFY(refreshAndWait());
        // The browser tells of the refusal as a failed load.
        QSignalSpy loads(webView(preview.get()), &QWebEngineView::loadFinished);
        // The view passes its input to an inner widget, its focus proxy; a click has to be sent
        // there to reach the page. (100, 100) lies well inside the host's 320 by 240.
        if (click)
            QTest::mouseClick(webView(preview.get())->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kLoadTimeout);
        QCOMPARE(loads.constFirst().constFirst().toBool(), false);
        // Mail is the one scheme that leads to a question, and then just for a user's click: a
        // script that goes to the same address is refused without one.
        const bool mail = href.startsWith(QLatin1String("mailto:"));
        if (mail && click)
            QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kLoadTimeout);
        // There is no event for something that does not happen, so a handing over that comes late
        // is given a moment to show itself before the lists are compared.
        QTest::qWait(300);
        QCOMPARE(system.opened, QList<QUrl>());
        QCOMPARE(opened, QList<QUrl>());
        QCOMPARE(server.connections(), 0);
        QCOMPARE(messages.size(), mail && click ? 1 : 0);
    }

    void mailLinkAsksFirst_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("named"); // the recipients the question names
        QTest::addColumn<QString>("mail");  // what the mail program gets when the answer is yes
        QTest::newRow("answered no") << "mailto:someone@example.com?subject=S&body=MARKER" << false
                                     << "someone@example.com" << "";
        QTest::newRow("answered yes, subject and body dropped")
            << "mailto:someone@example.com?subject=MARKER&body=MARKER" << true << "someone@example.com"
            << "mailto:someone@example.com";
        QTest::newRow("two recipients, copies dropped")
            << "mailto:a@example.com,b@example.com?cc=MARKER@example.com&bcc=MARKER@example.org" << true
            << "a@example.com, b@example.com" << "mailto:a@example.com,b@example.com";
        // With the address in a field instead of the recipient's place nobody would be named, so
        // no question is put and nothing is opened, although the answer would be yes.
        QTest::newRow("recipient only in the fields") << "mailto:?to=MARKER@example.com&body=MARKER" << true << ""
                                                      << "";
        QTest::newRow("form sent to an address") << "form:mailto:someone@example.com?subject=MARKER" << true
                                                 << "someone@example.com" << "mailto:someone@example.com";
        // The preview opens no other windows, this one's neither.
        QTest::newRow("link to a new window") << "mailto:someone@example.com?body=MARKER\" target=\"_blank" << true
                                              << "" << "";
    }
    void mailLinkAsksFirst()
    {
        QFETCH(QString, link);
        QFETCH(bool, yes);
        QFETCH(QString, named);
        QFETCH(QString, mail);
        SystemHandlerSpy system({QStringLiteral("mailto")});
        answer = yes ? platform::MsgResult::Yes : platform::MsgResult::No;
        host->show();
        // "form:" sends a form to the address after it, with the marker as its content.
        const QString cover = QStringLiteral("style=\"position:fixed;left:0;top:0;width:100%;height:100%\"");
        // The link is put in as it stands. The row for a new window makes use of that: its quote
        // closes href, and target="_blank" becomes an attribute of its own. For forms, mid(5)
        // drops the leading "form:".
        const QString clicked =
            link.startsWith(QLatin1String("form:"))
                ? QStringLiteral("<FORM action=\"%1\" method=\"post\" enctype=\"text/plain\">"
                                 "<INPUT type=\"hidden\" name=\"b\" value=\"MARKER\"><INPUT type=\"submit\" %2></FORM>")
                      .arg(link.mid(5), cover)
                : QStringLiteral("<A href=\"%1\" %2>mail</A>").arg(link, cover);
        text = QStringLiteral("<HTML><BODY style=\"margin:0\">%1</BODY></HTML>").arg(clicked);
        QVERIFY(refreshAndWait());
        // Remembered before the click, to show at the end that the view did not navigate.
        const QUrl shown = webView(preview.get())->url();
        QTest::mouseClick(webView(preview.get())->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
        // Where no question is expected there is nothing to wait for, so a full second is allowed
        // to pass before the list is found empty.
        if (named.isEmpty()) {
            QTest::qWait(1000);
            QVERIFY(messages.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kLoadTimeout);
            const platform::MessageRequest &asked = messages.constFirst();
            QCOMPARE(asked.icon, platform::MsgIcon::Question);
            QCOMPARE(asked.buttons, platform::MsgButtons::YesNo);
            QVERIFY2(asked.text.contains(QStringLiteral("宛先: ") + named), qPrintable(asked.text));
            // Subject, body and copies carry the marker in the table, so its absence shows that
            // the question names the recipients and none of the rest.
            QVERIFY2(!asked.text.contains(QLatin1String("MARKER")), qPrintable(asked.text));
        }
        QTest::qWait(300);
        // The mail goes out through the program's own seam, with the shortened address. The spy's
        // list stays empty, which shows that the browser did not hand on the full link beside it.
        QCOMPARE(opened, mail.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(mail)});
        QCOMPARE(system.opened, QList<QUrl>());
        // The page stays where it was.
        QCOMPARE(webView(preview.get())->url(), shown);
    }

    void mailRecipients_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("one") << QUrl(QStringLiteral("mailto:a@example.com")) << QStringList{"a@example.com"};
        QTest::newRow("fields dropped") << QUrl(QStringLiteral("mailto:a@example.com?body=x&subject=y"))
                                        << QStringList{"a@example.com"};
        // The comma at the end makes an empty entry, which is dropped, and the blank in front of
        // the second address is trimmed.
        QTest::newRow("several, blanks trimmed") << QUrl(QStringLiteral("mailto:a@example.com,%20b@example.com,"))
                                                 << QStringList{"a@example.com", "b@example.com"};
        // The line break stays in its encoded form. Decoded, it would let an address add a line of
        // its own to the question that shows it.
        QTest::newRow("a line break stays visible") << QUrl(QStringLiteral("mailto:a@example.com%0Aforged"))
                                                    << QStringList{"a@example.com%0Aforged"};
        QTest::newRow("nobody") << QUrl(QStringLiteral("mailto:?body=x")) << QStringList();
        QTest::newRow("not mail") << QUrl(QStringLiteral("http://example.com/a@b")) << QStringList();
    }
    void mailRecipients()
    {
        QFETCH(QUrl, link);
        QFETCH(QStringList, recipients);
        QCOMPARE(editor::mailRecipients(link), recipients);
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
        // This creates the view and proves that an ordinary page counts no refusal. The view is
        // then sent elsewhere directly, past the Preview, so what stops the request is the
        // interceptor.
        QVERIFY(refreshAndWait());
        QCOMPARE(preview->blockedRequestCount(), 0);
        webView(preview.get())->load(QUrl(start.arg(server.address())));
        const QUrl refused(blocked.arg(server.address()));
        // Ends at the first connection as well, so a request that got through fails on the next
        // line at once instead of running into the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(preview->lastBlockedUrl() == refused || server.connections() > 0, kLoadTimeout);
        QCOMPARE(server.connections(), 0);
        QCOMPARE(preview->lastBlockedUrl(), refused);
    }

    void refreshIgnoresFailures()
    {
        // A folder that takes no new file: nothing is written, nobody is asked, the page is blank.
        testsupport::ReadOnlyFolder locked(dir->path());
        if (!locked.isActive())
            QSKIP("this file system cannot make a folder refuse new files");
        text = QStringLiteral("<BODY>x</BODY>");
        // Loading the blank page ends with the same signal as any other load, so waiting for it
        // works here too.
        QVERIFY(refreshAndWait());
        QCOMPARE(webView(preview.get())->url(), QUrl(QStringLiteral("about:blank")));
        // Here "?" stands for no answer. An empty text is what is expected, so the usual empty
        // default would make a silent browser look like a blank page.
        QCOMPARE(pageText(webView(preview.get())->page()).value_or(QStringLiteral("?")).trimmed(), QString());
        QVERIFY(messages.isEmpty());
        QCOMPARE(entries(), QStringList());
    }

    void previewGoesBesideAUsersTempFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("user's file") << "file";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void previewGoesBesideAUsersTempFile()
    {
        QFETCH(QString, kind);
        const QString users = tempPath(QStringLiteral("Temp.htm"));
        const QString beside = tempPath(QStringLiteral("Temp-1.htm"));
        writeBytes(tempPath(QStringLiteral("target.htm")), "<BODY>target</BODY>");
        // Puts the user's own thing at Temp.htm, of the row's kind. The link leads to a page that
        // can be shown, so following it would go unnoticed but for the checks of address and text.
        if (kind == QLatin1String("file"))
            writeBytes(users, platform::toAnsi(QStringLiteral("<BODY>利用者のページ</BODY>\r\n")));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(tempPath(QStringLiteral("target.htm")), users));
        else
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Temp.htm")));
        writeBytes(tempPath(QStringLiteral("pixel.png")), kPixel);
        const QString before = describe(users);

        // Shown from beside it, so that what the page links to relatively is still found.
        text = QStringLiteral("<BODY>プレビュー<IMG src=\"pixel.png\" onload=\"document.title = 'loaded'\"></BODY>");
        QVERIFY(refreshAndWait());
        // The address tells which file is shown, which the text alone would not if both had the
        // same content.
        QCOMPARE(webView(preview.get())->url(), QUrl::fromLocalFile(beside));
        QTRY_COMPARE_WITH_TIMEOUT(webView(preview.get())->title(), QStringLiteral("loaded"), kLoadTimeout);
        QCOMPARE(pageText(webView(preview.get())->page()).value_or(QString()).trimmed(), QStringLiteral("プレビュー"));
        QCOMPARE(readAll(beside), platform::toAnsi(text) + "\r\n");
        QCOMPARE(describe(users), before);

        // The text is changed between the refresh and the opening, so the check that follows shows
        // that opening writes the file anew and under the same name.
        text = QStringLiteral("<BODY>外部</BODY>");
        QVERIFY(preview->OpenPreviewExternally(host.get()));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(beside)});
        QCOMPARE(readAll(beside), platform::toAnsi(text) + "\r\n");
        QCOMPARE(describe(users), before);
        QVERIFY(messages.isEmpty());

        editor::deletePreviewFile();
        QVERIFY(!QFileInfo::exists(beside));
        QCOMPARE(describe(users), before);
        QCOMPARE(readAll(tempPath(QStringLiteral("target.htm"))), QByteArray("<BODY>target</BODY>"));
    }

    void refreshWithoutCurrentDirectory()
    {
        const QString gone = tempPath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));
        text = QStringLiteral("<BODY>x</BODY>");
        // The same trouble that openExternallyReportsAnUnwritableFile reports with a message box
        // goes by silently here: a refresh ends with a blank page and no question.
        QVERIFY(refreshAndWait());
        QCOMPARE(pageText(webView(preview.get())->page()).value_or(QStringLiteral("?")).trimmed(), QString());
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
        QVERIFY(!webView(preview.get()));
    }

    void openExternallyReportsAnUnwritableFile_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason"); // the message's last line
        QTest::newRow("folder refuses new files") << "locked" << QStringLiteral("書き込みが許可されていません。");
        QTest::newRow("current directory removed") << "removed" << QStringLiteral("フォルダが見つかりません。");
    }
    void openExternallyReportsAnUnwritableFile()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        // Optional because one row needs it. It ends with the test function, before cleanup()
        // removes the folder it has locked.
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (obstacle == QLatin1String("locked")) {
            locked.emplace(dir->path());
            if (!locked->isActive())
                QSKIP("this file system cannot make a folder refuse new files");
        } else {
            const QString gone = tempPath(QStringLiteral("gone"));
            QVERIFY(QDir().mkdir(gone));
            QVERIFY(QDir::setCurrent(gone));
            QVERIFY(QDir().rmdir(gone));
        }
        text = QStringLiteral("<BODY>x</BODY>");
        // All three signs of failure belong together: false is returned, nothing is handed to the
        // system, and the user is told once.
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
        QVERIFY2(lines.size() >= 2 && lines.last().endsWith(reason), qPrintable(shown.text));
        if (obstacle == QLatin1String("locked"))
            QCOMPARE(entries(), QStringList());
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
        // The browser library prints this warning when a profile goes while a page still uses it.
        // Here the warning fails the test; it has to be set before the teardown begins.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Release of profile requested")));
        host->show();
        text = QStringLiteral("<BODY>x</BODY>");
        QVERIFY(refreshAndWait());
        // A QPointer turns null when its object is destroyed, so it can be asked safely after the
        // view is gone.
        QPointer<QWebEngineView> view = webView(preview.get());
        if (hostFirst) {
            // The view is the host's child and is destroyed with it. The preview has to notice
            // that, because its own destruction follows and must not delete the view again.
            host.reset();
            QVERIFY(!view);
            QVERIFY(!webView(preview.get()));
            preview.reset();
        } else {
            preview.reset();
            QVERIFY(!view);
            QVERIFY(host->findChildren<QWebEngineView *>().isEmpty());
        }
        // Runs the event loop for a moment, so that deletions put off until then take place while
        // the warning above still counts as a failure.
        QTest::qWait(50);
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so moc's output is included after them.
TAGLOOM_TEST(PreviewTest)
#include "tst_preview.moc"
