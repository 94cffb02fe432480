/*
 * Drives a real TextBox widget with texts, selections, key clicks, drops and input-method events,
 * and compares what comes out with exact texts, offsets and signal counts. Composition steps and
 * drops go in through the helpers at the top, in the form Qt would deliver them. Results are read
 * back through the box's own methods, and through testsupport::view and testsupport::doc where the
 * inner editor or its document has to be looked at. Each test builds its own box, so no state
 * passes from one to the next. Signal spies are created after the starting text is set, so that
 * the setup is not counted.
 */
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

using platform::TextBox;

namespace {

// What an input method sends: the composition so far, underlined, its caret at a place in it,
// and what it commits (an empty event ends a composition without committing anything).
void sendInputMethod(QWidget *box, const QString &preedit, const QString &commit = QString(), int caret = -1)
{
    // Stays empty when there is no preedit text: an underline or a caret over nothing would have
    // no range to refer to.
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        // Positions count UTF-16 units within the composition. A negative caret means its end, so
        // "かん" without a caret gives 2, while caret 1 stands between the two characters. The final
        // 1 is the cursor attribute's length; zero would hide the caret.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline)
                   << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, caret < 0 ? int(preedit.size()) : caret, 1);
    }
    // The commit string has no replacement range, so it goes in at the caret or over what the box
    // means to replace. sendEvent returns after the event has been handled, so callers can check
    // the box at once and the event can live on the stack.
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QApplication::sendEvent(box, &event);
}

// One step of an input method: "pre:かん", "caret:かん,1" (the same composition, its caret moved),
// "commit:漢", "commit:漢|じ" (committed, and the next composition begun), "cancel".
bool performInputMethod(QWidget *box, const QString &step)
{
    // Only the first colon separates the verb from its argument, so an argument may hold further
    // colons. "cancel" has no colon and gets an empty argument.
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    // In "commit:漢|じ" the part before the bar is the commit and the part after it the new preedit,
    // both sent in one event. Without a bar the second part is empty, so the commit also ends the
    // composition.
    if (verb == QLatin1String("pre"))
        sendInputMethod(box, arg);
    else if (verb == QLatin1String("caret"))
        sendInputMethod(box, arg.section(QLatin1Char(','), 0, 0), QString(), arg.section(QLatin1Char(','), 1).toInt());
    else if (verb == QLatin1String("commit"))
        sendInputMethod(box, arg.section(QLatin1Char('|'), 1), arg.section(QLatin1Char('|'), 0, 0));
    else if (verb == QLatin1String("cancel"))
        sendInputMethod(box, QString());
    else
        return false;
    // An unknown verb has returned false by now, which lets the caller fail with the step's text
    // instead of passing over a misspelt row.
    return true;
}

// Preedit text is held by the layout of a block, not by the document's text, so box.text() cannot
// show whether some is left. The walk covers all the blocks, because a leftover may sit in another
// block than the caret's.
bool anyPreeditShown(const TextBox &box)
{
    for (QTextBlock b = testsupport::doc(box)->begin(); b.isValid(); b = b.next())
        if (!b.layout()->preeditAreaText().isEmpty())
            return true;
    return false;
}

// A drop onto the text box, as Qt's own drop handling gives it the dropped data.
void dropInto(TextBox &box, const QMimeData &data)
{
    // insertFromMimeData is protected in QPlainTextEdit, and the using-declaration makes the name
    // public here. The function is virtual, so the call still reaches an override in the box's own
    // view.
    struct Reach : QPlainTextEdit {
        using QPlainTextEdit::insertFromMimeData;
    };
    static_cast<Reach *>(testsupport::view(box))->insertFromMimeData(&data);
}

} // namespace

// Offsets count a line end as the two characters CR LF, as the Windows edit control does.
class TextBoxTest : public QObject
{
    Q_OBJECT
private slots:
    // Resizing does not lay the document out again; the scroll bars still come out as Qt's
    // own editor sets them for each size.
    void scrollBarsFollowAResize()
    {
        // The plain Qt editor serves as the measure, so whatever affects scroll ranges has to
        // agree: no wrapping, the same font, and both bars shown permanently so that they take the
        // same space from the viewport.
        TextBox box;
        QPlainTextEdit reference;
        reference.setLineWrapMode(QPlainTextEdit::NoWrap);
        reference.setFont(box.font());
        reference.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // One line of 400 characters gives the horizontal bar a range and the 200 numbered lines
        // give the vertical one. With the empty line after the last line end there are 202 lines.
        QString text = QString(400, QLatin1Char('x')) + QStringLiteral("\r\n");
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        // Ranges and page steps depend on the size of a laid-out viewport, so both widgets are on
        // screen before the text goes in.
        for (QWidget *edit : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&reference)}) {
            edit->resize(300, 200);
            edit->show();
            QVERIFY(QTest::qWaitForWindowExposed(edit));
        }
        box.setText(text);
        // The reference takes its text from the box, so both hold the same lines and a difference
        // in the ranges can only come from layout.
        reference.setPlainText(box.text().replace(QLatin1String("\r\n"), QLatin1String("\n")));
        for (const QSize size : {QSize(300, 200), QSize(200, 100), QSize(600, 400), QSize(250, 300)}) {
            box.resize(size);
            reference.resize(size);
            // Resizing can leave events waiting; they have to be handled before the scroll bars
            // are read.
            QApplication::processEvents();
            QCOMPARE(testsupport::view(box)->horizontalScrollBar()->maximum(), reference.horizontalScrollBar()->maximum());
            QCOMPARE(testsupport::view(box)->horizontalScrollBar()->pageStep(), reference.horizontalScrollBar()->pageStep());
            QCOMPARE(testsupport::view(box)->verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
            QCOMPARE(testsupport::view(box)->verticalScrollBar()->pageStep(), reference.verticalScrollBar()->pageStep());
        }
        // The last line can still be scrolled to and typed in.
        box.setSelStart(box.textLength());
        // The text ended with a line end, so the caret at textLength() is on the empty last line
        // and the typed character must come right after CR LF.
        QTest::keyClicks(&box, QStringLiteral("!"));
        QVERIFY(box.text().endsWith(QStringLiteral("\r\n!")));
    }

    void textUsesCrLf()
    {
        // LF alone and CR alone count as line ends on the way in, and all of them come out as CR
        // LF. Four letters and three line ends of two characters give the length 10.
        platform::TextBox box;
        box.setText(QStringLiteral("a\r\nb\nc\rd"));
        QCOMPARE(box.text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        QCOMPARE(box.textLength(), 10);
        QCOMPARE(box.lineCount(), 4);
    }

    void offsetsCountCrLfAsTwo_data()
    {
        // The text is "ab\r\ncd\r\n": a and b at 0 and 1, CR LF at 2 and 3, c and d at 4 and 5, CR
        // LF at 6 and 7, the end at 8. So a start of 3 falls inside a line end and reads back as
        // 2, and 99 is held to 8.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("readStart");
        QTest::newRow("first line") << 0 << 2 << QStringLiteral("ab") << 0;
        QTest::newRow("over a line end") << 1 << 4 << QStringLiteral("b\r\nc") << 1;
        QTest::newRow("second line") << 4 << 2 << QStringLiteral("cd") << 4;
        QTest::newRow("between CR and LF stays at line end") << 3 << 0 << QString() << 2;
        QTest::newRow("beyond the end") << 99 << 0 << QString() << 8;
        QTest::newRow("third line, after two line ends") << 8 << 0 << QString() << 8;
    }
    void offsetsCountCrLfAsTwo()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, selected);
        QFETCH(int, readStart);
        platform::TextBox box;
        box.setText(QStringLiteral("ab\r\ncd\r\n"));
        box.setSelStart(start);
        // Setting the start drops any selection, so the start has to be set before the length.
        QCOMPARE(box.selLength(), 0);
        box.setSelLength(length);
        QCOMPARE(box.selStart(), readStart);
        QCOMPARE(box.selText(), selected);
        QCOMPARE(box.selLength(), int(selected.size()));
    }

    void replaceSelectionIsOneChange()
    {
        // The replacement is 13 characters: 10 for the tagged text, 2 for CR LF and 1 for z. The
        // caret goes behind it, from 1 to 14. The tags must come back as written, which shows that
        // the text is not taken as rich text.
        platform::TextBox box;
        box.setText(QStringLiteral("xabcy"));
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.setSelStart(1);
        box.setSelLength(3);
        box.replaceSelection(QStringLiteral("<B>abc</B>\r\nz"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.text(), QStringLiteral("x<B>abc</B>\r\nzy"));
        QCOMPARE(box.selStart(), 14);
        QCOMPARE(box.selLength(), 0);
    }

    void setTextIsOneChange()
    {
        platform::TextBox box;
        box.setText(QStringLiteral("old\r\ntext"));
        // Replacing the old text means both a removal and an insertion, yet listeners may hear of
        // them only once.
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.setText(QStringLiteral("one\r\ntwo\r\nthree"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.lineCount(), 3);
    }

    void emptyReplacementOfNothingChangesNothing()
    {
        // With no selection and nothing to insert the call has no effect, so listeners that react
        // to a change must not be woken.
        platform::TextBox box;
        box.setText(QStringLiteral("abc"));
        box.setSelStart(1);
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.replaceSelection(QString());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(box.text(), QStringLiteral("abc"));
    }

    // A composition is shown, not written: the text, the modified flag and every listener of the
    // document see only what is committed, as one change.
    void inputMethodComposition_data()
    {
        // The first four columns are the state before, "steps" go to performInputMethod one by
        // one, and the rest is the state expected after the last step. "changes" is the number of
        // commits in the steps, and "composing" tells whether a composition is still open at the
        // end.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("wasModified");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("afterStart");
        QTest::addColumn<int>("afterLength");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("composing");

        const QStringList kanji{"pre:k", "pre:か", "pre:かん", "commit:漢"};
        QTest::newRow("composed and committed") << "ab" << 1 << 0 << false << kanji << "a漢b" << 2 << 0 << 1 << false;
        QTest::newRow("committed on a modified document")
            << "ab" << 1 << 0 << true << kanji << "a漢b" << 2 << 0 << 1 << false;
        QTest::newRow("cancelled with an empty commit")
            << "ab" << 1 << 0 << false << QStringList{"pre:k", "pre:か", "cancel"} << "ab" << 1 << 0 << 0 << false;
        QTest::newRow("cancelled on a modified document")
            << "ab" << 1 << 0 << true << QStringList{"pre:k", "cancel"} << "ab" << 1 << 0 << 0 << false;
        QTest::newRow("still composing") << "ab" << 1 << 0 << false << QStringList{"pre:k", "pre:か"} << "ab" << 1 << 0
                                         << 0 << true;
        QTest::newRow("its caret moved") << "ab" << 2 << 0 << false << QStringList{"pre:かん", "caret:かん,1"} << "ab" << 2
                                         << 0 << 0 << true;
        QTest::newRow("committed over a selection")
            << "xabcy" << 1 << 3 << false << QStringList{"pre:か", "pre:かん", "commit:漢"} << "x漢y" << 2 << 0 << 1
            << false;
        // The selection is not removed when a composition starts, but when it is committed. That
        // is why a cancel can leave "abc" both present and selected.
        QTest::newRow("cancelled over a selection, which stays")
            << "xabcy" << 1 << 3 << false << QStringList{"pre:か", "pre:かん", "cancel"} << "xabcy" << 1 << 3 << 0
            << false;
        // Counting from 1, eight characters are b, CR LF, c, d, CR LF and e, so only a and f
        // remain around the committed character.
        QTest::newRow("committed over a selection of lines")
            << "ab\r\ncd\r\nef" << 1 << 8 << false << QStringList{"pre:か", "commit:漢"} << "a漢f" << 2 << 0 << 1
            << false;
        QTest::newRow("committed without a composition, over a selection")
            << "xabcy" << 1 << 3 << false << QStringList{"commit:漢"} << "x漢y" << 2 << 0 << 1 << false;
        // Two commits make two changes. The first puts 漢 at 1 and the caret at 2, where the second
        // puts 字 and leaves the caret at 3.
        QTest::newRow("a commit that begins the next composition")
            << "ab" << 1 << 0 << false << QStringList{"pre:かん", "commit:漢|じ", "pre:じ", "commit:字"} << "a漢字b" << 3 << 0
            << 2 << false;
        QTest::newRow("committed into an empty text")
            << QString() << 0 << 0 << false << QStringList{"pre:に", "pre:にほん", "commit:日本"} << "日本" << 2 << 0 << 1
            << false;
        QTest::newRow("cancelled in an empty text")
            << QString() << 0 << 0 << false << QStringList{"pre:に", "cancel"} << QString() << 0 << 0 << 0 << false;
    }
    void inputMethodComposition()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(bool, wasModified);
        QFETCH(QStringList, steps);
        QFETCH(QString, after);
        QFETCH(int, afterStart);
        QFETCH(int, afterLength);
        QFETCH(int, changes);
        QFETCH(bool, composing);
        TextBox box;
        box.setText(text);
        box.setSelStart(selStart);
        box.setSelLength(selLength);
        // Set after the text and the selection, so that the flag has the row's value whatever the
        // calls above did to it. The spies come later still.
        box.setModified(wasModified);
        QSignalSpy changed(&box, &TextBox::changed);
        QSignalSpy contentsChange(testsupport::doc(box), &QTextDocument::contentsChange);
        QSignalSpy contentsChanged(testsupport::doc(box), &QTextDocument::contentsChanged);
        QSignalSpy modificationChanged(testsupport::doc(box), &QTextDocument::modificationChanged);
        // The text as of the last commit; every step that commits nothing must leave the box equal
        // to it.
        QString before = box.text();
        for (const QString &step : steps) {
            // Taken before the step, so that the step itself is judged and not just the total at
            // the end.
            const int changesBefore = int(changed.count());
            QVERIFY2(performInputMethod(&box, step), qPrintable(step));
            if (step.startsWith(QLatin1String("commit:"))) {
                QCOMPARE(changed.count(), changesBefore + 1);
                QVERIFY(box.isModified());
                before = box.text();
            } else {
                // Nothing of the composition is in the text.
                QCOMPARE(box.text(), before);
                QCOMPARE(box.textLength(), int(before.size()));
                QCOMPARE(changed.count(), changesBefore);
                // A preedit or a cancel must leave the flag as it was: set if the row began with
                // it set or if an earlier step committed something.
                QCOMPARE(box.isModified(), changesBefore > 0 || wasModified);
            }
        }
        QCOMPARE(box.text(), after);
        QCOMPARE(box.selStart(), afterStart);
        QCOMPARE(box.selLength(), afterLength);
        QCOMPARE(changed.count(), changes);
        // The document's own signals are counted beside the box's. A listener attached directly to
        // the document must not be told of a composition either.
        QCOMPARE(contentsChange.count(), changes);
        QCOMPARE(contentsChanged.count(), changes);
        const bool modified = wasModified || changes > 0;
        QCOMPARE(box.isModified(), modified);
        // The signal reports a flip of the flag, not each change. Two commits on an unmodified
        // document give 1, and on a modified one 0.
        QCOMPARE(modificationChanged.count(), modified == wasModified ? 0 : 1);
        QCOMPARE(box.isComposing(), composing);
        QCOMPARE(anyPreeditShown(box), composing);
        // Once the composition is over, the highlight that stood for its selection must be gone
        // too.
        if (!composing)
            QVERIFY(testsupport::view(box)->extraSelections().isEmpty());
    }

    // What a composition will replace is still shown selected while it lasts.
    void selectionUnderACompositionIsShown()
    {
        TextBox box;
        box.setText(QStringLiteral("xabcy"));
        box.setSelStart(1);
        box.setSelLength(3);
        sendInputMethod(&box, QStringLiteral("かん"));
        // While composing, the part to be replaced is an extra selection of the view with its own
        // cursor over "abc", and the preedit text is in the layout of the caret's block. The
        // commit clears the one and replaces the text under it.
        QCOMPARE(testsupport::view(box)->extraSelections().size(), 1);
        QCOMPARE(testsupport::view(box)->extraSelections().constFirst().cursor.selectedText(), QStringLiteral("abc"));
        QCOMPARE(testsupport::view(box)->textCursor().block().layout()->preeditAreaText(), QStringLiteral("かん"));
        sendInputMethod(&box, QString(), QStringLiteral("漢"));
        QVERIFY(testsupport::view(box)->extraSelections().isEmpty());
        QCOMPARE(box.text(), QStringLiteral("x漢y"));
    }

    // An edit made while a composition lasts lets go of the selection it began over.
    void editDuringACompositionKeepsTheOldSelection()
    {
        TextBox box;
        box.setText(QStringLiteral("xabcy"));
        box.setSelStart(1);
        box.setSelLength(3);
        sendInputMethod(&box, QStringLiteral("か"));
        // A new cursor on the document stands at 0, so "<" goes in front of everything and moves
        // the old selection from 1–4 to 2–5. Its highlight is dropped, so the commit inserts at
        // the caret at 5 without replacing "abc", and the caret ends at 6.
        QTextCursor(testsupport::doc(box)).insertText(QStringLiteral("<"));
        QVERIFY(testsupport::view(box)->extraSelections().isEmpty());
        sendInputMethod(&box, QString(), QStringLiteral("漢"));
        QCOMPARE(box.text(), QStringLiteral("<xabc漢y"));
        QCOMPARE(box.selStart(), 6);
    }

    void readOnlyTakesNoInputMethod()
    {
        TextBox box;
        box.setText(QStringLiteral("ab"));
        box.setReadOnly(true);
        // Clears the flag after the setup, so that the last check sees only what the two events
        // did. Both the preedit and the commit have to be refused.
        box.setModified(false);
        sendInputMethod(&box, QStringLiteral("か"));
        sendInputMethod(&box, QString(), QStringLiteral("漢"));
        QCOMPARE(box.text(), QStringLiteral("ab"));
        QVERIFY(!box.isModified());
    }

    void editRevisionMovesOnlyWithTheText()
    {
        TextBox box;
        box.setText(QStringLiteral("ab"));
        // The revision is compared for equality only. A cancelled composition must leave the
        // number alone, so that work keyed to it stays valid, and a commit must move it by some
        // amount.
        const int start = box.editRevision();
        sendInputMethod(&box, QStringLiteral("k"));
        sendInputMethod(&box, QStringLiteral("か"));
        sendInputMethod(&box, QString());
        QCOMPARE(box.editRevision(), start);
        sendInputMethod(&box, QStringLiteral("か"));
        sendInputMethod(&box, QString(), QStringLiteral("漢"));
        QVERIFY(box.editRevision() != start);
    }

    // Characters a plain-text round trip or the document's own line ends would change.
    void charactersComeBackExactly_data()
    {
        // A plain-text export from Qt's document turns a no-break space into a space, and both
        // separators and the two frame marks into line feeds. The last row puts all the characters
        // side by side, 14 UTF-16 units in all, to show that neighbours do not disturb each other.
        QTest::addColumn<QString>("ch");
        QTest::newRow("no-break space") << QStringLiteral("\u00a0");
        QTest::newRow("line separator") << QStringLiteral("\u2028");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
        QTest::newRow("vertical tab") << QStringLiteral("\u000b");
        QTest::newRow("form feed") << QStringLiteral("\u000c");
        QTest::newRow("emoji, two UTF-16 units") << QStringLiteral("\U0001F600");
        // The characters Qt's document takes for its own marks, and a pair whose low half is in
        // the range the text box keeps for itself.
        QTest::newRow("frame start U+FDD0") << QStringLiteral("\uFDD0");
        QTest::newRow("frame end U+FDD1") << QStringLiteral("\uFDD1");
        QTest::newRow("U+FDD2") << QStringLiteral("\uFDD2");
        QTest::newRow("U+10000, low half U+DC00") << QStringLiteral("\U00010000");
        QTest::newRow("a byte mark") << QStringLiteral("\U0010FF41");
        QTest::newRow("all of them")
            << QStringLiteral("\u00a0\u2028\u2029\u000b\u000c\U0001F600\uFDD0\uFDD1\uFDD2\U00010000\U0010FF41");
    }
    void charactersComeBackExactly()
    {
        QFETCH(QString, ch);
        const int n = int(ch.size());
        TextBox box;
        const QString text = QStringLiteral("a") + ch + QStringLiteral("b\r\n") + ch + QStringLiteral("c");
        box.setText(text);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.textLength(), int(text.size()));
        // Still two lines for U+2028 and U+2029: they are characters of a line here, not line
        // ends.
        QCOMPARE(box.lineCount(), 2);

        // Each piece at the offset that the text gives it.
        const struct {
            int start;
            int length;
            QString piece;
        } pieces[] = {{1, n, ch}, {1 + n, 1, QStringLiteral("b")}, {1 + n, 3, QStringLiteral("b\r\n")},
                      {1 + n + 3, n, ch}, {1 + 2 * n + 3, 1, QStringLiteral("c")}, {0, int(text.size()), text}};
        // With a character of two units, "b" is at 3, the second copy at 6 and "c" at 8. A
        // character that were held in more or fewer units than it has would shift the pieces after
        // it.
        for (const auto &p : pieces) {
            box.setSelStart(p.start);
            box.setSelLength(p.length);
            QCOMPARE(box.selStart(), p.start);
            QCOMPARE(box.selLength(), p.length);
            QCOMPARE(box.selText(), p.piece);
            // The caller owns the returned mime data, hence the unique_ptr. The text carried out
            // of the box must be the original characters, not whatever stands for them inside.
            const std::unique_ptr<QMimeData> dragged(TextBox::mimeDataFor(box.selText()));
            QCOMPARE(dragged->text(), p.piece);
        }

        // Put in by a command, the characters stay, and so does the count of the caret.
        box.setSelStart(1 + n);
        box.setSelLength(1);
        // The bare LF becomes CR LF. The caret goes from 1 + n past two copies and a line end, to
        // 1 + 3n + 2, which is 6 for a single unit.
        box.replaceSelection(ch + QStringLiteral("\n") + ch);
        const QString replaced = QStringLiteral("a") + ch + ch + QStringLiteral("\r\n") + ch + QStringLiteral("\r\n") + ch
                                 + QStringLiteral("c");
        QCOMPARE(box.text(), replaced);
        QCOMPARE(box.textLength(), int(replaced.size()));
        QCOMPARE(box.selStart(), 1 + 3 * n + 2);
        QCOMPARE(box.lineCount(), 3);

        // Dropped text the same way.
        box.setSelStart(0);
        QMimeData dropped;
        // The lone CR must arrive as CR LF, so a drop turns line ends into the same form as the
        // other ways in.
        dropped.setText(ch + QStringLiteral("\r"));
        dropInto(box, dropped);
        // From outside, a byte mark is a character (see the codec), everything else as it was.
        const QString admitted = platform::outsideText(ch);
        QCOMPARE(box.text(), admitted + QStringLiteral("\r\n") + replaced);
        // The admitted text need not be as long as the original, so the caret is reckoned from its
        // size plus the line end.
        QCOMPARE(box.selStart(), int(admitted.size()) + 2);
    }

    // A whole-text assignment puts the caret at the start before the change is reported, so that
    // whatever records the change records that caret; typing afterwards moves it as usual.
    void setTextReportsTheCaretAtTheStart()
    {
        TextBox box;
        box.setText(QStringLiteral("old text"));
        box.setSelStart(5);
        box.setSelLength(2);
        // Values that no caret can have, so the checks fail if the signal does not come. The slot
        // runs inside setText and sees the box as any recorder of the change would.
        int seenStart = -1, seenLength = -1;
        connect(&box, &TextBox::changed, &box, [&] {
            seenStart = box.selStart();
            seenLength = box.selLength();
        });
        box.setText(QStringLiteral("new\r\ntext"));
        // The caret stood at 5 with two characters selected. A box that moved it only after
        // reporting the change would show something of that here.
        QCOMPARE(seenStart, 0);
        QCOMPARE(seenLength, 0);
        QCOMPARE(box.selStart(), 0);
        QTest::keyClicks(&box, QStringLiteral("xy"));
        QCOMPARE(box.text(), QStringLiteral("xynew\r\ntext"));
        QCOMPARE(box.selStart(), 2);
    }

    void emptyTextCountsOneLine()
    {
        platform::TextBox box;
        // The text after the last line end counts as a line even when it is empty, so there is no
        // text with zero lines.
        QCOMPARE(box.lineCount(), 1);
        QCOMPARE(box.textLength(), 0);
        QCOMPARE(box.text(), QString());
    }
};

TAGLOOM_TEST(TextBoxTest)
#include "tst_textbox.moc"
