#include "preview.h"

#include "platform/codec.h"
#include "platform/safewrite.h"
#include "platform/seams.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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

} // namespace

QString previewFilePath()
{
    const QString dir = QDir::currentPath();
    if (dir.isEmpty())
        return QString();
    return dir.endsWith(QLatin1Char('/')) ? dir + kPreviewName : dir + QLatin1Char('/') + kPreviewName;
}

bool writePreviewFile(const QString &editorText, QString *error)
{
    const QString path = previewFilePath();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("現在のフォルダが見つかりません。");
        return false;
    }
    QByteArray bytes = platform::toAnsi(editorText);
    bytes += "\r\n";
    return platform::writeFileSafely(path, bytes, platform::LinkPolicy::Replace, error);
}

void deletePreviewFile()
{
    const QString path = previewFilePath();
    if (!path.isEmpty())
        QFile::remove(path);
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
        m_profile = new QWebEngineProfile(this);
        m_profile->setUrlRequestInterceptor(m_interceptor);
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
    deletePreviewFile();
    ensureView();
    const QString text = m_editorText ? m_editorText() : QString();
    writePreviewFile(text);
    const QString path = previewFilePath();
    // Without a current directory there is nothing to show; a blank page beats a stale one.
    m_view->load(path.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(path));
}

bool Preview::OpenPreviewExternally(QWidget *owner)
{
    const QString text = m_editorText ? m_editorText() : QString();
    QString error;
    if (!writePreviewFile(text, &error)) {
        const QString path = previewFilePath();
        const QString name = path.isEmpty() ? kPreviewName : QDir::toNativeSeparators(path);
        platform::messageBox(owner,
                             QStringLiteral("プレビュー用のファイル %1 を書き込めませんでした。\n%2").arg(name, error),
                             platform::MsgIcon::Warning, platform::MsgButtons::Ok, QStringLiteral("Tagloom"));
        return false;
    }
    return platform::openWithSystem(QUrl::fromLocalFile(previewFilePath()));
}

} // namespace editor
