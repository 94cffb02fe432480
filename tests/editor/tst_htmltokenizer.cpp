/*
 * Checks how editor::tokenizeLine() colours a line of HTML, script or style and which state it
 * hands on to the next line. The tables write states as short names: name() turns a state into its
 * name, and stateNamed() searches the int forms for the state that has it. tokenize() paints the
 * returned spans, a letter a kind, into a string as long as the line and compares it with the
 * table's. rowsGoOn() parts a line in two and expects the halves to read as the whole does;
 * stateAsInt() tries the int form by itself.
 */
#include "editor/htmltokenizer.h"
#include "testmain.h"

#include <QTest>

using editor::Context;
using editor::LineState;
using editor::RawText;
using editor::TokenKind;
using editor::Within;

namespace {

// One letter a kind, '.' for text: the spans of a line written under the line.
char letter(TokenKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. Until it has a letter, its characters show as '?' and match no row.
    switch (kind) {
    case TokenKind::Punctuation: return 'p';
    case TokenKind::TagName: return 't';
    case TokenKind::AttributeName: return 'a';
    case TokenKind::AttributeValue: return 'v';
    case TokenKind::Comment: return 'c';
    case TokenKind::CharReference: return 'r';
    case TokenKind::Doctype: return 'd';
    case TokenKind::Keyword: return 'K';
    case TokenKind::String: return 'S';
    case TokenKind::Number: return 'N';
    case TokenKind::CodeComment: return 'C';
    }
    return '?';
}

// "tag", "tag attr", "tag =", "tag '", "tag \" opens-style", "script /*", "style '" and so on.
QString name(LineState state)
{
    // Both tables are indexed by the number behind the enumerator, so their order has to follow
    // Context and Within. An enumerator put in the middle shifts the names after it.
    static const char *const contexts[] = {"text", "comment", "doctype", "tag", "script", "style"};
    static const char *const withins[] = {"", "", "attr", "=", "'", "\"", "`", "/*", "//"};
    QString text = QString::fromLatin1(contexts[int(state.context)]);
    if (*withins[int(state.within)])
        text += u' ' + QString::fromLatin1(withins[int(state.within)]);
    // Two of the Within texts are empty. The suffix keeps a tag with Within::Nothing from passing
    // for the plain "tag" the rows expect.
    if (state.context == Context::Tag && state.within == Within::Nothing)
        text += QStringLiteral(" (no place)");
    if (state.opens == RawText::Script)
        text += QStringLiteral(" opens-script");
    if (state.opens == RawText::Style)
        text += QStringLiteral(" opens-style");
    return text;
}

// The state a name stands for, found among every value the int form can hold.
bool stateNamed(const QString &wanted, LineState *state)
{
    // Nine bits, 0 to 511, are tried from below and the first match wins. The toInt() test comes
    // first: a number that fromInt() turns into another state, as it does 7, does not come back as
    // itself and is passed over.
    for (int v = 0; v < 1 << 9; ++v) {
        const LineState s = LineState::fromInt(v);
        if (s.toInt() == v && name(s) == wanted) {
            *state = s;
            return true;
        }
    }
    // The caller's state is left untouched here, so the result has to be checked before the state
    // is used.
    return false;
}

} // namespace

// QTest runs the private slots as tests and feeds tokenize() and rowsGoOn() from the slots of the
// same name ending in _data.
class HtmlTokenizerTest : public QObject
{
    Q_OBJECT
private slots:
    // A line and the state before it; under it the kinds of its characters and the state after.
    void tokenize_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("next");
        // The line is read as UTF-8, the other three columns as Latin-1. The kinds need one letter
        // for each UTF-16 unit of the line, since the comparison is by position in a QString.
        const auto row = [](const char *tag, const char *line, const char *previous, const char *kinds,
                            const char *next) {
            QTest::newRow(tag) << QString::fromUtf8(line) << QString::fromLatin1(previous)
                               << QString::fromLatin1(kinds) << QString::fromLatin1(next);
        };
        row("empty line", "", "text", "", "text");
        row("plain text", "Hello, world", "text", "............", "text");
        // A '<' before a space, a digit, '=' or the line's end begins no tag.
        row("< in text", "a < b <3 <= c <", "text", "...............", "text");
        // The '=' between name and value stays text, while "</" gives two punctuation letters:
        // "</P>" reads "pptp".
        row("upper-case tags", "<P CLASS=x>Hi</P>", "text", "pt.aaaaa.vp..pptp", "text");
        row("self-closing", "<br/><BR />", "text", "pttppptt.pp", "text");
        row("unquoted values", "<img src=a.png width=10 alt=x>", "text",
            "pttt.aaa.vvvvv.aaaaa.vv.aaa.vp", "text");
        row("attribute without value", "<input disabled>", "text", "pttttt.aaaaaaaap", "text");
        // "&no" lacks its semicolon and "&#;" its digits, so both stay text.
        row("references in text", "a &amp; b &#123; c &#x1F600; d &no & e &#;", "text",
            "..rrrrr...rrrrrr...rrrrrrrrr..............", "text");
        // The quotes belong to the value, and a reference parts it: five 'v' for the quote and
        // ?a=1, five 'r' for &amp;, then four 'v' for b=2 and the closing quote.
        row("reference in a value", "<a href=\"?a=1&amp;b=2\" title='&#x41;'>", "text",
            "pt.aaaa.vvvvvrrrrrvvvv.aaaaa.vrrrrrrvp", "text");
        row("doctype", "<!DOCTYPE html>x", "text", "ddddddddddddddd.", "text");
        row("lower-case doctype", "<!doctype html>", "text", "ddddddddddddddd", "text");
        row("doctype over lines", "<!DOCTYPE html PUBLIC", "text", "ddddddddddddddddddddd", "doctype");
        row("doctype ends", "\"-//W3C//DTD\">x", "doctype", "dddddddddddddd.", "text");
        row("xml declaration", "<?xml version=\"1.0\"?>", "text", "ddddddddddddddddddddd", "text");
        // These four rows are one comment over four lines, each starting from the state the row
        // above ends in. The empty third line has no spans but must still pass the state on.
        row("comment 1 of 4", "a <!-- one", "text", "..cccccccc", "comment");
        row("comment 2 of 4", "two <p>", "comment", "ccccccc", "comment");
        row("comment 3 of 4", "", "comment", "", "comment");
        row("comment 4 of 4", "four --> <b>", "comment", "cccccccc.ptp", "text");
        row("comment on one line", "<!-- a --><i>", "text", "ccccccccccptp", "text");
        row("unclosed tag", "<a href=\"x\"", "text", "pt.aaaa.vvv", "tag");
        row("tag name at the line end", "<a", "text", "pt", "tag");
        row("value over lines", "<div class=\"a", "text", "pttt.aaaaa.vv", "tag \"");
        row("value ends", "b\" id=c>text", "tag \"", "vv.aa.vp....", "text");
        // A line end after an attribute's name leaves "tag attr", not "tag", because a '=' on the
        // next line still belongs to that name; the row below relies on it.
        row("attribute at the line end", "  title", "tag", "..aaaaa", "tag attr");
        row("value after the line end", "= 'x'>", "tag attr", "..vvvp", "text");
        row("= at the line end", "<a href =", "text", "pt.aaaa..", "tag =");
        row("value on the next line", " x>", "tag =", ".vp", "text");
        row("end tag over lines", "</b", "text", "ppt", "tag");
        // The name of the tag is gone once the line ends, so the state carries what the later '>'
        // opens. The next row starts from it and ends in "script".
        row("script tag over lines", "<SCRIPT", "text", "ptttttt", "tag opens-script");
        row("script tag ends", " src=a.js>var x", "tag opens-script", ".aaa.vvvvpKKK..", "script");
        // An end tag closes the script even inside a string or a comment: of the string here a
        // lone 'S' for its opening quote is left, and what follows the tag is plain text.
        row("</script> in a string", "<script>var s = \"</script>\";", "text",
            "pttttttpKKK.....Sppttttttp..", "text");
        row("</script> in a comment", "// </script>x", "script", "CCCppttttttp.", "text");
        row("</scripts> does not end", "a = '</scripts>'", "script", "....SSSSSSSSSSSS", "script");
        // After the C++ escapes the line holds 'it\'s' and "a\"b". A backslashed quote does not
        // end its string, so they are seven and six characters of one kind.
        row("keywords and escaped quotes", "if (x) return 'it\\'s' + \"a\\\"b\";", "script",
            "KK.....KKKKKK.SSSSSSS...SSSSSS.", "script");
        row("keywords are whole words", "iffy = typeof forEach", "script", ".......KKKKKK........", "script");
        row("line comment and numbers", "x = 1; // note */", "script", "....N..CCCCCCCCCC", "script");
        row("block comment opens", "a /* b", "script", "..CCCC", "script /*");
        row("block comment closes", "c */ 0x1F x2", "script /*", "CCCC.NNNN...", "script");
        // A quoted string left open ends with its line, unless the last character is a backslash,
        // as in the next row; then the state keeps the quote. A template literal goes on without
        // one.
        row("string ends at the line end", "'abc", "script", "SSSS", "script");
        row("escaped line end", "'abc\\", "script", "SSSSS", "script '");
        row("template literal over lines", "`a ${b}", "script", "SSSSSSS", "script `");
        row("template literal ends", "c` + 1.5", "script `", "SS...NNN", "script");
        row("script ends", "}</script><p>", "script", ".ppttttttpptp", "text");
        row("style comment over two lines", "<style>p { color: red; } /* a", "text",
            "ptttttp..................CCCC", "style /*");
        // The unit counts as part of the number, four letters for 10px, but the digit in h1 is no
        // number; nor is #123 in the row below.
        row("style comment ends", "b */ @media (min-width: 10px) { h1 { margin: 0 !important } }", "style /*",
            "CCCC.KKKKKK.............NNNN.................N.KKKKKKKKKK....", "style");
        row("style strings and colours", "a { content: \"x\\\"\"; color: #123 }", "style",
            ".............SSSSS...............", "style");
        row("style ends", "} </STYLE >x", "style", "..ppttttt.p.", "text");
        row("no slash comment in styles", "a // b", "style", "......", "style");
    }

    void tokenize()
    {
        QFETCH(QString, line);
        QFETCH(QString, previous);
        QFETCH(QString, kinds);
        QFETCH(QString, next);
        LineState state;
        // A misspelt state in a row stops here with its name, before the tokenizer is called.
        QVERIFY2(stateNamed(previous, &state), qPrintable(previous));

        const editor::LineSpans result = editor::tokenizeLine(line, state);

        // Starts as all text, so characters that no span covers keep their '.'.
        QString actual(line.size(), u'.');
        qsizetype at = 0;
        for (qsizetype k = 0; k < result.spans.size(); ++k) {
            const editor::TokenSpan &span = result.spans[k];
            // Gaps between spans are allowed, overlaps are not. The bounds have to be checked
            // before the loop below writes into actual at the span's positions.
            QVERIFY2(span.length > 0 && span.start >= at && span.start + span.length <= line.size(),
                     "spans are in order, not empty and inside the line");
            // Two spans of one kind need at least one character between them. The painted string
            // could not show this: "vv" looks the same from one span or two.
            if (k > 0) {
                const editor::TokenSpan &before = result.spans[k - 1];
                QVERIFY2(before.kind != span.kind || before.start + before.length < span.start,
                         "adjacent spans of one kind are merged");
            }
            for (qsizetype c = span.start; c < span.start + span.length; ++c)
                actual[c] = QLatin1Char(letter(span.kind));
            at = span.start + span.length;
        }
        QVERIFY2(actual == kinds,
                 qPrintable(QStringLiteral("\n     line: %1\n   wanted: %2\n      got: %3").arg(line, kinds, actual)));
        QCOMPARE(name(result.end), next);
        QCOMPARE(LineState::fromInt(result.end.toInt()), result.end);
    }

    // The highlighter keeps the state as an int, -1 for a block never coloured.
    // A line parted into rows inside what goes on to the line's end (a // comment, a string, a
    // comment, a value): the rows, the first told that its line goes on, read as the line does.
    void rowsGoOn_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("previous");
        // Each split falls inside the part that goes on. In the first row, 12 cuts after "// a ",
        // so "comment here" would read as code if the state did not carry the comment over.
        QTest::addColumn<int>("split");
        QTest::newRow("line comment") << QStringLiteral("x = 1; // a comment here") << QStringLiteral("script") << 12;
        QTest::newRow("line comment then the end tag")
            << QStringLiteral("x(); // note </script><b>") << QStringLiteral("script") << 8;
        QTest::newRow("single-quoted string") << QStringLiteral("s = 'one two'; f(1);") << QStringLiteral("script") << 8;
        QTest::newRow("double-quoted string in a style")
            << QStringLiteral("a { content: \"x y\" } b { }") << QStringLiteral("style") << 15;
        QTest::newRow("html comment") << QStringLiteral("<!-- a b --><p>") << QStringLiteral("text") << 6;
        QTest::newRow("quoted value") << QStringLiteral("<p title=\"a b c\">") << QStringLiteral("text") << 12;
    }

    void rowsGoOn()
    {
        QFETCH(QString, line);
        QFETCH(QString, previous);
        QFETCH(int, split);
        LineState state;
        QVERIFY(stateNamed(previous, &state));
        const auto kinds = [](QStringView text, const editor::LineSpans &spans) {
            QString out(text.size(), u'.');
            for (const editor::TokenSpan &s : spans.spans)
                for (qsizetype c = s.start; c < s.start + s.length; ++c)
                    out[c] = QLatin1Char(letter(s.kind));
            return out;
        };
        const editor::LineSpans whole = editor::tokenizeLine(line, state);
        const QStringView first = QStringView(line).first(split), second = QStringView(line).sliced(split);
        // The false says that the line goes on after this row. Without it the row would count as a
        // whole line, and an open quoted string would end with it, as "string ends at the line
        // end" shows.
        const editor::LineSpans a = editor::tokenizeLine(first, state, false);
        const editor::LineSpans b = editor::tokenizeLine(second, a.end);
        QCOMPARE(kinds(first, a) + kinds(second, b), kinds(line, whole));
        QCOMPARE(name(b.end), name(whole.end));
        // A state from the middle of a line must survive the int form as well, such as an open //
        // comment, in which no row of tokenize() ends.
        QCOMPARE(LineState::fromInt(a.end.toInt()), a.end);
    }

    void stateAsInt()
    {
        QCOMPARE(LineState::fromInt(-1), LineState());
        QCOMPARE(LineState::fromInt(LineState().toInt()), LineState());
        const LineState quoted{Context::Tag, Within::DoubleQuoted, RawText::Style};
        QCOMPARE(LineState::fromInt(quoted.toInt()), quoted);
        // A negative number could be taken for the -1 of a block without a state.
        QVERIFY(quoted.toInt() >= 0);
        // A value no state writes (a file of old states, a corrupted one) starts afresh.
        QCOMPARE(LineState::fromInt(0x7fffffff), LineState());
        // 7 lies within the nine bits that stateNamed() searches, so fromInt() has to turn down
        // unused combinations and not just numbers that are too large.
        QCOMPARE(LineState::fromInt(7), LineState());
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so the moc output has to be included below it.
TAGLOOM_TEST(HtmlTokenizerTest)
#include "tst_htmltokenizer.moc"
