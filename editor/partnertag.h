#pragma once
#include <QString>
#include <QStringView>
#include <optional>

// The tag that pairs with the one under the caret: the opening tag of a closing one and the
// other way round. Worked out from the text alone, so that the editor can ask on every caret
// move; the search reads no further than a bound on each side of the caret.
namespace editor {

// A stretch of the text: model offsets, as the editor gives them.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

struct PartnerTag {
    TextSpan name;        // the tag name the caret stands in
    TextSpan tag;         // its whole tag, '<' to '>'
    TextSpan partnerName; // the partner's tag name
    TextSpan partnerTag;  // the partner's whole tag
};

// 1 MB of text each way: a keystroke in a huge file stays cheap.
constexpr qsizetype kPartnerSearchDistance = 1024 * 1024;

// The partner of the tag whose name holds the caret (at its first character, inside or just
// after its last), or nothing: the caret is not in the name of an opening or closing tag,
// the tag is void or self-closed, or no partner lies within distance characters of the
// caret. Nesting of the same name counts, the letter case does not; comments and the
// contents of script and style hold no tags.
std::optional<PartnerTag> findPartnerTag(QStringView text, qsizetype caret,
                                         qsizetype distance = kPartnerSearchDistance);

// Whether the caret stands in a tag name right after "<" or "</", as far as text shows: the
// quick look before a search.
bool caretInTagName(QStringView text, qsizetype caret);

// The closing tag to put in after the caret when the text before it ends with the '>' of an
// opening tag ("</div>" for "<div class=a>", in the case typed), or nothing: the tag is a
// closing, void, self-closed or unfinished one, the '>' is in a comment, a script, a style, a
// declaration or a quoted value, or `after` (the text after the caret) starts with that closing
// tag already. `before` is read from its start, which should be well before the tag.
QString closingTagFor(QStringView before, QStringView after);

} // namespace editor
