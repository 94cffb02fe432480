/*
 * Drives the running main window to check what the editor does with pairs of tags: it marks the
 * name at the caret and its partner's, adds the closing tag when '>' is typed, and jumps from one
 * name to the other. Tests set a text and a caret, then type, send input method events or trigger
 * commands, and read back the text, caret and marked spans. Marks may come from the event loop
 * after a change, so they are mostly awaited with QTRY_COMPARE, while text and caret are compared
 * at once. Positions in the editor count a CR LF as two characters.
 */
#include "app/mainwindow.h"
#include "app/options.h"
#include "editor/browse.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace platform {
// For the messages of failed comparisons.
char *toString(const TextBox::Span &span)
{
    // QTest finds this overload through the namespace of Span and frees the result with delete[],
    // which is why it has to come from qstrdup().
    return qstrdup(QByteArray::number(span.start) + '+' + QByteArray::number(span.length));
}
} // namespace platform

namespace {

using Span = platform::TextBox::Span;

// A text written with "|" for the caret and "[" "]" around each marked name.
struct Marked {
    QString text;
    // Stays -1 when the text has no "|".
    int caret = -1;
    // In the order they stand in the text, each as a start and a length.
    QList<Span> spans;
};

// Positions are taken from the text built so far, so the signs themselves do not count:
// "<[d|iv]>x</[div]>" gives the text "<div>x</div>", the caret 2 and the spans 1+3 and 8+3.
// Brackets do not nest, and a text that needs one of the four signs itself cannot be written this
// way.
Marked parse(const QString &written)
{
    Marked m;
    int open = -1;
    for (const QChar c : written) {
        if (c == u'|') {
            m.caret = int(m.text.size());
        } else if (c == u'[') {
            open = int(m.text.size());
        } else if (c == u']') {
            m.spans.append({open, int(m.text.size()) - open});
        } else {
            m.text += c;
        }
    }
    return m;
}

// A line of about length characters of small tags, far longer than a row.
QString longLineBody(int length)
{
    // The last piece may run past length. The body is made of whole pieces with their tags closed
    // and has no line end, so it can stand between two tags without disturbing their pairing.
    QString body;
    for (int i = 0; body.size() < length; ++i)
        body += QStringLiteral("<b>%1</b> <i>x</i> ").arg(i);
    return body;
}

} // namespace

// Covers the marks: where they appear, how they follow edits, the switch, input methods and their
// colour.
class PartnerMarkTest : public testsupport::WindowTest
{
    Q_OBJECT

private:
    void afterStart() override { platform::TextBox::setCheckingRows(true); }
    void beforeEach() override
    {
        // Set before each test because a failed comparison leaves a test at once, and offSwitch()
        // could then leave the marks off. Closing tags are not added here, so typed text stays
        // exactly as typed.
        f.main()->state().MarkPartnerTag = true;
        f.main()->state().AutoCloseTags = false;
    }

    platform::TextBox *box() const { return f.editor(); }

private slots:
    void marks_data()
    {
        // Written for parse(); a row without brackets expects no marks.
        QTest::addColumn<QString>("written");
        QTest::newRow("caret in an opening tag") << "<[d|iv] class=\"a\">text</[div]>";
        // The name counts as touched at both of its edges: here the caret stands behind the last
        // letter, in the next row before the first.
        QTest::newRow("caret at the end of a closing tag's name") << "<ul><[li]>a</[li|]></ul>";
        QTest::newRow("caret at the start of a name") << "<[|p]>a</[p]>";
        QTest::newRow("nested") << "<p><[d|iv]><div></div><div><div></div></div></[div]></p>";
        QTest::newRow("CR LF lines between") << "<[ul]>\r\n <li>a</li>\r\n <li>b</li>\r\n</[u|l]>\r\n";
        QTest::newRow("CR LF in the tag") << "<[t|able]\r\n border=1>\r\n</[table]>";
        QTest::newRow("void element") << "<b|r><div></div>";
        // A void element has no partner even when a closing tag of its name follows.
        QTest::newRow("void element with a closing tag") << "<im|g src=a.png></img>";
        QTest::newRow("in an attribute") << "<div cl|ass=\"a\"></div>";
        QTest::newRow("in the text") << "<p>te|xt</p>";
        QTest::newRow("in a comment") << "<!-- <d|iv> --><div></div>";
        QTest::newRow("no partner") << "<d|iv><p></p>";
    }
    void marks()
    {
        QFETCH(QString, written);
        const Marked m = parse(written);
        f.setEditor(m.text, m.caret);
        // Waits for the marks while events are processed, since they need not be there when
        // setEditor() returns.
        QTRY_COMPARE(box()->markedSpans(), m.spans);
    }

    // The comment, script or style the caret is in began far before it; the partner lies far off.
    void farContext_data()
    {
        QTest::addColumn<QString>("written");
        for (const int far : {5000, 70000, 300000}) {
            // A line has 18 characters with its CR LF, so the filler stays just under the size
            // asked for: 5000 / 18 gives 277 lines, 4986 characters.
            const QString lines = QStringLiteral("<p>some text</p>\r\n").repeated(far / 18);
            const QByteArray size = QByteArray::number(far);
            // The tags look like a pair, but they lie in a comment, and in the next two rows in a
            // script and a style. That can be told only from an opening thousands of characters
            // earlier.
            QTest::newRow("in a long comment, " + size) << "<!--\r\n" + lines + "<d|iv></div> -->";
            QTest::newRow("in a long script, " + size) << "<script>\r\n/*" + lines + "*/ s = '<d|iv></div>';</script>";
            QTest::newRow("in a long style, " + size) << "<STYLE>\r\n/*" + lines + "*/ <d|iv></div></STYLE>";
            QTest::newRow("after a long comment, " + size) << "<!--\r\n" + lines + "--><[d|iv]></[div]>";
            QTest::newRow("partner far ahead, " + size) << "<[d|iv]>\r\n" + lines + "</[div]>";
            QTest::newRow("partner far back, " + size) << "<[div]>\r\n" + lines + "</[d|iv]>";
        }
        // 61,111 lines, 1,099,998 characters. The search gives up somewhere between the 300,000
        // that still have to work and this distance, so the row expects no marks although the pair
        // is complete.
        const QString mb = QStringLiteral("<p>some text</p>\r\n").repeated(1100 * 1000 / 18);
        QTest::newRow("partner beyond the bound") << "<d|iv>\r\n" + mb + "</div>";
    }
    void farContext()
    {
        QFETCH(QString, written);
        const Marked m = parse(written);
        f.setEditor(m.text, m.caret);
        QTRY_COMPARE(box()->markedSpans(), m.spans);
        // The same look for the jump.
        f.trigger(QStringLiteral("Partner_Tag"));
        // Without a partner the command must leave the caret alone.
        if (m.spans.isEmpty()) {
            QCOMPARE(box()->selStart(), m.caret);
            return;
        }
        // The caret may stand in either name, and both edges count. The span that holds it is the
        // caret's own, the other one the target of the jump.
        const bool ownFirst = m.spans[0].start <= m.caret && m.caret <= m.spans[0].start + m.spans[0].length;
        const Span own = m.spans[ownFirst ? 0 : 1], other = m.spans[ownFirst ? 1 : 0];
        // The jump keeps the caret's offset within the name, cut to the other name's length. In
        // "<d|iv>" the caret is 2 and the name starts at 1, so it lands one character into the
        // partner.
        QCOMPARE(box()->selStart(), other.start + std::min(m.caret - own.start, other.length));
    }

    void longLineInRows()
    {
        // One line of 60,000 characters, shown in rows: both names are found and marked where
        // they are in the line, the caret's at the start and its partner's at the end.
        const QString body = longLineBody(60000);
        const Marked m = parse(QStringLiteral("<[d|iv]>") + body + QStringLiteral("</[div]>"));
        f.setEditor(m.text, m.caret);
        // More than ten rows are shown, yet the line count below stays 1: the rows are a matter of
        // display and must not shift the positions of the marks.
        QVERIFY(box()->rowStarts().size() > 10);
        QCOMPARE(box()->lineCount(), 1);
        QTRY_COMPARE(box()->markedSpans(), m.spans);
        // From the end of the line back to its start, CR LF lines before it.
        const Marked back = parse(QStringLiteral("<p>\r\n</p>\r\n<[div]>") + body + QStringLiteral("</[di|v]>"));
        f.setEditor(back.text, back.caret);
        QTRY_COMPARE(box()->markedSpans(), back.spans);
        // A tag in the middle of the line, its partner a row or more further on.
        const int middle = int(body.indexOf(QStringLiteral("<b>"), body.size() / 2));
        // Both cuts are made before a "<b>", where a piece of the body starts, so no pair is torn
        // apart. The second part holds 3000 characters or slightly more, which parts the two span
        // tags.
        const QString inner = body.left(middle) + QStringLiteral("<span>") + body.left(body.indexOf(QStringLiteral("<b>"), 3000))
                              + QStringLiteral("</span>");
        f.setEditor(inner, middle + 2);
        // The closing tag has seven characters and its name starts two into it, so the name begins
        // five before the end.
        QTRY_COMPARE(box()->markedSpans(),
                     (QList<Span>{{middle + 1, 4}, {int(inner.size()) - 5, 4}}));
        // Makes sure the numbers expected above really point at the name.
        QCOMPARE(box()->text().sliced(middle + 1, 4), QStringLiteral("span"));
    }

    void followsTheCaretAndTheText()
    {
        f.setEditor(QStringLiteral("<div><p>a</p></div>"), 2);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {15, 3}}));
        // 7 is just behind the p of "<p>" and still touches the name; 8 is behind the '>' and
        // touches none.
        box()->setSelStart(7);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{6, 1}, {11, 1}}));
        box()->setSelStart(8);
        QTRY_COMPARE(box()->markedSpans(), QList<Span>());
        // Typing into a name: "<divx>" has no partner any more, Backspace brings it back.
        box()->setSelStart(4);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {15, 3}}));
        f.typeText(QStringLiteral("x"));
        QTRY_COMPARE(box()->markedSpans(), QList<Span>());
        f.pressKey(Qt::Key_Backspace);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {15, 3}}));
        // A selection marks nothing.
        box()->setSelLength(2);
        QTRY_COMPARE(box()->markedSpans(), QList<Span>());
        // A change away from the caret, which stays where it is.
        f.setEditor(QStringLiteral("<a>x</a>"), 1);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 1}, {6, 1}}));
        // Position 6 is the name in "</a>". The caret stays at 1, so the marks have to be renewed
        // by the change of text and not by a move of the caret.
        box()->replacePlain(platform::PlainPosition(6), 1, QStringLiteral("b"));
        QCOMPARE(box()->selStart(), 1);
        QTRY_COMPARE(box()->markedSpans(), QList<Span>());
        // An upper-case A is a partner for a: names are matched without regard to case.
        box()->replacePlain(platform::PlainPosition(6), 1, QStringLiteral("A"));
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 1}, {6, 1}}));
    }

    void offSwitch()
    {
        f.setEditor(QStringLiteral("<div></div>"), 2);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {7, 3}}));
        f.main()->state().MarkPartnerTag = false;
        // Setting the state does not by itself redraw anything here; this call applies it, and at
        // once, so the marks are compared without waiting.
        f.main()->browse()->refreshPartnerMark();
        QCOMPARE(box()->markedSpans(), QList<Span>());
        box()->setSelStart(3);
        // Gives an update that the caret's move may have put off a chance to run. Without it the
        // comparison could pass just because nothing had happened yet.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(box()->markedSpans(), QList<Span>());
        f.main()->state().MarkPartnerTag = true;
        f.main()->browse()->refreshPartnerMark();
        QCOMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {7, 3}}));
    }

    void noMarkWhileComposing()
    {
        f.setEditor(QStringLiteral("<div>ab</div>"), 3);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {9, 3}}));
        // Text still being composed is not in the document. The marks are looked at right after
        // the event and again once pending events have run, so that a late update cannot bring
        // them back.
        QInputMethodEvent preedit(QStringLiteral("か"), {});
        QApplication::sendEvent(box(), &preedit);
        QVERIFY(box()->isComposing());
        QCOMPARE(box()->markedSpans(), QList<Span>());
        QCoreApplication::processEvents();
        QCOMPARE(box()->markedSpans(), QList<Span>());
        // Cancelled: the text is as it was and the mark is back.
        QInputMethodEvent cancel;
        QApplication::sendEvent(box(), &cancel);
        QVERIFY(!box()->isComposing());
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {9, 3}}));

        // A composition over a selection keeps showing the selection, and the mark comes after
        // the commit.
        auto *view = testsupport::view(*box());
        // Selects "ab", which the commit below replaces with one character. The closing name
        // therefore moves from 9 to 8.
        box()->setSelStart(5);
        box()->setSelLength(2);
        QInputMethodEvent over(QStringLiteral("かん"), {});
        QApplication::sendEvent(box(), &over);
        // The one extra selection is the one that shows the selected text during the composition;
        // the marks must not add to it.
        QCOMPARE(view->extraSelections().size(), 1);
        QCOMPARE(box()->markedSpans(), QList<Span>());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("漢"));
        QApplication::sendEvent(box(), &commit);
        QCOMPARE(f.editorText(), QStringLiteral("<div>漢</div>"));
        QCOMPARE(view->extraSelections().size(), 0);
        // After the commit the caret is behind the new character, outside the names, so it has to
        // be moved into one before marks can be expected.
        box()->setSelStart(2);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{1, 3}, {8, 3}}));
    }

    void colourReadsOnLightAndDark_data()
    {
        QTest::addColumn<QColor>("back");
        QTest::addColumn<QColor>("fore");
        QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("white on black") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("grey on navy") << QColor(0, 0, 64) << QColor(200, 200, 200);
        QTest::newRow("dark on cream") << QColor(255, 250, 230) << QColor(40, 40, 40);
    }
    // Looks at the colour the editor works out for its marks from its own background and text
    // colours, without drawing.
    void colourReadsOnLightAndDark()
    {
        QFETCH(QColor, back);
        QFETCH(QColor, fore);
        // The old colours are put back before the checks, since a failed one returns at once and
        // would leave the later tests with the row's colours.
        const QColor oldBack = box()->backColor(), oldFore = box()->foreColor();
        box()->setBackColor(back);
        box()->setForeColor(fore);
        const QColor mark = box()->markColor();
        box()->setBackColor(oldBack);
        box()->setForeColor(oldFore);
        const auto distance = [](const QColor &a, const QColor &b) {
            // The sum of the differences in red, green and blue, from 0 to 765.
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // Seen against the background, and the text still stands out on it as on the background.
        QVERIFY2(distance(mark, back) >= 40, qPrintable(mark.name()));
        // Lightness runs from 0 to 255. For grey on navy the background has about 32 and the text
        // 200, so a mark between the two may reach 80 at most.
        QVERIFY2(std::abs(mark.lightness() - fore.lightness()) >= 120, qPrintable(mark.name()));
        // The mark has to lie nearer to the background than the text does, so that it reads as a
        // tint behind the letters.
        QVERIFY2(std::abs(mark.lightness() - back.lightness()) < std::abs(fore.lightness() - back.lightness()),
                 qPrintable(mark.name()));
    }

    void screenshot()
    {
        // The first two lines take 8 characters each with their CR LF, so the div begins at 16 and
        // its name at 17. The caret at 19 is inside that name.
        f.setEditor(QStringLiteral("<html>\r\n<body>\r\n<div class=\"a\">text</div>\r\n</body>\r\n</html>\r\n"), 19);
        QTRY_COMPARE(box()->markedSpans(), (QList<Span>{{17, 3}, {37, 3}}));
        auto *view = testsupport::view(*box());
        QCoreApplication::processEvents();
        QImage shot = view->viewport()->grab().toImage();
        shot.save(testsupport::picturePath("partner-mark.png"));
        QColor mark = box()->markColor();
        // Pixels of the mark colour where each name is drawn, none in the line without a name.
        const auto markPixels = [&](int docFrom, int docTo) {
            QTextCursor c(view->document());
            c.setPosition(docFrom);
            const QRect from = view->cursorRect(c);
            c.setPosition(docTo);
            const QRect to = view->cursorRect(c);
            int count = 0;
            // The first column is left out and the one where the next character begins is not
            // reached, so a neighbour's edge does not count. Pixels must match the mark colour
            // exactly; those that the letters cover or blend are not counted.
            for (int x = from.left() + 1; x < to.left(); ++x)
                for (int y = from.top(); y <= from.bottom(); ++y)
                    if (shot.pixelColor(x, y).rgb() == mark.rgb())
                        ++count;
            return count;
        };
        // Document positions: a line end counts one there.
        QVERIFY(markPixels(15, 18) > 20);
        QVERIFY(markPixels(35, 38) > 20);
        // The name html in the first line, away from the caret, has to stay unmarked.
        QCOMPARE(markPixels(1, 5), 0);

        // A dark editor: the marks take its colours at once.
        const QColor oldBack = box()->backColor(), oldFore = box()->foreColor();
        box()->setBackColor(QColor(30, 30, 30));
        box()->setForeColor(QColor(230, 230, 230));
        mark = box()->markColor();
        QCoreApplication::processEvents();
        shot = view->viewport()->grab().toImage();
        shot.save(testsupport::picturePath("partner-mark-dark.png"));
        // The picture and the mark colour are already taken, so the colours can go back before the
        // checks. The counting afterwards asks the view only for places, not for colours.
        box()->setBackColor(oldBack);
        box()->setForeColor(oldFore);
        QVERIFY(markPixels(15, 18) > 20);
        QVERIFY(markPixels(35, 38) > 20);
    }
};

// Covers the closing tag that is added when a typed '>' completes an opening tag. Tests begin with
// an empty editor and the option on.
class AutoCloseTest : public testsupport::WindowTest
{
    Q_OBJECT

private:
    void beforeEach() override
    {
        f.main()->state().AutoCloseTags = true;
        f.setEditor(QString());
    }
    // Turned off again so that the option does not stay on after a test that ends early.
    void afterEach() override { f.main()->state().AutoCloseTags = false; }

    platform::TextBox *box() const { return f.editor(); }

private slots:
    // Typed into an empty editor: "|" is the caret in the text it leaves with the option on.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("element") << "<div>" << "<div>|</div>";
        QTest::newRow("attributes") << "<p class=\"a\">" << "<p class=\"a\">|</p>";
        QTest::newRow("case as typed") << "<TaBlE>" << "<TaBlE>|</TaBlE>";
        // The closing tag goes in behind the caret, so further typing lands between the two tags.
        QTest::newRow("text after the tag") << "<b>bold" << "<b>bold|</b>";
        // The closing tag came with the first '>', and one typed by hand is put before it; the
        // added one is not taken back or typed over.
        QTest::newRow("closing tag") << "<i>x</i>" << "<i>x</i>|</i>";
        QTest::newRow("void") << "<br>" << "<br>|";
        QTest::newRow("void upper case") << "<IMG src=\"a.png\">" << "<IMG src=\"a.png\">|";
        QTest::newRow("self-closed") << "<x/>" << "<x/>|";
        QTest::newRow("comment") << "<!-- >" << "<!-- >|";
        QTest::newRow("doctype") << "<!DOCTYPE html>" << "<!DOCTYPE html>|";
        // The quote is still open, so this '>' is part of the value and ends no tag.
        QTest::newRow("quoted greater-than") << "<a title=\"1>" << "<a title=\"1>|";
        // The script tag gets its closing tag as soon as it is complete. The "<b>" typed inside is
        // script text and gets none.
        QTest::newRow("in a script") << "<script>s='<b>" << "<script>s='<b>|</script>";
        QTest::newRow("in a style") << "<style>a>" << "<style>a>|</style>";
    }
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // The caret's place has to be read before the sign is taken out of the expected text.
        const qsizetype caret = result.indexOf(u'|');
        result.remove(caret, 1);
        f.typeText(typed);
        QCOMPARE(f.editorText(), result);
        QCOMPARE(box()->selStart(), int(caret));
        QCOMPARE(box()->selLength(), 0);

        // Off: only what is typed.
        f.main()->state().AutoCloseTags = false;
        // The same keys again with the option off, which shows that the additions above come from
        // the option and not from typing as such.
        f.setEditor(QString());
        f.typeText(typed);
        QCOMPARE(f.editorText(), typed);
    }

    // The added closing tag is an undo step of its own, and the '>' that caused it is the next
    // one. The first Undo thus keeps what was typed and drops only the addition.
    void undoTakesTheClosingTagFirst()
    {
        f.setEditor(QStringLiteral("a\r\nb"), 1);
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div></div>\r\nb"));
        f.trigger(QStringLiteral("Undo"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div>\r\nb"));
        // The caret was at 1 and five characters were typed, so it is at 6 behind the '>'. The
        // second Undo takes that character and leaves 5.
        QCOMPARE(box()->selStart(), 6);
        f.trigger(QStringLiteral("Undo"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div\r\nb"));
        QCOMPARE(box()->selStart(), 5);
        // Again forwards, the caret between the tags.
        f.trigger(QStringLiteral("Redo"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div>\r\nb"));
        f.trigger(QStringLiteral("Redo"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div></div>\r\nb"));
        QCOMPARE(box()->selStart(), 6);
        // Typing goes on between them.
        f.typeText(QStringLiteral("x"));
        QCOMPARE(f.editorText(), QStringLiteral("a<div>x</div>\r\nb"));

        // Without the option one Undo takes the '>' away.
        f.main()->state().AutoCloseTags = false;
        f.setEditor(QString());
        f.typeText(QStringLiteral("<div>"));
        f.trigger(QStringLiteral("Undo"));
        QCOMPARE(f.editorText(), QStringLiteral("<div"));
    }

    void replacesASelection()
    {
        // The typed '>' replaces the selection; the closing tag goes after it.
        f.setEditor(QStringLiteral("<p]]text"), 2, 2);
        f.typeText(QStringLiteral(">"));
        QCOMPARE(f.editorText(), QStringLiteral("<p></p>text"));
        QCOMPARE(box()->selStart(), 3);
    }

    void closingTagAlreadyThere()
    {
        // The caret stands right before a closing tag of the same name, so none is added. The
        // second text shows that case does not matter and that the existing tag keeps its own.
        f.setEditor(QStringLiteral("</div>"), 0);
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), QStringLiteral("<div></div>"));
        f.setEditor(QStringLiteral("</DIV>"), 0);
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), QStringLiteral("<div></DIV>"));
    }

    void fromAnInputMethod()
    {
        f.typeText(QStringLiteral("<p"));
        // While it is being composed the sign is not in the text. The commit of a plain '>' then
        // has to work like the key.
        QInputMethodEvent preedit(QStringLiteral("＞"), {});
        QApplication::sendEvent(box(), &preedit);
        QCOMPARE(f.editorText(), QStringLiteral("<p"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral(">"));
        QApplication::sendEvent(box(), &commit);
        QCOMPARE(f.editorText(), QStringLiteral("<p></p>"));
        QCOMPARE(box()->selStart(), 3);
        // A full-width '＞' ends no tag.
        f.setEditor(QStringLiteral("<p"), 2);
        QInputMethodEvent wide;
        wide.setCommitString(QStringLiteral("＞"));
        QApplication::sendEvent(box(), &wide);
        QCOMPARE(f.editorText(), QStringLiteral("<p＞"));
    }

    void notForPasteOrCommands()
    {
        // The beforeEach() has emptied the editor, so the text is exactly what the paste put in.
        QApplication::clipboard()->setText(QStringLiteral("<div>"));
        f.trigger(QStringLiteral("Paste"));
        QCOMPARE(f.editorText(), QStringLiteral("<div>"));
        // A tag the tag bar's commands put in is complete already.
        f.setEditor(QString());
        f.trigger(QStringLiteral("Bold"));
        const QString bold = f.editorText();
        QVERIFY(!bold.isEmpty());
        // Exactly one closing tag, the command's own; a second would mean that its '>' was treated
        // as typed.
        QCOMPARE(bold.count(QStringLiteral("</")), 1);
    }

    void farContext_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("closing");
        // The same 18-character filler as for the marks. A comment or script opened that far back
        // must still stop the closing tag, while the row with the comment closed shows that
        // distance alone does not.
        for (const int far : {5000, 70000}) {
            const QString lines = QStringLiteral("<p>some text</p>\r\n").repeated(far / 18);
            const QByteArray size = QByteArray::number(far);
            QTest::newRow("in a long comment, " + size) << "<!--\r\n" + lines << "";
            QTest::newRow("in a long script, " + size) << "<script>\r\n/*" + lines + "*/ s = '" << "";
            QTest::newRow("after a long comment, " + size) << "<!--\r\n" + lines + "-->" << "</div>";
        }
    }
    void farContext()
    {
        QFETCH(QString, before);
        QFETCH(QString, closing);
        // The caret is put at the end, behind the filler, so the tag is typed in the context the
        // row sets up.
        f.setEditor(before, int(before.size()));
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), before + QStringLiteral("<div>") + closing);
    }

    void inALongLine()
    {
        const QString body = longLineBody(30000);
        f.setEditor(body, int(body.size()));
        // Makes sure the line really is parted into rows; otherwise the rest would only test an
        // ordinary line.
        QVERIFY(!box()->rowStarts().isEmpty());
        f.typeText(QStringLiteral("<em>"));
        QCOMPARE(f.editorText(), body + QStringLiteral("<em></em>"));
        // Four for "<em>", which leaves the caret before the added closing tag.
        QCOMPARE(box()->selStart(), int(body.size()) + 4);
        QCOMPARE(box()->rowsProblem(), QString());
        f.trigger(QStringLiteral("Undo"));
        QCOMPARE(f.editorText(), body + QStringLiteral("<em>"));
    }

    void theOption()
    {
        app::Main *m = f.main();
        // Turned off again after beforeEach(), since the box is expected to be unticked further
        // down.
        m->state().AutoCloseTags = false;
        app::Options *o = m->options();
        int tab = -1;
        // The tab is found by its caption, so its place among the others may change; without a
        // match tab stays -1 and the test stops below.
        for (int i = 0; i < o->SSTab1->count(); ++i)
            if (o->SSTab1->tabText(i) == QStringLiteral("表示"))
                tab = i;
        QVERIFY(tab >= 0);
        QCheckBox *check = o->check(17);
        QVERIFY(check);
        QCOMPARE(check->objectName(), QStringLiteral("Check17"));
        QCOMPARE(check->text(), QStringLiteral("タグを入力したとき閉じタグを補う"));
        QVERIFY(o->SSTab1->widget(tab)->isAncestorOf(check));
        QVERIFY(!check->isChecked());
        f.trigger(QStringLiteral("Sub_Option"));
        // Command2 has to carry the tick into both set.ini and the running state. It is done once
        // with the tick and once without, because a setting that can be turned on but not off
        // would pass the first half.
        check->setChecked(true);
        f.click(QStringLiteral("Options"), QStringLiteral("Command2"));
        QCOMPARE(f.iniValue(QStringLiteral("Option"), QStringLiteral("AutoClose")), QStringLiteral("1"));
        QVERIFY(m->state().AutoCloseTags);
        check->setChecked(false);
        f.click(QStringLiteral("Options"), QStringLiteral("Command2"));
        QCOMPARE(f.iniValue(QStringLiteral("Option"), QStringLiteral("AutoClose")), QStringLiteral("0"));
        QVERIFY(!m->state().AutoCloseTags);
        f.click(QStringLiteral("Options"), QStringLiteral("Command3"));
    }
};

// The option as set.ini has it when the program starts.
class AutoCloseSettingTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // ByTest leaves the start of the main window to the tests, so that set.ini can be written
    // before the program reads it.
    AutoCloseSettingTest() : WindowTest(Frame::ByTest) {}

private slots:
    void offByDefault()
    {
        // No setting is written first, so this is the value the program falls back on.
        app::Main *m = f.start();
        QVERIFY(!m->state().AutoCloseTags);
        QVERIFY(!m->options()->check(17)->isChecked());
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), QStringLiteral("<div>"));
    }

    void onFromTheSettings()
    {
        // Has to come before start(); the state and the box in the options are then expected to
        // have the value without further action.
        f.writeIni(QStringLiteral("[Option]\nAutoClose=1\n"));
        app::Main *m = f.start();
        QVERIFY(m->state().AutoCloseTags);
        QVERIFY(m->options()->check(17)->isChecked());
        // The effect is checked too, not just the flag: typing has to add the closing tag in a
        // program that started with the setting.
        f.typeText(QStringLiteral("<div>"));
        QCOMPARE(f.editorText(), QStringLiteral("<div></div>"));
    }
};

// Covers the Partner_Tag command, run by its name and by its key.
class PartnerJumpTest : public testsupport::WindowTest
{
    Q_OBJECT

private:
    platform::TextBox *box() const { return f.editor(); }

private slots:
    // "|" is the caret before, "^" where the command puts it; no "^": it stays.
    void jump_data()
    {
        QTest::addColumn<QString>("written");
        QTest::newRow("opening to closing") << "<d|iv class=a>x</d^iv>";
        QTest::newRow("closing to opening") << "<ta^ble>\r\n<tr></tr>\r\n</ta|ble>";
        // The offset in the name is kept: from the first letter's front to the first letter's
        // front, and in the next row from behind the last letter to behind the last letter.
        QTest::newRow("start of the name") << "<|p>a</^p>";
        QTest::newRow("end of the name") << "<p|>a</p^>";
        QTest::newRow("into a shorter name") << "<div|>x</DIV^>";
        QTest::newRow("nested") << "<p><d|iv><div></div><div><div></div></div></d^iv></p>";
        QTest::newRow("void") << "<b|r><br>";
        QTest::newRow("no partner") << "<d|iv><p></p>";
        QTest::newRow("not in a name") << "<div>te|xt</div>";
    }
    void jump()
    {
        QFETCH(QString, written);
        QString text = written;
        // Each place has to be counted without the other sign. For "<|p>a</^p>" the target is
        // found in "<p>a</^p>" at 6 and the caret in "<|p>a</p>" at 1. The text is a copy, so the
        // removals do not get in each other's way.
        const qsizetype target = text.remove(u'|').indexOf(u'^');
        const qsizetype caret = written.remove(u'^').indexOf(u'|');
        text.remove(u'^');
        f.setEditor(text, int(caret));
        f.trigger(QStringLiteral("Partner_Tag"));
        QCOMPARE(f.editorText(), text);
        // A row without "^" gives a target of -1, and the caret is then expected where it was.
        QCOMPARE(box()->selStart(), int(target >= 0 ? target : caret));
        QCOMPARE(box()->selLength(), 0);
        if (target < 0)
            return;
        // Back again.
        f.trigger(QStringLiteral("Partner_Tag"));
        // Since the offset is kept both ways, a second jump has to end exactly where the first
        // began.
        QCOMPARE(box()->selStart(), int(caret));
    }

    void byItsKey()
    {
        QCOMPARE(f.action(QStringLiteral("Partner_Tag"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
        QWidget *frame = f.main();
        frame->activateWindow();
        // Shortcuts work only in the active window, so the key is not pressed before the frame is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(frame));
        f.setEditor(QStringLiteral("<span>a</span>"), 2);
        f.pressKey(Qt::Key_BracketRight, Qt::ControlModifier);
        // The closing name starts at 9 and the caret was one letter into the opening name.
        QCOMPARE(box()->selStart(), 10);
        // The key must not leave a ']' in the text as well.
        QCOMPARE(f.editorText(), QStringLiteral("<span>a</span>"));
    }

    void scrollsThePartnerIntoView()
    {
        QString text = QStringLiteral("<div>\r\n");
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("<p>line %1</p>\r\n").arg(i);
        text += QStringLiteral("</div>\r\n");
        f.setEditor(text, 2);
        auto *view = testsupport::view(*box());
        // The view starts at the top, so a value above 0 after the jump can come only from
        // scrolling.
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        f.trigger(QStringLiteral("Partner_Tag"));
        // The last line has 8 characters with its CR LF. Two more pass the "</", and one is the
        // caret's offset in the name.
        QCOMPARE(box()->selStart(), int(text.size()) - 8 + 2 + 1);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
    }

    void acrossALongLine()
    {
        const QString body = longLineBody(60000);
        const QString text = QStringLiteral("<section>") + body + QStringLiteral("</section>");
        f.setEditor(text, 3);
        QVERIFY(!box()->rowStarts().isEmpty());
        f.trigger(QStringLiteral("Partner_Tag"));
        // The closing tag has 10 characters; two pass the "</" and two are the offset of the
        // caret, which stood at 3 in a name starting at 1.
        QCOMPARE(box()->selStart(), int(text.size()) - 10 + 2 + 2);
        auto *view = testsupport::view(*box());
        // Being on the right line is not enough when the line fills many rows: the caret itself
        // has to be within the visible part.
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
        f.trigger(QStringLiteral("Partner_Tag"));
        QCOMPARE(box()->selStart(), 3);
    }
};

// The four classes have Q_OBJECT and are declared in this .cpp, so their moc output is included
// below them.
TAGLOOM_TEST(PartnerMarkTest)
TAGLOOM_TEST(AutoCloseTest)
TAGLOOM_TEST(AutoCloseSettingTest)
TAGLOOM_TEST(PartnerJumpTest)
#include "tst_partnermark.moc"
