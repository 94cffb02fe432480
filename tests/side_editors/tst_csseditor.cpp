#include "editors.h"
#include "fixture.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/csseditor.h"
#include "testmain.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using testsupport::AppFixture;

namespace {

QRect pixels(int left, int top, int width, int height)
{
    using platform::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace

class CSSEditerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    side_editors::CSSEditer *editor = nullptr;

private slots:
    void initTestCase()
    {
        f = std::make_unique<AppFixture>();
        f->copyWordLists();
        f->start();
        editor = testsupport::openEditor<side_editors::CSSEditer>(*f, QStringLiteral("CSSEditer"));
        QVERIFY(editor);
    }
    void cleanupTestCase() { f.reset(); }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place"); // an empty size: a label that sizes itself
        QTest::newRow("Label1") << "Label1" << "要素" << pixels(180, 120, 0, 0);
        QTest::newRow("List1") << "List1" << QString() << pixels(60, 360, 2055, 2400);
        QTest::newRow("Label2") << "Label2" << "プロパティ" << pixels(2340, 120, 0, 0);
        QTest::newRow("List2") << "List2" << QString() << pixels(2220, 360, 2535, 2400);
        QTest::newRow("Text1") << "Text1" << QString() << pixels(60, 2880, 4695, 1695);
        QTest::newRow("Frame1") << "Frame1" << QString() << pixels(360, 4680, 3975, 975);
        QTest::newRow("Command1") << "Command1" << "初期宣言" << pixels(480, 4920, 1095, 255);
        QTest::newRow("Command3") << "Command3" << "class" << pixels(1680, 4920, 735, 255);
        QTest::newRow("Command4") << "Command4" << "Name" << pixels(2520, 4920, 735, 255);
        QTest::newRow("Command2") << "Command2" << "ID" << pixels(3480, 4920, 735, 255);
        QTest::newRow("Command6") << "Command6" << "CSSファイルとして保存" << pixels(480, 5280, 2295, 255);
        QTest::newRow("Command5") << "Command5" << "終了" << pixels(2880, 5280, 975, 255);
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
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            // In front of the frame's border, where a user can press it.
            QCOMPARE(editor->childAt(button->geometry().center()), button);
        }
    }

    void buttonsInsert_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected"); // the text selected between "<" and ">"
        QTest::addColumn<QString>("inserted");
        QTest::newRow("Command1 around a rule")
            << "Command1" << "p { color: red; }"
            << "<Style Type=\"text/css\">\r\n<!--\r\np { color: red; }\r\n-->\r\n</Style>";
        QTest::newRow("Command1, nothing selected")
            << "Command1" << QString() << "<Style Type=\"text/css\">\r\n<!--\r\n\r\n-->\r\n</Style>";
        QTest::newRow("ID after the selection") << "Command2" << "div#" << "div#id";
        QTest::newRow("ID at the caret") << "Command2" << QString() << "id";
        QTest::newRow("class") << "Command3" << "p." << "p.class";
        QTest::newRow("Name") << "Command4" << QString() << "name";
    }
    void buttonsInsert()
    {
        QFETCH(QString, name);
        QFETCH(QString, selected);
        QFETCH(QString, inserted);
        editor->Text1->setText(QString());
        testsupport::typeInto(editor->Text1, QStringLiteral("<") + selected + QStringLiteral(">"));
        editor->Text1->setSelStart(1);
        editor->Text1->setSelLength(selected.size());
        auto *b = editor->findChild<QPushButton *>(name);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(editor->Text1->text(), QStringLiteral("<") + inserted + QStringLiteral(">"));
        QCOMPARE(editor->Text1->selStart(), 1 + inserted.size());
        QCOMPARE(editor->Text1->selLength(), 0);
        QVERIFY(!editor->Text1->hasFocus());
    }

    // The five lines of the style block with nothing selected, in the file as written.
    void theStyleBlockSaved()
    {
        AppFixture g;
        g.copyWordLists();
        g.start();
        auto *fresh = testsupport::openEditor<side_editors::CSSEditer>(g, QStringLiteral("CSSEditer"));
        QVERIFY(fresh);
        QTest::mouseClick(fresh->Command1, Qt::LeftButton);
        g.fileAnswers = {g.path("style.css")};
        g.messageAnswers = {platform::MsgResult::Yes};
        QTest::mouseClick(fresh->Command5, Qt::LeftButton);
        QCOMPARE(g.messageTexts(), QStringList{QStringLiteral("ＣＳＳエディタの内容が変更しています。保存しますか？")});
        QCOMPARE(g.readFile("style.css"), QByteArray("<Style Type=\"text/css\">\r\n<!--\r\n\r\n-->\r\n</Style>"));
        QVERIFY(testsupport::editorClosed(g, QStringLiteral("CSSEditer")));
    }
};

TAGLOOM_TEST(CSSEditerTest)
#include "tst_csseditor.moc"
