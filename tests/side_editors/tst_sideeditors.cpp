/*
 * Drives the JavaScript and CSS editors as a user would, by typing, clicking and closing windows
 * in an application run by the fixture f. Most tests take the form name as a column, so one body
 * covers both editors, and editorInfo supplies what differs between them: file names, buttons, the
 * question and the filter. The order inside a test matters: files are written first, then the
 * application starts, then the editor opens and reads its word lists. Answers to messages and file
 * dialogs are queued before the action that brings them up. Afterwards the recorded messages and
 * requests, the text box and the bytes on disk are compared.
 */
#include "editors.h"
#include "files.h"
#include "platform/codec.h"
#include "platform/flatlook.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/csseditor.h"
#include "side_editors/jseditor.h"
#include "side_editors/sideeditor.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringEncoder>
#include <QTest>

using platform::MsgResult;
using side_editors::SideEditor;
using testsupport::AppFixture;
using testsupport::editorClosed;
using testsupport::editorInfo;
using testsupport::openEditor;
using testsupport::pixels;
using testsupport::typeInto;

// The columns named answers hold lists of this type, and QtTest keeps column values through the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(platform::MsgResult)

namespace {

// Expected bytes come straight from Qt's encoder instead of the editors' own save path, so the two
// can disagree. Returning a QByteArray forces the conversion before the local encoder is
// destroyed.
QByteArray cp932(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

// Collects the words from top to bottom as the list shows them, so that a comparison checks the
// order as well as the content.
QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Adds only the column. The callers add their own rows, because a _data slot without rows would
// leave the test nothing to fetch.
void addBothEditors()
{
    QTest::addColumn<QString>("form");
}

// The two word lists of the editor with two entries each.
void writeSmallLists(const AppFixture &f, const QString &form)
{
    const testsupport::EditorInfo info = editorInfo(form);
    // Both files are deliberately out of key order: window (119) stands before Date (68), and
    // write (119) before alert (97). A list that was never sorted can thus be told from a sorted
    // one.
    f.writeFile(info.firstList, "window\r\nDate\r\n");
    f.writeFile(info.secondList, "write\r\nalert\r\n");
}

} // namespace

class SideEditorsTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // The tests start the application themselves, since each has to put its word lists in place
    // beforehand.
    SideEditorsTest() : WindowTest(Frame::ByTest) {}

private slots:
    void oneWindowShownByItsMenuItem_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        // Inner size of the window in twips, 1440 to the inch. At 96 dpi that is 15 to a pixel, so
        // 7575 x 5250 means 505 x 350 pixels.
        QTest::addColumn<QSize>("clientTwips");
        // Object names of the controls that must carry the flat look once the window is open.
        QTest::addColumn<QStringList>("flat");
        QTest::newRow("JavaScript") << "JSEditer" << "JavaScriptエディタ" << QSize(7575, 5250)
                                    << QStringList{"Command25", "Command26", "Text1"};
        QTest::newRow("CSS") << "CSSEditer" << "CSSエディタ" << QSize(4830, 5700)
                             << QStringList{"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Text1"};
    }
    void oneWindowShownByItsMenuItem()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QSize, clientTwips);
        QFETCH(QStringList, flat);
        // Uses the full word lists instead of the two-word ones, which is why the counts further
        // down can be expected to exceed 10.
        f.copyWordLists();
        f.start();
        QVERIFY(f.action(editorInfo(form).action)->isEnabled());
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QMdiSubWindow *window = f.main()->windows().window(form);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(editor->size(), QSize(platform::twipsToPixels(clientTwips.width()), platform::twipsToPixels(clientTwips.height())));
        // The window can be neither minimised nor maximised, in keeping with its fixed layout of
        // controls.
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(editor->Text1->text().isEmpty());
        QVERIFY(editor->List1->count() > 10);
        QVERIFY(editor->List2->count() > 10);
        // Opening with both word lists present must not bring up any message.
        QVERIFY(f.messages.isEmpty());
        for (const QString &name : flat)
            QVERIFY2(platform::hasFlatLook(editor->findChild<QWidget *>(name)), qPrintable(name));
        // Showing it again brings the same window forward.
        editor->Text1->setFocus();
        typeInto(editor->Text1, QStringLiteral("kept"));
        // The same pointer and the surviving text together show that the window was brought
        // forward, not closed and built anew.
        QCOMPARE(openEditor(f, form), editor);
        QCOMPARE(editor->Text1->text(), QStringLiteral("kept"));
        // Counts the windows in the MDI area itself. A second window would be noticed here even if
        // the lookup by form name went on returning the first. A sub-window without a widget is
        // passed over.
        int windows = 0;
        for (QMdiSubWindow *w : f.main()->mdiArea()->subWindowList())
            windows += w->widget() && w->widget()->objectName() == form;
        QCOMPARE(windows, 1);
    }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place"); // pixels in the window; an empty size: a label that sizes itself
        const QString js = QStringLiteral("JSEditer");
        // Width and height are 0 here, which makes the rectangle empty and limits the check to the
        // position. The label's real size depends on the font.
        QTest::newRow("JSEditer: Label1") << js << "Label1" << "オブジェクト" << pixels(60, 120, 0, 0);
        QTest::newRow("JSEditer: List1") << js << "List1" << QString() << pixels(60, 360, 2055, 2400);
        QTest::newRow("JSEditer: Label2") << js << "Label2" << "メソッド・プロパティ" << pixels(2220, 120, 0, 0);
        QTest::newRow("JSEditer: List2") << js << "List2" << QString() << pixels(2220, 360, 2295, 2400);
        QTest::newRow("JSEditer: Label4") << js << "Label4" << "編集" << pixels(4620, 120, 0, 0);
        QTest::newRow("JSEditer: Text1") << js << "Text1" << QString() << pixels(4620, 360, 2895, 4815);
        QTest::newRow("JSEditer: SSTab1") << js << "SSTab1" << QString() << pixels(60, 2880, 4455, 1620);
        // Unlike the other labels this one has a fixed size, and it starts without text.
        QTest::newRow("JSEditer: Label3") << js << "Label3" << QString() << pixels(60, 4560, 4455, 255);
        QTest::newRow("JSEditer: Command25") << js << "Command25" << "ＪＳファイルとして保存" << pixels(60, 4920, 2295, 255);
        QTest::newRow("JSEditer: Command26") << js << "Command26" << "終了" << pixels(2400, 4920, 1095, 255);
        const QString css = QStringLiteral("CSSEditer");
        QTest::newRow("CSSEditer: Label1") << css << "Label1" << "要素" << pixels(180, 120, 0, 0);
        QTest::newRow("CSSEditer: List1") << css << "List1" << QString() << pixels(60, 360, 2055, 2400);
        QTest::newRow("CSSEditer: Label2") << css << "Label2" << "プロパティ" << pixels(2340, 120, 0, 0);
        QTest::newRow("CSSEditer: List2") << css << "List2" << QString() << pixels(2220, 360, 2535, 2400);
        QTest::newRow("CSSEditer: Text1") << css << "Text1" << QString() << pixels(60, 2880, 4695, 1695);
        // The frame's area encloses the six command buttons, yet it is their sibling and not their
        // parent. Stacking order therefore decides whether a click reaches a button or the frame.
        QTest::newRow("CSSEditer: Frame1") << css << "Frame1" << QString() << pixels(360, 4680, 3975, 975);
        QTest::newRow("CSSEditer: Command1") << css << "Command1" << "初期宣言" << pixels(480, 4920, 1095, 255);
        QTest::newRow("CSSEditer: Command3") << css << "Command3" << "class" << pixels(1680, 4920, 735, 255);
        QTest::newRow("CSSEditer: Command4") << css << "Command4" << "Name" << pixels(2520, 4920, 735, 255);
        QTest::newRow("CSSEditer: Command2") << css << "Command2" << "ID" << pixels(3480, 4920, 735, 255);
        QTest::newRow("CSSEditer: Command6") << css << "Command6" << "CSSファイルとして保存" << pixels(480, 5280, 2295, 255);
        QTest::newRow("CSSEditer: Command5") << css << "Command5" << "終了" << pixels(2880, 5280, 975, 255);
    }
    void controlsAtTheirPlaces()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        f.copyWordLists();
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        auto *control = editor->findChild<QWidget *>(name);
        QVERIFY(control);
        // The expected places are relative to the editor. A control inside another container would
        // report a position relative to that container, and the comparisons below would mean
        // something else.
        QCOMPARE(control->parentWidget(), editor);
        // An empty rectangle marks a label that sizes itself, so only its corner is compared.
        if (place.isEmpty())
            QCOMPARE(control->pos(), place.topLeft());
        else
            QCOMPARE(control->geometry(), place);
        // The caption column counts for labels and push buttons only. Rows for lists, the text box
        // and the frame leave it empty, and it is not looked at for them.
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), caption);
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            // In front of anything drawn around it (the CSS editor's frame), where a user can press it.
            QCOMPARE(editor->childAt(button->geometry().center()), button);
        }
    }

    void buttonsInsert_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected"); // the text selected between "<" and ">"
        QTest::addColumn<QString>("inserted"); // what stands there afterwards
        const QString js = QStringLiteral("JSEditer");
        // With nothing selected the opening and closing parts still meet around a line end each,
        // which leaves one blank line for the script.
        QTest::newRow("JSEditer: Command1, nothing selected")
            << js << "Command1" << QString() << "<Script Type=\"text/javascript\">\r\n<!--\r\n\r\n//-->\r\n</Script>";
        QTest::newRow("JSEditer: Command1 around a selection")
            << js << "Command1" << "alert(1);" << "<Script Type=\"text/javascript\">\r\n<!--\r\nalert(1);\r\n//-->\r\n</Script>";
        // The selection starts with a blank because the button adds none: var goes directly in
        // front of the selected text.
        QTest::newRow("JSEditer: Command2") << js << "Command2" << " x" << "var x";
        QTest::newRow("JSEditer: Command3 around a selection") << js << "Command3" << "a==1" << "if(a==1)";
        QTest::newRow("JSEditer: Command3, nothing selected") << js << "Command3" << QString() << "if()";
        QTest::newRow("JSEditer: Command4") << js << "Command4" << "n" << "switch(n)";
        QTest::newRow("JSEditer: Command5") << js << "Command5" << "i=0;i<9;i++" << "for(i=0;i<9;i++)";
        // One of the buttons with text on both sides: do goes before the selection and while()
        // with its leading blank after it.
        QTest::newRow("JSEditer: Command6") << js << "Command6" << "{i++}" << "do{i++} while()";
        QTest::newRow("JSEditer: Command7") << js << "Command7" << QString() << "break";
        QTest::newRow("JSEditer: Command8") << js << "Command8" << QString() << "continue";
        QTest::newRow("JSEditer: Command9") << js << "Command9" << "ok" << "while(ok)";
        QTest::newRow("JSEditer: Command10") << js << "Command10" << ":" << "default:";
        QTest::newRow("JSEditer: Command11 around a selection") << js << "Command11" << "return 1;" << "function (){return 1;}";
        QTest::newRow("JSEditer: Command11, nothing selected") << js << "Command11" << QString() << "function (){}";
        QTest::newRow("JSEditer: Command12") << js << "Command12" << " 0" << "return 0";
        // Event names have an opening part only, so the name lands before the selection and
        // nothing follows it.
        QTest::newRow("JSEditer: Command13 before the selection") << js << "Command13" << "alert(1)" << "onClickalert(1)";
        QTest::newRow("JSEditer: Command14") << js << "Command14" << QString() << "onChange";
        QTest::newRow("JSEditer: Command15") << js << "Command15" << QString() << "ondblclick";
        QTest::newRow("JSEditer: Command16") << js << "Command16" << QString() << "onError";
        QTest::newRow("JSEditer: Command17") << js << "Command17" << QString() << "onFocus";
        QTest::newRow("JSEditer: Command18") << js << "Command18" << QString() << "onKeyDown";
        QTest::newRow("JSEditer: Command19") << js << "Command19" << QString() << "onKeyPress";
        QTest::newRow("JSEditer: Command20") << js << "Command20" << QString() << "onKeyUp";
        QTest::newRow("JSEditer: Command21") << js << "Command21" << QString() << "onLoad";
        QTest::newRow("JSEditer: Command22") << js << "Command22" << QString() << "onUnload";
        QTest::newRow("JSEditer: Command23") << js << "Command23" << QString() << "onmouseover";
        QTest::newRow("JSEditer: Command24") << js << "Command24" << "=" << "onmouseout=";
        const QString css = QStringLiteral("CSSEditer");
        QTest::newRow("CSSEditer: Command1 around a rule")
            << css << "Command1" << "p { color: red; }"
            << "<Style Type=\"text/css\">\r\n<!--\r\np { color: red; }\r\n-->\r\n</Style>";
        QTest::newRow("CSSEditer: Command1, nothing selected")
            << css << "Command1" << QString() << "<Style Type=\"text/css\">\r\n<!--\r\n\r\n-->\r\n</Style>";
        // The CSS word buttons work the other way round: they have a closing part only. With div#
        // selected, id is added behind it and the selection stays in the text.
        QTest::newRow("CSSEditer: ID after the selection") << css << "Command2" << "div#" << "div#id";
        QTest::newRow("CSSEditer: ID at the caret") << css << "Command2" << QString() << "id";
        QTest::newRow("CSSEditer: class") << css << "Command3" << "p." << "p.class";
        QTest::newRow("CSSEditer: Name") << css << "Command4" << QString() << "name";
    }
    void buttonsInsert()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, selected);
        QFETCH(QString, inserted);
        f.copyWordLists();
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        // The angle brackets mark the edges. If the button replaced too much or inserted in the
        // wrong spot, one of them would be missing or out of place.
        typeInto(editor->Text1, QStringLiteral("<") + selected + QStringLiteral(">"));
        // The start is set before the length, so that the length is counted from position 1, right
        // behind the opening bracket.
        editor->Text1->setSelStart(1);
        editor->Text1->setSelLength(selected.size());
        // The JavaScript buttons are spread over two tab pages, and a simulated mouse click needs
        // a button that is visible.
        QPushButton *b = testsupport::showButton(editor, name);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(editor->Text1->text(), QStringLiteral("<") + inserted + QStringLiteral(">"));
        // The caret stands behind everything inserted. For Command3 around a==1 the insertion is 8
        // characters long, so the caret is at 9, before the closing bracket.
        QCOMPARE(editor->Text1->selStart(), 1 + inserted.size());
        QCOMPARE(editor->Text1->selLength(), 0);
        // The focus stays on the button.
        QVERIFY(!editor->Text1->hasFocus());
    }

    void wordListsInKeyOrder_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("shownFirst");
        QTest::addColumn<QStringList>("shownSecond");
        // Both editors get the same rows, since they have to load and sort their lists by the same
        // rules.
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            // The first list is encoded in the code page because it holds Japanese words; the
            // expected order mixes negative, ASCII and high single-byte keys. The second list
            // checks that equal initials keep their file order, b3 before b1.
            QTest::addRow("%s: mixed initials", form)
                << QString::fromLatin1(form) << cp932(QStringLiteral("write\r\nDate\r\nwindow\r\nalert\r\nArray\r\nあ\r\nｱ\r\nA\r\n"))
                << QByteArray("b3\r\na1\r\nb1\r\na2\r\n")
                << QStringList{"あ", "Array", "A", "Date", "alert", "write", "window", "ｱ"}
                << QStringList{"a1", "a2", "b3", "b1"};
            // The second file starts with an empty line and its last word has no line end. Neither
            // may cost a word or add an empty one.
            QTest::addRow("%s: empty lines skipped", form)
                << QString::fromLatin1(form) << QByteArray("window\r\n\r\nDate\r\n\r\n") << QByteArray("\r\nwrite\r\nalert")
                << QStringList{"Date", "window"} << QStringList{"alert", "write"};
            // An empty file is valid and leads to an empty list without a message, unlike a
            // missing file.
            QTest::addRow("%s: empty files", form) << QString::fromLatin1(form) << QByteArray() << QByteArray()
                                                   << QStringList{} << QStringList{};
        }
    }
    void wordListsInKeyOrder()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, shownFirst);
        QFETCH(QStringList, shownSecond);
        const testsupport::EditorInfo info = editorInfo(form);
        // Both files have to exist before the editor opens, because it fills its lists at that
        // moment.
        f.writeFile(info.firstList, first);
        f.writeFile(info.secondList, second);
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        QCOMPARE(itemsOf(editor->List1), shownFirst);
        QCOMPARE(itemsOf(editor->List2), shownSecond);
        // Comparing the texts instead of their number makes a failure print the message that
        // appeared.
        QCOMPARE(f.messageTexts(), QStringList());
        // A word list that loaded gives the flat look too.
        QVERIFY(platform::hasFlatLook(editor->Text1));
    }

    void aMissingWordList_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("firstPresent");
        QTest::addColumn<QStringList>("shownFirst");
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            // The second file does exist in this row, but List2 is still expected to be empty: the
            // first missing file ends the loading.
            QTest::addRow("%s: first missing", form) << QString::fromLatin1(form) << false << QStringList{};
            // Loading stops before the sort: the first list stays in file order.
            QTest::addRow("%s: second missing", form) << QString::fromLatin1(form) << true << QStringList{"window", "Date"};
        }
    }
    void aMissingWordList()
    {
        QFETCH(QString, form);
        QFETCH(bool, firstPresent);
        QFETCH(QStringList, shownFirst);
        const testsupport::EditorInfo info = editorInfo(form);
        // Exactly one of the two files is written, so the other is the one that is missing.
        if (firstPresent)
            f.writeFile(info.firstList, "window\r\nDate\r\n");
        else
            f.writeFile(info.secondList, "write\r\nalert\r\n");
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        // One message only, even though neither list gets fully loaded and sorted.
        QCOMPARE(f.messages.size(), 1);
        const platform::MessageRequest &shown = f.messages.constFirst().request;
        QCOMPARE(shown.text, QStringLiteral("読み込むファイルが存在しません"));
        QCOMPARE(shown.title, QStringLiteral("Tagloom"));
        QCOMPARE(shown.icon, platform::MsgIcon::None);
        QCOMPARE(shown.buttons, platform::MsgButtons::Ok);
        // With the second file missing the expected words are window, Date. In key order they
        // would be Date, window, so this also shows that no sort took place.
        QCOMPARE(itemsOf(editor->List1), shownFirst);
        // Empty in both rows: either its own file is missing, or loading ended before its file was
        // reached.
        QCOMPARE(editor->List2->count(), 0);
        // The window stays open and usable.
        QVERIFY(editor->isVisible());
        typeInto(editor->Text1, QStringLiteral("ok"));
        QCOMPARE(editor->Text1->text(), QStringLiteral("ok"));
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("word"); // empty: a click below the last word
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            const QString name = QString::fromLatin1(form);
            // The text is axb with the x selected. The word goes behind the selection, giving ax +
            // alert + b, and the caret stands at 1 + 1 + 5 = 7.
            QTest::addRow("%s: a word of List2 after the selection", form) << name << "List2" << "alert" << "axalertb" << 7;
            QTest::addRow("%s: a word of List1", form) << name << "List1" << "window" << "axwindowb" << 8;
            // The -1 is no position. It tells the test that nothing may happen, so the text and
            // the selection must both be as before.
            QTest::addRow("%s: empty space", form) << name << "List2" << QString() << "axb" << -1;
        }
    }
    void doubleClick()
    {
        QFETCH(QString, form);
        QFETCH(QString, list);
        QFETCH(QString, word);
        QFETCH(QString, result);
        QFETCH(int, caret);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        typeInto(editor->Text1, QStringLiteral("axb"));
        editor->Text1->setSelStart(1);
        editor->Text1->setSelLength(1);
        auto *words = editor->findChild<QListWidget *>(list);
        // A point near the lower edge of the visible area, used for the empty-space row. Two words
        // are too few to reach that far down, and the check below confirms it.
        QPoint at(5, words->viewport()->height() - 5);
        if (!word.isEmpty()) {
            const QList<QListWidgetItem *> found = words->findItems(word, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // visualItemRect gives viewport coordinates, which is why the mouse events go to the
            // viewport and not to the list widget.
            at = words->visualItemRect(found.constFirst()).center();
        } else {
            QVERIFY(!words->itemAt(at));
        }
        // A double click is a click and a second press within the interval.
        QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(words->viewport(), Qt::LeftButton, {}, at);
        // The word appears once in the expected text. A single click must therefore insert
        // nothing, or the first click would have added a second copy.
        QCOMPARE(editor->Text1->text(), result);
        if (caret >= 0) {
            QCOMPARE(editor->Text1->selStart(), caret);
            QCOMPARE(editor->Text1->selLength(), 0);
        } else {
            // The double click below the last word must leave the selection of one character
            // alone, not just the text.
            QCOMPARE(editor->Text1->selStart(), 1);
            QCOMPARE(editor->Text1->selLength(), 1);
        }
    }

    void closingQuestion_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("how");           // the close button or the window's close box
        QTest::addColumn<bool>("typeAndDelete");    // the text is typed and deleted again
        QTest::addColumn<QList<MsgResult>>("answers");
        QTest::addColumn<QString>("fileName");      // the save dialog's answer, empty: cancelled
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            const QString name = QString::fromLatin1(form);
            // Both ways of closing have to give the same result, so each of the five cases runs
            // for the button and for the close box of each editor, 20 rows in all.
            for (const QString &how : {QStringLiteral("button"), QStringLiteral("close box")}) {
                const QByteArray row = name.toLatin1() + ", " + how.toLatin1();
                // Typing and deleting leaves the text as it was at the start. The question depends
                // on that comparison and not on whether a key was ever pressed.
                QTest::addRow("%s: typed and deleted, no question", row.constData())
                    << name << how << true << QList<MsgResult>{} << QString() << false << false << true << false;
                QTest::addRow("%s: Yes with a name", row.constData())
                    << name << how << false << QList<MsgResult>{MsgResult::Yes} << "out.txt" << true << true << true << true;
                // Agreeing to save and then cancelling the file dialog counts as not saved, so the
                // window has to stay open or the text would be lost.
                QTest::addRow("%s: Yes, dialog cancelled", row.constData())
                    << name << how << false << QList<MsgResult>{MsgResult::Yes} << QString() << true << true << false
                    << false;
                // No discards the text: the window closes without a file dialog and without a
                // file.
                QTest::addRow("%s: No", row.constData())
                    << name << how << false << QList<MsgResult>{MsgResult::No} << QString() << true << false << true << false;
                // Cancel stops the closing before any file dialog appears.
                QTest::addRow("%s: Cancel", row.constData())
                    << name << how << false << QList<MsgResult>{MsgResult::Cancel} << QString() << true << false << false
                    << false;
            }
        }
    }
    void closingQuestion()
    {
        QFETCH(QString, form);
        QFETCH(QString, how);
        QFETCH(bool, typeAndDelete);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QString, fileName);
        QFETCH(bool, asked);
        QFETCH(bool, dialogShown);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const testsupport::EditorInfo info = editorInfo(form);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        QVERIFY(editor);
        const QString text = QStringLiteral("p { x: 1; }\r\nq");
        // A typed line feed ends up in the text box as carriage return and line feed, which is why
        // the expected text above differs from what is typed.
        typeInto(editor->Text1, typeAndDelete ? QStringLiteral("a") : QStringLiteral("p { x: 1; }\nq"));
        if (typeAndDelete)
            QTest::keyClick(editor->Text1, Qt::Key_Backspace);
        f.messageAnswers.assign(answers.cbegin(), answers.cend());
        // Three cases: a path is the chosen file, an empty string is a cancelled dialog, and with
        // no dialog expected nothing is queued.
        if (!fileName.isEmpty())
            f.fileAnswers = {f.path(fileName)};
        else if (dialogShown)
            f.fileAnswers = {QString()};
        // Both routes lead to the same closing question. The button is clicked inside the editor,
        // while the other branch closes the MDI sub-window around it.
        if (how == QLatin1String("button"))
            f.click(form, info.closeButton);
        else
            f.main()->windows().window(form)->close();

        // Checked before the details, because reading the first message of an empty list would
        // crash the test.
        QCOMPARE(f.messages.size(), asked ? 1 : 0);
        if (asked) {
            const platform::MessageRequest &q = f.messages.constFirst().request;
            QCOMPARE(q.text, info.question);
            QCOMPARE(q.title, QStringLiteral("Tagloom"));
            QCOMPARE(q.icon, platform::MsgIcon::Warning);
            QCOMPARE(q.buttons, platform::MsgButtons::YesNoCancel);
        }
        // The file dialog may appear only after Yes. The No and Cancel rows would fail here if it
        // came up anyway.
        QCOMPARE(f.fileRequests.size(), dialogShown ? 1 : 0);
        if (dialogShown) {
            const platform::FileDialogRequest &r = f.fileRequests.constFirst();
            QCOMPARE(r.kind, platform::FileDialogRequest::Save);
            QCOMPARE(r.filter, info.filter);
            QCOMPARE(r.filterIndex, 1);
            QCOMPARE(r.flags, 2);
        }
        QCOMPARE(editorClosed(f, form), closed);
        // The editor is looked up again by its form name, which also proves that the application
        // still knows the window. Its text must have survived the cancelled closing.
        if (!closed)
            QCOMPARE(f.main()->windows().form<SideEditor>(form)->Text1->text(), text);
        QCOMPARE(QFile::exists(f.path("out.txt")), saved);
        // The bytes on disk contain the carriage return and line feed of the text box unchanged.
        if (saved)
            QCOMPARE(f.readFile("out.txt"), QByteArray("p { x: 1; }\r\nq"));
    }

    void noQuestionRightAfterASave_data() { addBothEditors(); QTest::newRow("JavaScript") << "JSEditer"; QTest::newRow("CSS") << "CSSEditer"; }
    // Follows the text that counts as saved through a save, an edit that is undone, a silent close
    // and a fresh window. What decides about the question is whether the current text differs from
    // the last saved one.
    void noQuestionRightAfterASave()
    {
        QFETCH(QString, form);
        const testsupport::EditorInfo info = editorInfo(form);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, QStringLiteral("body"));
        // Both editors save under this name, so the JavaScript editor too must write to the exact
        // path chosen, without changing the ending.
        f.fileAnswers = {f.path("a.css")};
        f.click(form, info.saveButton);
        QCOMPARE(f.readFile("a.css"), QByteArray("body"));
        QCOMPARE(editor->SavePath(), f.path("a.css"));
        QCOMPARE(f.messages.size(), 0);
        // A change after the save is asked about again; undoing it is not.
        typeInto(editor->Text1, QStringLiteral("x"));
        // The text is body again, the same as on disk, so the closing below must not ask.
        QTest::keyClick(editor->Text1, Qt::Key_Backspace);
        f.click(form, info.closeButton);
        QCOMPARE(f.messages.size(), 0);
        QVERIFY(editorClosed(f, form));
        // A new window starts empty, reads its word lists again and knows no file.
        editor = openEditor(f, form);
        QVERIFY(editor);
        QVERIFY(editor->Text1->text().isEmpty());
        QVERIFY(editor->SavePath().isEmpty());
        QCOMPARE(itemsOf(editor->List1), (QStringList{"Date", "window"}));
    }

    void writingAgainToTheChosenFile_data() { addBothEditors(); QTest::newRow("JavaScript") << "JSEditer"; QTest::newRow("CSS") << "CSSEditer"; }
    // Covers saving without a dialog. It works only after a path was chosen once, and it has to
    // write the current text to that same path.
    void writingAgainToTheChosenFile()
    {
        QFETCH(QString, form);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        // The two editor classes name this method differently, so the actual type decides which
        // one is called. Both branches have to return the same type, as the lambda's return type
        // is deduced.
        const auto writeAgain = [editor] {
            if (auto *js = qobject_cast<side_editors::JSEditer *>(editor))
                return js->SaveScriptFile();
            return qobject_cast<side_editors::CSSEditer *>(editor)->SaveStyleFile();
        };
        // No file chosen yet: nothing to write to, and that is said.
        typeInto(editor->Text1, QStringLiteral("one"));
        // Without a chosen path the method returns false and shows a message. It does not fall
        // back to the file dialog, as the count of requests at the end confirms.
        QVERIFY(!writeAgain());
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(editor->SavePath().isEmpty());
        f.fileAnswers = {f.path("w.txt")};
        f.click(form, editorInfo(form).saveButton);
        QCOMPARE(f.readFile("w.txt"), QByteArray("one"));
        // The typed text continues behind the first word, so the box now holds one two.
        typeInto(editor->Text1, QStringLiteral(" two"));
        QVERIFY(writeAgain());
        QCOMPARE(f.readFile("w.txt"), QByteArray("one two"));
        // The only dialog came from the save button; writing again must not ask for a name.
        QCOMPARE(f.fileRequests.size(), 1);
        // The text that counts as loaded moves along with each successful write. If it stayed at
        // one, the editor would regard text that is already on disk as changed.
        QCOMPARE(editor->LoadedText(), QStringLiteral("one two"));
    }

    void saveDialogCancelled_data() { addBothEditors(); QTest::newRow("JavaScript") << "JSEditer"; QTest::newRow("CSS") << "CSSEditer"; }
    void saveDialogCancelled()
    {
        QFETCH(QString, form);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, QStringLiteral("x"));
        // No file answer is queued, and the dialog then ends as cancelled.
        f.click(form, editorInfo(form).saveButton);
        QCOMPARE(f.fileRequests.size(), 1);
        // A cancelled dialog must not leave a path behind, or a later write without a dialog would
        // have a target nobody chose.
        QVERIFY(editor->SavePath().isEmpty());
        // Looks for files under any name with the editors' usual endings, since a wrong default
        // name could otherwise go unnoticed.
        QVERIFY(QDir(f.dir()).entryList({QStringLiteral("*.js"), QStringLiteral("*.css")}, QDir::Files).isEmpty());
        // Still unsaved.
        f.messageAnswers = {MsgResult::Cancel};
        // The close button must still bring up the question. A cancelled save that marked the text
        // as saved would close the window here without asking.
        f.click(form, editorInfo(form).closeButton);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(!editorClosed(f, form));
    }

    void frameClose_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QList<MsgResult>>("answers");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("frameClosed");
        QTest::addColumn<bool>("saved");
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            const QString name = QString::fromLatin1(form);
            // An unsaved editor can hold up the whole application: if its own closing is refused,
            // the main window has to stay as well.
            QTest::addRow("%s: Cancel keeps the frame open", form)
                << name << QList<MsgResult>{MsgResult::Cancel} << QString() << false << false;
            QTest::addRow("%s: Yes, dialog cancelled keeps the frame open", form)
                << name << QList<MsgResult>{MsgResult::Yes} << QString() << false << false;
            QTest::addRow("%s: Yes with a name", form)
                << name << QList<MsgResult>{MsgResult::Yes} << "s.txt" << true << true;
            QTest::addRow("%s: No", form) << name << QList<MsgResult>{MsgResult::No} << QString() << true << false;
        }
    }
    // Closing starts at the main window here, not at the editor. The editor's question must come
    // up exactly once and its outcome decides for both.
    void frameClose()
    {
        QFETCH(QString, form);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QString, fileName);
        QFETCH(bool, frameClosed);
        QFETCH(bool, saved);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, QStringLiteral("x = 1;"));
        f.messageAnswers.assign(answers.cbegin(), answers.cend());
        // An answer is queued for each row; the empty string stands for a cancelled dialog.
        f.fileAnswers = {fileName.isEmpty() ? QString() : f.path(fileName)};
        QCOMPARE(f.closeMain(), frameClosed);
        // Comparing the complete list shows that the question came up once and that no other
        // message joined it.
        QCOMPARE(f.messageTexts(), QStringList{editorInfo(form).question});
        QCOMPARE(f.main()->isVisible(), !frameClosed);
        // The editor pointer is used only in the rows where the frame stays open, because
        // otherwise the editor may be gone along with it.
        if (!frameClosed) {
            QVERIFY(!editorClosed(f, form));
            QCOMPARE(editor->Text1->text(), QStringLiteral("x = 1;"));
        }
        // Reading a file that does not exist yields empty bytes, so one comparison covers the
        // saved and the unsaved rows.
        QCOMPARE(f.readFile("s.txt"), saved ? QByteArray("x = 1;") : QByteArray());
    }

    void aFailedSaveKeepsTheOldFileAndTheWindow_data() { addBothEditors(); QTest::newRow("JavaScript") << "JSEditer"; QTest::newRow("CSS") << "CSSEditer"; }
    // Tries to save three times onto a file that cannot be written: with the save button, by
    // closing the editor and by closing the main window. Each time the old file, the typed text
    // and the window must survive.
    void aFailedSaveKeepsTheOldFileAndTheWindow()
    {
        QFETCH(QString, form);
        const testsupport::EditorInfo info = editorInfo(form);
        writeSmallLists(f, form);
        // Written while the folder is still writable; the locks follow further down.
        f.writeFile("locked/old.txt", "old content");
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, QStringLiteral("new"));
        // Both guard objects live until the end of the test, so all three attempts meet the same
        // locked folder and file.
        testsupport::ReadOnlyFolder readOnly(f.path("locked"));
        // The file too: one that may be written is written in place in a locked folder.
        testsupport::ReadOnlyFolder readOnlyFile(f.path("locked/old.txt"));
        // Some users, such as root on Unix, may write despite read-only permissions. The save
        // would then succeed and the checks below would prove nothing, so the test is skipped.
        if (!readOnly.isActive() || !readOnlyFile.isActive())
            QSKIP("this file system cannot make a folder read-only for this user");
        const QString target = f.path("locked/old.txt");
        f.fileAnswers = {target};
        f.click(form, info.saveButton);
        QCOMPARE(f.messages.size(), 1);
        // The message has to name the file that could not be written; on failure the whole text is
        // printed.
        QVERIFY2(f.messages.constFirst().request.text.contains(target), qPrintable(f.messages.constFirst().request.text));
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.readFile("locked/old.txt"), QByteArray("old content"));
        // A path counts as chosen only after a successful write. The failed one must not become
        // the target of later writes.
        QVERIFY(editor->SavePath().isEmpty());
        // The dialog starts with the name of its last use.
        f.messageAnswers = {MsgResult::Yes};
        f.fileAnswers = {target};
        f.click(form, info.closeButton);
        QCOMPARE(f.fileRequests.size(), 2);
        // The dialog's suggestion is separate from the save path: it remembers the name even
        // though nothing was saved under it.
        QCOMPARE(f.fileRequests.last().fileName, target);
        // Still not saved: the question, then the failure, and the window stays with its text.
        QCOMPARE(f.messages.size(), 3);
        // Message 0 is the failure of the first attempt, 1 the question on closing and 2 the
        // failure of the second attempt.
        QCOMPARE(f.messages[1].request.text, info.question);
        QVERIFY(f.messages[2].request.text.contains(target));
        QVERIFY(!editorClosed(f, form));
        QCOMPARE(editor->Text1->text(), QStringLiteral("new"));
        QCOMPARE(f.readFile("locked/old.txt"), QByteArray("old content"));
        // The frame does not close over it either.
        f.messageAnswers = {MsgResult::Yes};
        f.fileAnswers = {target};
        // Answering Yes is not enough to let the frame close. The save behind it has to succeed.
        QVERIFY(!f.closeMain());
        QVERIFY(!editorClosed(f, form));
    }

    void savedBytesInTheCodePage_data() { addBothEditors(); QTest::newRow("JavaScript") << "JSEditer"; QTest::newRow("CSS") << "CSSEditer"; }
    // Saves Japanese text over an existing file and compares the exact bytes, which covers the
    // encoding, the line ends and the replacement of the old content.
    void savedBytesInTheCodePage()
    {
        QFETCH(QString, form);
        writeSmallLists(f, form);
        // The old content is 42 bytes long and the new one 35. A save that wrote over the start
        // without shortening the file would leave 7 old bytes at the end.
        f.writeFile("page.txt", "a much longer old content than the new one");
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, QStringLiteral("alert(\"こんにちは\");\n/* ｶﾅ 表示 */"));
        f.fileAnswers = {f.path("page.txt")};
        f.click(form, editorInfo(form).saveButton);
        // All characters used here exist in the code page, so the save must go through without a
        // question.
        QCOMPARE(f.messageTexts(), QStringList());
        const QByteArray expected = cp932(QStringLiteral("alert(\"こんにちは\");\r\n/* ｶﾅ 表示 */"));
        QCOMPARE(f.readFile("page.txt"), expected);
        // Checks the sample itself: if someone changes the text, this keeps the case of a second
        // byte equal to a backslash in the test.
        QVERIFY(expected.contains("\x95\x5c")); // 表 with its second byte like a backslash
    }

    void charactersTheCodePageCannotHoldAreAskedAbout_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("typed");
        // Kept as an int and turned back into a MsgResult when the answer is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("offered"); // what the question offers to write
        // U+1F600 lies outside the 16-bit range, so the string holds it as the two units D83D and
        // DE00.
        const QString emoji = QStringLiteral("a😀");
        const QString hangul = QStringLiteral("a한b");
        const QString js = QStringLiteral("JavaScript のエスケープ（\\uD55C など）");
        const QString css = QStringLiteral("CSS のエスケープ（\\D55C など）");
        // Character references mean nothing in a script or a style sheet: each gets its language's escape.
        QTest::addRow("JSEditer: escapes") << QStringLiteral("JSEditer") << emoji << int(MsgResult::Yes)
                                           << QByteArray("a\\uD83D\\uDE00") << js;
        // A CSS escape names the whole code point, so there is just one. The blank behind it ends
        // the escape and is expected even at the end of the text.
        QTest::addRow("CSSEditer: escapes") << QStringLiteral("CSSEditer") << emoji << int(MsgResult::Yes)
                                            << QByteArray("a\\1F600 ") << css;
        QTest::addRow("JSEditer: hangul escaped") << QStringLiteral("JSEditer") << hangul << int(MsgResult::Yes)
                                                  << QByteArray("a\\uD55Cb") << js;
        // Here the blank is vital: b is a hexadecimal digit, and without the blank the escape
        // would be read as D55CB with the b swallowed.
        QTest::addRow("CSSEditer: hangul escaped") << QStringLiteral("CSSEditer") << hangul << int(MsgResult::Yes)
                                                   << QByteArray("a\\D55C b") << css;
        for (const char *form : {"JSEditer", "CSSEditer"}) {
            // The loop variable is a plain C string, so the content has to be compared with
            // qstrcmp; == would compare addresses.
            const QString offered = qstrcmp(form, "JSEditer") == 0 ? js : css;
            // The emoji becomes a single question mark although it takes two units in the string:
            // replacement goes by character, not by unit.
            QTest::addRow("%s: question marks", form) << QString::fromLatin1(form) << emoji << int(MsgResult::No)
                                                      << QByteArray("a?") << offered;
            // Cancelling gives up the save altogether, so no file is expected, not even an empty
            // one.
            QTest::addRow("%s: cancel", form) << QString::fromLatin1(form) << emoji << int(MsgResult::Cancel)
                                              << QByteArray() << offered;
        }
    }
    void charactersTheCodePageCannotHoldAreAskedAbout()
    {
        QFETCH(QString, form);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, offered);
        writeSmallLists(f, form);
        f.start();
        SideEditor *editor = openEditor(f, form);
        typeInto(editor->Text1, typed);
        f.messageAnswers = {MsgResult(answer)};
        f.fileAnswers = {f.path("e.txt")};
        f.click(form, editorInfo(form).saveButton);
        QCOMPARE(f.messages.size(), 1);
        const QString question = f.messages.constFirst().request.text;
        // Taking a and b out of the typed text leaves just the character that does not fit, and
        // the question has to show it to the user.
        QVERIFY(question.contains(QString(typed).remove(u'a').remove(u'b')));
        QVERIFY2(question.contains(offered), qPrintable(question));
        // The wording about character references belongs to HTML and must not reach the user of a
        // script or style sheet editor.
        QVERIFY(!question.contains(QStringLiteral("文字参照")));
        QCOMPARE(f.readFile("e.txt"), onDisk);
        // Empty bytes could also come from an empty file, so the cancel rows need this separate
        // check that no file was created.
        QCOMPARE(QFile::exists(f.path("e.txt")), !onDisk.isEmpty());
        // Escapes and question marks go into the file only. The text box keeps what the user
        // typed, whichever answer was given.
        QCOMPARE(editor->Text1->text(), typed);
    }
};

TAGLOOM_TEST(SideEditorsTest)
#include "tst_sideeditors.moc"
