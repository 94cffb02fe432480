#pragma once
// What a picture of a window shows: how many of its pixels are of a colour.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace testsupport {

// Pixels within tolerance of colour (the sum of the channels' differences), in area (the whole
// picture when empty).
inline int pixelsNear(const QImage &image, const QColor &colour, int tolerance = 40, QRect area = QRect())
{
    const QRect r = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                         + std::abs(c.blue() - colour.blue()) < tolerance
                     ? 1
                     : 0;
        }
    return n;
}

} // namespace testsupport
