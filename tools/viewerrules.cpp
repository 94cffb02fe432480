/*
 * Computes the size text, the fitted picture size and the tag text purely from the arguments, with
 * no shared state.
 */
#include "viewerrules.h"

#include <algorithm>
#include <cmath>

namespace tools {

QString kilobytesText(qint64 bytes)
{
    // Single precision, as the size was measured; then tenths, halves away from zero.
    const float kilobytes = float(bytes) / 1024.0f;
    // Rounding before the split lets a carry reach the whole part: 2047 bytes make 20 tenths,
    // "2.KB".
    const auto tenths = qint64(std::llround(double(kilobytes) * 10.0));
    const qint64 whole = tenths / 10;
    const qint64 digit = tenths % 10;
    QString text;
    if (whole > 0)
        text += QString::number(whole);
    text += QLatin1Char('.');
    if (digit > 0)
        text += QString::number(digit);
    return text + QStringLiteral("KB");
}

PictureFit fitPicture(const QSizeF &picture, const QSizeF &box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return {picture, false};
    // The smaller ratio keeps both sides inside: 200 by 100 in a 100 by 100 box scales by 0.5.
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    return {QSizeF(picture.width() * scale, picture.height() * scale), true};
}

QString imageTagInsertion(const QString &selected, const QString &imageName, bool withAlt, const QString &alt)
{
    QString tag = selected + QStringLiteral("<IMG SRC=\"") + imageName;
    // Closes the SRC quote first; the final quote below then ends whichever attribute came last.
    if (withAlt)
        tag += QStringLiteral("\" ALT=\"") + alt;
    return tag + QStringLiteral("\">");
}

} // namespace tools
