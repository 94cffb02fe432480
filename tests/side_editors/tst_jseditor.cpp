/*
 * Checks the JavaScript editor's 24 keyword buttons and its description line through a real
 * window, with simulated pointer moves and clicks. The editor is opened after the program has
 * started and its pointer is kept in the class, so the button tests work on that one window. Table
 * rows name buttons Command1 to Command24, and the tests look them up by that name. Layout is
 * compared in pixels worked out from twips, while the description is compared first with fixed
 * strings and then with what a click really puts into the text.
 */
#include "editors.h"
#include "platform/geometry.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/jseditor.h"
#include "testmain.h"
#include "windowtest.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using testsupport::AppFixture;
using testsupport::pixels;
using testsupport::showButton;

// What only the JavaScript editor has: keyword buttons on two pages and the line that tells
// what the button under the pointer inserts. What it shares with the CSS editor is tested over both.
class JSEditerTest : public testsupport::WindowTest
{
    Q_OBJECT

    side_editors::JSEditer *editor = nullptr;

    void beforeStart() override { f.copyWordLists(); }
    void afterStart() override
    {
        editor = testsupport::openEditor<side_editors::JSEditer>(f, QStringLiteral("JSEditer"));
        QVERIFY(editor);
    }

private slots:
    void keywordButtonsOnTheirPages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("at"); // twips on the tab control
        // The order matters: entry i is the caption of Command(i + 1), and the first twelve belong
        // to page 0, the rest to page 1.
        const char16_t *captions[] = {u"初期宣言", u"Var", u"If", u"Switch", u"For", u"Do", u"Break", u"Continue",
                                      u"While", u"Default", u"Function", u"Return", u"Click", u"Change", u"dblClick",
                                      u"Error", u"Focus", u"KeyDown", u"KeyPress", u"KeyUp", u"Load", u"Unload",
                                      u"mouseover", u"mouseout"};
        for (int i = 0; i < 24; ++i) {
            const int onPage = i % 12;
            const QString name = QStringLiteral("Command%1").arg(i + 1);
            // Buttons stand four to a row, 1080 twips apart across and 360 down. For i = 17 this
            // is Command18, "KeyDown", on page 1 with onPage 5: column 1, row 1, so at (1200,
            // 840).
            QTest::newRow(qPrintable(name)) << name << QString::fromUtf16(captions[i]) << i / 12
                                            << QPoint(120 + 1080 * (onPage % 4), 480 + 360 * (onPage / 4));
        }
    }
    void keywordButtonsOnTheirPages()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, page);
        QFETCH(QPoint, at);
        QCOMPARE(editor->SSTab1->count(), 2);
        QCOMPARE(editor->SSTab1->tabText(0), QStringLiteral("構文"));
        QCOMPARE(editor->SSTab1->tabText(1), QStringLiteral("イベント"));
        QPushButton *b = editor->button(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->parentWidget(), editor->SSTab1->widget(page));
        // The table measures from the tab control, but a child's geometry counts from its parent,
        // the page, so the tab row's height is taken off. This is done in twips, before the
        // conversion to pixels.
        QCOMPARE(b->geometry(), pixels(at.x(), at.y() - platform::kTabRowTwips, 975, 255));
    }

    // The line tells what the button inserts, as it inserts it (nothing selected).
    void descriptionOfTheButtonUnderThePointer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("Command1")
            << "Command1" << "<Script Type=\"text/javascript\">\r\n<!--\r\n\r\n//-->\r\n</Script>";
        QTest::newRow("Command2") << "Command2" << "var";
        QTest::newRow("Command3") << "Command3" << "if()";
        QTest::newRow("Command4") << "Command4" << "switch()";
        QTest::newRow("Command6") << "Command6" << "do while()";
        QTest::newRow("Command11") << "Command11" << "function (){}";
        QTest::newRow("Command13") << "Command13" << "onClick";
        QTest::newRow("Command24") << "Command24" << "onmouseout";
    }
    void descriptionOfTheButtonUnderThePointer()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        // Command13 and Command24 are on the second page, which must be in front before the
        // pointer can reach them.
        QPushButton *b = showButton(editor, name);
        QVERIFY(b);
        // Emptied first, so that a description left from earlier pointing can't pass for this
        // button's.
        editor->ShowDescription(QString());
        const QString text = editor->Text1->text();
        // The pointer goes to the window's corner first, so that the next move really enters the
        // button even if it was already resting there.
        QTest::mouseMove(b->window(), QPoint(1, 1));
        QTest::mouseMove(b, b->rect().center());
        QCOMPARE(editor->Label3->text(), description);
        // Nothing clears it: moving off the buttons keeps the text.
        QTest::mouseMove(editor->List1, QPoint(3, 3));
        QCOMPARE(editor->Label3->text(), description);
        // Pointing inserts nothing.
        QCOMPARE(editor->Text1->text(), text);
    }

    // Every button, pointed at and then clicked into an empty text: the line showed what came.
    void everyDescriptionIsWhatTheButtonInserts_data()
    {
        QTest::addColumn<QString>("name");
        for (int i = 1; i <= 24; ++i)
            QTest::newRow(qPrintable(QStringLiteral("Command%1").arg(i))) << QStringLiteral("Command%1").arg(i);
    }
    void everyDescriptionIsWhatTheButtonInserts()
    {
        QFETCH(QString, name);
        QPushButton *b = showButton(editor, name);
        QVERIFY(b);
        // With the text empty, all it holds after the click is what the button inserted, so the
        // two can be compared whole.
        editor->Text1->setText(QString());
        editor->ShowDescription(QString());
        QTest::mouseMove(b->window(), QPoint(1, 1));
        QTest::mouseMove(b, b->rect().center());
        const QString description = editor->Label3->text();
        // Without this, a button that neither described nor inserted anything would pass the
        // comparison below, empty against empty.
        QVERIFY(!description.isEmpty());
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(description, editor->Text1->text());
        // Written as JavaScript wants it: no keyword with a capital the language would refuse.
        for (const QString &word : {QStringLiteral("Var"), QStringLiteral("If("), QStringLiteral("Do "),
                                    QStringLiteral("Function"), QStringLiteral("While("), QStringLiteral("--//>")})
            QVERIFY2(!description.contains(word), qPrintable(description));
        editor->Text1->setText(QString());
    }

    void theDescriptionLineStartsEmpty()
    {
        // Uses a program of its own, because pointing at a button leaves its description standing
        // and the shared editor's line could already be filled.
        AppFixture g;
        g.copyWordLists();
        g.start();
        auto *fresh = testsupport::openEditor<side_editors::JSEditer>(g, QStringLiteral("JSEditer"));
        QVERIFY(fresh);
        QVERIFY(fresh->Label3->text().isEmpty());
        // The line keeps its height even with no text in it.
        QCOMPARE(fresh->Label3->height(), platform::twipsToPixels(255));
    }
};

TAGLOOM_TEST(JSEditerTest)
#include "tst_jseditor.moc"
