/*
 * Checks that a text box with an HTML line colourer shows the lines in sight in the colours that a
 * fresh run of the tokenizer over the whole text would give them. A test calls start, which shows
 * a new box, installs the colourer and sets the text; it then edits, scrolls or composes, lets the
 * event loop run and calls verifyShownColours. That helper puts expectedColours, straight from the
 * tokenizer, beside shownColours, read back from the box. After a long jump, waitUntilCaughtUp has
 * to come first, as the colours there are worked out in the background. The tokenizer is the
 * yardstick, so the comparison tests how the box follows changes and takes the token kinds as
 * given.
 */
#include "editor/htmlcolours.h"
#include "platform/codec.h"
#include "platform/linecolours.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "pixels.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using editor::HtmlColourer;
using editor::HtmlPalette;
using editor::TokenKind;
using platform::TextBox;

namespace {

// A stretch of one line in one colour, with start counted from the beginning of that line. The
// defaulted comparison lets two whole lists be compared with ==, so both sides have to cut their
// stretches by the same rule.
struct Colour {
    int start = 0;
    int length = 0;
    QRgb rgb = 0;
    bool operator==(const Colour &) const = default;
};

// Used in failure messages: a stretch from 0, 3 long, in 0xFF0000FF comes out as "0+3:0000ff". The
// mask takes off the alpha byte, which would otherwise make the number eight digits long.
QString describe(const QList<Colour> &list)
{
    QStringList parts;
    for (const Colour &c : list)
        parts << QStringLiteral("%1+%2:%3").arg(c.start).arg(c.length).arg(c.rgb & 0xFFFFFF, 6, 16, QChar(u'0'));
    return parts.join(u' ');
}

// What each line of text is shown in when coloured from the start, each line in one piece.
QList<QList<Colour>> expectedColours(const QString &text, const HtmlPalette &palette)
{
    // The entry at index n belongs to line n. An empty text still gives one entry, an empty list,
    // because splitting an empty string yields one empty piece.
    QList<QList<Colour>> out;
    // Carries what is still open, such as a comment or a script, from the end of one line into the
    // next. It starts out default-built, which stands for the beginning of the text, so the lines
    // have to be taken in order.
    editor::LineState state;
    QString plain = text;
    // Without this, the split at \n would leave a \r at the end of each line of a CR LF text, and
    // the tokenizer would see a character more. The pieces are views into plain, so it must not
    // change while the loop runs.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QStringView line : QStringView(plain).split(u'\n')) {
        const editor::LineSpans spans = editor::tokenizeLine(line, state);
        state = spans.end;
        QList<Colour> colours;
        for (const editor::TokenSpan &s : spans.spans) {
            const QRgb rgb = palette.of(s.kind).rgb();
            // Joins a span to the one before when they touch and look the same, even if their
            // kinds differ: 0+1 and 1+4 in one colour become 0+5. A gap or another colour starts a
            // new stretch.
            if (!colours.isEmpty() && colours.last().start + colours.last().length == s.start && colours.last().rgb == rgb)
                colours.last().length += int(s.length);
            else
                colours.append({int(s.start), int(s.length), rgb});
        }
        out.append(colours);
    }
    return out;
}

// Reads the foreground colours the box reports for a line and joins touching stretches by the same
// rule as expectedColours. The two lists can then be compared directly, however finely the box has
// cut its ranges.
QList<Colour> shownColours(const TextBox &box, int line)
{
    QList<Colour> out;
    for (const QTextLayout::FormatRange &r : box.lineColours(line)) {
        const QRgb rgb = r.format.foreground().color().rgb();
        if (!out.isEmpty() && out.last().start + out.last().length == r.start && out.last().rgb == rgb)
            out.last().length += r.length;
        else
            out.append({r.start, r.length, rgb});
    }
    return out;
}

// The model lines the view shows now, first and last.
std::pair<int, int> linesInSight(const TextBox &box)
{
    QPlainTextEdit *v = testsupport::view(box);
    const auto lineAt = [&](QPoint p) {
        // A position in the view's document is not taken to be an offset in the model, since a
        // long line can be shown in several rows. The block's start is translated first, and the
        // model is then asked for the line.
        const QTextBlock b = v->cursorForPosition(p).block();
        return box.lineColumn(testsupport::toModelOffset(box, b.position())).line;
    };
    // One pixel in from the top edge and one up from the last pixel row, so both points lie inside
    // the viewport.
    return {lineAt(QPoint(1, 1)), lineAt(QPoint(1, v->viewport()->height() - 2))};
}

// Every line in sight is shown in the colours a fresh colouring of the whole text gives it.
void verifyShownColours(const TextBox &box)
{
    // The palette is built from the box's present colours in the same way as in start. If the two
    // were made differently, the comparison would fail on colours even with the right token kinds.
    const QList<QList<Colour>> expected =
        expectedColours(box.text(), HtmlPalette::forEditor(box.backColor(), box.foreColor()));
    const auto [first, last] = linesInSight(box);
    // With the ends the wrong way round the loop would compare nothing and the check would pass.
    // The bound on expected.size() in the loop keeps the index inside the list.
    QVERIFY(first <= last);
    for (int line = first; line <= last && line < expected.size(); ++line) {
        const QList<Colour> shown = shownColours(box, line);
        QVERIFY2(shown == expected[line], qPrintable(QStringLiteral("line %1 \"%2\": shown %3, expected %4")
                                                         .arg(line)
                                                         .arg(box.lineText(line).left(80), describe(shown),
                                                              describe(expected[line]))));
    }
}

// Waits up to 20 seconds for the background colouring, running the event loop meanwhile, then lets
// events still queued be handled before the caller looks at the result.
void waitUntilCaughtUp(const TextBox &box)
{
    QTRY_VERIFY_WITH_TIMEOUT(!box.isColouringBehind(), 20000);
    QCoreApplication::processEvents();
}

// Tests address these lines by number, counted from 0: the style element opens on 3, the script on
// 7, and the comment opened on 13 closes on 16. Adding or removing a line means changing those
// numbers in the tests. Several constructs run over line ends on purpose, so that a line's colours
// depend on the lines before it.
const QString kPage = QStringLiteral(
    "<!DOCTYPE html>\n"
    "<html lang=\"ja\">\n"
    "<head><title>見本 &amp; テスト</title>\n"
    "<style>\n"
    "body { color: #333; } /* a\n"
    "comment */ p { margin: 0 }\n"
    "</style>\n"
    "<script>\n"
    "var s = \"</script>\"; // not the end\n"
    "function f(x) { return x < 1 ? 'a' : 2; }\n"
    "</script>\n"
    "</head>\n"
    "<body>\n"
    "<!-- opened here\n"
    "one\n"
    "two\n"
    "closed --> <p class=intro id='a'>1 < 2 &#x1F600; &nbsp</p>\n"
    "<br><img src=\"a.png\" alt=x>\n"
    "</body>\n"
    "</html>");

} // namespace

class HtmlColoursTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextBox> box;

    // The box is shown and exposed before it gets its text, because colouring goes by what is in
    // sight. The colourer goes in before the text, so setText runs with colouring on. By default a
    // QVERIFY that fails here leaves this function alone, not the calling test.
    void start(const QString &text, QSize size = QSize(600, 400))
    {
        box = std::make_unique<TextBox>();
        box->resize(size);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        box->setLineColourer(std::make_shared<HtmlColourer>(HtmlPalette::forEditor(box->backColor(), box->foreColor())));
        box->setText(text);
        QCoreApplication::processEvents();
    }

private slots:
    // Runs before each test function and each data row. The setting is static, so it holds for the
    // boxes made afterwards and not for a single one.
    void init() { TextBox::setCheckingRows(true); }
    void cleanup() { box.reset(); }

    void palette_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("white, black text") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("black, white text") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("navy, yellow text") << QColor(0, 0, 0x60) << QColor(Qt::yellow);
        QTest::newRow("pale yellow, black text") << QColor(0xFF, 0xFF, 0xC0) << QColor(Qt::black);
        QTest::newRow("mid grey, black text") << QColor(0x80, 0x80, 0x80) << QColor(Qt::black);
        QTest::newRow("dark green, white text") << QColor(0, 0x40, 0) << QColor(Qt::white);
        QTest::newRow("blue, white text") << QColor(0x20, 0x40, 0xC0) << QColor(Qt::white);
    }

    // Every kind reads on the background as well as the chosen text colour does, up to the
    // contrast asked of large text, and the markup stands out from the text.
    void palette()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        const HtmlPalette p = HtmlPalette::forEditor(background, text);
        // The bar is 3, or the contrast of the text itself where that is lower: text at 5 asks 3
        // of every kind, text at 2 would ask 2. The 0.01 below allows for rounding to whole colour
        // steps.
        const double wanted = std::min(3.0, editor::contrastRatio(text, background));
        for (size_t k = 0; k < p.colours.size(); ++k)
            QVERIFY2(editor::contrastRatio(p.colours[k], background) >= wanted - 0.01,
                     qPrintable(QStringLiteral("kind %1: %2 on %3").arg(k).arg(p.colours[k].name(), background.name())));
        // Markup is required to differ from the text colour where the contrast is above 6. Below
        // that there may be little room for a second readable colour, so the demand is dropped.
        if (editor::contrastRatio(text, background) > 6)
            QVERIFY(p.of(TokenKind::TagName) != text);
        QVERIFY(p.of(TokenKind::TagName) != p.of(TokenKind::AttributeValue));
        QVERIFY(p.of(TokenKind::Comment) != p.of(TokenKind::TagName));
    }

    void shownAsAWholeTextWouldBe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a page") << kPage;
        QTest::newRow("CR LF") << QString(kPage).replace(u'\n', QStringLiteral("\r\n"));
        QTest::newRow("comment closed three lines on") << QStringLiteral("<p>a<!-- b\nc\nd\n--> <b>e</b>\n<i>f</i>");
        QTest::newRow("end tag in a script string")
            << QStringLiteral("<script>\nx = '</script>';\n</script><b>after</b>");
        QTest::newRow("unquoted attributes") << QStringLiteral("<td width=50 align=center nowrap>x</td>");
        QTest::newRow("less-than in text") << QStringLiteral("a < b and c<d\n<p>e</p>");
        QTest::newRow("unclosed tag over lines") << QStringLiteral("<img\nsrc=\"a\nb\"\nalt=c>\ntext");
        QTest::newRow("empty lines") << QStringLiteral("\n\n<p>\n\n</p>\n");
    }

    void shownAsAWholeTextWouldBe()
    {
        QFETCH(QString, text);
        start(text);
        verifyShownColours(*box);
        // Guards against two empty lists passing as equal. The exceptions are the rows whose first
        // line is blank or begins with plain text, "empty lines" and "less-than in text".
        QVERIFY(!shownColours(*box, 0).isEmpty() || text.startsWith(u'\n') || text.startsWith(u'a'));
    }

    // Every way text can change leaves the lines in sight as a fresh colouring would show them,
    // the lines after the change included.
    void afterEveryKindOfChange_data()
    {
        // The names are matched as strings in afterEveryKindOfChange, so a new row needs a branch
        // there with exactly the same text. Without one, the page would be checked unchanged.
        QTest::addColumn<QString>("how");
        for (const char *how : {"type a comment opener", "type and close a comment", "type a line end in a tag",
                                "backspace joins lines", "paste", "replace the selection", "set the text",
                                "undo's replacement", "joined change", "input method commit",
                                "composition cancelled", "select all and type"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void afterEveryKindOfChange()
    {
        QFETCH(QString, how);
        start(kPage);
        QPlainTextEdit *v = testsupport::view(*box);
        v->setFocus();
        const int line13 = box->lineStart(13);
        // Places the caret and lets the box settle before any key is sent, so that typing lands at
        // the new place.
        const auto putCaret = [&](int offset) {
            box->setSelStart(offset);
            QCoreApplication::processEvents();
        };
        if (how == u"type a comment opener") {
            putCaret(box->lineStart(2));
            QTest::keyClicks(v, QStringLiteral("<!--"));
        } else if (how == u"type and close a comment") {
            putCaret(box->lineStart(2));
            QTest::keyClicks(v, QStringLiteral("<!--"));
            putCaret(box->lineStart(5));
            QTest::keyClicks(v, QStringLiteral("-->"));
        } else if (how == u"type a line end in a tag") {
            putCaret(box->lineStart(16) + 20);
            QTest::keyClick(v, Qt::Key_Return);
        } else if (how == u"backspace joins lines") {
            putCaret(line13);
            QTest::keyClick(v, Qt::Key_Backspace);
            putCaret(box->lineStart(3));
            QTest::keyClick(v, Qt::Key_Backspace);
        } else if (how == u"paste") {
            // The pasted script has no end tag, so lines below the paste, though not touched
            // themselves, have to be coloured as script.
            QApplication::clipboard()->setText(QStringLiteral("<script>\nvar a = 1;\n"));
            putCaret(box->lineStart(1));
            QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
        } else if (how == u"replace the selection") {
            putCaret(box->lineStart(7));
            box->setSelLength(box->lineStart(11) - box->lineStart(7));
            box->replaceSelection(QStringLiteral("<style>\np { color: red }\n"));
        } else if (how == u"set the text") {
            box->setText(QStringLiteral("<p>new</p>\n<!-- a\nb -->\n<b>x</b>"));
        } else if (how == u"undo's replacement") {
            box->replacePlain(platform::PlainPosition(box->plainRange(platform::PlainPosition(0), 200).indexOf(u"<head>")),
                              6, QStringLiteral("<!--"));
        } else if (how == u"joined change") {
            box->beginJoinedChange();
            putCaret(box->lineStart(3));
            box->replaceSelection(QStringLiteral("<table>\n<tr><td>a</td>"));
            box->replaceSelection(QStringLiteral("<td>\"b</td></tr>\n"));
            box->endJoinedChange();
        } else if (how == u"input method commit") {
            putCaret(box->lineStart(2));
            QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
            QCoreApplication::sendEvent(v, &preedit);
            QCoreApplication::processEvents();
            // Makes sure a composition was really under way, so that the commit tests the way out
            // of one and is not just a plain insertion.
            QVERIFY(box->isComposing());
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("<!--日本語"));
            QCoreApplication::sendEvent(v, &commit);
        } else if (how == u"composition cancelled") {
            putCaret(box->lineStart(16) + 3);
            QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
            QCoreApplication::sendEvent(v, &preedit);
            QCoreApplication::processEvents();
            // An event with neither preedit nor commit text ends the composition and inserts
            // nothing, so the line has to get its former colours back.
            QInputMethodEvent cancel;
            QCoreApplication::sendEvent(v, &cancel);
        } else if (how == u"select all and type") {
            QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
            // The first key replaces the whole page and the others follow one at a time, so the
            // colouring passes through half-written tags before the final line stands.
            QTest::keyClicks(v, QStringLiteral("<b x=\"1\">&lt;</b>"));
        }
        QCoreApplication::processEvents();
        QVERIFY(!box->isComposing());
        verifyShownColours(*box);
    }

    // While composing, the line is the input method's; the colours come back with the commit.
    void compositionKeepsItsOwnLook()
    {
        start(kPage);
        QPlainTextEdit *v = testsupport::view(*box);
        v->setFocus();
        box->setSelStart(box->lineStart(16) + 3);
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        QInputMethodEvent preedit(QStringLiteral("にほ"), {{QInputMethodEvent::TextFormat, 0, 2, underline}});
        QCoreApplication::sendEvent(v, &preedit);
        // Gives a pending recolouring the chance to run before the formats are read. The test then
        // shows that it did not write over the underline, which lies in the same list of the
        // block's layout.
        QCoreApplication::processEvents();
        const QTextBlock block = v->textCursor().block();
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        QVERIFY(std::any_of(formats.cbegin(), formats.cend(), [](const QTextLayout::FormatRange &r) {
            return r.format.underlineStyle() == QTextCharFormat::SingleUnderline;
        }));
        QVERIFY(box->lineColours(16).isEmpty());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QCoreApplication::sendEvent(v, &commit);
        QCoreApplication::processEvents();
        QVERIFY(!box->lineColours(16).isEmpty());
        verifyShownColours(*box);
    }

    // A line shown in rows is coloured as one line: a name parted between two rows is one name,
    // and a script opened in one row goes on in the next.
    void longLineInRows()
    {
        // Nothing a row could end after near the row's end: the rows part names and words.
        const QString name = QStringLiteral("a").repeated(600);
        // 14,162 characters in one line. The long runs lie in an attribute value, a tag name,
        // plain text, a script string, a script comment and an HTML comment, so that row ends can
        // fall inside different kinds of token.
        const QString line = QStringLiteral("<p title=\"") + QStringLiteral("v").repeated(2500) + QStringLiteral("\">")
            + QStringLiteral("q").repeated(300) + QStringLiteral("<") + name + QStringLiteral(" b=1>")
            + QStringLiteral("w").repeated(900) + QStringLiteral("<script>")
            + QStringLiteral("x;").repeated(400) + QStringLiteral("'") + QStringLiteral("s").repeated(2500)
            + QStringLiteral("'; y=1;//") + QStringLiteral("c").repeated(2500) + QStringLiteral("</script><!--")
            + QStringLiteral("c").repeated(4000) + QStringLiteral("--><b>end</b>");
        start(line + QStringLiteral("\n<i>next</i>"), QSize(900, 1400));
        QVERIFY(box->rowStarts().size() >= 10);
        // Rows must not count as lines: however many the long line takes, the text has two lines.
        QCOMPARE(box->lineCount(), 2);
        verifyShownColours(*box);
        // Typing at the row boundaries keeps it so.
        QPlainTextEdit *v = testsupport::view(*box);
        v->setFocus();
        // Leaves out the first row, which starts where the line does, and takes the next four. A
        // typed quote can open or close a string, so it may change the colours of rows well past
        // the one it lands in.
        for (int at : box->rowStarts().mid(1, 4)) {
            box->setSelStart(at);
            QTest::keyClicks(v, QStringLiteral("\"z"));
            QCoreApplication::processEvents();
            verifyShownColours(*box);
        }
    }

    // Only the lines shown are coloured: loading a large text costs nothing more, and after a
    // jump to its end the colours there come right in the background.
    void largeTextColoursOnlyWhatIsShown()
    {
        QString text;
        // Gives 100 two-line comments among the table rows, at items 7, 1007 and so on. With the
        // script's three lines that makes 100,103 lines, and the middle and the end can only come
        // right if the state is carried there from above.
        for (int i = 0; i < 100000; ++i)
            text += i % 1000 == 7 ? QStringLiteral("<!-- a comment\nof two lines -->\n")
                                  : QStringLiteral("<tr><td class=\"c%1\">%1 &amp; more</td></tr>\n").arg(i);
        text += QStringLiteral("<script>\nvar last = 'x';\n</script>");
        start(text);
        const int shown = linesInSight(*box).second - linesInSight(*box).first + 1;
        QVERIFY(box->colouredRowCount() > 0);
        QVERIFY2(box->colouredRowCount() <= shown + 5, qPrintable(QString::number(box->colouredRowCount())));
        QScrollBar *bar = testsupport::view(*box)->verticalScrollBar();
        bar->setValue(bar->maximum());
        waitUntilCaughtUp(*box);
        verifyShownColours(*box);
        bar->setValue(bar->maximum() / 2);
        waitUntilCaughtUp(*box);
        verifyShownColours(*box);
        // Three places have been in sight by now, the top, the end and the middle, each allowed
        // the shown lines and five more. A box that coloured all it passed on the way would go far
        // beyond that.
        QVERIFY2(box->colouredRowCount() <= 3 * shown + 15, qPrintable(QString::number(box->colouredRowCount())));
        // An edit at the top reaches what is shown further down.
        box->setSelStart(0);
        box->replaceSelection(QStringLiteral("<!--"));
        bar->setValue(bar->maximum() / 2);
        waitUntilCaughtUp(*box);
        verifyShownColours(*box);
    }

    // Reading through a large text page by page keeps the colours of the lines near sight only.
    void coloursFarFromSightAreDropped()
    {
        // A static setting, made small so that 150 pages are enough to pass it: at four lines a
        // page, 600 lines would have been coloured, against the 520 allowed below.
        platform::LineColours::setKeptLines(400, 60);
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("<li class=\"x\">%1</li>\n").arg(i);
        start(text);
        QScrollBar *bar = testsupport::view(*box)->verticalScrollBar();
        for (int page = 0; page < 150; ++page) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCoreApplication::processEvents();
        }
        waitUntilCaughtUp(*box);
        // Put back before the checks, because a failing check returns at once and would leave the
        // small limits in force for later tests.
        platform::LineColours::setKeptLines(20000, 4000);
        QVERIFY2(box->colouredRowCount() <= 400 + 2 * 60, qPrintable(QString::number(box->colouredRowCount())));
        verifyShownColours(*box);
        // Back at the top the colours come again.
        bar->setValue(0);
        // The top is checked after one round of events, without waiting for the background work.
        QCoreApplication::processEvents();
        verifyShownColours(*box);
        QVERIFY(!box->lineColours(0).isEmpty());
    }

    // Off takes every colour away and leaves the byte marks; on again brings the colours back,
    // with the byte marks on top.
    void offSwitchAndByteMarks()
    {
        // The marker is a code point, turned into a string by way of UCS-4 so that one beyond 16
        // bits would also come out whole. It goes into an attribute value, where a token colour
        // and the byte mark cover the same character.
        const QString marker = QString::fromUcs4(std::u32string{char32_t(platform::byteMarker(0x81))}.data(), 1);
        start(QStringLiteral("<p class=\"a%1b\">x</p>\n<b>y</b>").arg(marker));
        box->markUndecodedBytes();
        QCoreApplication::processEvents();
        const auto markFormats = [&] {
            const QTextBlock b = testsupport::doc(*box)->begin();
            int n = 0;
            // The layout's list holds the token colours as well, so the marks are told apart by
            // their red background.
            for (const QTextLayout::FormatRange &r : b.layout()->formats())
                n += r.format.background().color() == QColor(0xD0, 0x10, 0x10) ? 1 : 0;
            return n;
        };
        QCOMPARE(markFormats(), 1);
        QVERIFY(!box->lineColours(0).isEmpty());
        // The mark is on top: it comes after the colours.
        const QList<QTextLayout::FormatRange> formats = testsupport::doc(*box)->begin().layout()->formats();
        QCOMPARE(formats.last().format.background().color(), QColor(0xD0, 0x10, 0x10));

        // A null colourer switches colouring off. Both lines must lose their colours at once,
        // while the mark, which does not come from the colourer, stays.
        box->setLineColourer(nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(box->colouredRowCount(), 0);
        QVERIFY(box->lineColours(0).isEmpty());
        QVERIFY(box->lineColours(1).isEmpty());
        QCOMPARE(markFormats(), 1);
        // Edits with colouring off colour nothing.
        box->setSelStart(box->textLength());
        box->replaceSelection(QStringLiteral("\n<i>z</i>"));
        QCoreApplication::processEvents();
        QCOMPARE(box->colouredRowCount(), 0);

        // The line added while colouring was off has never been coloured, so this also checks that
        // switching on starts from the present text.
        box->setLineColourer(std::make_shared<HtmlColourer>(HtmlPalette::forEditor(box->backColor(), box->foreColor())));
        QCoreApplication::processEvents();
        QCOMPARE(markFormats(), 1);
        verifyShownColours(*box);
    }

    // The pixels show it: a tag is drawn in another colour than the text beside it.
    void tagPixelsDifferFromText()
    {
        start(QStringLiteral("<b>日本語日本語日本語</b>"));
        // Looks at what is really painted, where the other tests read the formats. The strip
        // examined is 300 by 30 pixels at the top left, where the single line stands.
        const QImage shot = testsupport::view(*box)->viewport()->grab().toImage();
        const QColor tag = HtmlPalette::forEditor(box->backColor(), box->foreColor()).of(TokenKind::TagName);
        const QRect line(0, 0, 300, 30);
        const int tagPixels = testsupport::pixelsNear(shot, tag, 60, line);
        const int textPixels = testsupport::pixelsNear(shot, box->foreColor(), 60, line);
        // Both counts are needed: the first shows that the tag has its own colour, the second that
        // the text beside it has kept the ordinary one.
        QVERIFY2(tagPixels > 10 && textPixels > 10, qPrintable(QStringLiteral("%1 %2").arg(tagPixels).arg(textPixels)));
    }
};

TAGLOOM_TEST(HtmlColoursTest)
#include "tst_htmlcolours.moc"
