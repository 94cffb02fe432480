#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace editor {

// Absolute path of Temp.htm, the name the preview prefers, in the process's current
// directory; empty when the current directory cannot be determined (for example after it
// was removed).
QString previewFilePath();

// Writes the editor text, in the program's code page and followed by CR LF, as the preview of
// the current directory: to Temp.htm, or beside it under a free name when a Temp.htm stands
// there that this run did not write or that was changed since (a symbolic link included, which
// is never followed). Returns the path written; empty on failure, with error saying why.
QString writePreviewFile(const QString &editorText, QString *error = nullptr);

// Removes the preview files this run wrote, in every folder, that are still as written; a
// user's file is never touched, and a missing file or a failure is of no concern.
void deletePreviewFile();

// Whether the offline browser lets a request for url through: only what is on this machine
// or inside the page itself.
bool isLocalUrl(const QUrl &url);

class OfflineInterceptor;

// The preview of one document window: the embedded browser on the host widget, and the
// hand-over to the system's browser.
class Preview : public QObject
{
    Q_OBJECT
public:
    // host: the widget the browser fills; editorText: the document's current text.
    Preview(QWidget *host, std::function<QString()> editorText, QObject *parent = nullptr);
    ~Preview() override;

    // Rewrites the preview file and shows it in the embedded browser. Nothing here is reported
    // to the user: a step that fails leaves the rest to run.
    void RefreshPreview();

    // Rewrites the preview file and opens it with the system's browser. When the file cannot
    // be written a warning says so and nothing is opened.
    bool OpenPreviewExternally(QWidget *owner);

    // The embedded browser; nullptr until the first RefreshPreview.
    QWebEngineView *view() const;

    // Requests the offline browser refused, and the last one of them.
    int blockedRequestCount() const;
    QUrl lastBlockedUrl() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureView();
    void fitView();

    QPointer<QWidget> m_host;
    std::function<QString()> m_editorText;
    OfflineInterceptor *m_interceptor = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
};

} // namespace editor
