#include "editors.h"
#include "platform/textbox.h"
#include "side_editors/csseditor.h"
#include "testmain.h"
#include "windowtest.h"

#include <QPushButton>
#include <QTest>

// What only the CSS editor has; what it shares with the JavaScript editor is tested over both.
class CSSEditerTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    CSSEditerTest() : WindowTest(Frame::PerTest) {}

private:
    void beforeStart() override { f.copyWordLists(); }

private slots:
    // The five lines of the style block with nothing selected, in the file as written.
    void theStyleBlockSaved()
    {
        auto *editor = testsupport::openEditor<side_editors::CSSEditer>(f, QStringLiteral("CSSEditer"));
        QVERIFY(editor);
        QTest::mouseClick(editor->Command1, Qt::LeftButton);
        f.fileAnswers = {f.path("style.css")};
        f.messageAnswers = {platform::MsgResult::Yes};
        QTest::mouseClick(editor->Command5, Qt::LeftButton);
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("ＣＳＳエディタの内容が変更しています。保存しますか？")});
        QCOMPARE(f.readFile("style.css"), QByteArray("<Style Type=\"text/css\">\r\n<!--\r\n\r\n-->\r\n</Style>"));
        QVERIFY(testsupport::editorClosed(f, QStringLiteral("CSSEditer")));
    }
};

TAGLOOM_TEST(CSSEditerTest)
#include "tst_csseditor.moc"
