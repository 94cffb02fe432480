/*
 * Paints the whole banner at the requested size and returns it as a pixmap. Layers go from back to
 * front: gradient, woven threads, bracket mark, then two lines of text. The mark and the text are
 * placed by fractions of the width and height, so they scale with the size, while the thread
 * spacing stays fixed in pixels.
 */
#include "banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tools {

QPixmap drawVersionBanner(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(24, 52, 110));
    sky.setColorAt(1, QColor(62, 128, 196));
    // A new pixmap starts with undefined pixels, so this fill has to cover all of it before the
    // translucent threads go on top.
    p.fillRect(pixmap.rect(), sky);

    // Threads of a loom: warp lines across, wefts weaving over and under them.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (double x = 6; x < w; x += 12)
        p.drawLine(QPointF(x, h * 0.55), QPointF(x, h));
    for (int row = 0; row < 4; ++row) {
        QPainterPath weft;
        const double y = h * 0.62 + row * h * 0.09;
        weft.moveTo(0, y);
        // Each step adds one 24-pixel wave, and odd rows swap the signs so that neighbours bend
        // opposite ways. The last wave may run past the right edge, where it is clipped.
        for (double x = 0; x < w; x += 24)
            weft.cubicTo(x + 6, y + (row % 2 ? 4 : -4), x + 18, y + (row % 2 ? -4 : 4), x + 24, y);
        p.setPen(QPen(row % 2 ? QColor(255, 200, 80, 170) : QColor(140, 220, 255, 170), 2));
        p.drawPath(weft);
    }

    // The tag mark: angle brackets around a slash.
    p.setPen(QPen(QColor(255, 210, 90), std::max(2.0, h * 0.045), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // At 300 by 100 the centre is (54, 32) and s is 16, so the bracket tips reach x 33.2 and 74.8,
    // left of the text at 96.
    const double cx = w * 0.18, cy = h * 0.32, s = h * 0.16;
    p.drawPolyline(QPolygonF{QPointF(cx - s * 0.4, cy - s), QPointF(cx - s * 1.3, cy), QPointF(cx - s * 0.4, cy + s)});
    p.drawPolyline(QPolygonF{QPointF(cx + s * 0.4, cy - s), QPointF(cx + s * 1.3, cy), QPointF(cx + s * 0.4, cy + s)});
    p.drawLine(QPointF(cx + s * 0.25, cy - s * 1.05), QPointF(cx - s * 0.25, cy + s * 1.05));

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(int(h * 0.26));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(w * 0.32, h * 0.08, w * 0.66, h * 0.34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tagloom"));
    QFont sub = title;
    sub.setPixelSize(int(h * 0.1));
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(220, 235, 255));
    p.drawText(QRectF(w * 0.32, h * 0.40, w * 0.66, h * 0.14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("HTML source editor"));
    return pixmap;
}

} // namespace tools
