#pragma once
#include "editor/htmltokenizer.h"
#include "platform/linecolours.h"

#include <QColor>
#include <QTextCharFormat>
#include <array>

// The colours of HTML source in the editor, by kind of token.
namespace editor {

// A colour for each kind of token, chosen for the editor's background and text colour: a
// light set on a light background, a dark set on a dark one, each brought nearer the text
// colour where it would read poorly on the background actually chosen.
struct HtmlPalette {
    std::array<QColor, 11> colours; // by TokenKind
    QColor of(TokenKind kind) const { return colours[size_t(kind)]; }
    static HtmlPalette forEditor(const QColor &background, const QColor &text);
};

// The contrast of two colours, 1 (none) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

class HtmlColourer final : public platform::LineColourer
{
public:
    explicit HtmlColourer(const HtmlPalette &palette);
    int colour(QStringView text, qsizetype from, int startState, bool lineGoesOn,
               QList<QTextLayout::FormatRange> &ranges) const override;

private:
    std::array<QTextCharFormat, 11> m_formats;
};

} // namespace editor
