/*
 * Turns edits into page renders, one at a time. The rest timer or a direct request starts a
 * render: the text is taken on the GUI thread, written to a file by a worker thread, then loaded
 * by the browser. The load signal or the give-up timer ends it, and requests made meanwhile bring
 * one more. Stopping is final.
 */
#include "livepreview.h"

#include "editor/preview.h"

#include <QThread>
#include <QTimer>
#include <memory>

namespace editor {

LivePreview::LivePreview(QWidget *host, std::function<QString()> editorText,
                         std::function<platform::TextEncoding()> encoding, QObject *parent)
    : QObject(parent), m_preview(new Preview(host, editorText, this)), m_editorText(std::move(editorText)),
      m_encoding(std::move(encoding)), m_rest(new QTimer(this)), m_giveUp(new QTimer(this))
{
    m_preview->setEncodingSource(m_encoding);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, &LivePreview::startRender);
    m_giveUp->setSingleShot(true);
    m_giveUp->setInterval(kGiveUpMs);
    connect(m_giveUp, &QTimer::timeout, this, [this] { finishRender(false); });
    connect(m_preview, &Preview::pageLoaded, this, [this](bool ok) {
        // Only the load a render asked for ends it; a link followed in the page does not.
        if (m_rendering && !m_writer)
            finishRender(ok);
    });
}

LivePreview::~LivePreview()
{
    stop();
}

void LivePreview::textChanged()
{
    // Each start begins the wait anew: edits at 0, 150 and 300 ms give one render, at 500 ms.
    if (!m_stopped)
        m_rest->start();
}

void LivePreview::renderNow()
{
    m_rest->stop();
    startRender();
}

void LivePreview::stop()
{
    m_stopped = true;
    m_rest->stop();
    m_giveUp->stop();
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
        // Null tells a finished handler still queued that the thread is already gone.
        m_writer = nullptr;
    }
    m_rendering = false;
    m_again = false;
}

void LivePreview::startRender()
{
    if (m_stopped)
        return;
    if (m_rendering) {
        m_again = true;
        return;
    }
    if (!m_preview->showView())
        return;
    m_rendering = true;
    // The text is shared, not copied; encoding and writing it is the writer's part.
    const QString text = m_editorText ? m_editorText() : QString();
    const platform::TextEncoding encoding = m_encoding ? m_encoding() : platform::programEncoding();
    // Shared by the thread and the finished handler, which reads it only after wait().
    auto written = std::make_shared<QString>();
    m_writer = QThread::create([text, encoding, written] { *written = writePreviewFile(text, nullptr, encoding); });
    connect(m_writer, &QThread::finished, this, [this, written] {
        if (!m_writer)
            return;
        m_writer->wait();
        delete m_writer;
        m_writer = nullptr;
        fileWritten(*written);
    });
    m_writer->start();
}

void LivePreview::fileWritten(const QString &path)
{
    if (m_stopped)
        return;
    // The time limit covers the load, not the writing.
    m_giveUp->start();
    m_preview->showFile(path, m_shownPage);
    m_shownPage = true;
}

void LivePreview::finishRender(bool ok)
{
    m_giveUp->stop();
    // Cleared before the signal, so that a slot may start a render; m_stopped is read after it, as
    // a slot may also call stop().
    m_rendering = false;
    emit rendered(ok);
    if (m_again && !m_stopped) {
        m_again = false;
        startRender();
    }
}

} // namespace editor
