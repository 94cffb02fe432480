/*
 * Checks three functions that look at HTML around a caret: findPartnerTag, closingTagFor and
 * caretInTagName. The tables are written as snippets with the caret drawn in, so a row can be read
 * without counting offsets. QTest runs each test once per row of the _data function of the same
 * name; the test takes the markers out, turns their places into offsets in the text that remains,
 * and compares what the function returns. Rows share no state, so they can be added or reordered
 * freely.
 */
#include "editor/partnertag.h"
#include "testmain.h"

#include <QTest>

class PartnerTagTest : public QObject
{
    Q_OBJECT
private slots:
    // "|" is the caret, "[" "]" enclose the partner's name; no brackets: no partner.
    void partner_data()
    {
        // QFETCH in partner() finds these columns by name and type at run time, so a rename or a
        // change of type here has to be made there too.
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("distance"); // -1: the default

        // Forty characters put a limit of 20 clearly short of the partner and a limit of 60
        // clearly past it: "<div>" + 40 + "</div>" is 51 characters in all. The exact boundary is
        // not tested by these rows.
        const QString filler = QString(40, u'x');
        // A row that leaves out the last value gets -1 from the member initializer, which is why
        // most rows below hold just two values.
        struct Row {
            const char *name;
            QString marked;
            int distance = -1;
        };
        // How a row is read: "<|div>text</[div]>" becomes "<div>text</div>" with caret 1, open 11
        // and close 14, so the expected partner name starts at 11 and is 3 long. Offsets count the
        // stripped text, not the marked one.
        const Row rows[] = {
            {"opening to closing", QStringLiteral("<|div>text</[div]>")},
            {"closing to opening", QStringLiteral("<[div]>text</di|v>")},
            {"caret at the start of the name", QStringLiteral("<|p>a</[p]>")},
            {"caret at the end of the name", QStringLiteral("<p|>a</[p]>")},
            {"caret at the end of a name with attributes", QStringLiteral("<div| class=\"a\">a</[div]>")},
            {"caret at the end of a closing name", QStringLiteral("<[p]>a</p|>")},
            {"nested same name, forward", QStringLiteral("<|div><div><div></div></div></[div]>")},
            {"nested same name, backward", QStringLiteral("<[div]><div></div><div></div></|div>")},
            {"inner tag of a nesting", QStringLiteral("<div><|div></[div]></div>")},
            {"other names between", QStringLiteral("<|ul><li><b>x</b></li><li>y</li></[ul]>")},
            {"upper case to lower case", QStringLiteral("<|DIV>x</[div]>")},
            {"mixed case backward", QStringLiteral("<[Div]>x</dIV|>")},
            {"case-insensitive nesting", QStringLiteral("<|p><P></p></[P]>")},
            {"comment between", QStringLiteral("<|div><!-- </div> --></[div]>")},
            {"comment with an opening tag", QStringLiteral("<[div]><!-- <div> --></|div>")},
            {"caret in a comment", QStringLiteral("<!-- <|div> --><div></div>")},
            {"empty comment closes at once", QStringLiteral("<|b><!--></[b]>--></b>")},
            {"unclosed comment hides the rest", QStringLiteral("<|div><!-- </div>")},
            {"script content", QStringLiteral("<|div><script>if (a</div) s = \"</div>\";</script></[div]>")},
            {"caret in script content", QStringLiteral("<script>s = \"<|b></b>\";</script>")},
            {"script to its closing tag", QStringLiteral("<|script>s = \"<b>\";</[script]>")},
            {"script ends at its first closing tag", QStringLiteral("<|script>s = \"</[SCRIPT]>\"</script>")},
            {"style content", QStringLiteral("<[div]><style>p</div>{}</style></|div>")},
            {"style backward", QStringLiteral("<[style]>a > b {}</sty|le>")},
            {"void element", QStringLiteral("<|br></br>")},
            {"void element, upper case", QStringLiteral("<|IMG src=\"a.png\"><img></img>")},
            {"void closing tag", QStringLiteral("<input></in|put>")},
            {"old void element", QStringLiteral("<|keygen></keygen>")},
            {"void element between", QStringLiteral("<|p>a<br>b<hr></[p]>")},
            {"self-closed", QStringLiteral("<|x/></x>")},
            {"self-closed with attributes", QStringLiteral("<|x a=\"1\" /></x>")},
            {"self-closed of the same name between", QStringLiteral("<|div><div/></[div]>")},
            {"slash in an unquoted value is no self-closing", QStringLiteral("<|a href=/>x</[a]>")},
            {"'>' in a double-quoted value", QStringLiteral("<|a title=\"1 > 0\">x</[a]>")},
            {"tag in a single-quoted value", QStringLiteral("<|a title='<a>'>x</[a]>")},
            {"caret in a quoted value", QStringLiteral("<a title=\"<|b>\">x</b>")},
            {"caret in an attribute name", QStringLiteral("<div cl|ass=\"a\"></div>")},
            {"caret in text", QStringLiteral("a|b <div></div>")},
            {"caret before the '<'", QStringLiteral("|<div></div>")},
            {"caret before the '/'", QStringLiteral("<div><|/div>")},
            {"doctype", QStringLiteral("<!DOCTYPE html><|html></[html]>")},
            {"caret in the doctype", QStringLiteral("<!DOC|TYPE html>")},
            {"tag not closed by '>'", QStringLiteral("<|div")},
            {"lines with CR LF", QStringLiteral("<|ul>\r\n<li>a</li>\r\n</[ul]>\r\n")},
            {"unbalanced: no closing", QStringLiteral("<|div><div></div>")},
            {"unbalanced: no opening", QStringLiteral("</|div>")},
            {"unbalanced: nearest opening", QStringLiteral("<div><[div]></|div>")},
            {"unbalanced: stray closing of another name", QStringLiteral("<[div]></span></|div>")},
            {"unbalanced: second opening swallows the closing", QStringLiteral("<|p>a<p>b</p>")},
            {"within the distance, forward", QStringLiteral("<|div>") + filler + QStringLiteral("</[div]>"), 60},
            {"beyond the distance, forward", QStringLiteral("<|div>") + filler + QStringLiteral("</div>"), 20},
            {"within the distance, backward", QStringLiteral("<[div]>") + filler + QStringLiteral("</|div>"), 60},
            {"beyond the distance, backward", QStringLiteral("<div>") + filler + QStringLiteral("</|div>"), 20},
            {"distance zero", QStringLiteral("<|b></b>"), 0},
        };
        // The values go in by the order of the addColumn calls: text first, then the distance.
        for (const Row &row : rows)
            QTest::newRow(row.name) << row.marked << row.distance;
    }

    // Strips the markers, asks for the partner and checks the answer in two stages: rows without
    // brackets end after the check that nothing was found, the others go on to compare names and
    // tag bounds.
    void partner()
    {
        QFETCH(QString, marked);
        QFETCH(int, distance);
        QString text;
        // -1 means that the marker has not been met. For open it is also the row's way of saying
        // that no partner is expected.
        qsizetype caret = -1, open = -1, close = -1;
        // A marker records the length of the text so far, which is the offset of the character
        // that comes next, and is itself left out. The three marker characters can therefore not
        // be part of a row's HTML.
        for (QChar c : marked) {
            if (c == u'|')
                caret = text.size();
            else if (c == u'[')
                open = text.size();
            else if (c == u']')
                close = text.size();
            else
                text += c;
        }
        // A row without a caret is a mistake in the table; it stops here instead of being searched
        // from offset -1.
        QVERIFY(caret >= 0);

        // Rows with -1 leave the third argument out altogether, so they test the function's own
        // default and not a copy of it kept here.
        const auto found = distance < 0 ? editor::findPartnerTag(text, caret)
                                        : editor::findPartnerTag(text, caret, distance);
        if (open < 0) {
            QVERIFY2(!found, qPrintable(QStringLiteral("partner at %1").arg(found->partnerName.start)));
            return;
        }
        // A failed QVERIFY returns from the test, which protects the dereferences that follow.
        QVERIFY(found);
        // The extra parentheses keep the preprocessor from splitting the braces at their comma
        // into two macro arguments.
        QCOMPARE(found->partnerName, (editor::TextSpan{open, close - open}));
        // The caret's own name, and both whole tags from '<' to '>' around their names.
        QVERIFY(found->name.start <= caret && caret <= found->name.end());
        // Compared without regard to case, because rows such as "<|DIV>x</[div]>" pair names that
        // are spelled differently.
        QCOMPARE(text.sliced(found->name.start, found->name.length).compare(
                     text.sliced(open, close - open), Qt::CaseInsensitive), 0);
        // The same checks for the caret's tag and for its partner. end() is one past the last
        // character: for "<div>" at offset 0 the tag ends at 5, the name at 4, and text[4] is '>'.
        for (auto [name, tag] : {std::pair(found->name, found->tag), std::pair(found->partnerName, found->partnerTag)}) {
            QVERIFY(tag.start < name.start && name.end() < tag.end());
            QCOMPARE(text[tag.start], u'<');
            QCOMPARE(text[tag.end() - 1], u'>');
        }
    }
};

// Covers what happens while typing: the closing tag to insert after a '>' and the quick test for a
// caret in a tag name. One marker per row is enough here, so indexOf and remove replace the loop
// used above.
class ClosingTagTest : public QObject
{
    Q_OBJECT
private slots:
    // "|" is the caret; what goes in after it, or nothing.
    void closingTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("closing");
        struct Row {
            const char *name;
            const char16_t *text;
            const char16_t *closing;
        };
        // An empty third value means that nothing is inserted. Several rows are near misses of
        // each other: "</DIV>" after the caret stops the insertion for "<div>", while "</divx>"
        // does not, being another name.
        const Row rows[] = {
            {"plain opening tag", u"<div>|", u"</div>"},
            {"case as typed", u"<DiV>|", u"</DiV>"},
            {"attributes", u"<div class=\"a\" id='b'>|", u"</div>"},
            {"unquoted attribute", u"<a href=x.html>|", u"</a>"},
            {"after text and other tags", u"<html><body><p>a &lt; b</p><span>|", u"</span>"},
            {"inside an element of the same name", u"<div><div>|text</div>", u"</div>"},
            {"line ends in the tag", u"<table\r\n  border=1\r\n>|", u"</table>"},
            {"a script tag itself", u"<script type=\"text/javascript\">|", u"</script>"},
            {"after a closed script", u"<script>if (a<b) x='<i>';</script><b>|", u"</b>"},
            {"after a closed comment", u"<!-- <p> --><em>|", u"</em>"},
            {"closing tag already follows", u"<div>|</div>", u""},
            {"closing tag follows, other case", u"<div>|</DIV>", u""},
            {"another closing tag follows", u"<div>|</divx>", u"</div>"},
            {"closing tag", u"<p></p>|", u""},
            {"void element", u"<br>|", u""},
            {"void element upper case", u"<IMG src=\"a.png\">|", u""},
            {"void with attributes", u"<input type=text>|", u""},
            {"self-closed", u"<x/>|", u""},
            {"self-closed with a blank", u"<span />|", u""},
            {"comment", u"<!-- >|", u""},
            {"in a comment", u"<!-- <div>|", u""},
            {"empty comment", u"<!-->|", u""},
            {"doctype", u"<!DOCTYPE html>|", u""},
            {"processing instruction", u"<?xml version=\"1.0\"?>|", u""},
            {"in a script", u"<script>var s = '<div>|", u""},
            {"in a style", u"<style>p > em { }<b>|", u""},
            {"in a quoted value", u"<a title=\"x>|", u""},
            {"in a single-quoted value", u"<a title='<b>|", u""},
            {"not after a tag", u"a > b|", u""},
            {"a less-than of the text", u"a < b>|", u""},
            {"no name", u"<>|", u""},
            {"nothing typed yet", u"|", u""},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << QString::fromUtf16(r.text) << QString::fromUtf16(r.closing);
    }
    void closingTag()
    {
        QFETCH(QString, text);
        QFETCH(QString, closing);
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        // The function gets the text on either side of the caret as two views: "<div>|</div>"
        // gives "<div>" and "</div>". Both point into text, which must not change during the call.
        QCOMPARE(editor::closingTagFor(QStringView(text).first(caret), QStringView(text).sliced(caret)), closing);
    }

    // The quick look: a caret in a name right after "<" or "</" and nowhere else.
    void caretInTagName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inName");
        // Both ends of the name count as inside it: offsets 1 and 4 of "<div>".
        QTest::newRow("start of a name") << "<|div>" << true;
        QTest::newRow("end of a name") << "<div|>" << true;
        QTest::newRow("closing name") << "</d|iv>" << true;
        QTest::newRow("before the <") << "|<div>" << false;
        QTest::newRow("attribute") << "<div cl|ass=a>" << false;
        QTest::newRow("text") << "ab|c" << false;
        // A digit after '<' does not begin a tag name.
        QTest::newRow("not a letter") << "<1|2>" << false;
        QTest::newRow("after </ alone") << "</|" << false;
        // The '>' may still be missing, as it is while a tag is being typed.
        QTest::newRow("name at the end") << "<p|" << true;
    }
    void caretInTagName()
    {
        QFETCH(QString, text);
        QFETCH(bool, inName);
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        QCOMPARE(editor::caretInTagName(text, caret), inName);
    }
};

// Both classes carry Q_OBJECT in a .cpp file, so moc's output has to be included below them.
TAGLOOM_TEST(PartnerTagTest)
TAGLOOM_TEST(ClosingTagTest)
#include "tst_partnertag.moc"
