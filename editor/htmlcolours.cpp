#include "editor/htmlcolours.h"

#include <cmath>

namespace editor {
namespace {

constexpr size_t kKinds = size_t(TokenKind::CodeComment) + 1;
static_assert(kKinds == std::tuple_size_v<decltype(HtmlPalette::colours)>);

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb(), b = to.toRgb();
    const auto mix = [share](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// By TokenKind: Punctuation, TagName, AttributeName, AttributeValue, Comment, CharReference,
// Doctype, Keyword, String, Number, CodeComment. A tag's brackets go with its name: one run of
// colour where there would be three, which Qt lays out and paints faster.
constexpr QRgb kLight[kKinds] = {0x1A3DB0, 0x1A3DB0, 0x9A4A00, 0x087A27, 0x7A7A7A, 0x9B2393,
                                 0x6E6E2A, 0x1A3DB0, 0x087A27, 0x1750B8, 0x7A7A7A};
constexpr QRgb kDark[kKinds] = {0x6CB2F2, 0x6CB2F2, 0xE8B070, 0xA8D57E, 0x8FA38F, 0xE08FE0,
                                0xB8B87A, 0xD39BE0, 0xE8A882, 0xB5D0A8, 0x8FA38F};

// Below this a colour reads poorly on its background (large-text contrast of the web's rules).
constexpr double kReadableContrast = 3.0;

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

HtmlPalette HtmlPalette::forEditor(const QColor &background, const QColor &text)
{
    const bool dark = luminance(background) < 0.2;
    HtmlPalette p;
    for (size_t k = 0; k < kKinds; ++k) {
        QColor c = QColor::fromRgb(dark ? kDark[k] : kLight[k]);
        // Towards the text colour, which the user chose to read on this background.
        for (double share = 0.25; contrastRatio(c, background) < kReadableContrast && share <= 1.0; share += 0.25)
            c = mixed(QColor::fromRgb(dark ? kDark[k] : kLight[k]), text, share);
        p.colours[k] = c;
    }
    return p;
}

HtmlColourer::HtmlColourer(const HtmlPalette &palette)
{
    for (size_t k = 0; k < kKinds; ++k) {
        QTextCharFormat f;
        f.setForeground(palette.colours[k]);
        m_formats[k] = platform::LineColourer::ownFormat(f);
    }
}

int HtmlColourer::colour(QStringView text, qsizetype from, int startState, bool lineGoesOn,
                         QList<QTextLayout::FormatRange> &ranges) const
{
    const LineSpans line = tokenizeLine(text, LineState::fromInt(startState), !lineGoesOn);
    // Each run of one colour is one range, whatever kinds it is made of.
    const QTextCharFormat *last = nullptr;
    for (const TokenSpan &span : line.spans) {
        if (span.start + span.length <= from)
            continue;
        const QTextCharFormat &format = m_formats[size_t(span.kind)];
        if (last && ranges.last().start + ranges.last().length == span.start
            && format.foreground() == last->foreground()) {
            ranges.last().length += int(span.length);
            continue;
        }
        ranges.append({int(span.start), int(span.length), format});
        last = &format;
    }
    return line.end.toInt();
}

} // namespace editor
