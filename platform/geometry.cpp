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
    placeTwips(control, left, qMax(0, top - kTabRowTwips), width, height);
}

} // namespace platform
