#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/textencoding.h"

class QWidget;

namespace editor {

// Absolute path of Temp.htm, the name the preview prefers, in the process's current
// directory; empty when the current directory cannot be determined (for example after it
// was removed).
QString previewFilePath();

// Writes the editor text, in encoding (a UTF-16 or UTF-32 one with its byte order mark, which a
// browser reads before the page's own declaration) and followed by CR LF, as the preview of
// the current directory: to Temp.htm, or beside it under a free name when a Temp.htm stands
// there that this run did not write or that was changed since (a symbolic link included, which
// is never followed). Returns the path written; empty on failure, with error saying why.
QString writePreviewFile(const QString &editorText, QString *error = nullptr,
                         platform::TextEncoding encoding = platform::programEncoding());

// Removes the preview files this run wrote, in every folder, that are still as written; a
// user's file is never touched, and a missing file or a failure is of no concern.
void deletePreviewFile();

// Whether the offline browser lets a request for url through: only what is on this machine
// or inside the page itself.
bool isLocalUrl(const QUrl &url);

// The recipients of a mailto: link, as the question about it names them and the mail program
// gets them: subject, body and every other field the page put in the link are dropped, so that
// nothing the page read reaches the mail. Empty when the link names nobody.
QStringList mailRecipients(const QUrl &link);

class PreviewBrowser;
class PreviewEngine;

// Where the browser plugin is looked for, in order: the folder TAGLOOM_PLUGIN_DIR names when it
// is set, otherwise beside the program and then in the installed copy's library folder.
QStringList previewPluginCandidates();

// The browser plugin, loaded on the first call; nullptr when none of the candidates could be
// loaded, with error saying why.
PreviewEngine *loadPreviewEngine(QString *error = nullptr);

// The preview of one document window: the embedded browser on the host widget, and the
// hand-over to the system's browser.
class Preview : public QObject
{
    Q_OBJECT
public:
    // host: the widget the browser fills; editorText: the document's current text.
    Preview(QWidget *host, std::function<QString()> editorText, QObject *parent = nullptr);
    ~Preview() override;

    // Rewrites the preview file and shows it in the embedded browser, loading the browser on
    // the first call. Only a browser that cannot be loaded is reported to the user, once; any
    // other step that fails leaves the rest to run.
    void RefreshPreview();
    // Where the encoding of the document comes from; the program's code page without it.
    void setEncodingSource(std::function<platform::TextEncoding()> encoding) { m_encoding = std::move(encoding); }

    // Rewrites the preview file and opens it with the system's browser. When the file cannot
    // be written a warning says so and nothing is opened.
    bool OpenPreviewExternally(QWidget *owner);

    // The embedded browser's view (a QWebEngineView); nullptr until the first RefreshPreview.
    QWidget *view() const;

    // The view on the host, loading the browser first when needed (a browser that cannot be
    // loaded is reported as RefreshPreview does); nullptr without one.
    QWidget *showView();
    // Shows a preview file already written (an empty path: a blank page); with keepScroll at the
    // place the page shown before was scrolled to.
    void showFile(const QString &path, bool keepScroll);

    // Requests and navigations the offline browser refused, and the last one of them.
    int blockedRequestCount() const;
    QUrl lastBlockedUrl() const;

signals:
    // A page the view was asked to show has loaded (ok false when it failed).
    void pageLoaded(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureView();
    // A mailto: link the user followed in the page: opened, without what the page put in it,
    // only when the user says so.
    void askToWriteMail(const QUrl &link);
    void fitView();

    QPointer<QWidget> m_host;
    std::function<QString()> m_editorText;
    std::function<platform::TextEncoding()> m_encoding;
    std::unique_ptr<PreviewBrowser> m_browser;
    QPointer<QWidget> m_view;
    bool m_reportedMissingBrowser = false;
    bool m_askingAboutMail = false;
};

} // namespace editor
