/*
 * Inexact comparison folds both sides to one common form, searches there and maps a hit back to
 * offsets in the unfolded text. The work centres on fold, which draws on two tables built on first
 * use and records unit starts just when a kana and its mark merge. SearchText makes its folded
 * copy at the first inexact search and keeps it, so repeated searches fold the text once. A text
 * box search prepares one such object a line, while replaceAll prepares one for the whole text,
 * collects the spans and then assembles the changed part.
 */
#include "textsearch.h"

#include "editor/conversions.h"
#include "platform/textbox.h"


#include <algorithm>
#include <array>
#include <memory>

namespace tools {
namespace {

constexpr char16_t kVoicedMark = u'\uFF9E';
constexpr char16_t kSemiVoicedMark = u'\uFF9F';

bool isHalfWidthKana(char16_t c)
{
    // The range ends right before the two marks, so a mark is never taken for the first half of a
    // pair.
    return c >= 0xFF61 && c <= 0xFF9D;
}

char16_t foldOne(const QString &unit)
{
    // Width comes first, so that the later steps see full-width kana and letters. The table has
    // room for one character an entry: a conversion that yields more or fewer is dropped and the
    // unit is just put in lower case.
    const QString folded = editor::toKatakana(editor::toFullWidth(unit)).toLower();
    return folded.size() == 1 ? folded.front().unicode() : QChar(unit.front()).toLower().unicode();
}

// Every BMP character folds to one character; built once, since folding per character through
// the conversion functions would cost a string each.
const std::array<char16_t, 0x10000> &foldTable()
{
    // Built on the first call and kept until the program ends. With 65536 entries of two bytes it
    // takes 128 KiB, so it lives on the heap rather than the stack.
    static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (int c = 0; c < 0x10000; ++c) {
            // Half of a surrogate pair means nothing by itself to the conversions, so it maps to
            // itself; characters beyond the BMP therefore compare exactly.
            if (QChar::isSurrogate(char32_t(c)))
                (*t)[size_t(c)] = char16_t(c);
            else
                (*t)[size_t(c)] = foldOne(QString(QChar(char16_t(c))));
        }
        return t;
    }();
    return *table;
}

// A half-width kana with its mark folds to the full-width voiced kana; 0 when there is none.
char16_t foldPair(char16_t kana, char16_t mark)
{
    // Two slots a kana, the voiced one first: U+FF76 with U+FF9E is at 2 * 0x15 + 0 = 42, with
    // U+FF9F at 43.
    static const std::unique_ptr<std::array<char16_t, 2 * 0x3D>> pairs = [] {
        auto p = std::make_unique<std::array<char16_t, 2 * 0x3D>>();
        for (char16_t k = 0xFF61; k <= 0xFF9D; ++k)
            for (int m = 0; m < 2; ++m) {
                const QString pair = QString(QChar(k)) + QChar(m ? kSemiVoicedMark : kVoicedMark);
                // A result of one character means that the kana takes the mark. It still passes
                // through foldTable, so that the pair and the single full-width kana end in the
                // same form.
                const QString full = editor::toFullWidth(pair);
                (*p)[size_t(2 * (k - 0xFF61) + m)] = full.size() == 1 ? foldTable()[full.front().unicode()] : 0;
            }
        return p;
    }();
    // The index is not checked: kana must satisfy isHalfWidthKana.
    return (*pairs)[size_t(2 * (kana - 0xFF61) + (mark == kSemiVoicedMark ? 1 : 0))];
}

// Folds text unit by unit; starts (when given) receives each unit's offset.
QString fold(const QString &text, std::vector<int> *starts)
{
    const auto &table = foldTable();
    // Each unit consumes one or two characters, so the folded text is never longer than the
    // source; the full length is allocated and cut at the end.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype units = 0;
    bool pairs = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (isHalfWidthKana(c) && i + 1 < n && (s[i + 1] == kVoicedMark || s[i + 1] == kSemiVoicedMark)) {
            if (const char16_t full = foldPair(c, s[i + 1])) {
                if (starts) {
                    // Up to the first merged pair unit and offset are equal, so those starts are
                    // filled in here afterwards. A text without such a pair leaves starts
                    // untouched, and SearchText reads an empty list as "unit equals offset".
                    if (!pairs) {
                        starts->resize(size_t(n) + 1);
                        for (qsizetype u = 0; u < units; ++u)
                            (*starts)[size_t(u)] = int(u);
                        pairs = true;
                    }
                    (*starts)[size_t(units)] = int(i);
                }
                o[units++] = full;
                ++i;
                continue;
            }
        }
        if (starts && pairs)
            (*starts)[size_t(units)] = int(i);
        o[units++] = table[c];
    }
    out.truncate(units);
    // A last entry holds the text's length, so that the end of a hit on the final unit has an
    // offset too. Half-width ka, its voiced mark and "A" make two units with the starts {0, 2, 3}.
    if (starts && pairs) {
        (*starts)[size_t(units)] = int(n);
        starts->resize(size_t(units) + 1);
        starts->shrink_to_fit();
    }
    return out;
}

} // namespace

QString foldForComparison(const QString &text)
{
    return fold(text, nullptr);
}

bool equalInComparison(const QString &a, const QString &b, bool exact)
{
    if (exact)
        return a == b;
    return foldForComparison(a) == foldForComparison(b);
}

SearchText::SearchText(const QString &text) : m_text(text) {}

void SearchText::buildFolded() const
{
    if (m_folded)
        return;
    m_foldedText = fold(m_text, &m_unitStart);
    m_folded = true;
}

int SearchText::unitAtOrAfter(int offset) const
{
    if (m_unitStart.empty())
        return offset;
    // An offset inside a merged pair moves on to the next unit: with the starts {0, 2, 3}, offset
    // 1 gives unit 1, which begins at 2.
    return int(std::lower_bound(m_unitStart.begin(), m_unitStart.end(), offset) - m_unitStart.begin());
}

int SearchText::sourceOffset(int unit) const
{
    // The unit may be one past the last, where the closing entry answers.
    return m_unitStart.empty() ? unit : m_unitStart[size_t(unit)];
}

std::optional<Occurrence> SearchText::find(const QString &needle, int from, bool exact) const
{
    if (needle.isEmpty() || from < 0 || from > m_text.size())
        return std::nullopt;
    if (exact) {
        const qsizetype at = m_text.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0)
            return std::nullopt;
        return Occurrence{int(at), int(needle.size())};
    }
    buildFolded();
    const QString folded = foldForComparison(needle);
    const qsizetype at = m_foldedText.indexOf(folded, unitAtOrAfter(from), Qt::CaseSensitive);
    if (at < 0)
        return std::nullopt;
    // The length comes from the two source offsets, not from the needle: a full-width ga found in
    // a half-width ka with its mark has length 2.
    const int start = sourceOffset(int(at));
    return Occurrence{start, sourceOffset(int(at + folded.size())) - start};
}

std::optional<Occurrence> findInTextBox(const platform::TextBox &box, const QString &needle, int from, bool exact)
{
    if (needle.isEmpty() || from < 0 || from > box.textLength())
        return std::nullopt;
    // Lines hold no line end: a needle with one is searched in the whole text.
    const bool crossesLines = std::any_of(needle.begin(), needle.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (crossesLines)
        return SearchText(box.text()).find(needle, from, exact);
    const QString folded = exact ? QString() : foldForComparison(needle);
    // Folding never lengthens a line, so a line shorter than the folded needle cannot hold it. The
    // needle's raw length would not do: a two-character half-width pair can match one full-width
    // kana.
    const qsizetype wanted = exact ? needle.size() : folded.size();
    std::optional<Occurrence> hit;
    box.forEachLine(from, [&](int, int lineStart, QStringView line) {
        // Above 0 just on a line that begins before from; for a later line the difference is
        // negative and becomes 0.
        const int inLine = std::max(0, from - lineStart);
        if (line.size() - inLine < wanted)
            return true;
        if (exact) {
            const qsizetype at = line.indexOf(needle, inLine, Qt::CaseSensitive);
            if (at >= 0)
                hit = Occurrence{int(at) + lineStart, int(needle.size())};
        } else {
            hit = SearchText(line.toString()).find(needle, inLine, false);
            if (hit)
                hit->start += lineStart;
        }
        // Returning false at a hit ends the walk, so a later line cannot overwrite it.
        return !hit;
    });
    return hit;
}

ReplaceAllResult replaceAll(const QString &text, const QString &needle, const QString &replacement, int selStart,
                            int selLength, bool exact)
{
    ReplaceAllResult result;
    if (needle.isEmpty())
        return result;
    // The start is clamped first, because the room left for the length depends on it.
    selStart = std::clamp(selStart, 0, int(text.size()));
    selLength = std::clamp(selLength, 0, int(text.size()) - selStart);

    // The spans to replace first, then the text in one allocation of its exact size; the
    // folded copy goes before that, so that the two large copies do not live at once.
    std::vector<Occurrence> spans;
    int cursor = selStart;
    {
        const SearchText search(text);
        if (selLength > 0 && equalInComparison(text.mid(selStart, selLength), needle, exact)) {
            spans.push_back({selStart, selLength});
            cursor = selStart + selLength;
        }
        while (const auto hit = search.find(needle, cursor, exact)) {
            // An occurrence of a non-empty text is never empty, so every run moves on; a run
            // that would not is the end.
            if (hit->length <= 0)
                break;
            // Each search resumes at the end of the last span, so spans are ordered and never
            // overlap: "aa" in "aaa" gives one. Replacements are not searched, so one that
            // contains the needle cannot loop.
            spans.push_back(*hit);
            cursor = hit->start + hit->length;
        }
    }
    if (spans.empty())
        return result;
    result.replacements = int(spans.size());
    result.changeStart = spans.front().start;
    // The cursor stands at the end of the last span. Replacing "a" by "xy" in "a-b-a" from 0
    // removes 5 characters, and the new size is 5 + 2 * 2 - 2 = 7, for "xy-b-xy".
    result.removed = cursor - result.changeStart;
    qsizetype size = result.removed + qsizetype(spans.size()) * replacement.size();
    for (const Occurrence &span : spans)
        size -= span.length;
    result.replacedBy.reserve(size);
    int at = result.changeStart;
    for (const Occurrence &span : spans) {
        // The unchanged text between two spans is copied over; before the first span this piece is
        // empty.
        result.replacedBy += QStringView(text).mid(at, span.start - at);
        result.replacedBy += replacement;
        at = span.start + span.length;
    }
    return result;
}

QString appliedText(const QString &text, const ReplaceAllResult &result)
{
    if (result.replacements == 0)
        return text;
    return text.left(result.changeStart) + result.replacedBy
        + text.mid(result.changeStart + result.removed);
}

} // namespace tools
