#pragma once
#include <QtGlobal>
#include <cmath>

namespace platform {

// Form and control sizes are kept in twips: 15 of them to one device-independent pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(double twips) { return int(twips >= 0 ? twips / kTwipsPerPixel + 0.5 : twips / kTwipsPerPixel - 0.5); }
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Rounds to the nearest integer with halves to the even neighbour, then clamps into
// the 16-bit range that the settings file can hold.
inline qint16 roundToInt16(double value)
{
    if (std::isnan(value))
        return 0;
    double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r > 32767.0)
        return 32767;
    if (r < -32768.0)
        return -32768;
    return qint16(r);
}

} // namespace platform
