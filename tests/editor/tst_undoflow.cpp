/*
 * Drives the editor's undo and redo through the menu actions, Ctrl+Z, Ctrl+Y and simulated input
 * method events, and compares the text, caret and selection after each step. Tests share the
 * fixture f and start the program themselves, so a file that is to be open from the start has to
 * be written before f.start(). The helpers send composition events straight to the editor widget,
 * which lets a test look at the state between preedit and commit. Expected results depend on what
 * counts as one step: a typed character, a markup command, a committed composition or an opened
 * document.
 */
#include "editor/browse.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// What an input method sends to the editor: its composition so far, and what it commits.
void sendInputMethod(QWidget *editor, const QString &preedit, const QString &commit = QString())
{
    QList<QInputMethodEvent::Attribute> attributes;
    // The cursor sits behind the last composed character, at 2 for かん, and the length 1 makes it
    // visible. An empty preedit gets no attribute, since it ends the composition.
    if (!preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1);
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    // sendEvent delivers synchronously, so callers can check the editor on the next line and the
    // event can live on the stack.
    QApplication::sendEvent(editor, &event);
}

// Each string is the whole composition so far, not an addition, because a new preedit replaces the
// one before. The composition is left open: the caller ends it with a commit, or cancels it with
// an empty preedit and no commit.
void compose(QWidget *editor, const QStringList &preedits)
{
    for (const QString &preedit : preedits)
        sendInputMethod(editor, preedit);
}

} // namespace

// Undo and redo as the user meets them: through the menu items and their keys.
class UndoFlowTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    UndoFlowTest() : WindowTest(Frame::ByTest) {}

private slots:
    void typedCharacters()
    {
        f.start();
        f.typeText(QStringLiteral("a"));
        f.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QString());
        QCOMPARE(f.editor()->selStart(), 0);
        f.pressKey(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QStringLiteral("a"));
        QCOMPARE(f.editor()->selStart(), 1);
        // A new change drops what Redo could bring back.
        f.typeText(QStringLiteral("b"));
        // Takes "ab" back to "a". Typing "c" then gives "ac" and discards the step to "ab", so the
        // Redo below has nothing to do.
        f.trigger("Undo");
        f.typeText(QStringLiteral("c"));
        QCOMPARE(f.editorText(), QStringLiteral("ac"));
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("ac"));
        // Past the first state nothing changes and the item stays enabled.
        for (int i = 0; i < 5; ++i)
            f.trigger("Undo");
        // Two undos already lead from "ac" over "a" to the empty text; the other three run past
        // the start.
        QCOMPARE(f.editorText(), QString());
        QVERIFY(f.action("Undo")->isEnabled());
    }

    void markupIsOneStep()
    {
        f.start();
        f.typeText(QStringLiteral("text"));
        f.editor()->setSelStart(0);
        f.editor()->setSelLength(4);
        f.trigger("Bold");
        QCOMPARE(f.editorText(), QStringLiteral("<B>text</B>"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("text"));
        // The selection as it was recorded after the step before: the caret after the last typed character.
        QCOMPARE(f.editor()->selStart(), 4);
        QCOMPARE(f.editor()->selLength(), 0);
    }

    void documentLoadedAtStartIsNotInTheHistory()
    {
        f.writeFile("start.html", "<P>loaded</P>");
        f.start(f.path("start.html"));
        f.editor()->setSelStart(f.editor()->textLength());
        f.typeText(QStringLiteral("x"));
        // The loaded text has no state of its own in the history, so one Undo goes past both the
        // "x" and the load to the empty text, and one Redo brings both back.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>loaded</P>x"));
    }

    void undoGoesBackAcrossDocuments()
    {
        f.writeFile("one.html", platform::toAnsi(QStringLiteral("<P>一</P>")));
        f.writeFile("two.html", platform::toAnsi(QStringLiteral("<P>二</P>")));
        f.start();
        f.fileAnswers = {f.path("one.html")};
        f.trigger("Open");
        f.fileAnswers = {f.path("two.html")};
        f.trigger("Open");
        QCOMPARE(f.editorText(), QStringLiteral("<P>二</P>"));
        // Opening a file adds a step instead of clearing the history, which here runs from empty
        // to 一 to 二.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>一</P>"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>二</P>"));
    }

    // Typing 漢 through an input method: one change for the frame, one step for Undo.
    void committedCompositionIsOneStep()
    {
        f.start();
        f.typeText(QStringLiteral("a"));
        // The spy is created after the "a" is typed, so it counts only what the composition
        // causes: nothing for the three preedits, one signal for the commit.
        QSignalSpy handled(f.main()->browse(), &editor::Browse::lineCountChanged);
        compose(f.editor(), {QStringLiteral("k"), QStringLiteral("か"), QStringLiteral("かん")});
        QCOMPARE(handled.count(), 0);
        QCOMPARE(f.editorText(), QStringLiteral("a"));
        sendInputMethod(f.editor(), QString(), QStringLiteral("漢"));
        QCOMPARE(handled.count(), 1);
        QCOMPARE(f.editorText(), QStringLiteral("a漢"));
        QVERIFY(f.main()->document().isModified());
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("a"));
        QCOMPARE(f.editor()->selStart(), 1);
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("a漢"));
        QCOMPARE(f.editor()->selStart(), 2);
    }

    void committedCompositionReplacesTheSelection()
    {
        f.start();
        // Selects "abc", from 3 with length 3. The commit puts two characters in its place, which
        // leaves the caret at 3 + 2 = 5.
        f.setEditor(QStringLiteral("<P>abc</P>"), 3, 3);
        compose(f.editor(), {QStringLiteral("に"), QStringLiteral("にほん")});
        QCOMPARE(f.editorText(), QStringLiteral("<P>abc</P>"));
        sendInputMethod(f.editor(), QString(), QStringLiteral("日本"));
        QCOMPARE(f.editorText(), QStringLiteral("<P>日本</P>"));
        QCOMPARE(f.editor()->selStart(), 5);
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>abc</P>"));
    }

    void cancelledCompositionLeavesAnUntouchedDocumentUnchanged()
    {
        f.writeFile("start.html", "<P>loaded</P>");
        f.start(f.path("start.html"));
        QVERIFY(!f.main()->document().isModified());
        QSignalSpy handled(f.main()->browse(), &editor::Browse::lineCountChanged);
        compose(f.editor(), {QStringLiteral("k"), QStringLiteral("か")});
        sendInputMethod(f.editor(), QString());
        QCOMPARE(handled.count(), 0);
        QCOMPARE(f.editorText(), QStringLiteral("<P>loaded</P>"));
        QVERIFY(!f.main()->document().isModified());
        // Nothing to save, so nothing is asked.
        f.trigger("html_New_Create");
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.editorText().startsWith(QStringLiteral("<HTML>")));
    }

    void cancelledCompositionKeepsRedo()
    {
        f.start();
        f.typeText(QStringLiteral("ab"));
        f.trigger("Undo");
        compose(f.editor(), {QStringLiteral("k"), QStringLiteral("か")});
        sendInputMethod(f.editor(), QString());
        // Had the cancelled composition been recorded as a change, it would have dropped the redo
        // step and "ab" would not come back.
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("ab"));
    }

    // Back to a text that was put in whole, the caret is at its start, where the assignment put it.
    void undoToAnAssignedTextPutsTheCaretAtTheStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Open") << "Open";
        QTest::newRow("New as HTML") << "html_New_Create";
        QTest::newRow("a drop") << "drop";
    }
    void undoToAnAssignedTextPutsTheCaretAtTheStart()
    {
        QFETCH(QString, how);
        f.writeFile("page.html", "<P>page</P>\r\n<P>two</P>");
        f.start();
        if (how == QLatin1String("Open")) {
            f.fileAnswers = {f.path("page.html")};
            f.trigger("Open");
        } else if (how == QLatin1String("drop")) {
            f.dropFiles({f.path("page.html")});
        } else {
            // Here the row's value is itself the name of the menu action.
            f.trigger(how);
        }
        const QString assigned = f.editorText();
        // With an empty text the comparisons after Undo and Redo would prove nothing.
        QVERIFY(!assigned.isEmpty());
        QCOMPARE(f.editor()->selStart(), 0);
        // Moves the caret away from 0, so that finding it there after Undo shows it was put back.
        f.editor()->setSelStart(f.editor()->textLength());
        f.typeText(QStringLiteral("x"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), assigned);
        QCOMPARE(f.editor()->selStart(), 0);
        QCOMPARE(f.editor()->selLength(), 0);
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        QCOMPARE(f.editorText(), assigned);
        QCOMPARE(f.editor()->selStart(), 0);
    }

    void ctrlZReachesTheMenuItemNotTheTextArea()
    {
        f.start();
        f.setEditor(QStringLiteral("one"));
        f.editor()->setSelStart(3);
        f.typeText(QStringLiteral("23"));
        int undos = 0;
        QObject::connect(f.action("Undo"), &QAction::triggered, [&undos] { ++undos; });
        f.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undos, 1);
        // Only the "3" is gone. A second undo by the text area itself would have taken the "2" as
        // well.
        QCOMPARE(f.editorText(), QStringLiteral("one2"));
    }
};

TAGLOOM_TEST(UndoFlowTest)
#include "tst_undoflow.moc"
