#pragma once
#include "platform/textencoding.h"

#include <QObject>
#include <functional>

class QThread;
class QTimer;
class QWidget;

namespace editor {

class Preview;

// The page beside the source, rendered again soon after the typing stops. The file is written
// off the GUI thread, so that a large document does not hold up the typing, and one render runs
// at a time: edits that come meanwhile bring one more render when it ends, never a queue.
class LivePreview : public QObject
{
    Q_OBJECT
public:
    // How long the text must rest before the page is rendered again.
    static constexpr int kRestMs = 200;
    // A page that never finishes loading (a script that never ends) does not stop the renders.
    static constexpr int kGiveUpMs = 30000;

    // host: the widget the browser fills; editorText and encoding: the document's text and the
    // encoding its preview file is written in.
    LivePreview(QWidget *host, std::function<QString()> editorText,
                std::function<platform::TextEncoding()> encoding, QObject *parent = nullptr);
    ~LivePreview() override;

    // The text changed: the page follows once it has rested.
    void textChanged();
    // Renders the page at once (or as soon as the render running now has ended).
    void renderNow();
    // No more renders. A file being written is finished first, so that removing the preview
    // files afterwards finds it.
    void stop();

    Preview *preview() const { return m_preview; }
    bool isRendering() const { return m_rendering; }

signals:
    // A render ended: the page is loaded (ok false when it failed or never finished).
    void rendered(bool ok);

private:
    void startRender();
    void fileWritten(const QString &path);
    void finishRender(bool ok);

    Preview *m_preview;
    std::function<QString()> m_editorText;
    std::function<platform::TextEncoding()> m_encoding;
    QTimer *m_rest;
    QTimer *m_giveUp;
    QThread *m_writer = nullptr;
    bool m_rendering = false;
    bool m_again = false;
    bool m_stopped = false;
    bool m_shownPage = false;
};

} // namespace editor
