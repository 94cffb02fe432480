#include "webengineplugin.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

namespace webpreview {

namespace {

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

// Keeps the preview offline: a page tried out here must not reach the network, not even
// through an image or a script's fetch.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    explicit OfflineInterceptor(std::function<bool(const QUrl &)> allowed) : m_allowed(std::move(allowed)) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (m_allowed && m_allowed(info.requestUrl()))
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
    const std::function<bool(const QUrl &)> m_allowed;
    mutable QMutex m_mutex;
    int m_blocked = 0;
    QUrl m_lastBlocked;
};

class WebEngineBrowser : public editor::PreviewBrowser
{
public:
    WebEngineBrowser(std::function<bool(const QUrl &)> allowed, const QString &defaultEncoding)
        : m_interceptor(new OfflineInterceptor(std::move(allowed))), m_encoding(defaultEncoding)
    {
        // No storage name: off the record, so neither cache nor cookies reach the disk.
        {
            const OfflineSwitches switches;
            m_profile = new QWebEngineProfile;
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

    ~WebEngineBrowser() override
    {
        // The page must go before its profile, and the profile before the interceptor it uses.
        delete m_view;
        delete m_profile;
        delete m_interceptor;
    }

    QWidget *ensureView(QWidget *host) override
    {
        if (m_view)
            return m_view;
        auto *view = new QWebEngineView(host);
        view->setObjectName(QStringLiteral("WebBrowser1View"));
        auto *page = new QWebEnginePage(m_profile, view);
        QWebEngineSettings *settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // Most documents carry no charset of their own; they are in the program's code page.
        // Chromium still guesses first for a local file and falls back to this only when it cannot.
        settings->setDefaultTextEncoding(m_encoding);
        view->setPage(page);
        m_view = view;
        return view;
    }

    QWidget *view() const override { return m_view; }

    void load(const QUrl &url) override
    {
        if (m_view)
            m_view->load(url);
    }

    int blockedRequestCount() const override { return m_interceptor->blocked(); }
    QUrl lastBlockedUrl() const override { return m_interceptor->lastBlocked(); }

private:
    OfflineInterceptor *m_interceptor;
    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
    const QString m_encoding;
};

} // namespace

std::unique_ptr<editor::PreviewBrowser> WebEnginePlugin::createBrowser(std::function<bool(const QUrl &)> allowed,
                                                                       const QString &defaultEncoding)
{
    return std::make_unique<WebEngineBrowser>(std::move(allowed), defaultEncoding);
}

} // namespace webpreview
