/*
 * Builds five ready-made FRAMESET blocks as lists of HTML lines and joins one of them with CR LF
 * on request. The list is made on the first call and shared from then on.
 */
#include "framelayouts.h"

namespace generators {
namespace {

QString frameset(const char *kind, const char *sizes)
{
    // Both markers are filled in one pass, so the percent signs in sizes such as 30%,70% are never
    // read as markers.
    return QStringLiteral("<FRAMESET %1=\"%2\">").arg(QLatin1String(kind), QLatin1String(sizes));
}

QString frame(const char *source)
{
    return QStringLiteral("<FRAME SRC=\"%1\">").arg(QLatin1String(source));
}

const QString kEnd = QStringLiteral("</FRAMESET>");

} // namespace

const std::vector<FrameLayout> &frameLayouts()
{
    // A nested frame set fills one share of its parent: in the third layout TOP takes 30% of the
    // height and the inner COLS set the other 70%. Every set needs its own kEnd.
    static const std::vector<FrameLayout> layouts = {
        {QStringLiteral("Option1"), QStringLiteral("フレーム１"), QStringLiteral("Image1"),
         {frameset("COLS", "30%,70%"), frame("LEFT"), frame("RIGHT"), kEnd}},
        {QStringLiteral("Option2"), QStringLiteral("フレーム２"), QStringLiteral("Image3"),
         {frameset("ROWS", "30%,70%"), frame("TOP"), frame("UNDER"), kEnd}},
        {QStringLiteral("Option3"), QStringLiteral("フレーム３"), QStringLiteral("Image2"),
         {frameset("ROWS", "30%,70%"), frame("TOP"), frameset("COLS", "30%,70%"), frame("LEFT"), frame("RIGHT"), kEnd,
          kEnd}},
        {QStringLiteral("Option4"), QStringLiteral("フレーム４"), QStringLiteral("Image4"),
         {frameset("COLS", "30%,70%"), frame("LEFT"), frameset("ROWS", "33%,33%,*"), frame("RIGHT1"), frame("RIGHT2"),
          frame("RIGHT3"), kEnd, kEnd}},
        {QStringLiteral("Option5"), QStringLiteral("フレーム５"), QStringLiteral("Image5"),
         {frameset("ROWS", "30%,70%"), frame("TOP"), frameset("COLS", "30%,70%"), frame("LEFT"),
          frameset("ROWS", "60%,40%"), frame("RIGHT1"), frame("RIGHT2"), kEnd, kEnd, kEnd}},
    };
    return layouts;
}

QString frameLayoutBlock(int index)
{
    const auto &layouts = frameLayouts();
    if (index < 0 || index >= int(layouts.size()))
        return QString();
    return layouts[size_t(index)].lines.join(QStringLiteral("\r\n"));
}

} // namespace generators
