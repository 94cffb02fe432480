/*
 * Converts the frame's outer rectangle between pixels and the twips of the settings. Qt's resize
 * takes the size without borders, so the setters subtract border(), which is zero until a native
 * window exists. m_outerSize keeps the wanted outer size for shownFirstTime to apply again with
 * the real borders.
 */
#include "frameplacement.h"

#include "platform/geometry.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

namespace app {
namespace {

constexpr QSize kMinimumFrame(320, 240);

} // namespace

using platform::pixelsToTwips;
using platform::twipsToPixels;

QRect FramePlacement::twips() const
{
    const QRect g = m_frame.frameGeometry();
    return QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
}

void FramePlacement::setLeftTwips(int twips)
{
    // move places the outer corner, so y comes from frameGeometry; the inner geometry would shift
    // the frame down by its title bar.
    m_frame.move(twipsToPixels(twips), m_frame.frameGeometry().y());
}

void FramePlacement::setTopTwips(int twips)
{
    m_frame.move(m_frame.frameGeometry().x(), twipsToPixels(twips));
}

QSize FramePlacement::border() const
{
    if (const QWindow *w = m_frame.windowHandle()) {
        const QMargins m = w->frameMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return QSize(0, 0);
}

void FramePlacement::setWidthTwips(int twips)
{
    m_outerSize.setWidth(qMax(0, twipsToPixels(twips)));
    m_frame.resize(qMax(0, m_outerSize.width() - border().width()), m_frame.height());
}

void FramePlacement::setHeightTwips(int twips)
{
    m_outerSize.setHeight(qMax(0, twipsToPixels(twips)));
    m_frame.resize(m_frame.width(), qMax(0, m_outerSize.height() - border().height()));
}

void FramePlacement::pullIntoView()
{
    const QScreen *s = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen();
    // A maximized, minimized or full-screen frame is left alone.
    if (!s || m_frame.windowState() != Qt::WindowNoState)
        return;
    const QRect now = m_frame.frameGeometry();
    const QRect reachable = platform::reachableRect(now, s->availableGeometry(), kMinimumFrame);
    if (reachable == now)
        return;
    const QSize b = border();
    // With borders of 8 x 30 in all, an outer 800 x 600 needs an inner size of 792 x 570.
    m_frame.resize(qMax(0, reachable.width() - b.width()), qMax(0, reachable.height() - b.height()));
    m_frame.move(reachable.topLeft());
}

void FramePlacement::shownFirstTime()
{
    // Invalid until both size setters have run, as each side starts at -1.
    if (m_outerSize.isValid() && m_frame.windowState() == Qt::WindowNoState)
        m_frame.resize(qMax(0, m_outerSize.width() - border().width()),
                       qMax(0, m_outerSize.height() - border().height()));
    // The settings keep what was read until the close stores where the frame really is.
    pullIntoView();
}

} // namespace app
