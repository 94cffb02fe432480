#include "colorrules.h"

namespace tools {

QString channelHex(int value)
{
    const QString digits = QString::number(value, 16).toUpper();
    return value > 15 ? digits : QStringLiteral("0") + digits;
}

int RoundToWebSafe(int value)
{
    if (value < 0 || value > 255)
        return 0;
    // Half-way points between neighbouring multiples of 51 fall between whole numbers.
    return (value + 25) / 51 * 51;
}

} // namespace tools
