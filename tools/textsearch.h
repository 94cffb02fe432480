#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace platform {
class TextBox;
}

// Finding and replacing in the editor text. Offsets and lengths are those of the editor's text
// model (0-based, CR LF counts two). The text comparison ignores letter case, full-width and
// half-width forms and hiragana and katakana, with the tables of the conversion commands.
namespace tools {

// The text comparison's form of a text: each character (or half-width kana with its voiced
// mark) becomes one character, upper-case letters lower-case, half-width full-width, hiragana
// katakana. Two texts are equal in the comparison when their folded forms are equal.
QString foldForComparison(const QString &text);
bool equalInComparison(const QString &a, const QString &b, bool exact);

struct Occurrence {
    int start = 0;
    int length = 0; // the occurrence's own length in the searched text
};

// A text prepared for repeated searches.
class SearchText
{
public:
    SearchText() = default;
    explicit SearchText(const QString &text);

    const QString &text() const { return m_text; }
    // The first occurrence of needle that starts at or after from (nothing for an empty needle
    // or a start beyond the end). Exact: the characters must be equal.
    std::optional<Occurrence> find(const QString &needle, int from, bool exact) const;

private:
    void buildFolded() const;
    int unitAtOrAfter(int offset) const;
    int sourceOffset(int unit) const;

    QString m_text;
    // Built on the first text comparison: one folded character a unit of the text, and where
    // each unit starts when some unit is longer than one character (empty when all are one).
    mutable bool m_folded = false;
    mutable QString m_foldedText;
    mutable std::vector<int> m_unitStart;
};

// The first occurrence at or after from in the text box, read a line at a time from there:
// a press costs the distance to the next occurrence, not the size of the text. A needle
// holding a line end is searched in the whole text.
std::optional<Occurrence> findInTextBox(const platform::TextBox &box, const QString &needle, int from, bool exact);

struct ReplaceAllResult {
    int replacements = 0;
    // The changed span: text [changeStart, changeStart + removed) of the old text became
    // replacedBy; the caret ends after it. Meaningful when replacements > 0.
    int changeStart = 0;
    int removed = 0;
    QString replacedBy;
};

// What pressing Replace again and again until it reports the end does, in one pass: the
// selection is replaced when it equals needle, then every occurrence from the selection's
// start (or the end of the replaced selection) on. Nothing before the selection changes.
ReplaceAllResult replaceAll(const QString &text, const QString &needle, const QString &replacement, int selStart,
                            int selLength, bool exact);
// The whole text after the change of result.
QString appliedText(const QString &text, const ReplaceAllResult &result);

} // namespace tools
