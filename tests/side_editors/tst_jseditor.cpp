#include "editors.h"
#include "fixture.h"
#include "platform/geometry.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/jseditor.h"
#include "testmain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using testsupport::AppFixture;

namespace {

QRect pixels(int left, int top, int width, int height)
{
    using platform::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Brings the button's page to the front, as a user does before clicking it.
QPushButton *showButton(side_editors::JSEditer *editor, const QString &name)
{
    QPushButton *b = editor->button(name);
    if (!b)
        return nullptr;
    for (int page = 0; page < editor->SSTab1->count(); ++page)
        if (editor->SSTab1->widget(page)->isAncestorOf(b))
            editor->SSTab1->setCurrentIndex(page);
    return b;
}

} // namespace

class JSEditerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    side_editors::JSEditer *editor = nullptr;

private slots:
    void initTestCase()
    {
        f = std::make_unique<AppFixture>();
        f->copyWordLists();
        f->start();
        editor = testsupport::openEditor<side_editors::JSEditer>(*f, QStringLiteral("JSEditer"));
        QVERIFY(editor);
    }
    void cleanupTestCase() { f.reset(); }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place"); // pixels in the window; an empty size: a label that sizes itself
        QTest::newRow("Label1") << "Label1" << "オブジェクト" << pixels(60, 120, 0, 0);
        QTest::newRow("List1") << "List1" << QString() << pixels(60, 360, 2055, 2400);
        QTest::newRow("Label2") << "Label2" << "メソッド・プロパティ" << pixels(2220, 120, 0, 0);
        QTest::newRow("List2") << "List2" << QString() << pixels(2220, 360, 2295, 2400);
        QTest::newRow("Label4") << "Label4" << "編集" << pixels(4620, 120, 0, 0);
        QTest::newRow("Text1") << "Text1" << QString() << pixels(4620, 360, 2895, 4815);
        QTest::newRow("SSTab1") << "SSTab1" << QString() << pixels(60, 2880, 4455, 1620);
        QTest::newRow("Label3") << "Label3" << QString() << pixels(60, 4560, 4455, 255);
        QTest::newRow("Command25") << "Command25" << "ＪＳファイルとして保存" << pixels(60, 4920, 2295, 255);
        QTest::newRow("Command26") << "Command26" << "終了" << pixels(2400, 4920, 1095, 255);
    }
    void controlsAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        auto *control = editor->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), editor);
        if (place.isEmpty())
            QCOMPARE(control->pos(), place.topLeft());
        else
            QCOMPARE(control->geometry(), place);
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), caption);
        if (auto *button = qobject_cast<QPushButton *>(control))
            QCOMPARE(button->text(), caption);
    }

    void keywordButtonsOnTheirPages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("at"); // twips on the tab control
        const char16_t *captions[] = {u"初期宣言", u"Var", u"If", u"Switch", u"For", u"Do", u"Break", u"Continue",
                                      u"While", u"Default", u"Function", u"Return", u"Click", u"Change", u"dblClick",
                                      u"Error", u"Focus", u"KeyDown", u"KeyPress", u"KeyUp", u"Load", u"Unload",
                                      u"mouseover", u"mouseout"};
        for (int i = 0; i < 24; ++i) {
            const int onPage = i % 12;
            const QString name = QStringLiteral("Command%1").arg(i + 1);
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
        QCOMPARE(b->geometry(), pixels(at.x(), at.y() - platform::kTabRowTwips, 975, 255));
    }

    void keywordButtonsInsert_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected"); // the text selected between "<" and ">"
        QTest::addColumn<QString>("inserted"); // what stands there afterwards
        QTest::newRow("Command1, nothing selected")
            << "Command1" << QString() << "<Script Type=\"text/javascript\">\r\n<!--\r\n\r\n//-->\r\n</Script>";
        QTest::newRow("Command1 around a selection")
            << "Command1" << "alert(1);" << "<Script Type=\"text/javascript\">\r\n<!--\r\nalert(1);\r\n//-->\r\n</Script>";
        QTest::newRow("Command2") << "Command2" << " x" << "var x";
        QTest::newRow("Command3 around a selection") << "Command3" << "a==1" << "if(a==1)";
        QTest::newRow("Command3, nothing selected") << "Command3" << QString() << "if()";
        QTest::newRow("Command4") << "Command4" << "n" << "switch(n)";
        QTest::newRow("Command5") << "Command5" << "i=0;i<9;i++" << "for(i=0;i<9;i++)";
        QTest::newRow("Command6") << "Command6" << "{i++}" << "do{i++} while()";
        QTest::newRow("Command7") << "Command7" << QString() << "break";
        QTest::newRow("Command8") << "Command8" << QString() << "continue";
        QTest::newRow("Command9") << "Command9" << "ok" << "while(ok)";
        QTest::newRow("Command10") << "Command10" << ":" << "default:";
        QTest::newRow("Command11 around a selection") << "Command11" << "return 1;" << "function (){return 1;}";
        QTest::newRow("Command11, nothing selected") << "Command11" << QString() << "function (){}";
        QTest::newRow("Command12") << "Command12" << " 0" << "return 0";
        QTest::newRow("Command13 before the selection") << "Command13" << "alert(1)" << "onClickalert(1)";
        QTest::newRow("Command14") << "Command14" << QString() << "onChange";
        QTest::newRow("Command15") << "Command15" << QString() << "ondblclick";
        QTest::newRow("Command16") << "Command16" << QString() << "onError";
        QTest::newRow("Command17") << "Command17" << QString() << "onFocus";
        QTest::newRow("Command18") << "Command18" << QString() << "onKeyDown";
        QTest::newRow("Command19") << "Command19" << QString() << "onKeyPress";
        QTest::newRow("Command20") << "Command20" << QString() << "onKeyUp";
        QTest::newRow("Command21") << "Command21" << QString() << "onLoad";
        QTest::newRow("Command22") << "Command22" << QString() << "onUnload";
        QTest::newRow("Command23") << "Command23" << QString() << "onmouseover";
        QTest::newRow("Command24") << "Command24" << "=" << "onmouseout=";
    }
    void keywordButtonsInsert()
    {
        QFETCH(QString, name);
        QFETCH(QString, selected);
        QFETCH(QString, inserted);
        editor->Text1->setText(QString());
        testsupport::typeInto(editor->Text1, QStringLiteral("<") + selected + QStringLiteral(">"));
        editor->Text1->setSelStart(1);
        editor->Text1->setSelLength(selected.size());
        QPushButton *b = showButton(editor, name);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        const QString expected = QStringLiteral("<") + inserted + QStringLiteral(">");
        QCOMPARE(editor->Text1->text(), expected);
        QCOMPARE(editor->Text1->selStart(), 1 + inserted.size());
        QCOMPARE(editor->Text1->selLength(), 0);
        // The focus stays on the button.
        QVERIFY(!editor->Text1->hasFocus());
    }

    void descriptionOfTheButtonUnderThePointer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("Command1")
            << "Command1" << "<Script Type=\"text/javascript\">\r\n<!--\r\n--//>\r\n</Script>";
        QTest::newRow("Command2") << "Command2" << "Var";
        QTest::newRow("Command3") << "Command3" << "If()";
        QTest::newRow("Command6") << "Command6" << "Do While()";
        QTest::newRow("Command11") << "Command11" << "Function(){ }";
        QTest::newRow("Command13") << "Command13" << "onClick";
        QTest::newRow("Command24") << "Command24" << "onmouseout";
    }
    void descriptionOfTheButtonUnderThePointer()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QPushButton *b = showButton(editor, name);
        QVERIFY(b);
        editor->ShowDescription(QString());
        const QString text = editor->Text1->text();
        QTest::mouseMove(b->window(), QPoint(1, 1));
        QTest::mouseMove(b, b->rect().center());
        QCOMPARE(editor->Label3->text(), description);
        // Nothing clears it: moving off the buttons keeps the text.
        QTest::mouseMove(editor->List1, QPoint(3, 3));
        QCOMPARE(editor->Label3->text(), description);
        // Pointing inserts nothing.
        QCOMPARE(editor->Text1->text(), text);
    }

    void theDescriptionLineStartsEmpty()
    {
        AppFixture g;
        g.copyWordLists();
        g.start();
        auto *fresh = testsupport::openEditor<side_editors::JSEditer>(g, QStringLiteral("JSEditer"));
        QVERIFY(fresh);
        QVERIFY(fresh->Label3->text().isEmpty());
        QCOMPARE(fresh->Label3->height(), platform::twipsToPixels(255));
    }
};

TAGLOOM_TEST(JSEditerTest)
#include "tst_jseditor.moc"
