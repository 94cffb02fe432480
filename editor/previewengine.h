#pragma once
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace editor {

// One offline browser: its own off-the-record profile and the views made on it.
class PreviewBrowser
{
public:
    virtual ~PreviewBrowser() = default;

    // The view on host, made when there is none yet or the last one went with its host.
    virtual QWidget *ensureView(QWidget *host) = 0;
    // The current view; nullptr before ensureView and after the view was destroyed.
    virtual QWidget *view() const = 0;
    // Shows url in the current view.
    virtual void load(const QUrl &url) = 0;
    // Shows url in place of the page shown now, scrolled to where that page was, so that a page
    // rendered again after an edit does not jump back to its top.
    virtual void loadKeepingScroll(const QUrl &url) = 0;
    // Told at the end of every load of the current view (ok false for a page that failed), once a
    // kept scroll position is back.
    virtual void setLoadFinished(std::function<void(bool ok)> done) = 0;

    // Requests and navigations the browser refused, and the last one of them.
    virtual int blockedRequestCount() const = 0;
    virtual QUrl lastBlockedUrl() const = 0;
};

// What the browser plugin offers. WebEngine lives only in the plugin, so that start-up does not
// pay for it nor for the OpenGL set-up it brings; the plugin is loaded on the first preview.
class PreviewEngine
{
public:
    virtual ~PreviewEngine() = default;

    // allowed says which requests and navigations may go through (it is called on the browser's
    // IO thread too); defaultEncoding is the web name pages without a charset of their own are
    // read in. The page's own navigation to a mailto: link the user followed is always refused;
    // mailLink then gets the link, on the GUI thread, once the browser is done with the click.
    virtual std::unique_ptr<PreviewBrowser> createBrowser(std::function<bool(const QUrl &)> allowed,
                                                          const QString &defaultEncoding,
                                                          std::function<void(const QUrl &)> mailLink) = 0;
};

} // namespace editor

#define TAGLOOM_PREVIEW_ENGINE_IID "org.tagloom.PreviewEngine/3"
Q_DECLARE_INTERFACE(editor::PreviewEngine, TAGLOOM_PREVIEW_ENGINE_IID)
