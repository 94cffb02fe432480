#include "editor/texthistory.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QSignalSpy>
#include <QTest>

using platform::TextBox;

namespace {

// A text box with its undo history, holding text as one change after the empty start.
struct Edited {
    TextBox box;
    editor::clsTextHistoryMng history;

    explicit Edited(const QString &text)
    {
        history.setTextBox(&box);
        box.setText(text);
    }
};

} // namespace

// Cases the text model's fuzz target found: one edit is one change and one undo step, whatever
// the rows and the Qt document do underneath it.
class TextModelFindingsTest : public QObject
{
    Q_OBJECT
private slots:
    // A key or a command is one change: one report, and one Undo takes it back. A line end typed
    // into an empty line, or rows parted after an edit made a line long, are no change of their own.
    void oneEditIsOneUndoStep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        const QString a8188(8188, QLatin1Char('a')), a8192(8192, QLatin1Char('a'));
        QTest::newRow("Return in an empty line before another")
            << "a\r\n\r\nb" << 3 << 0 << "Return" << "a\r\n\r\n\r\nb";
        QTest::newRow("Return in an empty first line") << "\r\nb" << 0 << 0 << "Return" << "\r\n\r\nb";
        QTest::newRow("Return over a selection up to an empty line")
            << "ab\r\n\r\ncd" << 1 << 3 << "Return" << "a\r\n\r\ncd";
        QTest::newRow("a short insertion that makes a line long")
            << a8188 << 0 << 0 << "insert" << QStringLiteral("<b></b>") + a8188;
        QTest::newRow("typing past a long line, parted when typing pauses")
            << a8192 + QStringLiteral("\r\nnext") << 8192 << 0 << "type" << a8192 + QStringLiteral("t\r\nnext");
    }
    void oneEditIsOneUndoStep()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        Edited e(text);
        e.box.setSelStart(selStart);
        e.box.setSelLength(selLength);
        QSignalSpy changes(&e.box, &TextBox::changed);
        if (action == QLatin1String("Return")) {
            QTest::keyClick(&e.box, Qt::Key_Return);
        } else if (action == QLatin1String("insert")) {
            e.box.replaceSelection(QStringLiteral("<b></b>"));
        } else {
            QTest::keyClicks(&e.box, QStringLiteral("t"));
            // The row typed in is parted once typing pauses.
            QTRY_VERIFY(!testsupport::breaks(e.box).empty());
        }
        QCOMPARE(e.box.text(), expected);
        QCOMPARE(changes.count(), 1);
        e.history.Undo();
        QCOMPARE(e.box.text(), text);
        // The next takes back the text that was set.
        e.history.Undo();
        QCOMPARE(e.box.text(), QString());
        QVERIFY(!e.history.CanUndo());
    }

    // A selection replaced by the text it holds changes nothing: no state to undo, and what could
    // be redone still can.
    void aChangeThatChangesNothingIsNoStep_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::newRow("part of the text") << 1 << 1;
        QTest::newRow("the whole text") << 0 << 3;
    }
    void aChangeThatChangesNothingIsNoStep()
    {
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        Edited e(QStringLiteral("abc"));
        e.box.setSelStart(1);
        e.box.setSelLength(1);
        e.box.replaceSelection(QStringLiteral("X"));
        e.history.Undo();
        QCOMPARE(e.box.text(), QStringLiteral("abc"));
        e.box.setSelStart(selStart);
        e.box.setSelLength(selLength);
        e.box.replaceSelection(e.box.selText());
        QCOMPARE(e.box.text(), QStringLiteral("abc"));
        QVERIFY(e.history.CanRedo());
        e.history.Undo();
        QCOMPARE(e.box.text(), QString());
        e.history.Redo();
        e.history.Redo();
        QCOMPARE(e.box.text(), QStringLiteral("aXc"));
    }

    // A joined run that ends with the text it began with leaves nothing to undo, whether it took
    // one change or several to get there.
    void aJoinedRunBackWhereItBeganIsNoStep_data()
    {
        QTest::addColumn<QString>("run");
        QTest::newRow("a selection replaced by the same text") << "same";
        QTest::newRow("a character put in and taken out") << "in and out";
    }
    void aJoinedRunBackWhereItBeganIsNoStep()
    {
        QFETCH(QString, run);
        Edited e(QStringLiteral("abc"));
        e.box.beginJoinedChange();
        if (run == QLatin1String("same")) {
            e.box.setSelStart(1);
            e.box.setSelLength(1);
            e.box.replaceSelection(QStringLiteral("b"));
        } else {
            e.box.setSelStart(1);
            e.box.replaceSelection(QStringLiteral("x"));
            e.box.setSelStart(1);
            e.box.setSelLength(1);
            e.box.replaceSelection(QString());
        }
        e.box.endJoinedChange();
        QCOMPARE(e.box.text(), QStringLiteral("abc"));
        // Undo takes back the text that was set, not a run that changed nothing.
        e.history.Undo();
        QCOMPARE(e.box.text(), QString());
        QVERIFY(!e.history.CanUndo());
    }

    // A text emptied, by Undo back to the start or by keys row by row, leaves an empty text box:
    // no row of a long line stays behind, even one emptied at the line's end.
    void anEmptiedTextLeavesNoRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        const QString line(8193, QLatin1Char('v'));
        QTest::newRow("Undo after Backspace at the end of a line of 8,193") << line << "Backspace, Undo";
        QTest::newRow("Undo after Delete of its last character") << line << "Delete, Undo";
        QTest::newRow("Undo after its last character replaced by nothing") << line << "replace, Undo";
        QTest::newRow("Undo after Backspace at the end, after a short line")
            << QStringLiteral("ab\r\n") + line << "Backspace, Undo";
        QTest::newRow("End and Ctrl+Backspace, row after row") << QString(20000, QLatin1Char('g')) << "End, Ctrl+Backspace";
        QTest::newRow("Home and Ctrl+Delete, row after row") << QString(20000, QLatin1Char('g')) << "Home, Ctrl+Delete";
    }
    void anEmptiedTextLeavesNoRow()
    {
        QFETCH(QString, text);
        QFETCH(QString, how);
        Edited e(text);
        const int end = e.box.textLength();
        if (how.endsWith(QLatin1String("Undo"))) {
            if (how.startsWith(QLatin1String("Backspace"))) {
                e.box.setSelStart(end);
                QTest::keyClick(&e.box, Qt::Key_Backspace);
            } else if (how.startsWith(QLatin1String("Delete"))) {
                e.box.setSelStart(end - 1);
                QTest::keyClick(&e.box, Qt::Key_Delete);
            } else {
                e.box.setSelStart(end - 1);
                e.box.setSelLength(1);
                e.box.replaceSelection(QString());
            }
            QCOMPARE(e.box.text(), text.left(text.size() - 1));
            e.history.Undo();
            QCOMPARE(e.box.text(), text);
            e.history.Undo();
        } else {
            // From the other end of the line: End goes to the end of the caret's row, Home to its
            // start, and the word key takes the word's part on that row's side, the row's letters,
            // leaving the row empty.
            const bool back = how.startsWith(QLatin1String("End"));
            e.box.setSelStart(back ? 0 : end);
            for (int i = 0; i < 40 && e.box.textLength() > 0; ++i) {
                QTest::keyClick(&e.box, back ? Qt::Key_End : Qt::Key_Home);
                QTest::keyClick(&e.box, back ? Qt::Key_Backspace : Qt::Key_Delete, Qt::ControlModifier);
            }
        }
        QCOMPARE(e.box.text(), QString());
        QVERIFY(e.box.isEmpty());
        QVERIFY(testsupport::breaks(e.box).empty());
        QCOMPARE(testsupport::doc(e.box)->blockCount(), 1);
        QCOMPARE(e.box.rowsProblem(), QString());
    }
};

TAGLOOM_TEST(TextModelFindingsTest)
#include "tst_textmodelfindings.moc"
