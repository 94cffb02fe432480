/*
 * Splits one line of HTML source into typed spans and carries a small state from line to line, so
 * that a line can be scanned knowing only how the one before it ended. tokenizeLine runs a
 * Scanner, whose loop picks a method by context; that method consumes characters until the line
 * runs out or the context changes. The methods share the position i and the state in out.end,
 * which begins as the previous line's state and ends as this line's result. Opening script and
 * style tags are remembered while their attributes are read, and the end of the tag then switches
 * to code scanning. The state also packs into an int and back, for callers that store it as a
 * number.
 */
#include "editor/htmltokenizer.h"

#include <algorithm>
#include <iterator>

namespace editor {

namespace {

// Widths of the two lower fields of the packed state: 3 bits hold contexts 0 to 7, 4 bits hold
// within values 0 to 15. An enumerator beyond its range would spill into the next field.
constexpr int kContextBits = 3;
constexpr int kWithinBits = 4;

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Letters and digits of all scripts count here, not just ASCII, so an accented or Japanese name in
// code is read as one word.
bool isIdentifier(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Sorted, for a binary search.
constexpr QStringView kScriptKeywords[] = {
    u"async", u"await", u"break", u"case", u"catch", u"class", u"const", u"continue",
    u"debugger", u"default", u"delete", u"do", u"else", u"export", u"extends", u"false",
    u"finally", u"for", u"function", u"if", u"import", u"in", u"instanceof", u"let", u"new",
    u"null", u"of", u"return", u"static", u"super", u"switch", u"this", u"throw", u"true",
    u"try", u"typeof", u"undefined", u"var", u"void", u"while", u"with", u"yield",
};

// Good for one line and one call of run. It keeps a view of the line, not a copy, so the
// characters must outlive the scan; the spans hold only offsets.
class Scanner
{
public:
    Scanner(QStringView line, LineState state, bool lineEnds) : s(line), n(line.size()), lineEnds(lineEnds)
    {
        out.end = state;
    }

    LineSpans run()
    {
        // Each handler either moves i forward or changes the context, which is what ends this
        // loop. A new handler must do the same.
        while (i < n) {
            switch (out.end.context) {
            case Context::Text: text(); break;
            case Context::Comment: comment(); break;
            case Context::Doctype: declaration(); break;
            case Context::Tag: tag(); break;
            case Context::Script: code(false); break;
            case Context::Style: code(true); break;
            }
        }
        // An empty line in a script still ends its one-line strings.
        if (n == 0 && lineEnds && (out.end.context == Context::Script || out.end.context == Context::Style))
            endOfCodeLine(false);
        // out is a member, so a plain return would copy it; the move leaves the scanner spent.
        return std::move(out);
    }

private:
    QStringView s;
    qsizetype n;
    bool lineEnds;
    qsizetype i = 0;
    LineSpans out;

    LineState &st() { return out.end; }

    // Drops empty ranges, so callers need not check for them, and extends the last span when the
    // new one touches it and has the same kind. For "<!-- a -->" the opening gives 0 to 4 and the
    // rest 4 to 10, which end up as one span of length 10.
    void add(qsizetype from, qsizetype to, TokenKind kind)
    {
        if (to <= from)
            return;
        if (!out.spans.isEmpty()) {
            TokenSpan &last = out.spans.last();
            if (last.kind == kind && last.start + last.length == from) {
                last.length = to - last.start;
                return;
            }
        }
        out.spans.append({from, to - from, kind});
    }

    bool startsWith(qsizetype at, QStringView word) const
    {
        // The length test comes first because sliced must not reach past the end of the line.
        return at + word.size() <= n && s.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }

    // The length of the character reference at `at` (an '&'), 0 if there is none. Numeric ones
    // need no ';', as browsers take them; named ones do.
    qsizetype referenceLength(qsizetype at, qsizetype limit) const
    {
        // Examples: "&#x41;" gives 6, "&#65" followed by a blank gives 4, "&amp" without its
        // semicolon gives 0. The limit keeps a reference from running out of the attribute value
        // it stands in.
        qsizetype j = at + 1;
        if (j < limit && s[j] == u'#') {
            ++j;
            const bool hex = j < limit && (s[j] == u'x' || s[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            while (j < limit && (hex ? isHexDigit(s[j]) : isAsciiDigit(s[j])))
                ++j;
            // "&#" or "&#x" without a digit is ordinary text.
            if (j == digits)
                return 0;
        } else {
            if (j >= limit || !isAsciiLetter(s[j]))
                return 0;
            while (j < limit && (isAsciiLetter(s[j]) || isAsciiDigit(s[j])))
                ++j;
            if (j >= limit || s[j] != u';')
                return 0;
        }
        if (j < limit && s[j] == u';')
            ++j;
        return j - at;
    }

    // Plain text gets no span. When markup() returns true it has already moved i and changed the
    // context, so control goes back to run; otherwise the '<' is passed over like any other
    // character.
    void text()
    {
        while (i < n) {
            const QChar c = s[i];
            if (c == u'<' && markup())
                return;
            if (c == u'&') {
                if (const qsizetype length = referenceLength(i, n)) {
                    add(i, i + length, TokenKind::CharReference);
                    i += length;
                    continue;
                }
            }
            ++i;
        }
    }

    // At a '<' in text: whether it starts a tag, comment or declaration; a '<' that does not is text.
    bool markup()
    {
        // Tested before "<!", which would match as well and let the first '>' end the comment.
        if (startsWith(i, u"<!--")) {
            add(i, i + 4, TokenKind::Comment);
            i += 4;
            st() = {Context::Comment};
            return true;
        }
        if (startsWith(i, u"<!") || startsWith(i, u"<?")) {
            add(i, i + 2, TokenKind::Doctype);
            i += 2;
            st() = {Context::Doctype};
            return true;
        }
        const bool closing = i + 1 < n && s[i + 1] == u'/';
        const qsizetype name = i + (closing ? 2 : 1);
        // A letter must follow directly, so "a < b", "<3" and "</>" stay text.
        if (name >= n || !isAsciiLetter(s[name]))
            return false;
        openTag(closing);
        return true;
    }

    // At "<name" or "</name": the punctuation and the name, then the rest of the tag.
    void openTag(bool closing)
    {
        // Also called by code() for the tag that ends a script or style. For "<br/>" the bracket
        // is 0 to 1 and the name 1 to 3, and i stops at the '/', which tag() handles.
        const qsizetype name = i + (closing ? 2 : 1);
        add(i, name, TokenKind::Punctuation);
        qsizetype j = name;
        while (j < n && !isSpace(s[j]) && s[j] != u'/' && s[j] != u'>')
            ++j;
        add(name, j, TokenKind::TagName);
        const QStringView tagName = s.sliced(name, j - name);
        // Kept in the state until the tag ends, so a script tag whose attributes spread over
        // several lines still opens a script. A closing tag leaves it at None and so leads back to
        // text.
        RawText opens = RawText::None;
        if (!closing && tagName.compare(u"script", Qt::CaseInsensitive) == 0)
            opens = RawText::Script;
        else if (!closing && tagName.compare(u"style", Qt::CaseInsensitive) == 0)
            opens = RawText::Style;
        st() = {Context::Tag, Within::AfterName, opens};
        i = j;
    }

    void comment()
    {
        const qsizetype close = s.indexOf(u"-->", i);
        const qsizetype end = close < 0 ? n : close + 3;
        add(i, end, TokenKind::Comment);
        i = end;
        // Without the closing mark the context stays as it is, and the next line goes on inside
        // the comment.
        if (close >= 0)
            st() = {Context::Text};
    }

    void declaration()
    {
        const qsizetype close = s.indexOf(u'>', i);
        const qsizetype end = close < 0 ? n : close + 1;
        add(i, end, TokenKind::Doctype);
        i = end;
        if (close >= 0)
            st() = {Context::Text};
    }

    // An attribute value from..to, its character references marked.
    void value(qsizetype from, qsizetype to)
    {
        // start marks the first character not yet given a span. For "a&amp;b" the spans are 0 to
        // 1, the reference 1 to 6, and 6 to 7.
        qsizetype start = from;
        for (qsizetype j = from; j < to; ++j) {
            if (s[j] != u'&')
                continue;
            if (const qsizetype length = referenceLength(j, to)) {
                add(start, j, TokenKind::AttributeValue);
                add(j, j + length, TokenKind::CharReference);
                // One less than the length, because the loop's own ++j adds the last step.
                j += length - 1;
                start = j + 1;
            }
        }
        add(start, to, TokenKind::AttributeValue);
    }

    void skipSpaces()
    {
        while (i < n && isSpace(s[i]))
            ++i;
    }

    void tag()
    {
        // The position inside the tag lives in the state, so a line may break anywhere, even
        // between an attribute's name and its '='.
        while (i < n && st().context == Context::Tag) {
            switch (st().within) {
            case Within::AfterAttribute:
                skipSpaces();
                if (i < n && s[i] == u'=') {
                    ++i;
                    st().within = Within::BeforeValue;
                } else if (i < n) {
                    // Something other than '=' means an attribute without a value. i stays put, so
                    // the same character is read again as the start of an attribute or the end of
                    // the tag.
                    st().within = Within::AfterName;
                }
                break;
            case Within::BeforeValue:
                skipSpaces();
                if (i >= n)
                    break;
                if (s[i] == u'"' || s[i] == u'\'') {
                    st().within = s[i] == u'"' ? Within::DoubleQuoted : Within::SingleQuoted;
                    add(i, i + 1, TokenKind::AttributeValue);
                    ++i;
                } else if (s[i] == u'>') {
                    // Nothing stands between '=' and '>'. The '>' is left for the default case,
                    // which ends the tag.
                    st().within = Within::AfterName;
                } else {
                    qsizetype j = i;
                    // A '/' does not end an unquoted value, so href=/a/b is a single value.
                    while (j < n && !isSpace(s[j]) && s[j] != u'>')
                        ++j;
                    value(i, j);
                    i = j;
                    st().within = Within::AfterName;
                }
                break;
            case Within::SingleQuoted:
            case Within::DoubleQuoted: {
                const QChar quote = st().within == Within::DoubleQuoted ? u'"' : u'\'';
                const qsizetype close = s.indexOf(quote, i);
                // The closing quote belongs to the value. Without one the rest of the line does,
                // and the state stays quoted for the next line; a '>' inside the quotes does not
                // end the tag.
                const qsizetype end = close < 0 ? n : close + 1;
                value(i, end);
                i = end;
                if (close >= 0)
                    st().within = Within::AfterName;
                break;
            }
            default: // after the name or a value: attributes until the end of the tag
                skipSpaces();
                if (i >= n)
                    break;
                if (s[i] == u'>' || startsWith(i, u"/>")) {
                    const qsizetype end = i + (s[i] == u'>' ? 1 : 2);
                    add(i, end, TokenKind::Punctuation);
                    i = end;
                    // Both endings take this path, so "<script/>" starts a script just as
                    // "<script>" does.
                    const RawText opens = st().opens;
                    st() = {opens == RawText::Script ? Context::Script
                            : opens == RawText::Style ? Context::Style
                                                      : Context::Text};
                } else if (s[i] == u'/') {
                    // A '/' not followed by '>' gets no span and merely separates attributes.
                    ++i;
                } else {
                    // A name may start with '=', as browsers read it; so at least one character.
                    qsizetype j = i + 1;
                    while (j < n && !isSpace(s[j]) && s[j] != u'/' && s[j] != u'>' && s[j] != u'=')
                        ++j;
                    add(i, j, TokenKind::AttributeName);
                    i = j;
                    st().within = Within::AfterAttribute;
                }
                break;
            }
        }
    }

    // Where the script or style ends on this line: its closing tag ends it anywhere, even in a
    // string or a comment, as browsers read it.
    qsizetype codeEnd(QStringView closeTag) const
    {
        for (qsizetype j = s.indexOf(u'<', i); j >= 0; j = s.indexOf(u'<', j + 1)) {
            const qsizetype after = j + closeTag.size();
            // The character after the name is checked so that "</scripts>" does not end a script;
            // a name that reaches the end of the line does.
            if (startsWith(j, closeTag) && (after == n || isSpace(s[after]) || s[after] == u'/' || s[after] == u'>'))
                return j;
        }
        return n;
    }

    // A string from i up to its quote or limit; whether the line ended in a backslash inside it.
    bool quoted(QChar quote, qsizetype limit)
    {
        // The opening quote is already consumed, here or on an earlier line. A backslash skips the
        // character after it, so \" does not close the string. When the backslash is the last
        // character before the limit, j lands one past it, hence the min below.
        qsizetype j = i;
        bool escapedEnd = false;
        while (j < limit) {
            if (s[j] == u'\\') {
                escapedEnd = j + 1 >= limit;
                j += 2;
            } else if (s[j++] == quote) {
                st().within = Within::Nothing;
                break;
            }
        }
        j = std::min(j, limit);
        add(i, j, TokenKind::String);
        i = j;
        return escapedEnd;
    }

    void endOfCodeLine(bool escapedEnd)
    {
        // The text is only a piece of a longer line, so an open string or line comment must carry
        // on into the next piece.
        if (!lineEnds)
            return;
        // Only template literals and escaped line ends carry a string to the next line.
        const Within w = st().within;
        if (w == Within::LineComment)
            st().within = Within::Nothing;
        if ((w == Within::SingleQuoted || w == Within::DoubleQuoted) && !escapedEnd)
            st().within = Within::Nothing;
    }

    void code(bool css)
    {
        // Nothing at or beyond the closing tag is read as code, so a string or comment left open
        // cannot swallow it.
        const qsizetype limit = codeEnd(css ? QStringView(u"</style") : QStringView(u"</script"));
        bool escapedEnd = false;
        while (i < limit) {
            const QChar c = s[i];
            switch (st().within) {
            case Within::BlockComment: {
                const qsizetype close = s.first(limit).indexOf(u"*/", i);
                const qsizetype end = close < 0 ? limit : close + 2;
                add(i, end, TokenKind::CodeComment);
                i = end;
                if (close >= 0)
                    st().within = Within::Nothing;
                continue;
            }
            case Within::SingleQuoted: escapedEnd = quoted(u'\'', limit); continue;
            case Within::DoubleQuoted: escapedEnd = quoted(u'"', limit); continue;
            case Within::BackQuoted: escapedEnd = quoted(u'`', limit); continue;
            case Within::LineComment:
                add(i, limit, TokenKind::CodeComment);
                i = limit;
                continue;
            default: break;
            }
            escapedEnd = false;
            if (c == u'/' && i + 1 < limit && s[i + 1] == u'*') {
                add(i, i + 2, TokenKind::CodeComment);
                i += 2;
                st().within = Within::BlockComment;
            } else if (!css && c == u'/' && i + 1 < limit && s[i + 1] == u'/') {
                // Scripts only, since "//" starts no comment in CSS and turns up in its URLs.
                add(i, limit, TokenKind::CodeComment);
                i = limit;
                st().within = Within::LineComment;
            } else if (c == u'"' || c == u'\'' || (!css && c == u'`')) {
                add(i, i + 1, TokenKind::String);
                // Only the quote is consumed here. The next round enters quoted(), and add joins
                // the two parts into one span.
                ++i;
                st().within = c == u'"' ? Within::DoubleQuoted : c == u'\'' ? Within::SingleQuoted : Within::BackQuoted;
            } else if (isAsciiDigit(c)) {
                // 0x1F, 1e5, 10n in scripts; 12px, 1.5em, 50% in styles.
                qsizetype j = i + 1;
                while (j < limit && (isIdentifier(s[j]) || s[j] == u'.' || (css && s[j] == u'%')))
                    ++j;
                add(i, j, TokenKind::Number);
                i = j;
            } else if (css && (c == u'@' || (c == u'!' && startsWith(i + 1, u"important")))) {
                qsizetype j = i + 1;
                while (j < limit && (isIdentifier(s[j]) || s[j] == u'-'))
                    ++j;
                if (j > i + 1) // a lone '@' or '!' is no keyword
                    add(i, j, TokenKind::Keyword);
                i = j;
            } else if (isIdentifier(c) || (css && (c == u'-' || c == u'#'))) {
                // Whole words, so that the digits of h1, #123 or x2 are no number.
                qsizetype j = i + 1;
                while (j < limit && (isIdentifier(s[j]) || (css && s[j] == u'-')))
                    ++j;
                const QStringView word = s.sliced(i, j - i);
                // The comparison is case-sensitive, so "If" is no keyword. Other words get no span
                // but are still consumed whole.
                if (!css && std::binary_search(std::begin(kScriptKeywords), std::end(kScriptKeywords), word))
                    add(i, j, TokenKind::Keyword);
                i = j;
            } else {
                ++i;
            }
        }
        // Stopped by the closing tag: a string or comment still open is abandoned, and openTag
        // puts the state inside that tag, whose '>' returns to text.
        if (limit < n) {
            st() = {css ? Context::Style : Context::Script};
            openTag(true);
        } else {
            endOfCodeLine(escapedEnd);
        }
    }
};

} // namespace

int LineState::toInt() const
{
    // The context takes bits 0 to 2, within bits 3 to 6, and opens the bits above. Values 3, 1 and
    // 1 pack to 3 + 8 + 128 = 139, which fromInt takes apart again.
    return int(context) | int(within) << kContextBits | int(opens) << (kContextBits + kWithinBits);
}

LineState LineState::fromInt(int value)
{
    if (value < 0)
        return {};
    const int context = value & ((1 << kContextBits) - 1);
    const int within = value >> kContextBits & ((1 << kWithinBits) - 1);
    const int opens = value >> (kContextBits + kWithinBits);
    // Numbers that match no enumerator fall back to the default state. The bounds name the highest
    // enumerator of each type, so one added after them must be named here, or its states are lost
    // between lines.
    if (context > int(Context::Style) || within > int(Within::LineComment) || opens > int(RawText::Style))
        return {};
    return {Context(context), Within(within), RawText(opens)};
}

// To scan a document, pass each result's end as previous for the following line. lineEnds is false
// when the text is only the first part of a line.
LineSpans tokenizeLine(QStringView line, LineState previous, bool lineEnds)
{
    return Scanner(line, previous, lineEnds).run();
}

} // namespace editor
