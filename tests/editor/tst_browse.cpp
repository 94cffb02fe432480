/*
 * Drives the editor window of a running application through key presses, menu commands and input
 * events, and compares the resulting text, caret, line counters, clipboard and window geometry
 * with fixed expectations. The slots reach everything through the main object that afterStart
 * stores. Options such as AddBrOnEnter and the six key flags live in its ProgramState, so a slot
 * sets them before it presses the key they affect. Lines end in CR LF, and caret positions count
 * both characters. A slot ending in _data supplies the rows that Qt Test feeds to the slot of the
 * same name.
 */
#include "editor/browse.h"
#include "markup/tool.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

class BrowseTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // The slots depend on a new frame for each test: undoRedoEnabledByTheFirstChange expects Undo
    // and Redo to be disabled at its start, and others type into a text they take to be empty. A
    // shared frame would carry over text, option flags and undo history.
    BrowseTest() : WindowTest(Frame::PerTest) {}

private:
    // Null until afterStart runs. It is borrowed, so nothing here deletes it.
    app::Main *m = nullptr;

    // Switches all six Ctrl+letter options together. The tests therefore show what a key does with
    // the options on or off, not that each key obeys its own flag alone.
    void setFlags(bool on)
    {
        app::ProgramState &s = m->state();
        s.KeyBEnabled = s.KeyIEnabled = s.KeyUEnabled = s.KeyPEnabled = s.KeyAEnabled = s.KeyTEnabled = on;
    }

    void afterStart() override { m = f.main(); }

private slots:
    void windowAsDesigned()
    {
        editor::Browse *b = m->browse();
        QCOMPARE(b->windowTitle(), QStringLiteral("ブラウザ"));
        // The ideographic blanks (U+3000) on both sides are part of the caption.
        QCOMPARE(b->SSTab1->tabText(0), QStringLiteral("\u3000編集\u3000"));
        QCOMPARE(b->SSTab1->tabText(1), QStringLiteral("ブラウザ"));
        QCOMPARE(b->SSTab1->currentIndex(), 0);
        QCOMPARE(b->Command1->text(), QStringLiteral("更新"));
        QCOMPARE(b->Command1->toolTip(), QStringLiteral("更新をします"));
        QCOMPARE(b->Command2->text(), QStringLiteral("ブラウザ"));
        // The window flags belong to the enclosing window that is looked up by name, not to the
        // Browse widget inside it.
        QVERIFY(!(m->windows().window("Browse")->windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(testsupport::view(*b->Text1)->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(b->Text1->font().families().constFirst(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(b->Text1->font().pointSizeF(), 9.75);
    }

    // The A row expects an empty href, so the opening text there is a whole tag with its attribute
    // and not just a bracketed letter.
    void ctrlKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::newRow("B") << int(Qt::Key_B) << "<B>" << "</B>";
        QTest::newRow("I") << int(Qt::Key_I) << "<I>" << "</I>";
        QTest::newRow("U") << int(Qt::Key_U) << "<U>" << "</U>";
        QTest::newRow("P") << int(Qt::Key_P) << "<P>" << "</P>";
        QTest::newRow("A") << int(Qt::Key_A) << "<A href=\"\">" << "</A>";
        QTest::newRow("T") << int(Qt::Key_T) << "<TABLE>" << "</TABLE>";
    }
    // For B the selected "text" becomes "<B>text</B>", which is 11 characters, so the caret must
    // stand at 11 with nothing selected.
    void ctrlKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, open);
        QFETCH(QString, close);
        const QString wrapped = open + QStringLiteral("text") + close;
        // Flag on: selected and empty selections are wrapped, caret after the closing text.
        setFlags(true);
        f.setEditor(QStringLiteral("text"), 0, 4);
        f.pressKey(Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(f.editorText(), wrapped);
        QCOMPARE(f.editor()->selStart(), int(wrapped.size()));
        QCOMPARE(f.editor()->selLength(), 0);
        // With an empty text there is nothing to wrap, and the two tags must end up side by side.
        f.setEditor(QString());
        f.pressKey(Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(f.editorText(), open + close);
        // Shift or Alt held: nothing is inserted, whatever the flags.
        for (Qt::KeyboardModifiers extra : {Qt::ShiftModifier, Qt::AltModifier}) {
            // The text is set again for each modifier, so the word is selected afresh and a
            // failure with Shift cannot spoil the check with Alt.
            f.setEditor(QStringLiteral("text"), 0, 4);
            f.pressKey(Qt::Key(key), Qt::ControlModifier | extra);
            QCOMPARE(f.editorText(), QStringLiteral("text"));
        }
        // Flag off: the text area keeps its own behaviour, no markup.
        setFlags(false);
        // Nothing is selected here, so a key that cuts or replaces the selection by default has
        // nothing to remove, and the text must come through unchanged.
        f.setEditor(QStringLiteral("text"), 0, 0);
        f.pressKey(Qt::Key(key), Qt::ControlModifier);
        QVERIFY(!f.editorText().contains(QLatin1Char('<')));
        QCOMPARE(f.editorText(), QStringLiteral("text"));
    }

    // Completes the A row of ctrlKeys, which compares only the text. The caret starts at 1 with no
    // selection, so four selected characters can come only from the key.
    void ctrlAWithFlagOffSelectsAll()
    {
        setFlags(false);
        f.setEditor(QStringLiteral("here"), 1, 0);
        f.pressKey(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.editor()->selText(), QStringLiteral("here"));
    }

    void enterAndSpaceExtras()
    {
        m->state().AddBrOnEnter = true;
        f.setEditor(QStringLiteral("abc"), 0, 3);
        f.pressKey(Qt::Key_Return);
        // The selection stays; "<BR>" follows it, then the line break.
        QCOMPARE(f.editorText(), QStringLiteral("abc<BR>\r\n"));
        // Three letters, four characters of "<BR>" and two of CR LF put the caret at 9.
        QCOMPARE(f.editor()->selStart(), 9);
        // The caret is still behind the first line break, so with the option off the second Enter
        // adds a bare CR LF there.
        m->state().AddBrOnEnter = false;
        f.pressKey(Qt::Key_Return);
        QCOMPARE(f.editorText(), QStringLiteral("abc<BR>\r\n\r\n"));

        m->state().AddNbspOnSpace = true;
        f.setEditor(QStringLiteral("a"), 1, 0);
        f.typeText(QStringLiteral(" "));
        // The entity goes in ahead of the typed blank and does not replace it.
        QCOMPARE(f.editorText(), QStringLiteral("a&nbsp; "));
    }

    // The extra text and the typed character must be separate undo steps, with the typed character
    // undone first. Merging them into one step would make the first Undo jump straight back to
    // "x".
    void enterAndSpaceExtrasAreTwoUndoSteps()
    {
        m->state().AddBrOnEnter = true;
        f.typeText(QStringLiteral("x"));
        f.pressKey(Qt::Key_Return);
        QCOMPARE(f.editorText(), QStringLiteral("x<BR>\r\n"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("x<BR>"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("x"));
        m->state().AddBrOnEnter = false;
        m->state().AddNbspOnSpace = true;
        // Both earlier steps have been undone, so the blank is typed into "x" and gives "x&nbsp;
        // ". One Undo removes only the blank.
        f.typeText(QStringLiteral(" "));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("x&nbsp;"));
    }

    // By default Qt's text edits answer Shift+Enter with a line separator (U+2028) that stays
    // within the same paragraph. The test demands a real CR LF and a line count of 2 instead.
    void shiftEnterIsAnOrdinaryLineEnd()
    {
        f.setEditor(QStringLiteral("ab"), 1, 0);
        f.pressKey(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(f.editorText(), QStringLiteral("a\r\nb"));
        QCOMPARE(f.editor()->lineCount(), 2);
    }

    // Enter with Shift, Ctrl or both ends the line as Enter does, <BR> option included.
    void everyEnterEndsTheLine_data()
    {
        // The column "after" is the text once the key was pressed, and "undone" is the text after
        // a single Undo. The keys and modifiers travel as int and are cast back in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("addBr");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("undone");
        const int ret = Qt::Key_Return, ent = Qt::Key_Enter;
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  keypad = Qt::KeypadModifier;
        QTest::newRow("Enter") << ret << none << false << 0 << "a\r\nbc" << 3 << "abc";
        QTest::newRow("Shift+Enter") << ret << shift << false << 0 << "a\r\nbc" << 3 << "abc";
        QTest::newRow("Ctrl+Enter") << ret << ctrl << false << 0 << "a\r\nbc" << 3 << "abc";
        QTest::newRow("Ctrl+Shift+Enter") << ret << (ctrl | shift) << false << 0 << "a\r\nbc" << 3 << "abc";
        QTest::newRow("keypad Enter") << ent << keypad << false << 0 << "a\r\nbc" << 3 << "abc";
        QTest::newRow("Ctrl+keypad Enter") << ent << (ctrl | keypad) << false << 0 << "a\r\nbc" << 3 << "abc";
        // Without the <BR> option the line break replaces the selected "b". The replacement is one
        // undo step, so a single Undo brings "abc" back.
        QTest::newRow("Ctrl+Enter over a selection") << ret << ctrl << false << 1 << "a\r\nc" << 3 << "abc";
        // The caret is at 1 + 4 + 2 = 7, and a single Undo takes away the line break but leaves
        // "<BR>".
        QTest::newRow("Enter, <BR>") << ret << none << true << 0 << "a<BR>\r\nbc" << 7 << "a<BR>bc";
        QTest::newRow("Shift+Enter, <BR>") << ret << shift << true << 0 << "a<BR>\r\nbc" << 7 << "a<BR>bc";
        QTest::newRow("Ctrl+Enter, <BR>") << ret << ctrl << true << 0 << "a<BR>\r\nbc" << 7 << "a<BR>bc";
        // With the option on the selected "b" survives, because "<BR>" is put after the selection
        // and the selection is dropped before the break goes in. The caret ends at 2 + 4 + 2 = 8.
        QTest::newRow("Ctrl+Enter, <BR> after a selection") << ret << ctrl << true << 1 << "ab<BR>\r\nc" << 8
                                                             << "ab<BR>c";
    }
    void everyEnterEndsTheLine()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, addBr);
        QFETCH(int, selLength);
        QFETCH(QString, after);
        QFETCH(int, caret);
        QFETCH(QString, undone);
        m->state().AddBrOnEnter = addBr;
        setFlags(true); // the Ctrl letters are not Enter
        f.setEditor(QStringLiteral("abc"), 1, selLength);
        f.pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.editorText(), after);
        QCOMPARE(f.editor()->selStart(), caret);
        QCOMPARE(f.editor()->selLength(), 0);
        QCOMPARE(f.editor()->lineCount(), 2);
        // The status panel must agree with the editor's own count, so the key has to pass through
        // the code that updates the counters.
        QCOMPARE(m->statusPanel(2)->text(), QStringLiteral("2行"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), undone);
        // "<BR>" is a step of its own, so only these rows need a second Undo to get back to the
        // start.
        if (addBr) {
            f.trigger("Undo");
            QCOMPARE(f.editorText(), QStringLiteral("abc"));
        }
    }

    // A composition leaves the counters as they are; its commit updates them once.
    void compositionUpdatesTheLineCountersOnItsCommit()
    {
        auto palette = [this] { return m->tool()->Label1->text(); };
        auto panel = [this] { return m->statusPanel(2)->text(); };
        // The five selected characters are CR, LF and "two". Replacing them joins the two lines,
        // so the commit has a visible effect on the counters.
        f.setEditor(QStringLiteral("one\r\ntwo"), 3, 5);
        QCOMPARE(panel(), QStringLiteral("2行"));
        // The spy is created after the text is set, so that change is not among the signals it
        // counts.
        QSignalSpy handled(m->browse(), &editor::Browse::lineCountChanged);
        for (const QString &preedit : {QStringLiteral("か"), QStringLiteral("かん")}) {
            // An event with preedit text and no commit string stands for a composition still in
            // progress.
            QInputMethodEvent event(preedit, {});
            QApplication::sendEvent(f.editor(), &event);
        }
        QCOMPARE(handled.count(), 0);
        QCOMPARE(panel(), QStringLiteral("2行"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("漢"));
        QApplication::sendEvent(f.editor(), &commit);
        QCOMPARE(f.editorText(), QStringLiteral("one漢"));
        // Exactly one signal is allowed, which also catches a commit that is handled twice.
        QCOMPARE(handled.count(), 1);
        QCOMPARE(panel(), QStringLiteral("1行"));
        QCOMPARE(palette(), QStringLiteral("文字行数：1"));
    }

    void lineCounters()
    {
        auto palette = [this] { return m->tool()->Label1->text(); };
        auto panel = [this] { return m->statusPanel(2)->text(); };
        // A text goes in first, so the empty string that follows is a real change and the counters
        // have to react to it.
        f.setEditor(QStringLiteral("x"));
        f.setEditor(QString());
        // The two counters differ for an empty text: the palette shows 0 lines of text, while the
        // status panel shows 1 line. For the other texts here that check both, they agree.
        QCOMPARE(palette(), QStringLiteral("文字行数：0"));
        QCOMPARE(panel(), QStringLiteral("1行"));
        f.setEditor(QStringLiteral("one\r\ntwo\r\nthree"));
        QCOMPARE(palette(), QStringLiteral("文字行数：3"));
        QCOMPARE(panel(), QStringLiteral("3行"));
        // The caret moves to the end, so Enter opens an empty fourth line, which both counters
        // include.
        f.editor()->setSelStart(f.editor()->textLength());
        f.pressKey(Qt::Key_Return);
        QCOMPARE(palette(), QStringLiteral("文字行数：4"));
        QCOMPARE(panel(), QStringLiteral("4行"));
        // A single blank counts as one line of text.
        f.setEditor(QStringLiteral(" "));
        QCOMPARE(palette(), QStringLiteral("文字行数：1"));
    }

    // The first change enables both commands, Redo included, although nothing has been undone yet.
    // They do not follow the depth of the undo history: the second Undo goes beyond the one typed
    // letter, and the command stays enabled.
    void undoRedoEnabledByTheFirstChange()
    {
        QVERIFY(!f.action("Undo")->isEnabled());
        QVERIFY(!f.action("Redo")->isEnabled());
        f.typeText(QStringLiteral("a"));
        QVERIFY(f.action("Undo")->isEnabled());
        QVERIFY(f.action("Redo")->isEnabled());
        f.trigger("Undo");
        f.trigger("Undo");
        QVERIFY(f.action("Undo")->isEnabled());
    }

    void functionKeys()
    {
        f.setEditor(QStringLiteral("line one\r\nline two"), 5, 0);
        f.pressKey(Qt::Key_F4);
        // F4 goes to the end of the text: 8 + 2 + 8 = 18, with the line break counted as two
        // characters.
        QCOMPARE(f.editor()->selStart(), 18);
        f.pressKey(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.editor()->selStart(), 0);
        // Two windows are moved away first, so the geometry checked below must come from F10 and
        // not from the start position.
        m->windows().window("Tool")->move(300, 200);
        m->windows().window("Browse")->move(10, 300);
        f.pressKey(Qt::Key_F10);
        QCOMPARE(m->windows().window("Tool")->geometry(), QRect(0, 0, 140, 430));
        // The windows tile: the bar starts at x = 140 where the palette ends, and the editor
        // starts at y = 165 where the bar ends.
        QCOMPARE(m->windows().window("HTMLBar")->geometry(), QRect(140, 0, 600, 165));
        QCOMPARE(m->windows().window("Browse")->geometry(), QRect(140, 165, 600, 290));
    }

    // Checks the layout arithmetic in twips. A width of 9000 gives a tab control of 8930, a text
    // area of 8680 and button positions of 4465 - 1335 = 3130 and 4465.
    void resizeAssignments()
    {
        editor::Browse *b = m->browse();
        b->resize(platform::twipsToPixels(9000), platform::twipsToPixels(6000));
        const editor::Browse::Layout l = b->layoutTwips();
        QCOMPARE(l.tabWidth, 9000 - 70);
        QCOMPARE(l.tabHeight, 6000 - 200);
        QCOMPARE(l.textWidth, l.tabWidth - 250);
        QCOMPARE(l.textHeight, l.tabHeight - 725);
        QCOMPARE(l.browserWidth, l.tabWidth - 250);
        QCOMPARE(l.browserHeight, l.tabHeight - 725);
        QCOMPARE(l.command1Left, l.tabWidth / 2 - 1335);
        QCOMPARE(l.command2Left, l.tabWidth / 2);
        // QRect::right() is the last column inside the rectangle, so 1 is added to show that the
        // buttons touch without gap or overlap.
        QCOMPARE(b->Command1->geometry().right() + 1, b->Command2->geometry().left());
    }

    void resizeTooSmallKeepsTheLastValidSizes()
    {
        editor::Browse *b = m->browse();
        b->resize(platform::twipsToPixels(3000), platform::twipsToPixels(3000));
        const editor::Browse::Layout before = b->layoutTwips();
        // A valid size has to be stored first, here 2680 twips of text width, so that the next
        // resize has something to keep.
        QCOMPARE(before.textWidth, 3000 - 70 - 250);
        // 210 x 900 twips inside: the tab control still fits, the text area and the browser do not.
        b->resize(platform::twipsToPixels(210), platform::twipsToPixels(900));
        // The inner sizes would be 140 - 250 = -110 and 700 - 725 = -25. Both are negative, so the
        // old values must stay.
        const editor::Browse::Layout l = b->layoutTwips();
        QCOMPARE(l.tabWidth, 140);
        QCOMPARE(l.tabHeight, 700);
        QCOMPARE(l.textWidth, before.textWidth);
        QCOMPARE(l.textHeight, before.textHeight);
        QCOMPARE(l.browserWidth, before.browserWidth);
        QCOMPARE(l.browserHeight, before.browserHeight);
        // The lefts are always assigned; a left may be negative.
        QCOMPARE(l.command1Left, 70 - 1335);
        QCOMPARE(l.command2Left, 70);
        // Smaller than 70 x 200 twips: the tab control keeps its size too.
        b->resize(4, 10);
        QCOMPARE(b->layoutTwips().tabWidth, 140);
        QCOMPARE(b->layoutTwips().tabHeight, 700);
    }

    void clipboardCommands()
    {
        QClipboard *cb = QApplication::clipboard();
        f.setEditor(QStringLiteral("xabcy"), 1, 3);
        f.pressKey(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QStringLiteral("xy"));
        QCOMPARE(f.editor()->selStart(), 1);
        QCOMPARE(cb->text(), QStringLiteral("abc"));

        // Nothing selected: cut and copy empty the clipboard.
        cb->setText(QStringLiteral("old"));
        f.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(cb->text(), QString());
        cb->setText(QStringLiteral("old"));
        f.trigger("Cut");
        QCOMPARE(cb->text(), QString());
        QCOMPARE(f.editorText(), QStringLiteral("xy"));

        // Paste keeps the selection and puts the text after it.
        f.setEditor(QStringLiteral("abc"), 0, 3);
        // The text is selected when the paste arrives, where a usual text field would replace it.
        cb->setText(QStringLiteral("XYZ"));
        f.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QStringLiteral("abcXYZ"));
        QCOMPARE(f.editor()->selStart(), 6);
        // Pasted line ends become line ends of the text.
        cb->setText(QStringLiteral("1\n2\r3"));
        f.trigger("Paste");
        QCOMPARE(f.editorText(), QStringLiteral("abcXYZ1\r\n2\r\n3"));

        // Del deletes the selection only.
        f.setEditor(QStringLiteral("word"), 2, 0);
        // With a bare caret between "wo" and "rd" the key must do nothing, where a usual text
        // field would delete the "r".
        f.pressKey(Qt::Key_Delete);
        QCOMPARE(f.editorText(), QStringLiteral("word"));
        f.setEditor(QStringLiteral("word"), 1, 2);
        f.pressKey(Qt::Key_Delete);
        QCOMPARE(f.editorText(), QStringLiteral("wd"));

        // Copy does not change the text.
        f.setEditor(QStringLiteral("copy me"), 0, 4);
        f.trigger("Copy");
        QCOMPARE(cb->text(), QStringLiteral("copy"));
        QCOMPARE(f.editorText(), QStringLiteral("copy me"));
        QVERIFY(f.editor()->hasFocus());
    }

    void pasteWithoutTextOnlySetsTheFocus()
    {
        QApplication::clipboard()->clear();
        f.setEditor(QStringLiteral("abc"), 0, 3);
        // The focus is taken away first, so finding it in the editor afterwards shows that Paste
        // moved it even with nothing to insert.
        m->tool()->setFocus();
        f.trigger("Paste");
        QCOMPARE(f.editorText(), QStringLiteral("abc"));
        QVERIFY(f.editor()->hasFocus());
    }

    void selectAllAndDate()
    {
        f.setEditor(QString());
        // Selecting all of an empty text selects nothing but must still give the editor the focus.
        f.trigger("All_Choice");
        QCOMPARE(f.editor()->selLength(), 0);
        QVERIFY(f.editor()->hasFocus());
        f.setEditor(QStringLiteral("one\r\ntwo"));
        f.trigger("All_Choice");
        QCOMPARE(f.editor()->selText(), QStringLiteral("one\r\ntwo"));

        // Single-digit values show the padding: month, day, minute and second get two digits,
        // while the hour stays "5".
        f.clock = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        // All 9 characters are selected, so the result also shows that the date is added after the
        // selection and does not replace it.
        f.setEditor(QStringLiteral("Updated: "), 0, 9);
        f.trigger("Date");
        QCOMPARE(f.editorText(), QStringLiteral("Updated: 2026/03/04 5:06:07"));
        QCOMPARE(f.editor()->selStart(), int(f.editorText().size()));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("Hiragana") << "Hiragana" << "ヒラガナ" << "ひらがな";
        QTest::newRow("Katakana") << "Katakana" << "ひらがな" << "ヒラガナ";
        QTest::newRow("Zenakaku") << "Zenakaku" << "ABC 123" << "ＡＢＣ　１２３";
        QTest::newRow("Hankaku") << "Hankaku" << "ＡＢＣ　１２３" << "ABC 123";
        // The joined and split marks change the length of the text, from two characters to one and
        // back, so these rows also test a replacement of a different size.
        QTest::newRow("Zenakaku joins the voiced mark") << "Zenakaku" << "ｶﾞ" << "ガ";
        QTest::newRow("Hankaku splits the voiced mark") << "Hankaku" << "ガ" << "ｶﾞ";
        QTest::newRow("Oomoji") << "Oomoji" << "Html" << "HTML";
        QTest::newRow("Komoji") << "Komoji" << "Html" << "html";
    }
    void conversions()
    {
        QFETCH(QString, item);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The brackets lie outside the selection. Zenakaku would widen them as well if it went
        // past the selected part.
        f.setEditor(QStringLiteral("[") + before + QStringLiteral("]"), 1, int(before.size()));
        m->tool()->setFocus();
        f.trigger(item);
        QCOMPARE(f.editorText(), QStringLiteral("[") + after + QStringLiteral("]"));
        // The focus is not moved by a conversion.
        QVERIFY(!f.editor()->hasFocus());
    }

    void closedAndReopenedWindowKeepsUndoWorking()
    {
        f.typeText(QStringLiteral("a"));
        // The answer must be ready before the window is closed, because closing it with changed
        // text asks whether to save.
        f.messageAnswers = {platform::MsgResult::No}; // do not save the changed text
        f.closeForm(QStringLiteral("Browse"));
        f.trigger("Browser");
        QVERIFY(m->browse());
        // The reopened window takes the same place that F10 gives it in functionKeys.
        QCOMPARE(m->windows().window("Browse")->geometry(), QRect(140, 165, 600, 290));
        QCOMPARE(f.editorText(), QString());
        f.typeText(QStringLiteral("bc"));
        f.trigger("Undo");
        // The two letters are separate undo steps, so one Undo leaves "b". It also shows that the
        // command now acts on the new editor, whose history starts empty.
        QCOMPARE(f.editorText(), QStringLiteral("b"));
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("bc"));
        // Commands act on the new window's editor.
        f.trigger("Bold");
        QCOMPARE(f.editorText(), QStringLiteral("bc<B></B>"));
    }
};

// A class with Q_OBJECT that is defined in a source file needs its moc output included after the
// class. Without the include below, the meta-object through which Qt Test finds the slots would be
// missing.
TAGLOOM_TEST(BrowseTest)
#include "tst_browse.moc"
