/*
 * Tests finding and replacing at two levels: the search and replace functions on plain strings and
 * on text boxes, and the Finder window working on the editor of the running frame. The function
 * tests fix the rules of folding, spans and offsets; the window tests then press the buttons and
 * compare the editor's text, its selection and the recorded messages. Offsets count a CR LF as two
 * characters and a break between the rows of a long line as none. One frame serves the whole
 * class, so each window test sets the editor's text it depends on.
 */
#include "platform/mdi.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"
#include "tools/finder.h"
#include "tools/textsearch.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using testsupport::AppFixture;

namespace {

// Find next ends with the first text, Replace and Replace All with the second. The tests compare
// the whole message, so a change of wording has to be made here too.
const QString kFindEnd = QStringLiteral("文書の検索が終わりました。");
const QString kReplaceEnd = QStringLiteral("文書の検索と置換が終わりました。");

tools::Finder *openFinder(AppFixture &f)
{
    // The window takes the editor's selection as its search text when it opens, so a test has to
    // set the editor before calling this.
    f.trigger("Find");
    return f.find<tools::Finder>(QStringLiteral("Finder"));
}

struct Selection {
    int start, length;
};

Selection selection(const AppFixture &f)
{
    return {f.editor()->selStart(), f.editor()->selLength()};
}

} // namespace

class FinderTest : public testsupport::WindowTest
{
    Q_OBJECT

    void beforeEach() override
    {
        // A window left open would carry its texts and ticks into the next row, and shownBy()
        // requires that none is open when it begins.
        f.closeForm(QStringLiteral("Finder"));
        f.messages.clear();
    }

private slots:
    // The folding rule of the text comparison, straight.
    void comparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("case") << "ABC" << "abc" << true;
        QTest::newRow("full-width letters") << "ＡＢＣ" << "abc" << true;
        QTest::newRow("full-width lower") << "ａｂｃ" << "ABC" << true;
        QTest::newRow("hiragana and katakana") << "あ" << "ア" << true;
        QTest::newRow("half-width kana") << "ｱ" << "あ" << true;
        // A half-width voiced kana is two characters, the kana and its mark, while the full-width
        // one is a single character. The comparison therefore cannot go character by character:
        // the pair has to equal ガ and が, yet differ from the plain カ.
        QTest::newRow("half-width voiced kana") << "ｶﾞ" << "ガ" << true;
        QTest::newRow("half-width voiced against hiragana") << "ｶﾞ" << "が" << true;
        QTest::newRow("semi-voiced") << "ﾊﾟ" << "ぱ" << true;
        QTest::newRow("voiced is not plain") << "ｶﾞ" << "カ" << false;
        QTest::newRow("digits") << "１２" << "12" << true;
        QTest::newRow("different letters") << "abc" << "abd" << false;
        QTest::newRow("different kana") << "あ" << "い" << false;
    }
    void comparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(tools::equalInComparison(a, b, false), equal);
        // With exact set nothing is folded, so the answer has to be that of QString's own
        // comparison for every row, whatever the equal column says.
        QCOMPARE(tools::equalInComparison(a, b, true), a == b);
    }

    // Occurrences are spans of the searched text, with their own length.
    void occurrences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("start"); // -1: none
        QTest::addColumn<int>("length");
        // In this text ABC begins at 2 and abc at 7. The search may begin at 7 and still find the
        // second, but from 8 only "bc" is left.
        QTest::newRow("plain") << "xxABCxxabc" << "abc" << 0 << false << 2 << 3;
        QTest::newRow("after the first") << "xxABCxxabc" << "abc" << 5 << false << 7 << 3;
        QTest::newRow("exact") << "xxABCxxabc" << "abc" << 0 << true << 7 << 3;
        QTest::newRow("from is inclusive") << "xxABCxxabc" << "abc" << 7 << false << 7 << 3;
        QTest::newRow("none after") << "xxABCxxabc" << "abc" << 8 << false << -1 << 0;
        QTest::newRow("beyond the end") << "abc" << "abc" << 4 << false << -1 << 0;
        QTest::newRow("empty needle") << "abc" << "" << 0 << false << -1 << 0;
        QTest::newRow("full-width in text") << "xＡＢＣ" << "abc" << 0 << false << 1 << 3;
        // The length is that of the text found, not of the needle: ガ has one character but covers
        // the two of ｶﾞ here. The next row is the reverse, a needle of two characters that covers
        // one.
        QTest::newRow("half-width voiced spans two") << "aｶﾞb" << "ガ" << 0 << false << 1 << 2;
        QTest::newRow("full-width voiced spans one") << "aガb" << "ｶﾞ" << 0 << false << 1 << 1;
        // Position 1 lies between the first kana and its voiced mark. A search from there must not
        // match half of that pair; it goes on to the next whole one, which begins at 3.
        QTest::newRow("after a two-character unit") << "ｶﾞxｶﾞ" << "が" << 1 << false << 3 << 2;
        QTest::newRow("line ends count two") << "a\r\nabc" << "ABC" << 0 << false << 3 << 3;
        QTest::newRow("exact voiced does not fold") << "ｶﾞ" << "ガ" << 0 << true << -1 << 0;
    }
    void occurrences()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, from);
        QFETCH(bool, exact);
        QFETCH(int, start);
        QFETCH(int, length);
        const auto hit = tools::SearchText(text).find(needle, from, exact);
        // A start of -1 in the table stands for no occurrence, and the length column is then not
        // looked at.
        QCOMPARE(hit.has_value(), start >= 0);
        if (hit) {
            QCOMPARE(hit->start, start);
            QCOMPARE(hit->length, length);
        }
    }

    // The one-pass rule gives what pressing Replace until the end gives.
    void replaceAllRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");
        // Text put in by a replacement is not searched again, or this row would never end: each of
        // the three letters becomes two, which gives six letters and a count of 3.
        QTest::newRow("a to aa") << "aaa" << "a" << "aa" << 0 << 0 << false << "aaaaaa" << 3;
        QTest::newRow("Abc abc") << "Abc abc" << "abc" << "x" << 0 << 0 << false << "x x" << 2;
        QTest::newRow("Abc abc, match case") << "Abc abc" << "abc" << "x" << 0 << 0 << true << "Abc x" << 1;
        // The pass begins at the caret and does not come round to the top: with the caret at 1 the
        // first abc begins too early and stays, so only the one at 4 is replaced.
        QTest::newRow("before the caret stays") << "abc abc" << "abc" << "x" << 1 << 0 << false << "abc x" << 1;
        // Here the second abc is itself the selection, from 4 to 7. It is replaced although the
        // search would otherwise go on behind it, and the first abc stays.
        QTest::newRow("matching selection first") << "abc abc" << "abc" << "x" << 4 << 3 << false << "abc x" << 1;
        QTest::newRow("half-width voiced") << "ｶﾞｶﾞ" << "ガ" << "x" << 0 << 0 << false << "xx" << 2;
        QTest::newRow("full-width voiced") << "ガガ" << "ｶﾞ" << "y" << 0 << 0 << false << "yy" << 2;
        QTest::newRow("none") << "abc" << "z" << "x" << 0 << 0 << false << "abc" << 0;
        QTest::newRow("empty needle changes nothing") << "abc" << "" << "x" << 0 << 0 << false << "abc" << 0;
        QTest::newRow("to nothing") << "a-b-c" << "-" << "" << 0 << 0 << false << "abc" << 2;
    }
    void replaceAllRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(bool, exact);
        QFETCH(QString, result);
        QFETCH(int, count);
        const tools::ReplaceAllResult r = tools::replaceAll(text, needle, replacement, selStart, selLength, exact);
        QCOMPARE(r.replacements, count);
        // The result is applied to the original text before comparing, so the test depends on what
        // comes out and not on how the result describes the change.
        QCOMPARE(tools::appliedText(text, r), result);
    }

    void opensWithSelection_data()
    {
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<bool>("findEnabled");
        QTest::newRow("abc selected") << 3 << "abc" << true;
        QTest::newRow("nothing selected") << 0 << "" << false;
    }
    void opensWithSelection()
    {
        QFETCH(int, selLength);
        QFETCH(QString, searchText);
        QFETCH(bool, findEnabled);
        // The selection begins at 0, so a length of 3 takes "abc" and a length of 0 only sets the
        // caret.
        f.setEditor(QStringLiteral("abc def"), 0, selLength);
        tools::Finder *finder = openFinder(f);
        QVERIFY(finder);
        QCOMPARE(finder->Text1->text(), searchText);
        // The search text is also selected in its box, so that typing replaces it.
        QCOMPARE(finder->Text1->selectedText(), searchText);
        QCOMPARE(finder->Command1->isEnabled(), findEnabled);
        // The replace buttons follow the find button: an empty text is found everywhere.
        QCOMPARE(finder->Command3->isEnabled(), findEnabled);
        QCOMPARE(finder->Command4->isEnabled(), findEnabled);
        QVERIFY(finder->Check1->isChecked());
        QVERIFY(!finder->Check2->isChecked());
        QVERIFY(!finder->Check3->isChecked());
        finder->Text1->setText(QString());
        QVERIFY(!finder->Command1->isEnabled() && !finder->Command3->isEnabled() && !finder->Command4->isEnabled());
        finder->Text1->setText(QStringLiteral("x"));
        QVERIFY(finder->Command1->isEnabled() && finder->Command3->isEnabled() && finder->Command4->isEnabled());
    }

    void findNext_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QList<int>>("starts"); // one press each; -1: the end message
        // The end is asked for twice: a second press past the last occurrence has to give the
        // message again, not start over from the top or lose the selection.
        QTest::newRow("text comparison") << false << QList<int>{2, 7, -1, -1};
        QTest::newRow("match case") << true << QList<int>{7, -1, -1};
    }
    void findNext()
    {
        QFETCH(bool, matchCase);
        QFETCH(QList<int>, starts);
        f.setEditor(QStringLiteral("xxABCxxabc"));
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("abc"));
        finder->Check2->setChecked(matchCase);
        // Keeps the selection of the last hit, because reaching the end has to leave it as it is.
        Selection last{0, 0};
        int ends = 0;
        for (int start : starts) {
            f.click(QStringLiteral("Finder"), QStringLiteral("Command1"));
            // The first press clears "from the top", so that the next ones go on from the
            // selection. If the tick stayed, each press would find the occurrence at 2 again.
            QVERIFY(!finder->Check1->isChecked());
            if (start < 0) {
                ++ends;
                QCOMPARE(f.messages.size(), ends);
                const auto &m = f.messages.last().request;
                QCOMPARE(m.text, kFindEnd);
                QCOMPARE(m.title, QStringLiteral("検索"));
                QCOMPARE(m.icon, platform::MsgIcon::Information);
                QCOMPARE(m.buttons, platform::MsgButtons::Ok);
                QCOMPARE(selection(f).start, last.start);
                QCOMPARE(selection(f).length, last.length);
            } else {
                QVERIFY(f.messages.isEmpty());
                QCOMPARE(selection(f).start, start);
                QCOMPARE(selection(f).length, 3);
                last = selection(f);
            }
            // focusWidget() is null when no window of the application has the focus, which depends
            // on the platform the test runs on; only a focus on some other widget is a failure.
            QVERIFY(f.editor()->hasFocus() || !QApplication::focusWidget());
        }
        // Ticking "from the top" again starts over.
        finder->Check1->setChecked(true);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command1"));
        QCOMPARE(selection(f).start, matchCase ? 7 : 2);
    }

    // Find next reads the text box a line at a time; it must find what a search of the whole
    // text finds, from every start, line ends counting two.
    void lineWiseSearchAgreesWithWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        // Covers an occurrence that begins inside a line, an empty line, and two occurrences
        // directly after one another in the last line.
        QTest::newRow("lines") << "abc\r\nxABC\r\n\r\nabcabc" << "abc";
        QTest::newRow("line start and end") << "ab\r\nab\r\nb" << "ab";
        // The starts include the position inside each half-width pair, and the lone ｶ at the end
        // must not count as ガ.
        QTest::newRow("half-width pair") << "ｶﾞｶﾞ\r\nガ\r\nｶ" << "ガ";
        QTest::newRow("full width") << "ＡＢ\r\n..ab" << "ab";
        // Qt's documents separate blocks with U+2029, and QTextDocument::toPlainText() turns
        // U+00A0 into a plain space. Both characters are in the rows because a search that reads
        // the document has to treat them as the box's own text does.
        QTest::newRow("no-break space and separator") << QStringLiteral("a\u00a0b\u2029a\u00a0b") << QStringLiteral("a\u00a0b");
        // This needle cannot lie within a single line, so a search that looks at one line at a
        // time and nothing more would miss it.
        QTest::newRow("needle with a line end") << "ab\r\ncd\r\nab\r\ncd" << "b\r\nc";
        QTest::newRow("needle with U+2029") << QStringLiteral("x\u2029y\r\nx\u2029y") << QStringLiteral("x\u2029");
        QTest::newRow("lone line feeds") << "ab\nab\rab" << "ab";
    }
    void lineWiseSearchAgreesWithWholeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        platform::TextBox box;
        box.setText(text);
        // The expected offsets come from the text the box gives back, not from what was put in, so
        // the comparison holds whatever setText() does with lone line feeds.
        const QString model = box.text();
        const tools::SearchText whole(model);
        for (bool exact : {false, true})
            for (int from = 0; from <= model.size(); ++from) {
                const auto expected = whole.find(needle, from, exact);
                const auto found = tools::findInTextBox(box, needle, from, exact);
                QVERIFY2(found.has_value() == expected.has_value(), qPrintable(QString::number(from)));
                if (found) {
                    QCOMPARE(found->start, expected->start);
                    QCOMPARE(found->length, expected->length);
                }
            }
    }

    // A line the text box shows in rows is still searched as one line: a text across a break
    // between two rows is found, at its offset in the text.
    void findAcrossTheRowsOfALongLine()
    {
        platform::TextBox box;
        QString line;
        for (int i = 0; line.size() < 30000; ++i)
            line += QStringLiteral("<td>ｶﾞ%1</td>").arg(i);
        box.setText(QStringLiteral("top\r\n") + line + QStringLiteral("\r\nend ｶﾞ"));
        // The loop below goes over the breaks, so without enough of them it would check little or
        // nothing.
        QVERIFY(testsupport::breaks(box).size() >= 10);
        const QString model = box.text();
        const tools::SearchText whole(model);
        for (const int at : testsupport::breaks(box)) {
            const int offset = testsupport::toModelOffset(box, at);
            // Three characters from each side of the break: the needle begins in one row and ends
            // in the next.
            const QString needle = model.mid(offset - 3, 6);
            for (const bool exact : {false, true})
                for (const int from : {offset - 40, offset - 3, offset - 2, offset}) {
                    // The first two starts reach the occurrence at the break. From offset - 2 and
                    // from offset it begins too early, so a later place with the same six
                    // characters has to be found, and the repeating cells provide one.
                    const auto expected = whole.find(needle, from, exact);
                    const auto found = tools::findInTextBox(box, needle, from, exact);
                    QVERIFY(expected.has_value());
                    QVERIFY2(found.has_value(), qPrintable(needle));
                    QCOMPARE(found->start, expected->start);
                    QCOMPARE(found->length, expected->length);
                }
        }
        // And the next line after the long one.
        const auto last = tools::findInTextBox(box, QStringLiteral("ガ"), int(model.size()) - 4, false);
        QVERIFY(last.has_value());
        // The text ends in "end ｶﾞ". The search starts at the d, four characters from the end, and
        // the pair fills the last two.
        QCOMPARE(last->start, int(model.size()) - 2);
    }

    void findSelectsTheOccurrencesOwnSpan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // The two dots put each occurrence at 2, so an offset of 0 or a selection from the start
        // of the text cannot pass by chance.
        QTest::newRow("ＡＢＣ for abc") << "..ＡＢＣ" << "abc" << 2 << 3;
        QTest::newRow("ア for あ") << "..ア" << "あ" << 2 << 1;
        QTest::newRow("ｶﾞ for ガ") << "..ｶﾞ." << "ガ" << 2 << 2;
        QTest::newRow("ガ for ｶﾞ") << "..ガ." << "ｶﾞ" << 2 << 1;
    }
    void findSelectsTheOccurrencesOwnSpan()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, start);
        QFETCH(int, length);
        f.setEditor(text);
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(needle);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command1"));
        QCOMPARE(selection(f).start, start);
        QCOMPARE(selection(f).length, length);
        QCOMPARE(f.editor()->selText(), text.mid(start, length));
        // Replace takes exactly that span.
        finder->Text2->setText(QStringLiteral("#"));
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        // One press is enough, as the occurrence is already selected. In the last row the needle
        // has two characters but the selection one: removing as many characters as the needle has
        // would also take the dot after ガ.
        QCOMPARE(f.editorText(), text.left(start) + QStringLiteral("#") + text.mid(start + length));
    }

    void replaceOneSteps()
    {
        // "abc abc" becomes "x abc", whose next abc begins at 2, and then "x x" with the caret at
        // 3, behind the last replacement.
        f.setEditor(QStringLiteral("abc abc"), 0, 0);
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("abc"));
        finder->Text2->setText(QStringLiteral("x"));
        // The first press only selects; each further one replaces and selects the next.
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        QCOMPARE(f.editorText(), QStringLiteral("abc abc"));
        QCOMPARE(selection(f).start, 0);
        QCOMPARE(selection(f).length, 3);
        QVERIFY(!finder->ReplaceFinished);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        QCOMPARE(f.editorText(), QStringLiteral("x abc"));
        QCOMPARE(selection(f).start, 2);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        QCOMPARE(f.editorText(), QStringLiteral("x x"));
        QCOMPARE(selection(f).start, 3);
        QCOMPARE(selection(f).length, 0);
        QVERIFY(finder->ReplaceFinished);
        // The list holds all messages since the test began, so this also shows that the presses
        // before the last gave none.
        QCOMPARE(f.messageTexts(), QStringList{kReplaceEnd});
        QCOMPARE(f.messages.last().request.title, QStringLiteral("検索"));
        QCOMPARE(f.messages.last().request.icon, platform::MsgIcon::Information);
    }

    void replaceOneHonoursMatchCase()
    {
        // The selection is "Abc", which the folding comparison would accept as an occurrence and
        // replace at the first press.
        f.setEditor(QStringLiteral("Abc abc"), 0, 3);
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("abc"));
        finder->Text2->setText(QStringLiteral("x"));
        finder->Check2->setChecked(true);
        // "Abc" is selected but is not "abc": it is not replaced, the next one is selected.
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        QCOMPARE(f.editorText(), QStringLiteral("Abc abc"));
        QCOMPARE(selection(f).start, 4);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command3"));
        QCOMPARE(f.editorText(), QStringLiteral("Abc x"));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // The caret column is where the caret ends up, directly behind the last replacement: six
        // letters here, so 6.
        QTest::newRow("a to aa") << "aaa" << "a" << "aa" << false << "aaaaaa" << 6;
        QTest::newRow("Abc abc") << "Abc abc" << "abc" << "x" << false << "x x" << 3;
        QTest::newRow("Abc abc, match case") << "Abc abc" << "abc" << "x" << true << "Abc x" << 5;
        QTest::newRow("ｶﾞ against ガ") << "ｶﾞ-ｶﾞ" << "ガ" << "ka" << false << "ka-ka" << 5;
        QTest::newRow("ガ against ｶﾞ") << "ガ-ガ" << "ｶﾞ" << "ka" << false << "ka-ka" << 5;
        QTest::newRow("full-width") << "ＡＢＣ abc" << "abc" << "z" << false << "z z" << 3;
        // The result is c, CR, LF, c, CR, LF: the second c is at 3, so the caret comes to 4,
        // before the last line end and not at the end of the text.
        QTest::newRow("across lines") << "ab\r\nab\r\n" << "AB" << "c" << false << "c\r\nc\r\n" << 4;
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(bool, matchCase);
        QFETCH(QString, result);
        QFETCH(int, caret);
        f.setEditor(text, 0, 0);
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(needle);
        finder->Text2->setText(replacement);
        finder->Check2->setChecked(matchCase);
        f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
        QCOMPARE(f.editorText(), result);
        QCOMPARE(selection(f).start, caret);
        QCOMPARE(selection(f).length, 0);
        // One message for the whole run, however many places were replaced.
        QCOMPARE(f.messageTexts(), QStringList{kReplaceEnd});
        QVERIFY(finder->ReplaceFinished);
    }

    void replaceAllIsOneUndoStep()
    {
        const QString text = QStringLiteral("one abc two abc three abc");
        f.setEditor(text, 0, 0);
        // Typing first gives the undo history a step of its own. Undo has to stop at the text with
        // the "!", which shows that the replacements are one step and have not merged with the
        // typing.
        f.typeText(QStringLiteral("!"));
        const QString before = f.editorText();
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("abc"));
        finder->Text2->setText(QStringLiteral("xyz"));
        f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
        QCOMPARE(f.editorText(), QStringLiteral("!one xyz two xyz three xyz"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), before);
    }

    // Replace All in minified HTML: the line, shown in rows, comes out whole and in rows again,
    // and one Undo gives the old line back.
    void replaceAllInALineShownInRows()
    {
        QString line;
        // The line is far longer than a row can be, and the half-width pairs in each cell are
        // characters that a break could part.
        for (int i = 0; line.size() < 200000; ++i)
            line += QStringLiteral("<td>ｶﾞ%1</td>").arg(i);
        f.setEditor(line, 0, 0);
        f.typeText(QStringLiteral("!"));
        const QString before = f.editorText();
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("<td>"));
        finder->Text2->setText(QStringLiteral("<TD class=\"wide\">"));
        f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
        // QString::replace() changes the string it is called on, hence the copy; it respects case
        // by default and gives the expected text independently of the finder.
        const QString after = QString(before).replace(QStringLiteral("<td>"), QStringLiteral("<TD class=\"wide\">"));
        QCOMPARE(f.editorText(), after);
        platform::TextBox *editor = f.editor();
        // A line counts once, however many rows it is shown in.
        QCOMPARE(editor->lineCount(), 1);
        QVERIFY(testsupport::breaks(*editor).size() > 100);
        // QTextBlock::length() includes the separator at the block's end, so 8193 means at most
        // 8192 characters in a row.
        for (QTextBlock b = testsupport::doc(*editor)->begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= 8193);
        f.trigger("Undo");
        QCOMPARE(f.editorText(), before);
    }

    // Replace All that makes a short line long, in a document that has no rows yet: the line
    // comes out in rows, and Undo and Redo keep them.
    void replaceAllThatMakesALineLong()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("<b>%1</b> ").arg(i % 10);
        text += QStringLiteral("\r\n<p>end</p>");
        f.setEditor(text, 0, 0);
        platform::TextBox *editor = f.editor();
        QVERIFY(testsupport::breaks(*editor).empty());
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QStringLiteral("<b>"));
        finder->Text2->setText(QStringLiteral("<span class=\"number\">"));
        f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
        const QString after = QString(text).replace(QStringLiteral("<b>"), QStringLiteral("<span class=\"number\">"));
        // The position of the first CR is the length of the first line, so this makes sure that
        // the replacement really takes it over the limit.
        QVERIFY(after.indexOf(QLatin1Char('\r')) > 8192);
        QCOMPARE(f.editorText(), after);
        // Used after the replacement and again after Redo. The separator is taken off each block's
        // length, and the box's own check of its rows has to report nothing.
        const auto rowsShort = [editor] {
            for (QTextBlock b = testsupport::doc(*editor)->begin(); b.isValid(); b = b.next())
                if (b.length() - 1 > 8192)
                    return false;
            return editor->rowsProblem().isEmpty();
        };
        QVERIFY(!testsupport::breaks(*editor).empty());
        QVERIFY(rowsShort());
        f.trigger("Undo");
        QCOMPARE(f.editorText(), text);
        f.trigger("Redo");
        QCOMPARE(f.editorText(), after);
        QVERIFY(rowsShort());
        // The CR LF gives two lines; the breaks between rows add none.
        QCOMPARE(editor->lineCount(), 2);
    }

    void emptySearchTextDoesNothing()
    {
        f.setEditor(QStringLiteral("abc"), 1, 0);
        tools::Finder *finder = openFinder(f);
        finder->Text1->setText(QString());
        finder->Text2->setText(QStringLiteral("x"));
        QVERIFY(!finder->Command3->isEnabled());
        QVERIFY(!finder->Command4->isEnabled());
        // Even when called directly the steps end without touching the text.
        finder->replaceOne();
        // The disabled buttons keep a click from getting here, so the methods are called directly
        // to show that they refuse an empty text by themselves. The caret, set to 1, must not move
        // either.
        finder->replaceAll();
        QCOMPARE(f.editorText(), QStringLiteral("abc"));
        QCOMPARE(selection(f).start, 1);
    }

    void replaceRowHeight()
    {
        tools::Finder *finder = openFinder(f);
        QMdiSubWindow *w = f.main()->windows().window(QStringLiteral("Finder"));
        QVERIFY(w);
        // While the window is short the replace row may either be hidden or lie below the lower
        // edge; both keep it out of sight.
        QVERIFY(!finder->Text2->isVisibleTo(w) || finder->Text2->geometry().top() >= finder->height());
        finder->Check3->setChecked(true);
        // 15 twips are one pixel at 96 dpi, so the height may be off by less than a pixel from
        // rounding.
        QVERIFY(qAbs(platform::windowTwips(w).height() - tools::Finder::kTallHeightTwips) < 15);
        QVERIFY(finder->Command4->geometry().bottom() < finder->height());
        finder->Check3->setChecked(false);
        QVERIFY(qAbs(platform::windowTwips(w).height() - tools::Finder::kShortHeightTwips) < 15);
        QVERIFY(finder->Text2->geometry().top() >= finder->height());
    }

    void shownBy_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("menu item") << "menu";
        QTest::newRow("toolbar button 5") << "toolbar";
        QTest::newRow("F5 in the editor") << "F5";
    }
    void shownBy()
    {
        QFETCH(QString, way);
        // Makes sure that the window found later was opened by the way under test and was not
        // there before.
        QVERIFY(!f.find<tools::Finder>(QStringLiteral("Finder")));
        if (way == QLatin1String("menu")) {
            f.trigger("Find");
        } else if (way == QLatin1String("toolbar")) {
            auto *button = f.find<QToolButton>(QStringLiteral("Button5"));
            QVERIFY(button && button->isEnabled());
            button->click();
        } else {
            // A key press goes to the widget with the focus, and this row is about F5 pressed in
            // the editor.
            f.editor()->setFocus();
            f.pressKey(Qt::Key_F5);
        }
        // QTRY_VERIFY runs the event loop while it waits, so a window that appears only after some
        // events is found too.
        QTRY_VERIFY(f.find<tools::Finder>(QStringLiteral("Finder")));
        QVERIFY(f.main()->windows().window(QStringLiteral("Finder"))->isVisible());
    }

    void picture()
    {
        f.setEditor(QStringLiteral("abc"), 0, 3);
        tools::Finder *finder = openFinder(f);
        // Ticked so that the picture shows the tall window with its replace row.
        finder->Check3->setChecked(true);
        QVERIFY(f.main()->windows().window(QStringLiteral("Finder"))->grab().save(testsupport::picturePath("tagloom-finder.png")));
    }
};

// The class is chosen by this name through TAGLOOM_TEST_CLASS. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
TAGLOOM_TEST(FinderTest)
#include "tst_finder.moc"
