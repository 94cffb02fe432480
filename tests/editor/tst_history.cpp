#include "editor/texthistory.h"
#include "platform/packedtext.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

using platform::TextBox;

namespace {

// The document's own characters in the CR LF model, read past the text box: a block goes on the
// line before it where its separator has the format of a display break.
QString exactText(const TextBox &box)
{
    QString text;
    for (QTextBlock b = testsupport::doc(box)->begin(); b.isValid(); b = b.next()) {
        if (b.position() > 0 && !TextBox::isBreakFormat(b.charFormat()))
            text += QLatin1String("\r\n");
        text += b.text();
    }
    return text;
}

struct Snapshot {
    QString text; // kept for small documents only, for readable failures
    qsizetype length = 0;
    size_t hash = 0;
    int selStart = 0;
    int selLength = 0;
};

Snapshot snapshot(const TextBox &box, bool keepText)
{
    const QString text = exactText(box);
    return {keepText ? text : QString(), text.size(), qHash(text), box.selStart(), box.selLength()};
}

// The plain full-copy history, recording whatever the box reports on each change: a change
// that leaves the text as it was is none, but for a whole text assigned again.
struct NaiveHistory {
    explicit NaiveHistory(TextBox *box, bool keepText = true) : keepText(keepText)
    {
        states.push_back({QString(), 0, qHash(QString()), 1, 0});
        QObject::connect(box, &TextBox::changed, box, [this, box] {
            if (paused)
                return;
            const TextBox::Edit *edit = box->editInProgress();
            Snapshot now = snapshot(*box, this->keepText);
            const Snapshot &current = states[size_t(index)];
            if (!(edit && edit->assignment) && now.length == current.length && now.hash == current.hash)
                return;
            states.resize(index + 1);
            states.push_back(std::move(now));
            ++index;
        });
    }
    // What the box must show after the history's Undo: the older state, or the box unchanged.
    Snapshot undo(editor::clsTextHistoryMng &history, TextBox &box)
    {
        return move(history, box, -1);
    }
    Snapshot redo(editor::clsTextHistoryMng &history, TextBox &box)
    {
        return move(history, box, +1);
    }
    Snapshot move(editor::clsTextHistoryMng &history, TextBox &box, int by)
    {
        const Snapshot unchanged = snapshot(box, keepText);
        paused = true;
        by < 0 ? history.Undo() : history.Redo();
        paused = false;
        if (index + by < 0 || index + by >= int(states.size()))
            return unchanged;
        index += by;
        return states[index];
    }

    std::vector<Snapshot> states;
    int index = 0;
    bool paused = false;
    bool keepText;
};

// What the box must show once a recorded state is restored: a start beyond the end is the end.
QString mismatch(const TextBox &box, const Snapshot &want)
{
    const QString text = exactText(box);
    if (text.size() != want.length || qHash(text) != want.hash) {
        if (!want.text.isNull() || want.length == 0)
            return QStringLiteral("text %1, expected %2").arg(text.left(200), want.text.left(200));
        return QStringLiteral("text of %1 characters differs from the expected %2").arg(text.size()).arg(want.length);
    }
    const int start = std::min(want.selStart, box.textLength());
    if (box.selStart() != start || box.selLength() != want.selLength)
        return QStringLiteral("selection %1+%2, expected %3+%4")
            .arg(box.selStart())
            .arg(box.selLength())
            .arg(start)
            .arg(want.selLength);
    return QString();
}

// HTML-like lines up to about the given size. The first line is wider than any line the tests
// type: when the widest line shrinks, Qt's plain-text layout measures every block again, a cost
// of the text box that would hide the history's own. With longLines, every twentieth line is
// minified HTML of tens of thousands of characters, which the text box shows in rows.
QString makeDocument(qsizetype size, bool longLines = false)
{
    QString text = size > 0 ? QStringLiteral("<!-- %1 -->\r\n").arg(QString(4000, QLatin1Char('='))) : QString();
    text.reserve(size + 100);
    for (int line = 0; text.size() < size; ++line) {
        if (longLines && line % 20 == 5) {
            const qsizetype end = text.size() + 9000 + (line * 7919) % 30000;
            for (int i = 0; text.size() < end; ++i)
                text += QStringLiteral("<td>日本%1</td>\u00a0\U0001F600").arg(i);
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("<p class=\"l%1\">行 %1 of the document, some words here</p>\r\n").arg(line);
    }
    return text;
}

// What an input method sends: its composition so far, and what it commits.
void sendInputMethod(TextBox &box, const QString &preedit, const QString &commit = QString())
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1);
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QApplication::sendEvent(&box, &event);
}

// A whole text put in over several turns, as a loader that never holds it whole does: pieces of
// the plain form, packed as they go. halfway runs with about half of them in.
void assignInPieces(TextBox &box, QString text, qsizetype pieceSize, const std::function<void()> &halfway = {})
{
    TextBox::toPlainForm(text);
    // Odd piece sizes pack as the loader does, through zlib in groups.
    platform::PackedText::Builder builder(pieceSize % 2 != 0);
    box.beginAssignment();
    bool halfwayDone = !halfway;
    for (qsizetype at = 0; at < text.size();) {
        if (!halfwayDone && at >= text.size() / 2) {
            halfway();
            halfwayDone = true;
        }
        qsizetype n = std::min(pieceSize, text.size() - at);
        if (at + n < text.size() && n > 1 && text[at + n].isLowSurrogate())
            --n;
        const QString piece = text.mid(at, n);
        box.appendAssigned(piece);
        builder.append(piece);
        at += n;
    }
    if (!halfwayDone)
        halfway();
    box.finishAssignment(std::make_shared<const platform::PackedText>(builder.finish()));
}

// One scripted action on the box or the history: "type:abc", "key:Return", "sel:1,4",
// "wrap:<B>,</B>", "put:text", "load:text", "elsewhere:text" (an edit by another cursor at the
// start), "join" and "endjoin" around a joined change, "undo", "redo", and an input method's "pre:かん" (composing), "commit:漢", "cancel".
void perform(const QString &action, TextBox &box, editor::clsTextHistoryMng &history)
{
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    const QString verb = action.left(colon);
    const QString arg = colon < 0 ? QString() : action.mid(colon + 1);
    if (verb == QLatin1String("type")) {
        QTest::keyClicks(&box, arg);
    } else if (verb == QLatin1String("key")) {
        static const QHash<QString, Qt::Key> keys{{QStringLiteral("Return"), Qt::Key_Return},
                                                  {QStringLiteral("Backspace"), Qt::Key_Backspace},
                                                  {QStringLiteral("Delete"), Qt::Key_Delete}};
        QTest::keyClick(&box, keys.value(arg));
    } else if (verb == QLatin1String("sel")) {
        box.setSelStart(arg.section(QLatin1Char(','), 0, 0).toInt());
        box.setSelLength(arg.section(QLatin1Char(','), 1, 1).toInt());
    } else if (verb == QLatin1String("wrap")) {
        box.replaceSelection(arg.section(QLatin1Char(','), 0, 0) + box.selText() + arg.section(QLatin1Char(','), 1, 1));
    } else if (verb == QLatin1String("put")) {
        box.replaceSelection(arg);
    } else if (verb == QLatin1String("load")) {
        box.setText(arg);
    } else if (verb == QLatin1String("elsewhere")) {
        QTextCursor(testsupport::doc(box)).insertText(arg);
    } else if (verb == QLatin1String("join")) {
        box.beginJoinedChange();
    } else if (verb == QLatin1String("endjoin")) {
        box.endJoinedChange();
    } else if (verb == QLatin1String("undo")) {
        history.Undo();
    } else if (verb == QLatin1String("redo")) {
        history.Redo();
    } else if (verb == QLatin1String("pre")) {
        sendInputMethod(box, arg);
    } else if (verb == QLatin1String("commit")) {
        sendInputMethod(box, QString(), arg);
    } else if (verb == QLatin1String("cancel")) {
        sendInputMethod(box, QString());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void scripted_data()
    {
        QTest::addColumn<QString>("loaded"); // text of the box before the history watches it
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");

        const QStringList abc{"type:a", "type:b", "type:c"};
        QTest::newRow("undo of the first key leaves the empty start")
            << QString() << QStringList{"type:a", "undo"} << QString() << 0 << 0;
        QTest::newRow("redo brings the key back, caret after it")
            << QString() << QStringList{"type:a", "undo", "redo"} << "a" << 1 << 0;
        QTest::newRow("each key is a step") << QString() << (abc + QStringList{"undo"}) << "ab" << 2 << 0;
        QTest::newRow("a new change drops the redo states")
            << QString() << QStringList{"type:ab", "undo", "type:c", "redo"} << "ac" << 2 << 0;
        QTest::newRow("the dropped state stays gone")
            << QString() << QStringList{"type:ab", "undo", "type:c", "undo", "redo", "redo"} << "ac" << 2 << 0;
        QTest::newRow("undo past the start changes nothing")
            << QString() << QStringList{"type:a", "undo", "undo", "undo"} << QString() << 0 << 0;
        QTest::newRow("redo after undoing past the start")
            << QString() << QStringList{"type:a", "undo", "undo", "undo", "redo"} << "a" << 1 << 0;
        QTest::newRow("redo at the newest state changes nothing")
            << QString() << QStringList{"type:ab", "redo", "redo"} << "ab" << 2 << 0;
        QTest::newRow("a wrapped selection is one step, undo gives the state before")
            << QString() << (abc + QStringList{"sel:1,1", "wrap:<B>,</B>", "undo"}) << "abc" << 3 << 0;
        QTest::newRow("redo of the wrap")
            << QString() << (abc + QStringList{"sel:1,1", "wrap:<B>,</B>", "undo", "redo"}) << "a<B>b</B>c" << 9
            << 0;
        QTest::newRow("text loaded before watching is not a state")
            << "hello" << QStringList{"type:x", "undo"} << QString() << 0 << 0;
        QTest::newRow("redo after it gives the loaded text with the key")
            << "hello" << QStringList{"type:x", "undo", "redo"} << "xhello" << 1 << 0;
        QTest::newRow("a command and the key's own line end are two steps")
            << QString() << QStringList{"type:a", "put:<BR>", "key:Return", "undo"} << "a<BR>" << 5 << 0;
        QTest::newRow("undoing both")
            << QString() << QStringList{"type:a", "put:<BR>", "key:Return", "undo", "undo"} << "a" << 1 << 0;
        QTest::newRow("a second document is one step, undo brings the first back")
            << QString() << QStringList{"load:one\r\ntwo", "type:x", "load:three", "undo"} << "xone\r\ntwo" << 1 << 0;
        QTest::newRow("redo of the second document")
            << QString() << QStringList{"load:one\r\ntwo", "type:x", "load:three", "type:y", "undo", "undo", "redo",
                                        "redo"}
            << "ythree" << 1 << 0;
        QTest::newRow("the caret counts a line end as two")
            << QString() << QStringList{"type:a", "key:Return", "type:b", "undo"} << "a\r\n" << 3 << 0;
        QTest::newRow("backspace over a line end is one step")
            << QString() << QStringList{"type:a", "key:Return", "key:Backspace", "undo"} << "a\r\n" << 3 << 0;
        QTest::newRow("a selection over line ends is recorded in the same model")
            << QString()
            << QStringList{"put:a\r\nb\r\nc", "sel:0,4", "elsewhere:X", "sel:0,0", "type:z", "undo"} << "Xa\r\nb\r\nc"
            << 1 << 4;
        QTest::newRow("redo over a replaced line end")
            << QString() << QStringList{"put:a\r\nb", "sel:1,2", "put:-", "undo", "undo", "redo", "redo"} << "a-b" << 2
            << 0;
        QTest::newRow("undo of deleting everything")
            << QString() << QStringList{"put:ab\r\ncd\r\n", "sel:0,8", "key:Delete", "undo"} << "ab\r\ncd\r\n" << 8 << 0;

        const QStringList kanji{"pre:k", "pre:か", "pre:かん", "commit:漢"};
        QTest::newRow("a composition and its commit are one step")
            << QString() << (QStringList{"type:a"} + kanji + QStringList{"undo"}) << "a" << 1 << 0;
        QTest::newRow("the step before it comes next")
            << QString() << (QStringList{"type:a"} + kanji + QStringList{"undo", "undo"}) << QString() << 0 << 0;
        QTest::newRow("redo of the committed text")
            << QString() << (QStringList{"type:a"} + kanji + QStringList{"undo", "redo"}) << "a漢" << 2 << 0;
        QTest::newRow("a cancelled composition keeps the redo states")
            << QString() << QStringList{"type:ab", "undo", "pre:k", "pre:か", "cancel", "redo"} << "ab" << 2 << 0;
        QTest::newRow("a composition still showing keeps them too")
            << QString() << QStringList{"type:ab", "undo", "pre:k", "redo"} << "ab" << 2 << 0;
        QTest::newRow("a commit drops them, as typing does")
            << QString() << QStringList{"type:ab", "undo", "pre:か", "commit:漢", "redo"} << "a漢" << 2 << 0;
        QTest::newRow("a commit over a selection is one step")
            << QString() << QStringList{"put:xabcy", "sel:1,3", "pre:か", "commit:漢", "undo"} << "xabcy" << 5 << 0;
        QTest::newRow("its redo")
            << QString() << QStringList{"put:xabcy", "sel:1,3", "pre:か", "commit:漢", "undo", "redo"} << "x漢y" << 2
            << 0;
        QTest::newRow("undo to loaded text puts the caret at the start")
            << QString() << QStringList{"load:one\r\ntwo", "sel:8,0", "type:x", "undo"} << "one\r\ntwo" << 0 << 0;
        QTest::newRow("redo to loaded text puts the caret at the start")
            << QString() << QStringList{"type:a", "load:one\r\ntwo", "undo", "redo"} << "one\r\ntwo" << 0 << 0;
        QTest::newRow("a joined run that ends on the text it began from is no step")
            << QString() << QStringList{"load:b>", "sel:0,0", "put:XY\r", "join", "sel:6,0", "put:Z", "load:b>", "sel:0,0", "put:XY\r",
                                   "endjoin", "undo"}
            << "b>" << 0 << 0;
        QTest::newRow("undo to the same text loaded again")
            << QString() << QStringList{"put:abc", "load:abc", "sel:3,0", "type:x", "undo"} << "abc" << 0 << 0;
    }
    void scripted()
    {
        QFETCH(QString, loaded);
        QFETCH(QStringList, actions);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        TextBox box;
        box.setText(loaded);
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        for (const QString &action : actions)
            perform(action, box, history);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.selStart(), selStart);
        QCOMPARE(box.selLength(), selLength);
    }

    // Undo and Redo put long text back in rows, in a document of short lines as in one long line.
    void longLinesKeepTheirRowsThroughUndoAndRedo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("with");
        QString shortLines;
        for (int i = 0; i < 2000; ++i)
            shortLines += QStringLiteral("<li>%1</li>\r\n").arg(i);
        const QString longLine = QStringLiteral("<p>") + QString(30000, QLatin1Char('w')) + QStringLiteral("</p>");
        QTest::newRow("a long deletion in a long line") << longLine << 100 << 25000 << QString();
        QTest::newRow("line ends taken out of short lines")
            << shortLines << 0 << int(shortLines.size()) << QString(shortLines).remove(QLatin1String("\r\n"));
        QTest::newRow("a long text put into a short line") << shortLines << 4 << 0 << QString(20000, QLatin1Char('x'));
    }
    void longLinesKeepTheirRowsThroughUndoAndRedo()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, with);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        box.setText(text);
        const auto rowsShort = [&box] {
            if (const QString problem = box.rowsProblem(); !problem.isEmpty())
                return problem;
            for (QTextBlock b = testsupport::doc(box)->begin(); b.isValid(); b = b.next())
                if (b.length() - 1 > 8192)
                    return QStringLiteral("a row of %1").arg(b.length() - 1);
            return QString();
        };
        box.setSelStart(from);
        box.setSelLength(length);
        box.replaceSelection(with);
        const QString after = QString(text).replace(from, length, with);
        QCOMPARE(box.text(), after);
        QVERIFY2(rowsShort().isEmpty(), qPrintable(rowsShort()));
        for (int round = 0; round < 2; ++round) {
            history.Undo();
            QCOMPARE(box.text(), text);
            QVERIFY2(rowsShort().isEmpty(), qPrintable(rowsShort()));
            history.Redo();
            QCOMPARE(box.text(), after);
            QVERIFY2(rowsShort().isEmpty(), qPrintable(rowsShort()));
        }
    }

    // The restore tells the document window (its line counters) but is no new state.
    void restoringIsAChangeButNotAState()
    {
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QVERIFY(!history.CanUndo());
        QTest::keyClicks(&box, QStringLiteral("ab"));
        QVERIFY(history.CanUndo());
        QVERIFY(!history.CanRedo());
        QSignalSpy changes(&box, &TextBox::changed);
        history.Undo();
        QCOMPARE(changes.count(), 1);
        QVERIFY(history.CanRedo());
        history.Undo();
        QCOMPARE(changes.count(), 2);
        QVERIFY(!history.CanUndo());
        history.Redo();
        history.Redo();
        QCOMPARE(changes.count(), 4);
        QCOMPARE(box.text(), QStringLiteral("ab"));
        QVERIFY(!history.CanRedo());
    }

    // A composition on a document that needs no saving leaves it so, with its redo states.
    void cancelledCompositionLeavesTheDocumentAsItWas_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("unmodified") << false;
        QTest::newRow("modified") << true;
    }
    void cancelledCompositionLeavesTheDocumentAsItWas()
    {
        QFETCH(bool, modified);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        history.Undo();
        box.setModified(modified);
        QSignalSpy modificationChanged(testsupport::doc(box), &QTextDocument::modificationChanged);
        sendInputMethod(box, QStringLiteral("k"));
        sendInputMethod(box, QStringLiteral("か"));
        sendInputMethod(box, QString());
        QCOMPARE(box.isModified(), modified);
        QCOMPARE(modificationChanged.count(), 0);
        QVERIFY(history.CanRedo());
        QVERIFY(history.CanUndo());
        history.Redo();
        QCOMPARE(box.text(), QStringLiteral("ab"));
        QCOMPARE(box.selStart(), 2);
        history.Undo();
        history.Undo();
        QCOMPARE(box.text(), QString());
    }

    // Characters that a round trip through plain text or a split surrogate pair would change.
    void charactersComeBackExactly_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("no-break spaces") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0\u00a0b");
        QTest::newRow("line separator inside a line") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028\u2028b");
        QTest::newRow("paragraph separator, no line end")
            << QStringLiteral("a\u2029b") << QStringLiteral("a\u2029\r\n\u2029b");
        QTest::newRow("vertical tab and form feed") << QStringLiteral("a\u000bb") << QStringLiteral("a\u000c\u000bb");
        QTest::newRow("emoji changes its second half") << QStringLiteral("x\U0001F600y") << QStringLiteral("x\U0001F601y");
        QTest::newRow("emoji before an emoji") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F601\U0001F600");
        QTest::newRow("Japanese") << QStringLiteral("日本語") << QStringLiteral("日本語の文");
        QTest::newRow("tabs") << QStringLiteral("\t<td>") << QStringLiteral("\t\t<td>");
    }
    void charactersComeBackExactly()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        box.replaceSelection(first);
        box.setSelStart(0);
        box.setSelLength(box.textLength());
        box.replaceSelection(second);
        QTest::keyClick(&box, Qt::Key_Backspace); // takes a whole surrogate pair
        const QString last = box.text();
        const QStringList states{QString(), first, second, last};
        for (int i = states.size() - 2; i >= 0; --i) {
            history.Undo();
            QCOMPARE(box.text(), states[i]);
        }
        for (int i = 1; i < states.size(); ++i) {
            history.Redo();
            QCOMPARE(box.text(), states[i]);
        }
    }

    // Changes Qt reports with a wider range than what changed.
    void widelyReportedChanges_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("steps");
        QTest::newRow("setPlainText, reported as clear and insert") << 0 << "new\r\ntext" << 2;
        QTest::newRow("select all and type") << 1 << "Z" << 1;
        QTest::newRow("line end at the very end") << 2 << "ab\r\ncd\r\n" << 1;
        QTest::newRow("same text set again") << 3 << "ab\r\ncd" << 1;
        QTest::newRow("clear, reported as insert and clear, is one change") << 4 << QString() << 1;
        QTest::newRow("new text sharing start and end") << 5 << "ab\r\nXcd" << 1;
    }
    void widelyReportedChanges()
    {
        QFETCH(int, change);
        QFETCH(QString, after);
        QFETCH(int, steps);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        const QString before = QStringLiteral("ab\r\ncd");
        box.replaceSelection(before);
        switch (change) {
        case 0: testsupport::view(box)->setPlainText(QStringLiteral("new\ntext")); break;
        case 1: testsupport::view(box)->selectAll(); QTest::keyClicks(&box, QStringLiteral("Z")); break;
        case 2: box.setSelStart(box.textLength()); QTest::keyClick(&box, Qt::Key_Return); break;
        case 3: box.setText(before); break;
        case 4: testsupport::view(box)->clear(); break;
        case 5: box.setText(QStringLiteral("ab\r\nXcd")); break;
        }
        QCOMPARE(box.text(), after);
        for (int i = 0; i < steps; ++i)
            history.Undo();
        QCOMPARE(box.text(), before);
        history.Undo();
        QCOMPARE(box.text(), QString());
        for (int i = 0; i <= steps; ++i)
            history.Redo();
        QCOMPARE(box.text(), after);
    }

    // Random edits of every kind, checked against a full-copy history step by step.
    void randomEditsAgainstFullCopies_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("documentSize");
        QTest::addColumn<int>("edits");
        QTest::addColumn<bool>("longLines");
        QTest::newRow("empty start, seed 1") << 1u << 0 << 300 << false;
        QTest::newRow("empty start, seed 2") << 2u << 0 << 300 << false;
        QTest::newRow("20 KB, edits across chunks, seed 3") << 3u << 20000 << 300 << false;
        QTest::newRow("20 KB, edits across chunks, seed 4") << 4u << 20000 << 300 << false;
        QTest::newRow("200 KB, seed 5") << 5u << 200000 << 150 << false;
        QTest::newRow("5 MB, seed 6") << 6u << 5000000 << 40 << false;
        // Lines shown in rows, and keys at the breaks between the rows.
        QTest::newRow("long lines, 200 KB, seed 7") << 7u << 200000 << 400 << true;
        QTest::newRow("long lines, 200 KB, seed 8") << 8u << 200000 << 400 << true;
        QTest::newRow("long lines, empty start, seed 9") << 9u << 0 << 400 << true;
    }
    void randomEditsAgainstFullCopies()
    {
        QFETCH(uint, seed);
        QFETCH(int, documentSize);
        QFETCH(int, edits);
        QFETCH(bool, longLines);
        QRandomGenerator random(seed);
        const bool small = documentSize <= 20000;
        TextBox box;
        box.setText(makeDocument(documentSize, longLines));
        NaiveHistory reference(&box, small);
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);

        const QStringList pieces{"<B>", "</B>", "<BR>", "\r\n", "abc", "日本語", "\u00a0", "\U0001F600", " ", "\t", "x"};
        auto randomText = [&](int count) {
            QString s;
            for (int i = 0; i < count; ++i)
                s += pieces[random.bounded(int(pieces.size()))];
            return s;
        };
        auto randomSelection = [&](int maxLength) {
            box.setSelStart(random.bounded(box.textLength() + 1));
            box.setSelLength(random.bounded(maxLength + 1));
        };
        auto check = [&](const Snapshot &want, const char *where, int step) {
            const QString problem = mismatch(box, want);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3").arg(where).arg(step).arg(problem)));
        };

        // A run of minified HTML without a line end, long enough to be shown in rows.
        auto longRun = [&] {
            QString s;
            for (int n = 8000 + random.bounded(20000); s.size() < n;)
                s += QString(pieces[random.bounded(int(pieces.size()))]).remove(QLatin1String("\r\n"));
            return s;
        };
        for (int step = 0; step < edits; ++step) {
            const int kind = random.bounded(longLines ? 13 : 10);
            switch (kind) {
            case 0:
            case 1:
                box.setSelStart(random.bounded(box.textLength() + 1));
                QTest::keyClicks(&box, QString("abc<>/ x").mid(random.bounded(6), 1 + random.bounded(3)));
                break;
            case 2:
                QTest::keyClick(&box, std::array{Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}[random.bounded(3)]);
                break;
            case 3:
                randomSelection(40);
                box.replaceSelection(QStringLiteral("<B>") + box.selText() + QStringLiteral("</B>"));
                break;
            case 4:
                randomSelection(small ? 3000 : 12000);
                box.replaceSelection(random.bounded(3) == 0 ? QString() : randomText(1 + random.bounded(8)));
                break;
            case 5:
                randomSelection(10);
                box.replaceSelection(randomText(2000 + random.bounded(3000))); // more than a chunk
                break;
            case 6: {
                QTextCursor other(testsupport::doc(box)); // a change no key or command of the box made
                other.setPosition(random.bounded(testsupport::doc(box)->characterCount()));
                other.insertText(randomText(2));
                break;
            }
            case 7:
                for (int i = random.bounded(1, 4); i > 0 && !QTest::currentTestFailed(); --i)
                    check(reference.undo(history, box), "undo in between", step);
                break;
            case 8:
                for (int i = random.bounded(1, 3); i > 0 && !QTest::currentTestFailed(); --i)
                    check(reference.redo(history, box), "redo in between", step);
                break;
            case 9: {
                // A new document: sometimes the old one with a change inside, sometimes another.
                QString text = box.text();
                if (random.bounded(2) == 0 && !text.isEmpty())
                    text.insert(random.bounded(text.size()), QStringLiteral("<HR>"));
                else
                    text = random.bounded(4) == 0 ? QString() : randomText(random.bounded(200));
                // Assigned at once, in pieces, or in pieces and then given up: no change at all.
                const int how = random.bounded(4);
                if (how == 0) {
                    assignInPieces(box, text, 1 + random.bounded(300));
                } else if (how == 1) {
                    box.beginAssignment();
                    box.appendAssigned(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
                    box.cancelAssignment();
                } else {
                    box.setText(text);
                }
                break;
            }
            case 10:
            case 11: {
                // The caret at a break, at the end of the upper row or the start of the lower.
                const std::vector<int> &breaks = testsupport::breaks(box);
                if (breaks.empty())
                    break;
                QTextCursor c(testsupport::doc(box));
                c.setPosition(breaks[size_t(random.bounded(int(breaks.size())))] + random.bounded(2));
                testsupport::view(box)->setTextCursor(c);
                static const std::array keys{Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Left,
                                             Qt::Key_Right, Qt::Key_X};
                const Qt::Key key = keys[size_t(random.bounded(int(keys.size())))];
                const Qt::KeyboardModifiers shift = random.bounded(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
                QTest::keyClick(&box, key, shift);
                if (key == Qt::Key_Left || key == Qt::Key_Right)
                    QTest::keyClicks(&box, QStringLiteral("y"));
                break;
            }
            case 12:
                randomSelection(random.bounded(2) == 0 ? 0 : 30);
                box.replaceSelection(longRun());
                break;
            }
            if (QTest::currentTestFailed())
                return;
            if (longLines) {
                // The text box reads its text as the document holds it.
                const QString text = exactText(box);
                QVERIFY2(box.text() == text, qPrintable(QStringLiteral("step %1: text differs").arg(step)));
                QCOMPARE(box.textLength(), int(text.size()));
                QCOMPARE(box.lineCount(), int(text.count(QLatin1String("\r\n"))) + 1);
            }
        }
        while (reference.index > 0) {
            check(reference.undo(history, box), "undo all", reference.index);
            if (QTest::currentTestFailed())
                return;
        }
        check(reference.undo(history, box), "undo at the start", 0);
        while (reference.index + 1 < int(reference.states.size())) {
            check(reference.redo(history, box), "redo all", reference.index);
            if (QTest::currentTestFailed())
                return;
        }
        check(reference.redo(history, box), "redo at the newest", reference.index);
    }

    // Thousands of keys in the middle of a small and of a big document, all undone and redone.
    void manyKeysUndoAndRedoOnSmallAndBigDocuments_data()
    {
        QTest::addColumn<int>("documentSize");
        QTest::newRow("50 KB") << 50000;
        QTest::newRow("5 MB") << 5000000;
    }
    void manyKeysUndoAndRedoOnSmallAndBigDocuments()
    {
        QFETCH(int, documentSize);
        constexpr int keys = 2000;
        TextBox box;
        box.setText(makeDocument(documentSize));
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        box.setSelStart(box.textLength() / 2);
        QTest::keyClicks(&box, QStringLiteral("<")); // the first step holds the loaded text
        const QString start = exactText(box);
        for (int i = 0; i < keys; ++i) {
            if (i % 40 == 39)
                QTest::keyClick(&box, Qt::Key_Return);
            else
                QTest::keyClick(&box, char('a' + i % 26));
        }
        const QString end = exactText(box);
        for (int i = 0; i < keys; ++i)
            history.Undo();
        QCOMPARE(exactText(box), start);
        for (int i = 0; i < keys; ++i)
            history.Redo();
        QCOMPARE(exactText(box), end);
    }

    // Edits by a cursor of the document, not by keys, on a big document.
    void manyEditsOnABigDocumentAreAllUndone()
    {
        TextBox box;
        box.setText(makeDocument(5000000));
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QTextCursor cursor(testsupport::doc(box));
        cursor.setPosition(testsupport::doc(box)->characterCount() / 2);
        testsupport::view(box)->setTextCursor(cursor); // the caret follows the edits, away from the wide first line
        cursor.insertText(QStringLiteral("<")); // the first step holds the loaded text
        const QString start = exactText(box);
        for (int i = 0; i < 10000; ++i) {
            // Short lines: laying out one ever longer line would cost the text box, not the history.
            cursor.insertText(i % 40 == 39 ? QStringLiteral("\n") : QString(QChar('a' + i % 26)));
        }
        for (int i = 0; i < 10000; ++i)
            history.Undo();
        QCOMPARE(exactText(box), start);
    }

    void aDestroyedBoxIsLetGo()
    {
        editor::clsTextHistoryMng history;
        auto first = std::make_unique<TextBox>();
        history.setTextBox(first.get());
        QTest::keyClicks(first.get(), QStringLiteral("ab"));
        first.reset();
        QCOMPARE(history.TextBox(), nullptr);
        history.Undo();
        history.Redo();
        QVERIFY(!history.CanUndo());

        TextBox second;
        second.setText(QStringLiteral("xyz"));
        history.setTextBox(&second);
        QCOMPARE(history.TextBox(), &second);
        QTest::keyClicks(&second, QStringLiteral("q"));
        history.Undo(); // to the newest state of the first box
        QCOMPARE(second.text(), QStringLiteral("ab"));
        QCOMPARE(second.selStart(), 2);
        history.Undo();
        QCOMPARE(second.text(), QStringLiteral("a"));
        history.Redo();
        history.Redo();
        QCOMPARE(second.text(), QStringLiteral("qxyz"));
        QCOMPARE(second.selStart(), 1);
    }

    void aDetachedBoxIsNotWatched_data()
    {
        QTest::addColumn<QString>("afterReattach"); // typed once the box is watched again, or nothing
        QTest::addColumn<QString>("undone");
        QTest::addColumn<QString>("redone");
        QTest::newRow("undo right away") << QString() << "a" << "ab";
        QTest::newRow("typing first") << "d" << "ab" << "abcd";
    }
    void aDetachedBoxIsNotWatched()
    {
        QFETCH(QString, afterReattach);
        QFETCH(QString, undone);
        QFETCH(QString, redone);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        history.setTextBox(nullptr);
        QCOMPARE(history.TextBox(), nullptr);
        QTest::keyClicks(&box, QStringLiteral("c"));
        history.Undo();
        QCOMPARE(box.text(), QStringLiteral("abc"));

        history.setTextBox(&box);
        box.setSelStart(box.textLength());
        QTest::keyClicks(&box, afterReattach);
        history.Undo();
        QCOMPARE(box.text(), undone);
        history.Redo();
        QCOMPARE(box.text(), redone);
        history.Redo();
        QCOMPARE(box.text(), redone);
    }

    void onlyTheNewBoxIsWatched()
    {
        TextBox first, second;
        editor::clsTextHistoryMng history;
        history.setTextBox(&first);
        QTest::keyClicks(&first, QStringLiteral("ab"));
        history.setTextBox(&second);
        QTest::keyClicks(&first, QStringLiteral("x"));
        QTest::keyClicks(&second, QStringLiteral("y"));
        history.Undo();
        QCOMPARE(second.text(), QStringLiteral("ab"));
        QCOMPARE(first.text(), QStringLiteral("abx"));
    }

    // A joined run is one state whatever it does: appends, edits before and inside what it put
    // in, deletions; a run that ends where it began leaves no state at all.
    void aJoinedRunIsOneState_data()
    {
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("kept") << false;
        QTest::newRow("taken back") << true;
    }
    void aJoinedRunIsOneState()
    {
        QFETCH(bool, takenBack);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QTest::keyClicks(&box, QStringLiteral("head tail"));
        box.setSelStart(5);
        const QString before = box.text();
        QRandomGenerator random(7);
        box.beginJoinedChange();
        for (int i = 0; i < 200; ++i) {
            if (i % 3 == 0) {
                box.setSelStart(box.textLength());
                box.replaceSelection(QStringLiteral("<TD>%1</TD>\r\n").arg(i));
            } else {
                // Anywhere in the text, the line ends' two characters counting.
                box.setSelStart(int(random.bounded(box.textLength() + 1)));
                box.setSelLength(int(random.bounded(4)));
                box.replaceSelection(i % 3 == 1 ? QStringLiteral("x") : QString());
            }
        }
        if (takenBack) {
            box.setSelStart(0);
            box.setSelLength(box.textLength());
            box.replaceSelection(before);
        }
        box.endJoinedChange();
        const QString after = box.text();
        QTest::keyClicks(&box, QStringLiteral("!"));

        history.Undo();
        QCOMPARE(box.text(), after);
        history.Undo();
        QCOMPARE(box.text(), takenBack ? QStringLiteral("head tai") : before);
        if (!takenBack) {
            history.Redo();
            QCOMPARE(box.text(), after);
        }
        // Outside a run every change is its own state again.
        history.Redo();
        history.Redo();
        box.setSelStart(0);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        history.Undo();
        QVERIFY(box.text().startsWith(QLatin1Char('a')));
    }

    // A text assigned before the history began is taken over without being read back; the
    // first Undo after a change goes back to the empty start, and there is no Undo before it.
    void aTextLoadedBeforeTheHistoryIsTakenOver()
    {
        TextBox box;
        box.setText(QStringLiteral("<P>一</P>\r\n<P>二</P>"));
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QVERIFY(!history.CanUndo());
        history.Undo();
        QCOMPARE(box.text(), QStringLiteral("<P>一</P>\r\n<P>二</P>"));
        box.setSelStart(box.textLength());
        QTest::keyClicks(&box, QStringLiteral("ab"));
        QVERIFY(history.CanUndo());
        history.Undo();
        QCOMPARE(box.text(), QStringLiteral("<P>一</P>\r\n<P>二</P>a"));
        history.Undo();
        QCOMPARE(box.text(), QString());
        QVERIFY(!history.CanUndo());
        history.Redo();
        QCOMPARE(box.text(), QStringLiteral("<P>一</P>\r\n<P>二</P>a"));
        history.Redo();
        QCOMPARE(box.text(), QStringLiteral("<P>一</P>\r\n<P>二</P>ab"));
        // Edits inside the taken-over text come back too: its characters are its own, not shared.
        box.setSelStart(3);
        box.setSelLength(1);
        box.replaceSelection(QStringLiteral("壱"));
        history.Undo();
        QCOMPARE(box.text(), QStringLiteral("<P>一</P>\r\n<P>二</P>ab"));
        history.Undo();
        history.Undo();
        history.Undo();
        QCOMPARE(box.text(), QString());
        // A new text after going back to the start drops the loaded one from Redo.
        QTest::keyClicks(&box, QStringLiteral("z"));
        QVERIFY(!history.CanRedo());
        history.Undo();
        QCOMPARE(box.text(), QString());
    }

    // A text put in over several turns is one state, its caret at the start, as a text assigned
    // at once is; the text box keeps no copy once the history has it.
    void anAssignmentInPiecesIsOneState_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieceSize"); // 0: setText
        const QString page = QStringLiteral("<P>新しい</P>\r\n<P>二\U0001F600</P>\r\n");
        QTest::newRow("short, one piece") << "old" << page << 1000;
        QTest::newRow("short, a character at a time") << "old" << page << 1;
        QTest::newRow("short, at once") << "old" << page << 0;
        QTest::newRow("into an empty history") << QString() << page << 3;
        QTest::newRow("several chunks, 4 KB pieces") << "old" << makeDocument(30000) << 4096;
        QTest::newRow("300 KB, 64 KB pieces") << page << makeDocument(300000) << 65536;
        QTest::newRow("300 KB, at once") << page << makeDocument(300000) << 0;
        QTest::newRow("nothing") << "old" << QString() << 100;
        QTest::newRow("the same text again") << page << page << 7;
    }
    void anAssignmentInPiecesIsOneState()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(int, pieceSize);
        TextBox box;
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        box.replaceSelection(before);
        QSignalSpy changes(&box, &TextBox::changed);
        if (pieceSize > 0) {
            assignInPieces(box, text, pieceSize, [&] {
                // Nothing to undo or redo while a text comes in.
                QVERIFY(!history.CanUndo());
                QVERIFY(!history.CanRedo());
                const QString partial = box.text();
                history.Undo();
                history.Redo();
                QCOMPARE(box.text(), partial);
            });
        } else {
            box.setText(text);
        }
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.text(), text);
        QVERIFY(!box.assignedPacked());
        QVERIFY(box.assignedText().isNull());

        // Typing inside it, in the middle of a chunk the history holds packed.
        box.setSelStart(box.textLength() / 2);
        QTest::keyClicks(&box, QStringLiteral("xy"));
        const QString typed = box.text();
        history.Undo();
        history.Undo();
        QCOMPARE(box.text(), text);
        QCOMPARE(box.selStart(), 0);
        history.Undo();
        QCOMPARE(box.text(), before);
        QCOMPARE(history.CanUndo(), !before.isEmpty());
        history.Redo();
        QCOMPARE(box.text(), text);
        QCOMPARE(box.selStart(), 0);
        history.Redo();
        history.Redo();
        QCOMPARE(box.text(), typed);
        QVERIFY(!history.CanRedo());
        // The texts survive being put back: once more to the start and to the end.
        while (history.CanUndo())
            history.Undo();
        QCOMPARE(box.text(), QString());
        while (history.CanRedo())
            history.Redo();
        QCOMPARE(box.text(), typed);
    }

    // Start-up: the text is in before the history begins, assigned at once or in pieces, and the
    // history watching may even begin while the pieces come. The text is the loaded state:
    // one keystroke, Undo empties the editor, Redo brings the text back with the key.
    void aTextLoadedInPiecesIsTakenOver_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieceSize"); // 0: setText
        QTest::addColumn<bool>("attachHalfway");
        const QString page = QStringLiteral("<P>一</P>\r\n<P>二</P>");
        QTest::newRow("short, in pieces") << page << 4 << false;
        QTest::newRow("short, watched from halfway") << page << 4 << true;
        QTest::newRow("200 KB, in pieces") << makeDocument(200000) << 50000 << false;
        QTest::newRow("200 KB, watched from halfway") << makeDocument(200000) << 50000 << true;
        QTest::newRow("200 KB, at once") << makeDocument(200000) << 0 << false;
        QTest::newRow("long lines, in pieces") << makeDocument(100000, true) << 9000 << false;
    }
    void aTextLoadedInPiecesIsTakenOver()
    {
        QFETCH(QString, text);
        QFETCH(int, pieceSize);
        QFETCH(bool, attachHalfway);
        TextBox box;
        editor::clsTextHistoryMng history;
        if (pieceSize > 0)
            assignInPieces(box, text, pieceSize, [&] {
                if (attachHalfway)
                    history.setTextBox(&box);
            });
        else
            box.setText(text);
        history.setTextBox(&box);
        QCOMPARE(box.text(), text);
        QVERIFY(!box.assignedPacked());
        QVERIFY(box.assignedText().isNull());
        QVERIFY(!history.CanUndo());
        QVERIFY(!history.CanRedo());

        box.setSelStart(box.textLength() / 3);
        QTest::keyClicks(&box, QStringLiteral("k"));
        const QString typed = box.text();
        const int caret = box.selStart();
        history.Undo();
        QCOMPARE(box.text(), QString());
        QVERIFY(!history.CanUndo());
        history.Redo();
        QCOMPARE(box.text(), typed);
        QCOMPARE(box.selStart(), caret);
        QVERIFY(!history.CanRedo());
        history.Undo();
        history.Redo();
        QCOMPARE(box.text(), typed);
        // Back to the loaded text by a key of its own.
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), text);
        history.Undo();
        QCOMPARE(box.text(), typed);
    }

    // A text set after one that came in pieces is the one taken over, even of the same length.
    void theLastAssignmentIsTheOneTakenOver()
    {
        TextBox box;
        assignInPieces(box, QStringLiteral("first text"), 3);
        box.setText(QStringLiteral("other text"));
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        QTest::keyClicks(&box, QStringLiteral("!"));
        history.Undo();
        QCOMPARE(box.text(), QString());
        history.Redo();
        QCOMPARE(box.text(), QStringLiteral("!other text"));
    }

    // A text given up halfway brings back the old one and its revision: the history goes on as
    // if nothing had happened, its Undo and Redo as before.
    void aCancelledAssignmentLeavesTheHistoryAsItWas_data()
    {
        QTest::addColumn<QString>("loaded");
        QTest::newRow("empty start") << QString();
        QTest::newRow("a loaded text") << makeDocument(50000);
    }
    void aCancelledAssignmentLeavesTheHistoryAsItWas()
    {
        QFETCH(QString, loaded);
        TextBox box;
        box.setText(loaded);
        editor::clsTextHistoryMng history;
        history.setTextBox(&box);
        box.setSelStart(box.textLength());
        QTest::keyClicks(&box, QStringLiteral("abc"));
        history.Undo();
        const int revision = box.editRevision();
        QSignalSpy changes(&box, &TextBox::changed);

        box.beginAssignment();
        box.appendAssigned(QStringLiteral("zzz\nyyy"));
        QCOMPARE(box.text(), QStringLiteral("zzz\r\nyyy"));
        QVERIFY(!history.CanUndo());
        history.Undo();
        QCOMPARE(box.text(), QStringLiteral("zzz\r\nyyy"));
        box.cancelAssignment();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(box.text(), loaded + "ab");
        QCOMPARE(box.editRevision(), revision);

        QVERIFY(history.CanUndo());
        QVERIFY(history.CanRedo());
        history.Redo();
        QCOMPARE(box.text(), loaded + "abc");
        history.Undo();
        history.Undo();
        QCOMPARE(box.text(), loaded + "a");
        // A key after another cancelled text is a state after the current one.
        box.beginAssignment();
        box.cancelAssignment();
        box.setSelStart(box.textLength());
        QTest::keyClicks(&box, QStringLiteral("q"));
        QVERIFY(!history.CanRedo());
        history.Undo();
        QCOMPARE(box.text(), loaded + "a");
        // Past the loaded text, if any, to the empty start.
        history.Undo();
        QCOMPARE(box.text(), QString());
    }

    void theBoxOutlivesTheHistory()
    {
        TextBox box;
        {
            editor::clsTextHistoryMng history;
            history.setTextBox(&box);
            QTest::keyClicks(&box, QStringLiteral("a"));
        }
        QTest::keyClicks(&box, QStringLiteral("b"));
        QCOMPARE(box.text(), QStringLiteral("ab"));
    }
};

TAGLOOM_TEST(HistoryTest)
#include "tst_history.moc"
