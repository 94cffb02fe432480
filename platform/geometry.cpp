/*
 * Converts twip rectangles to pixels for placing controls, and pulls a window rectangle back to an
 * area by bounding first its size, then its position, whose limits depend on that size.
 */
#include "geometry.h"
#include "twips.h"

#include <QWidget>

namespace platform {

void placeTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void placeOnTabTwips(QWidget *control, int left, int top, int width, int height)
{
    // A top of 450 becomes 120; one inside the tab row becomes 0.
    placeTwips(control, left, qMax(0, top - kTabRowTwips), width, height);
}

} // namespace platform

namespace platform {

QRect reachableRect(const QRect &window, const QRect &area, const QSize &minimum)
{
    if (area.isEmpty())
        return window;
    // Enough of the caption to take hold of and drag.
    constexpr int kGrip = 60;
    constexpr int kCaption = 20;
    QSize size = window.size();
    size.setWidth(qBound(qMin(minimum.width(), area.width()), size.width(), qMax(area.width(), minimum.width())));
    size.setHeight(qBound(qMin(minimum.height(), area.height()), size.height(), qMax(area.height(), minimum.height())));
    const int grip = qMin(kGrip, size.width());
    int x = window.x();
    int y = window.y();
    // With an area 1920 wide from 0 and a window 800 wide, x stays within -740 to 1860, which
    // leaves 60 pixels showing at either side.
    x = qBound(area.left() - size.width() + grip, x, area.right() + 1 - grip);
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() + 1 - kCaption));
    return QRect(QPoint(x, y), size);
}

} // namespace platform
