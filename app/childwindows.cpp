/*
 * Keeps one row per child window of the MDI area and builds a form only when it is asked for. add
 * stores a row and ties its menu action to it; ensure creates form and window, and the show
 * methods go through it. Both pointers in a row are QPointers, so a destroyed window reads as
 * closed and the next ensure builds a new one. eventFilter copies the geometry of open windows
 * into their rows, which lets storePlacement write a place for closed windows too.
 */
#include "childwindows.h"

#include "platform/actions.h"
#include "platform/closingform.h"
#include "platform/geometry.h"
#include "platform/twips.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace app {
namespace {

QRect toPixels(const QRect &twips)
{
    using platform::twipsToPixels;
    return QRect(twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
                 twipsToPixels(twips.height()));
}

// The smallest window a user can still work in; fixed windows keep their size.
constexpr QSize kMinimumWindow(160, 100);

} // namespace

int windowStateCode(const QWidget *w)
{
    // Tested first, because a minimized window can carry the maximized flag as well; it then
    // counts as 1.
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}

ChildWindows::ChildWindows(QMdiArea *area, platform::ActionCollection *actions, QObject *parent)
    : QObject(parent), m_area(area), m_actions(actions)
{
}

void ChildWindows::add(ChildWindowSpec entry)
{
    Q_ASSERT(!contains(entry.name));
    Row r;
    // Stored as the placement if the window is never opened in this run; without a default that is
    // all zeros.
    r.lastTwips = entry.defaultTwips.value_or(QRect());
    r.entry = std::move(entry);
    m_rows.push_back(std::move(r));
    // Taken from the row, as entry has been moved from. The command captures the name rather than
    // this reference, which a later push_back may leave dangling.
    const ChildWindowSpec &e = m_rows.back().entry;
    // The menu item of a window shows it, at its default place where it has one.
    if (m_actions && !e.showAction.isEmpty())
        m_actions->setCommand(e.showAction, [this, name = e.name, atDefault = e.defaultTwips.has_value()] {
            if (atDefault)
                showAtDefault(name);
            else
                show(name);
        });
}

void ChildWindows::alsoWhenCreated(const QString &name, std::function<void(QWidget *form)> step)
{
    Row *r = row(name);
    Q_ASSERT(r);
    if (!r)
        return;
    // Wraps the hook already there, so several steps run in the order they were added. A form that
    // already exists does not get the new step; the next creation runs it.
    r->entry.created = [first = std::move(r->entry.created), step = std::move(step)](QWidget *form) {
        if (first)
            first(form);
        step(form);
    };
}

ChildWindows::Row *ChildWindows::row(const QString &name)
{
    for (Row &r : m_rows)
        if (r.entry.name == name)
            return &r;
    return nullptr;
}

const ChildWindows::Row *ChildWindows::row(const QString &name) const
{
    return const_cast<ChildWindows *>(this)->row(name);
}

bool ChildWindows::contains(const QString &name) const
{
    return row(name) != nullptr;
}

QStringList ChildWindows::names() const
{
    QStringList names;
    for (const Row &r : m_rows)
        names << r.entry.name;
    return names;
}

const ChildWindowSpec *ChildWindows::entry(const QString &name) const
{
    const Row *r = row(name);
    return r ? &r->entry : nullptr;
}

QWidget *ChildWindows::form(const QString &name) const
{
    const Row *r = row(name);
    return r ? r->form.data() : nullptr;
}

QMdiSubWindow *ChildWindows::window(const QString &name) const
{
    const Row *r = row(name);
    return r ? r->window.data() : nullptr;
}

QWidget *ChildWindows::ensure(const QString &name, bool *wasCreated)
{
    if (wasCreated)
        *wasCreated = false;
    Row *r = row(name);
    if (!r)
        return nullptr;
    if (r->form && r->window)
        return r->form;
    QWidget *form = r->entry.create();
    form->setObjectName(r->entry.name);
    QMdiSubWindow *window = platform::addChildWindow(m_area, form, r->entry.kind);
    // Closing then only hides the window: both pointers stay set and ensure returns the same form.
    if (!r->entry.recreate)
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (r->entry.designTwips.isValid()) {
        platform::setWindowWidthTwips(window, r->entry.designTwips.width());
        platform::setWindowHeightTwips(window, r->entry.designTwips.height());
    }
    window->installEventFilter(this);
    r->form = form;
    r->window = window;
    // A recreated window counts as new, so centreFirstShow applies to it again.
    r->shownOnce = false;
    if (wasCreated)
        *wasCreated = true;
    // Last, when form() and window() already find the new pair: the hook of the document window in
    // Main reaches its editor that way.
    if (r->entry.created)
        r->entry.created(form);
    return form;
}

void ChildWindows::show(const QString &name)
{
    if (!ensure(name))
        return;
    Row *r = row(name);
    QMdiSubWindow *w = r->window;
    if (r->entry.centreFirstShow && !r->shownOnce) {
        const QSize area = m_area->viewport()->size();
        // An area of 1000 x 700 puts a 400 x 300 window at (300, 200); a window wider than the
        // area would get a negative x, so it starts at 0.
        w->move(qMax(0, (area.width() - w->width()) / 2), qMax(0, (area.height() - w->height()) / 2));
    }
    r->shownOnce = true;
    w->show();
    w->raise();
    m_area->setActiveSubWindow(w);
}

void ChildWindows::showAtDefault(const QString &name)
{
    if (!ensure(name))
        return;
    Row *r = row(name);
    // Marked as shown, so that a later show does not centre it away from here.
    r->shownOnce = true;
    r->window->show();
    if (r->entry.defaultTwips) {
        const QRect px = toPixels(*r->entry.defaultTwips);
        platform::moveWindow(r->window, px.x(), px.y(), px.width(), px.height());
    }
}

void ChildWindows::applyDefaultLayout()
{
    for (Row &r : m_rows) {
        if (!r.window || !r.entry.defaultTwips)
            continue;
        const QRect px = toPixels(*r.entry.defaultTwips);
        platform::moveWindow(r.window, px.x(), px.y(), px.width(), px.height());
    }
}

void ChildWindows::readPlacement(const std::function<int(const QString &)> &read)
{
    // Each value is read and assigned before the next is read: a failed read moves windows.
    for (Row &r : m_rows) {
        // If Main's read fails on a leftKey, the open windows go to their default places first,
        // and then this one's left becomes 0; reading all keys ahead would lose that order.
        const ChildWindowSpec &s = r.entry;
        if (!s.leftKey.isEmpty() && r.window)
            platform::setWindowLeftTwips(r.window, read(s.leftKey));
        if (!s.topKey.isEmpty() && r.window)
            platform::setWindowTopTwips(r.window, read(s.topKey));
        if (!s.widthKey.isEmpty() && r.window)
            platform::setWindowWidthTwips(r.window, read(s.widthKey));
        if (!s.heightKey.isEmpty() && r.window)
            platform::setWindowHeightTwips(r.window, read(s.heightKey));
        if (!s.stateKey.isEmpty() && r.window) {
            // Only 2 is restored as such; a window stored as minimized, 1, comes back normal.
            if (read(s.stateKey) == 2)
                r.window->showMaximized();
            else
                r.window->showNormal();
        }
    }
}

void ChildWindows::storePlacement(const std::function<void(const QString &, const QString &)> &write)
{
    for (Row &r : m_rows) {
        // A closed window keeps what remember saved last, or the default that add put there.
        if (r.window)
            remember(r);
        const ChildWindowSpec &s = r.entry;
        const std::pair<const QString &, int> values[] = {{s.leftKey, r.lastTwips.x()},
                                                          {s.topKey, r.lastTwips.y()},
                                                          {s.widthKey, r.lastTwips.width()},
                                                          {s.heightKey, r.lastTwips.height()}};
        for (const auto &[key, twips] : values)
            if (!key.isEmpty())
                write(key, QString::number(platform::roundToInt16(twips)));
        if (!s.stateKey.isEmpty())
            write(s.stateKey, QString::number(r.lastState));
    }
}

void ChildWindows::pullIntoView()
{
    // Subwindow geometry is relative to the viewport, hence the origin at 0, 0.
    const QRect area(QPoint(0, 0), m_area->viewport()->size());
    for (Row &r : m_rows) {
        QMdiSubWindow *w = r.window;
        if (!w || !w->isVisible() || w->isMaximized() || w->isMinimized())
            continue;
        const bool fixed = w->property("fixedChild").toBool();
        const QRect now = w->geometry();
        const QRect reachable = platform::reachableRect(now, area, fixed ? now.size() : kMinimumWindow);
        if (reachable != now)
            platform::moveWindow(w, reachable.x(), reachable.y(), reachable.width(), reachable.height());
    }
}

bool ChildWindows::queryClose()
{
    // Stops at the first refusal, leaving later rows unasked; nothing is closed here. Forms that
    // do not implement ClosingForm count as agreeing.
    for (Row &r : m_rows)
        if (auto *form = dynamic_cast<platform::ClosingForm *>(r.form.data()); form && r.window && !form->queryUnload())
            return false;
    return true;
}

void ChildWindows::remember(Row &r)
{
    // r.window must be alive; both callers check it.
    r.lastTwips = platform::windowTwips(r.window);
    r.lastState = windowStateCode(r.window);
}

void ChildWindows::raiseKeptAbove()
{
    // In their present order, so that the tool windows keep their order among themselves.
    for (QMdiSubWindow *w : m_area->subWindowList(QMdiArea::StackingOrder))
        for (const Row &r : m_rows)
            if (r.window == w && r.entry.keepAbove && w->isVisible()) {
                // The list runs from back to front: with A below B, A is raised and then B, so B
                // ends above A again.
                w->raise();
                break;
            }
}

bool ChildWindows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
        // Kept so that a closed window is still stored where it was last seen.
        for (Row &r : m_rows)
            if (r.window == watched)
                remember(r);
        break;
    case QEvent::ZOrderChange:
        // The area raises a document window as it is activated; the tool windows go back on top.
        for (const Row &r : m_rows)
            if (r.window == watched && r.entry.kind == platform::ChildKind::Document) {
                // Raising a tool window sends it a ZOrderChange of its own; the Document test
                // above keeps that from starting another round.
                raiseKeptAbove();
                break;
            }
        break;
    default:
        break;
    }
    // Events are only watched here; the base returns false, so the window still gets them.
    return QObject::eventFilter(watched, event);
}

} // namespace app
