#include "webengineplugin.h"

#include <QCoreApplication>
#include <QFileInfo>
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

// What the browser refused, requests and navigations alike; counted on any thread.
class Refusals
{
public:
    void add(const QUrl &url)
    {
        QMutexLocker lock(&m_mutex);
        ++m_count;
        m_last = url;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }
    QUrl last() const
    {
        QMutexLocker lock(&m_mutex);
        return m_last;
    }

private:
    mutable QMutex m_mutex;
    int m_count = 0;
    QUrl m_last;
};

bool isFileUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

// The folder of the page the preview shows, and what lies below it: the files the page may
// load, as a web server would hand out its own. Links are followed before the check, so that
// one inside cannot point out of it. Asked on the browser's IO thread.
class Site
{
public:
    void showing(const QUrl &page)
    {
        const QString folder = isFileUrl(page) ? QFileInfo(QFileInfo(page.toLocalFile()).absolutePath()).canonicalFilePath()
                                               : QString();
        QMutexLocker lock(&m_mutex);
        m_folder = folder;
    }

    bool holds(const QUrl &url) const
    {
        QString folder;
        {
            QMutexLocker lock(&m_mutex);
            folder = m_folder;
        }
        if (folder.isEmpty())
            return false;
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (path.isEmpty())
            return false;
        return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    }

private:
    mutable QMutex m_mutex;
    QString m_folder;
};

// Keeps the preview offline: a page tried out here must not reach the network, not even
// through an image or a script's fetch. Local files come only as a web server would hand them
// out: those of the page's own folder, to its elements. A script's own request for a file is
// refused, so that it cannot read the files of this machine and hand them on.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    OfflineInterceptor(std::function<bool(const QUrl &)> allowed, const Site *site, Refusals *refusals)
        : m_allowed(std::move(allowed)), m_site(site), m_refusals(refusals)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (m_allowed && m_allowed(url) && (!isFileUrl(url) || allowedFile(info)))
            return;
        info.block(true);
        m_refusals->add(url);
    }

private:
    bool allowedFile(const QWebEngineUrlRequestInfo &info) const
    {
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        case QWebEngineUrlRequestInfo::ResourceTypePing:
        case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
            return false;
        default:
            return m_site->holds(info.requestUrl());
        }
    }

    const std::function<bool(const QUrl &)> m_allowed;
    const Site *m_site;
    Refusals *m_refusals;
};

// The page's navigations: the system's handler is never reached from here. A mailto: link the
// user follows is handed to the preview, which asks first; every other scheme that is not
// local goes nowhere.
class PreviewPage : public QWebEnginePage
{
public:
    PreviewPage(QWebEngineProfile *profile, std::function<bool(const QUrl &)> allowed,
                std::function<void(const QUrl &)> mailLink, Refusals *refusals, QObject *parent)
        : QWebEnginePage(profile, parent), m_allowed(std::move(allowed)), m_mailLink(std::move(mailLink)),
          m_refusals(refusals)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(isMainFrame);
        if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
            // Only a click or a form the user sent asks; a script's own attempts go nowhere.
            // The question waits until the browser is out of this call.
            if (m_mailLink && (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted)) {
                QPointer<PreviewPage> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self, url] {
                        if (self)
                            self->m_mailLink(url);
                    },
                    Qt::QueuedConnection);
            } else {
                m_refusals->add(url);
            }
            return false;
        }
        if (m_allowed && m_allowed(url))
            return true;
        m_refusals->add(url);
        return false;
    }

private:
    const std::function<bool(const QUrl &)> m_allowed;
    const std::function<void(const QUrl &)> m_mailLink;
    Refusals *m_refusals;
};

class WebEngineBrowser : public editor::PreviewBrowser
{
public:
    WebEngineBrowser(std::function<bool(const QUrl &)> allowed, const QString &defaultEncoding,
                     std::function<void(const QUrl &)> mailLink)
        : m_allowed(allowed), m_mailLink(std::move(mailLink)),
          m_interceptor(new OfflineInterceptor(std::move(allowed), &m_site, &m_refusals)), m_encoding(defaultEncoding)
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
        auto *page = new PreviewPage(m_profile, m_allowed, m_mailLink, &m_refusals, view);
        QWebEngineSettings *settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        // Without it a page from a file loads not even its own pictures; what it may load
        // instead is up to the interceptor.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // ftp:, ssh: and the like would go to the system's handler, which reaches the network.
        // A script's own attempts are refused here; a click still comes to the page's
        // acceptNavigationRequest, which refuses it too but hands mailto: links on.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
        // Most documents carry no charset of their own; they are in the program's code page.
        // Chromium still guesses first for a local file and falls back to this only when it cannot.
        settings->setDefaultTextEncoding(m_encoding);
        view->setPage(page);
        QObject::connect(view, &QWebEngineView::loadFinished, view, [this](bool ok) {
            if (m_loadFinished)
                m_loadFinished(ok);
        });
        m_view = view;
        return view;
    }

    QWidget *view() const override { return m_view; }

    void load(const QUrl &url) override
    {
        if (m_view)
            keepScroll(m_view->page(), QPointF());
        m_site.showing(url);
        if (m_view)
            m_view->load(url);
    }

    void loadKeepingScroll(const QUrl &url) override
    {
        if (!m_view)
            return;
        // The position Chromium last reported; the preview is never zoomed.
        keepScroll(m_view->page(), m_view->page()->scrollPosition());
        m_site.showing(url);
        m_view->load(url);
    }

    void setLoadFinished(std::function<void(bool ok)> done) override { m_loadFinished = std::move(done); }

    int blockedRequestCount() const override { return m_refusals.count(); }
    QUrl lastBlockedUrl() const override { return m_refusals.last(); }

private:
    // The new page is scrolled back as soon as its document is parsed, before it is first drawn,
    // and once more when its pictures are in and it may have grown; both before loadFinished. In
    // a world of its own, out of reach of the page's scripts.
    static void keepScroll(QWebEnginePage *page, QPointF at)
    {
        QWebEngineScriptCollection &scripts = page->scripts();
        for (const QWebEngineScript &old : scripts.find(QStringLiteral("keepScroll")))
            scripts.remove(old);
        if (at.isNull())
            return;
        QWebEngineScript script;
        script.setName(QStringLiteral("keepScroll"));
        script.setSourceCode(QStringLiteral("(() => { const go = () => window.scrollTo(%1, %2); go();"
                                            " window.addEventListener('load', go, {once: true}); })();")
                                 .arg(at.x())
                                 .arg(at.y()));
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        scripts.insert(script);
    }

    Refusals m_refusals;
    Site m_site;
    std::function<void(bool)> m_loadFinished;
    const std::function<bool(const QUrl &)> m_allowed;
    const std::function<void(const QUrl &)> m_mailLink;
    OfflineInterceptor *m_interceptor;
    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
    const QString m_encoding;
};

} // namespace

std::unique_ptr<editor::PreviewBrowser> WebEnginePlugin::createBrowser(std::function<bool(const QUrl &)> allowed,
                                                                       const QString &defaultEncoding,
                                                                       std::function<void(const QUrl &)> mailLink)
{
    return std::make_unique<WebEngineBrowser>(std::move(allowed), defaultEncoding, std::move(mailLink));
}

} // namespace webpreview
