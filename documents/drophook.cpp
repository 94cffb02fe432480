/*
 * Watches one window for dropped local files and passes their paths to a single replaceable
 * handler. Installing puts one event filter on the window and on those of its descendants that
 * accept drops; the filter answers the drag events and calls the handler on the drop. The hook's
 * state and the handler are function-local statics, so the program has one hook at a time.
 */
#include "drophook.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace documents {
namespace {

std::function<void(const QStringList &)> &dropHandler()
{
    static std::function<void(const QStringList &)> handler;
    return handler;
}

QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

class DropFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Both drag events derive from QDropEvent, which has all that is used here. A drag has
            // to be accepted for its drop to arrive; one without local files, such as a web link,
            // goes on to the widget itself.
            auto *e = static_cast<QDropEvent *>(event);
            if (!localFiles(e->mimeData()).isEmpty()) {
                e->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const QStringList files = localFiles(e->mimeData());
            if (!files.isEmpty()) {
                e->acceptProposedAction();
                // The drop counts as handled even when no handler is set.
                if (dropHandler())
                    dropHandler()(files);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct HookState {
    QPointer<QWidget> window;
    QPointer<DropFilter> filter;
    // Stays true when the window dies and both pointers turn null, so RemoveDropHook has to run
    // before another install can succeed.
    bool installed = false;
};

HookState &state()
{
    static HookState s;
    return s;
}

} // namespace

bool InstallDropHook(QWidget *window)
{
    HookState &s = state();
    if (s.installed || !window)
        return false;
    s.window = window;
    s.filter = new DropFilter(window);
    window->installEventFilter(s.filter);
    // Files dropped on the editor inside the window count as dropped on the window.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->acceptDrops())
            child->installEventFilter(s.filter);
    s.installed = true;
    return true;
}

bool RemoveDropHook()
{
    HookState &s = state();
    if (!s.installed)
        return false;
    delete s.filter.data(); // removes it from every widget it watches
    s.window = nullptr;
    s.installed = false;
    return true;
}

QWidget *hookedWindow()
{
    return state().window;
}

void setDropHandler(std::function<void(const QStringList &)> handler)
{
    dropHandler() = std::move(handler);
}

} // namespace documents
