/*
 * Reads and writes single keys of set.ini and turns their text into switches, numbers and colours.
 * A missing key reads as empty text, and the parsers decide what that means: no number, a switch
 * that is off (on for isOnUnlessZero), or colour 0.
 */
#include "settings.h"

#include "platform/appdir.h"
#include "platform/cutatnul.h"
#include "platform/profile.h"
#include "platform/twips.h"

#include <cmath>

namespace app::settings {

QString iniPath()
{
    return platform::appFile(QStringLiteral("set.ini"));
}

QString readValue(const QString &section, const QString &key)
{
    return platform::CutAtNul(platform::getPrivateProfileString(section, key, QString(), 1024, iniPath()));
}

void writeValue(const QString &section, const QString &key, const QString &value)
{
    platform::writePrivateProfileString(section, key, value, iniPath());
}

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

std::optional<double> parseNumber(const QString &value)
{
    const QStringView s = trimBlanks(value);
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" do
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double d = s.toString().toDouble(&ok);
    // Text such as "1e999" has the right form but no finite value.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<qint16> parseLayoutValue(const QString &value)
{
    const std::optional<double> d = parseNumber(value);
    if (!d)
        return std::nullopt;
    const double r = std::nearbyint(*d);
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
    // and is refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return qint16(r);
}

bool isExactlyOne(const QString &value)
{
    return value == QLatin1String("1");
}

bool isNumberOne(const QString &value)
{
    const std::optional<double> d = parseNumber(value);
    return d && *d == 1.0;
}

bool isOnUnlessZero(const QString &value)
{
    // Blank text is tested first because isNumberOne would call it off. Other text than a 1 is
    // off, "2" included.
    return value.trimmed().isEmpty() || isNumberOne(value);
}

quint32 parseColorValue(const QString &value)
{
    QStringView s = value;
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    quint64 number = 0;
    bool any = false;
    while (i < s.size() && isDigit(s[i])) {
        any = true;
        // Capping at every digit keeps the product within 64 bits, however long the text is.
        number = qMin<quint64>(number * 10 + quint64(s[i].unicode() - '0'), 0xFFFFFFFFull);
        ++i;
    }
    // Reading stops at the first non-digit, so "12abc" gives 12, while "abc" and "-5" give 0.
    if (!any || negative)
        return 0;
    return quint32(qMin<quint64>(number, 0xFFFFFF));
}

QString layoutText(double twips)
{
    return QString::number(platform::roundToInt16(twips));
}

} // namespace app::settings
