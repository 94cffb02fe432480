#include "preview.h"

#include "previewengine.h"
#include "previewfiles.h"

#include "platform/codec.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QWidget>

// Qt's own, exported for Qt WebEngine, which declares them the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace editor {

namespace {

void deleteShareContext()
{
    QOpenGLContext *context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

// WebEngine makes the global GL share context itself only when it is loaded before the
// application object; loaded later, with the browser plugin, it warns, finds none and crashes on
// the first profile. So the context is made here, just before the plugin, as WebEngine would
// have made it at start. A context that cannot be created is set all the same: WebEngine then
// draws without the GPU (the offscreen platform has none).
void ensureShareContext()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteShareContext);
}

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

QString writePreviewFile(const QString &editorText, QString *error, platform::TextEncoding encoding)
{
    const QString dir = QDir::currentPath();
    if (dir.isEmpty()) {
        if (error)
            *error = QStringLiteral("現在のフォルダが見つかりません。");
        return QString();
    }
    // The browser shows what the encoding cannot hold when it comes as character references.
    if (!platform::isAsciiCompatible(encoding.encoding))
        encoding.byteOrderMark = true;
    const QByteArray bytes =
        platform::encodeText(editorText + QStringLiteral("\r\n"), encoding, platform::Unencodable::CharacterReference);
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

QStringList mailRecipients(const QUrl &link)
{
    if (link.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return {};
    // Control characters stay encoded, so that the question shows the link as it is.
    QStringList recipients;
    for (const QString &part : link.path(QUrl::PrettyDecoded).split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            recipients << part.trimmed();
    return recipients;
}

QStringList previewPluginCandidates()
{
    const QString name = QStringLiteral(TAGLOOM_PREVIEW_PLUGIN);
    const QString chosen = qEnvironmentVariable("TAGLOOM_PLUGIN_DIR");
    if (!chosen.isEmpty())
        return {QDir(chosen).absoluteFilePath(name)};
    // Relative to the program, so that a copy installed under any prefix finds its own.
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.absoluteFilePath(name),
            QDir::cleanPath(program.absoluteFilePath(QStringLiteral(TAGLOOM_PLUGIN_RELDIR "/") + name))};
}

PreviewEngine *loadPreviewEngine(QString *error)
{
    const QStringList candidates = previewPluginCandidates();
    QString reason;
    for (const QString &path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        ensureShareContext();
        // The loader is not kept: the library stays loaded, and its root object with it.
        QPluginLoader loader(path);
        QObject *root = loader.instance();
        if (auto *engine = qobject_cast<PreviewEngine *>(root))
            return engine;
        if (reason.isEmpty())
            reason = root ? QStringLiteral("%1 はこのプログラムのブラウザ部品ではありません。").arg(QDir::toNativeSeparators(path))
                          : loader.errorString();
    }
    if (reason.isEmpty()) {
        QStringList shown;
        for (const QString &path : candidates)
            shown << QDir::toNativeSeparators(path);
        reason = QStringLiteral("次の場所にありません: %1").arg(shown.join(QStringLiteral(", ")));
    }
    if (error)
        *error = reason;
    return nullptr;
}

Preview::Preview(QWidget *host, std::function<QString()> editorText, QObject *parent)
    : QObject(parent), m_host(host), m_editorText(std::move(editorText))
{
}

Preview::~Preview()
{
    // The browser takes its view, its profile and its interceptor with it, in that order.
    m_browser.reset();
}

QWidget *Preview::view() const
{
    return m_view;
}

int Preview::blockedRequestCount() const
{
    return m_browser ? m_browser->blockedRequestCount() : 0;
}

QUrl Preview::lastBlockedUrl() const
{
    return m_browser ? m_browser->lastBlockedUrl() : QUrl();
}

void Preview::ensureView()
{
    if (m_view)
        return;
    if (!m_browser) {
        QString error;
        PreviewEngine *engine = loadPreviewEngine(&error);
        if (!engine) {
            if (!m_reportedMissingBrowser) {
                m_reportedMissingBrowser = true;
                platform::messageBox(m_host,
                                     QStringLiteral("プレビュー用のブラウザ部品を読み込めませんでした。"
                                                    "プレビューは表示できません。\n%1")
                                         .arg(error),
                                     platform::MsgIcon::Warning, platform::MsgButtons::Ok, QStringLiteral("Tagloom"));
            }
            return;
        }
        QPointer<Preview> self(this);
        m_browser = engine->createBrowser(isLocalUrl, webEncodingName(), [self](const QUrl &link) {
            if (self)
                self->askToWriteMail(link);
        });
        m_browser->setLoadFinished([self](bool ok) {
            if (self)
                emit self->pageLoaded(ok);
        });
    }
    m_view = m_browser->ensureView(m_host.data());
    if (m_host && m_view) {
        m_host->installEventFilter(this);
        fitView();
        m_view->show();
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
    const QString path = writePreviewFile(text, nullptr, m_encoding ? m_encoding() : platform::programEncoding());
    if (!m_view)
        return;
    // Without a file there is nothing to show; a blank page beats a stale one.
    m_browser->load(path.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(path));
}

QWidget *Preview::showView()
{
    ensureView();
    return m_view;
}

void Preview::showFile(const QString &path, bool keepScroll)
{
    if (!m_view)
        return;
    const QUrl url = path.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(path);
    if (keepScroll)
        m_browser->loadKeepingScroll(url);
    else
        m_browser->load(url);
}

void Preview::askToWriteMail(const QUrl &link)
{
    // One question at a time: a page that keeps clicking gets no pile of them.
    const QStringList recipients = mailRecipients(link);
    if (m_askingAboutMail || recipients.isEmpty())
        return;
    m_askingAboutMail = true;
    const platform::MsgResult answer = platform::messageBox(
        m_host,
        QStringLiteral("プレビュー中のページがメールの作成を求めています。\n宛先: %1\n"
                       "メールソフトを開きますか？（件名や本文はページから受け取りません。）")
            .arg(recipients.join(QStringLiteral(", "))),
        platform::MsgIcon::Question, platform::MsgButtons::YesNo, QStringLiteral("Tagloom"));
    m_askingAboutMail = false;
    if (answer != platform::MsgResult::Yes)
        return;
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(recipients.join(QLatin1Char(',')), QUrl::TolerantMode);
    platform::openWithSystem(mail);
}

bool Preview::OpenPreviewExternally(QWidget *owner)
{
    const QString text = m_editorText ? m_editorText() : QString();
    QString error;
    const QString path = writePreviewFile(text, &error, m_encoding ? m_encoding() : platform::programEncoding());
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
