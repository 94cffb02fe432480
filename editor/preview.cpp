#include "preview.h"

#include "previewfiles.h"

#include "platform/codec.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

namespace editor {

namespace {

const QString kPreviewName = QStringLiteral("Temp.htm");

// Chromium knows the program's default code page by its web name.
QString webEncodingName()
{
    const QString codec = platform::ansiCodecName();
    if (codec.compare(QLatin1String("windows-31j"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Shift_JIS");
    return codec;
}

// Peer connections reach their ICE servers over UDP and TCP, past the request interceptor.
// Removed in every frame before the page's own scripts run.
const char kNoPeerConnections[] = R"((() => {
  for (const name of Object.getOwnPropertyNames(window))
    if (/^(webkit)?RTC/.test(name))
      delete window[name];
})();)";

// A page can reach an empty frame's window before the script above has run in it, so Chromium
// itself keeps WebRTC off the network too: no UDP, and TCP only through a proxy at port 0 of
// this machine, which refuses every connection (loopback included, which proxies skip by
// default). Nothing the interceptor lets through uses a proxy. Chromium reads its switches
// once, when the first profile starts it; they are handed over for that moment only, so that
// programs opened later do not inherit them.
class OfflineSwitches
{
public:
    OfflineSwitches() : m_had(qEnvironmentVariableIsSet(kName)), m_old(qgetenv(kName))
    {
        QByteArray flags = m_had ? m_old : programSwitches();
        flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                 " --proxy-server=socks5://127.0.0.1:0 --proxy-bypass-list=<-loopback>";
        qputenv(kName, flags);
    }
    ~OfflineSwitches()
    {
        if (m_had)
            qputenv(kName, m_old);
        else
            qunsetenv(kName);
    }
    OfflineSwitches(const OfflineSwitches &) = delete;
    OfflineSwitches &operator=(const OfflineSwitches &) = delete;

private:
    static constexpr const char *kName = "QTWEBENGINE_CHROMIUM_FLAGS";

    // With the variable set Chromium ignores the program's arguments: carry over the ones it
    // would have taken from them, those after --webEngineArgs.
    static QByteArray programSwitches()
    {
        const QStringList all = QCoreApplication::arguments();
        const qsizetype marker = all.indexOf(QStringLiteral("--webEngineArgs"));
        QByteArray flags;
        if (marker < 0)
            return flags;
        for (const QString &arg : all.mid(marker + 1))
            if (!arg.contains(QLatin1Char('"')))
                flags += " \"" + arg.toLocal8Bit() + '"';
        return flags;
    }

    bool m_had;
    QByteArray m_old;
};

} // namespace

QString previewFilePath()
{
    const QString dir = QDir::currentPath();
    if (dir.isEmpty())
        return QString();
    return dir.endsWith(QLatin1Char('/')) ? dir + kPreviewName : dir + QLatin1Char('/') + kPreviewName;
}

QString writePreviewFile(const QString &editorText, QString *error)
{
    const QString dir = QDir::currentPath();
    if (dir.isEmpty()) {
        if (error)
            *error = QStringLiteral("現在のフォルダが見つかりません。");
        return QString();
    }
    // The browser shows what the code page cannot hold when it comes as character references.
    QByteArray bytes = platform::toAnsi(editorText, platform::Unencodable::CharacterReference);
    bytes += "\r\n";
    return previewFiles().write(dir, bytes, error);
}

void deletePreviewFile()
{
    previewFiles().removeAll();
}

bool isLocalUrl(const QUrl &url)
{
    static const QStringList local = {QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("blob"),
                                      QStringLiteral("about"), QStringLiteral("qrc")};
    return local.contains(url.scheme(), Qt::CaseInsensitive);
}

// Keeps the preview offline: a page tried out here must not reach the network, not even
// through an image or a script's fetch.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (isLocalUrl(info.requestUrl()))
            return;
        info.block(true);
        QMutexLocker lock(&m_mutex);
        ++m_blocked;
        m_lastBlocked = info.requestUrl();
    }

    int blocked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_blocked;
    }
    QUrl lastBlocked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastBlocked;
    }

private:
    mutable QMutex m_mutex;
    int m_blocked = 0;
    QUrl m_lastBlocked;
};

Preview::Preview(QWidget *host, std::function<QString()> editorText, QObject *parent)
    : QObject(parent), m_host(host), m_editorText(std::move(editorText))
{
}

Preview::~Preview()
{
    // The page must go before its profile, and the profile before the interceptor it uses.
    delete m_view;
    delete m_profile;
    delete m_interceptor;
}

QWebEngineView *Preview::view() const
{
    return m_view;
}

int Preview::blockedRequestCount() const
{
    return m_interceptor ? m_interceptor->blocked() : 0;
}

QUrl Preview::lastBlockedUrl() const
{
    return m_interceptor ? m_interceptor->lastBlocked() : QUrl();
}

void Preview::ensureView()
{
    if (m_view)
        return;
    if (!m_profile) {
        m_interceptor = new OfflineInterceptor(this);
        // No storage name: off the record, so neither cache nor cookies reach the disk.
        {
            const OfflineSwitches switches;
            m_profile = new QWebEngineProfile(this);
        }
        m_profile->setUrlRequestInterceptor(m_interceptor);
        QWebEngineScript noPeers;
        noPeers.setName(QStringLiteral("noPeerConnections"));
        noPeers.setSourceCode(QString::fromLatin1(kNoPeerConnections));
        noPeers.setInjectionPoint(QWebEngineScript::DocumentCreation);
        noPeers.setWorldId(QWebEngineScript::MainWorld);
        noPeers.setRunsOnSubFrames(true);
        m_profile->scripts()->insert(noPeers);
    }
    auto *view = new QWebEngineView(m_host.data());
    view->setObjectName(QStringLiteral("WebBrowser1View"));
    auto *page = new QWebEnginePage(m_profile, view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Most documents carry no charset of their own; they are in the program's code page.
    // Chromium still guesses first for a local file and falls back to this only when it cannot.
    settings->setDefaultTextEncoding(webEncodingName());
    view->setPage(page);
    m_view = view;
    if (m_host) {
        m_host->installEventFilter(this);
        fitView();
        view->show();
    }
}

void Preview::fitView()
{
    if (m_view && m_host)
        m_view->setGeometry(m_host->rect());
}

bool Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitView();
    return QObject::eventFilter(watched, event);
}

void Preview::RefreshPreview()
{
    ensureView();
    const QString text = m_editorText ? m_editorText() : QString();
    const QString path = writePreviewFile(text);
    // Without a file there is nothing to show; a blank page beats a stale one.
    m_view->load(path.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(path));
}

bool Preview::OpenPreviewExternally(QWidget *owner)
{
    const QString text = m_editorText ? m_editorText() : QString();
    QString error;
    const QString path = writePreviewFile(text, &error);
    if (path.isEmpty()) {
        const QString wanted = previewFilePath();
        const QString name = wanted.isEmpty() ? kPreviewName : QDir::toNativeSeparators(wanted);
        platform::messageBox(owner,
                             QStringLiteral("プレビュー用のファイル %1 を書き込めませんでした。\n%2").arg(name, error),
                             platform::MsgIcon::Warning, platform::MsgButtons::Ok, QStringLiteral("Tagloom"));
        return false;
    }
    return platform::openWithSystem(QUrl::fromLocalFile(path));
}

} // namespace editor
