#include "fixture.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"

#include <QAction>
#include <QTest>

using testsupport::AppFixture;

// Undo and redo as the user meets them: through the menu items and their keys.
class UndoFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void typedCharacters()
    {
        AppFixture f;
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
        f.trigger("Undo");
        f.typeText(QStringLiteral("c"));
        QCOMPARE(f.editorText(), QStringLiteral("ac"));
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("ac"));
        // Past the first state nothing changes and the item stays enabled.
        for (int i = 0; i < 5; ++i)
            f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        QVERIFY(f.action("Undo")->isEnabled());
    }

    void markupIsOneStep()
    {
        AppFixture f;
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
        AppFixture f;
        f.writeFile("start.html", "<P>loaded</P>");
        f.start(f.path("start.html"));
        f.editor()->setSelStart(f.editor()->textLength());
        f.typeText(QStringLiteral("x"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>loaded</P>x"));
    }

    void undoGoesBackAcrossDocuments()
    {
        AppFixture f;
        f.writeFile("one.html", platform::toAnsi(QStringLiteral("<P>一</P>")));
        f.writeFile("two.html", platform::toAnsi(QStringLiteral("<P>二</P>")));
        f.start();
        f.fileAnswers = {f.path("one.html")};
        f.trigger("Open");
        f.fileAnswers = {f.path("two.html")};
        f.trigger("Open");
        QCOMPARE(f.editorText(), QStringLiteral("<P>二</P>"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>一</P>"));
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QString());
        f.trigger("Redo");
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("<P>二</P>"));
    }

    void ctrlZReachesTheMenuItemNotTheTextArea()
    {
        AppFixture f;
        f.start();
        f.setEditor(QStringLiteral("one"));
        f.editor()->setSelStart(3);
        f.typeText(QStringLiteral("23"));
        int undos = 0;
        QObject::connect(f.action("Undo"), &QAction::triggered, [&undos] { ++undos; });
        f.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undos, 1);
        QCOMPARE(f.editorText(), QStringLiteral("one2"));
    }
};

TAGLOOM_TEST(UndoFlowTest)
#include "tst_undoflow.moc"
