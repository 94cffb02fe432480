#pragma once
#include <QList>
#include <QStringView>

// The colouring of HTML source, one line at a time: the caller keeps the state at each line's
// end (it fits in the int a QSyntaxHighlighter keeps per block) and re-runs the following lines
// only while that state changes. It colours, it does not parse: anything it does not know is text.
namespace editor {

enum class TokenKind : quint8 {
    Punctuation,   // < </ > /> of a tag
    TagName,
    AttributeName,
    AttributeValue, // with its quotes
    Comment,       // <!-- ... -->
    CharReference, // &amp; &#123; &#x1F600;
    Doctype,       // <!DOCTYPE ...>, and other <! ...> and <? ...> declarations
    // Inside <script> (JavaScript) and <style> (CSS).
    Keyword,
    String,
    Number,
    CodeComment,
};

// Where a line ends.
enum class Context : quint8 { Text, Comment, Doctype, Tag, Script, Style };
// Where inside the context: in a tag, after its name or an attribute's name, after "=", in a
// quoted value; in a script or style, in a block comment or a string.
enum class Within : quint8 {
    Nothing,
    AfterName,
    AfterAttribute,
    BeforeValue,
    SingleQuoted,
    DoubleQuoted,
    BackQuoted,
    BlockComment,
    LineComment, // a // comment whose line goes on in the next row
};
// The element whose opening tag is in progress, if its content is script or style.
enum class RawText : quint8 { None, Script, Style };

struct LineState {
    Context context = Context::Text;
    Within within = Within::Nothing;
    RawText opens = RawText::None;

    int toInt() const;
    // A negative or unknown value (a block never coloured) is the start of a document.
    static LineState fromInt(int value);
    bool operator==(const LineState &) const = default;
};

struct TokenSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    TokenKind kind = TokenKind::Punctuation;
    bool operator==(const TokenSpan &) const = default;
};

struct LineSpans {
    QList<TokenSpan> spans; // in order, not overlapping, adjacent ones of one kind merged
    LineState end;
};

// lineEnds false: the text is part of a line that goes on (a row of a long line), so what
// ends at a line's end (a // comment, a one-line string) goes on too.
LineSpans tokenizeLine(QStringView line, LineState previous, bool lineEnds = true);

} // namespace editor
