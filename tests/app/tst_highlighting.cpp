/*
 * Checks the editor's HTML colouring and tag marking in a running program window: switched in the
 * options dialog, stored as off, and with stored editor colours. Each test starts the program
 * itself through the fixture f, after writing the ini if it needs one, then loads the page and
 * lets pending events run before it looks. Results are read as per-line formats and, in the first
 * test, as painted pixels too.
 */
#include "app/mainwindow.h"
#include "app/options.h"
#include "editor/htmlcolours.h"
#include "platform/textbox.h"
#include "pixels.h"
#include "testmain.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

namespace {

const QString kPage = QStringLiteral("<html>\n<body bgcolor=\"white\">\n<!-- note -->\n<p>日本語の文章 &amp; text</p>\n"
                                     "</body>\n</html>");

// How many pixels of the editor's viewport are near the colour.
int pixelsNear(platform::TextBox *editor, const QColor &colour)
{
    return testsupport::pixelsNear(editor->findChild<QPlainTextEdit *>()->viewport()->grab().toImage(), colour);
}

bool anyLineColoured(platform::TextBox *editor)
{
    for (int line = 0; line < editor->lineCount(); ++line)
        if (!editor->lineColours(line).isEmpty())
            return true;
    return false;
}

} // namespace

class HighlightingOptionTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // The tests call f.start() themselves, so that two of them can write the ini first.
    HighlightingOptionTest() : WindowTest(Frame::ByTest) {}

private slots:
    // On from the first start; the check box turns it off and on, and set.ini keeps it.
    void onByDefaultAndSwitchedInTheOptions()
    {
        app::Main *m = f.start();
        QCheckBox *check = m->options()->check(16);
        QVERIFY(check->isChecked());
        QCOMPARE(check->text(), QStringLiteral("HTML を色分けする"));
        f.setEditor(kPage);
        QCoreApplication::processEvents();
        platform::TextBox *e = f.editor();
        QVERIFY(anyLineColoured(e));
        // Taken from the palette for the editor's present colours, so the pixel checks hold no
        // fixed colour.
        const QColor tag = editor::HtmlPalette::forEditor(e->backColor(), e->foreColor()).of(editor::TokenKind::TagName);
        QTRY_VERIFY(pixelsNear(e, tag) > 20);
        QVERIFY(pixelsNear(e, e->foreColor()) > 20);
        e->grab().save(testsupport::picturePath(QStringLiteral("highlighting.png")));
        // The partner tag is marked with it, and goes with it.
        const auto caretInBody = [&] {
            // Two characters into "<body", between the b and the o, so the caret is inside the tag
            // name.
            e->setSelStart(e->lineStart(1) + 2);
            // Gives marking time to happen; without the wait, the later check for no spans could
            // pass merely by looking too early.
            QTest::qWait(300);
        };
        caretInBody();
        QTRY_COMPARE(e->markedSpans().size(), 2);

        f.trigger("Sub_Option");
        check->setChecked(false);
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "Highlight"), QStringLiteral("0"));
        QVERIFY(!anyLineColoured(e));
        // The formats are gone at once, but the repaint may come later, so the pixel count is
        // retried until it reaches 0.
        QTRY_COMPARE(pixelsNear(e, tag), 0);
        QVERIFY(e->markedSpans().isEmpty());
        // The check above shows that the old marks went; this one shows that no new ones come.
        caretInBody();
        QVERIFY(e->markedSpans().isEmpty());
        // Typing with it off colours nothing.
        f.typeText(QStringLiteral("<b>x</b>"));
        QVERIFY(!anyLineColoured(e));

        check->setChecked(true);
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "Highlight"), QStringLiteral("1"));
        QVERIFY(anyLineColoured(e));
        caretInBody();
        QTRY_COMPARE(e->markedSpans().size(), 2);
        m->options()->SSTab1->setCurrentIndex(3);
        m->options()->grab().save(testsupport::picturePath(QStringLiteral("options-display.png")));
    }

    // Stored off, the program starts without colours, in a document window opened later too.
    void storedOffStaysOff()
    {
        f.writeIni(QStringLiteral("[Option]\nHighlight=0\n"));
        app::Main *m = f.start();
        QVERIFY(!m->options()->check(16)->isChecked());
        f.setEditor(kPage);
        QCoreApplication::processEvents();
        QVERIFY(!anyLineColoured(f.editor()));
        // Stronger than finding no colours: no colourer is attached at all.
        QVERIFY(!f.editor()->lineColourer());
    }

    // The colours follow the editor's: on a black background the dark set, readable there.
    void coloursFollowTheEditorsColours()
    {
        f.writeIni(QStringLiteral("[Option]\nBackColor=1\nColorValueB=0\nFontColor=1\nColorValueF=16777215\n"));
        f.start();
        platform::TextBox *e = f.editor();
        // The contrast below is measured against black, so the stored background must have taken
        // effect first.
        QCOMPARE(e->backColor(), QColor(Qt::black));
        f.setEditor(kPage);
        QCoreApplication::processEvents();
        const QList<QTextLayout::FormatRange> colours = e->lineColours(0);
        QVERIFY(!colours.isEmpty());
        for (const QTextLayout::FormatRange &r : colours)
            QVERIFY2(editor::contrastRatio(r.format.foreground().color(), Qt::black) >= 3.0,
                     qPrintable(r.format.foreground().color().name()));
    }
};

TAGLOOM_TEST(HighlightingOptionTest)
#include "tst_highlighting.moc"
