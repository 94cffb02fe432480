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
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("distance"); // -1: the default

        const QString filler = QString(40, u'x');
        struct Row {
            const char *name;
            QString marked;
            int distance = -1;
        };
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
        for (const Row &row : rows)
            QTest::newRow(row.name) << row.marked << row.distance;
    }

    void partner()
    {
        QFETCH(QString, marked);
        QFETCH(int, distance);
        QString text;
        qsizetype caret = -1, open = -1, close = -1;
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
        QVERIFY(caret >= 0);

        const auto found = distance < 0 ? editor::findPartnerTag(text, caret)
                                        : editor::findPartnerTag(text, caret, distance);
        if (open < 0) {
            QVERIFY2(!found, qPrintable(QStringLiteral("partner at %1").arg(found->partnerName.start)));
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->partnerName, (editor::TextSpan{open, close - open}));
        // The caret's own name, and both whole tags from '<' to '>' around their names.
        QVERIFY(found->name.start <= caret && caret <= found->name.end());
        QCOMPARE(text.sliced(found->name.start, found->name.length).compare(
                     text.sliced(open, close - open), Qt::CaseInsensitive), 0);
        for (auto [name, tag] : {std::pair(found->name, found->tag), std::pair(found->partnerName, found->partnerTag)}) {
            QVERIFY(tag.start < name.start && name.end() < tag.end());
            QCOMPARE(text[tag.start], u'<');
            QCOMPARE(text[tag.end() - 1], u'>');
        }
    }
};

TAGLOOM_TEST(PartnerTagTest)
#include "tst_partnertag.moc"
