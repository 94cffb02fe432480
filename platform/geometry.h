#pragma once
class QWidget;

namespace platform {

// Places a control at a rectangle given in twips.
void placeTwips(QWidget *control, int left, int top, int width, int height);
// The same for a control on a tab page, whose rectangle counts from the tab control's top
// (the tab row included).
void placeOnTabTwips(QWidget *control, int left, int top, int width, int height);
// Height of the tab row, in twips, which the rectangles on a tab page leave room for.
constexpr int kTabRowTwips = 330;

} // namespace platform

#include <QRect>

namespace platform {

// A window rectangle pulled back to where the user can reach it inside area: no smaller than
// minimum (nor larger than area), its top edge inside area and at least a grip's width of its
// caption visible sideways. A rectangle that is reachable already comes back unchanged.
QRect reachableRect(const QRect &window, const QRect &area, const QSize &minimum);

} // namespace platform
