/*
 * Watches a window and its drop-accepting controls for drags that carry local files, and turns
 * such a drop into one filesDropped signal. The install step builds the list of watched widgets
 * and the remove step takes the filters off that same list; drags without local files go on to the
 * widget as usual.
 */
#include "dropfilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace platform {
namespace {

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

} // namespace

DropFilter::DropFilter(QWidget *window) : QObject(window), m_window(window)
{
}

bool DropFilter::install()
{
    if (m_installed || !m_window)
        return false;
    m_window->setAcceptDrops(true);
    // The list is a snapshot: a control created, or set to accept drops, later is not watched
    // until remove() and install() run again.
    m_watched = {m_window};
    // Files dropped on a control inside the window count as dropped on the window.
    for (QWidget *child : m_window->findChildren<QWidget *>())
        if (child->acceptDrops())
            m_watched << child;
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        w->installEventFilter(this);
    m_installed = true;
    return true;
}

bool DropFilter::remove()
{
    if (!m_installed)
        return false;
    // A control may have been deleted since install(); its QPointer is then null.
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    m_installed = false;
    return true;
}

bool DropFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        // Qt delivers a drop only after the drag was accepted; returning true keeps the control's
        // own handler from refusing it.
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
            emit filesDropped(files);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
