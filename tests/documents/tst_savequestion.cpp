/*
 * Drives the main window's save paths with text that CP932 cannot fully hold and compares the
 * bytes that land on disk. F6 and the Save action put a question first, and its answer picks
 * character references, question marks or no write at all; the preview and the backup write
 * references without asking. Each slot starts the frame itself, fills the editor, queues any
 * answers in f before the key or action, and then reads f.messages and the files.
 */
#include "documents/document.h"
#include "documents/tl.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "windowtest.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <QTimer>

using platform::MsgResult;

namespace {

// Three characters here have no CP932 form: 😀, 한 and ü. 顔 and と do have one, so they must come
// through unchanged.
const QString kText = QStringLiteral("<P>顔😀と한</P>\r\nü");

} // namespace

// Characters the code page cannot hold are asked about before a save writes anything.
class SaveQuestionTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    SaveQuestionTest() : WindowTest(Frame::ByTest) {}

private slots:
    void theThreeAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<bool>("savedAfter");
        // The expected text is plain CP932, so toAnsi replaces nothing here itself. 😀 takes two
        // UTF-16 units in the QString but must become one reference, and one question mark in the
        // next row.
        QTest::newRow("character references") << int(MsgResult::Yes)
                                              << platform::toAnsi(QStringLiteral("<P>顔&#x1F600;と&#xD55C;</P>\r\n&#xFC;"))
                                              << true;
        QTest::newRow("question marks") << int(MsgResult::No) << platform::toAnsi(QStringLiteral("<P>顔?と?</P>\r\n?"))
                                        << true;
        QTest::newRow("cancel") << int(MsgResult::Cancel) << QByteArray("old") << false;
    }
    void theThreeAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, savedAfter);
        f.writeFile("a.html", "old");
        app::Main *m = f.start(f.path("a.html"));
        f.setEditor(kText);
        // The answer has to be waiting before F6, because the question is asked and answered while
        // the key is handled.
        f.messageAnswers = {MsgResult(answer)};
        f.pressKey(Qt::Key_F6);
        QCOMPARE(f.messages.size(), 1);
        const QString question = f.messages.constFirst().request.text;
        QVERIFY2(question.contains(QStringLiteral("😀")) && question.contains(QStringLiteral("1行")), qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("3 個")));
        QCOMPARE(f.messages.constFirst().request.buttons, platform::MsgButtons::YesNoCancel);
        QCOMPARE(f.readFile("a.html"), onDisk);
        QCOMPARE(TL::CheckFlag(f.editor()) == 0, savedAfter);
        // The editor keeps what the user typed.
        QCOMPARE(f.editorText(), kText);
        QCOMPARE(m->document().path(), f.path("a.html"));
    }

    void cancelInSaveAsKeepsTheOldFileAndName()
    {
        f.writeFile("a.html", "old");
        app::Main *m = f.start(f.path("a.html"));
        // Taken before the edit, so the comparison at the end covers both the edit and the
        // cancelled save.
        const QString caption = m->windowTitle();
        f.setEditor(kText);
        f.fileAnswers = {f.path("b.html")};
        f.messageAnswers = {MsgResult::Cancel};
        f.trigger("Save");
        // Cancel must leave no trace of the chosen name: no b.html, not even an empty one, and the
        // document still belongs to a.html and counts as modified.
        QVERIFY(!QFile::exists(f.path("b.html")));
        QCOMPARE(m->document().path(), f.path("a.html"));
        QCOMPARE(m->windowTitle(), caption);
        QCOMPARE(TL::CheckFlag(f.editor()), 1);
    }

    void aTextTheCodePageHoldsIsSavedWithoutAQuestion()
    {
        f.writeFile("a.html", "old");
        f.start(f.path("a.html"));
        f.setEditor(QStringLiteral("<P>全部書ける ｶﾅ</P>"));
        f.pressKey(Qt::Key_F6);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.readFile("a.html"), platform::toAnsi(QStringLiteral("<P>全部書ける ｶﾅ</P>")));
    }

    void thePreviewFileWritesReferencesWithoutAsking()
    {
        f.start();
        f.setEditor(kText);
        f.pressKey(Qt::Key_F2);
        QVERIFY(f.messages.isEmpty());
        // The preview ends with a CR LF that the editor's text lacks; the backup below adds none.
        QCOMPARE(f.readFile("Temp.htm"), platform::toAnsi(QStringLiteral("<P>顔&#x1F600;と&#xD55C;</P>\r\n&#xFC;\r\n")));
    }

    void theBackupWritesReferencesWithoutAsking()
    {
        app::Main *m = f.start();
        f.setEditor(kText);
        // The backup hangs on the tick count, and a hundred ticks must be enough to bring it
        // about.
        for (int i = 0; i < 100; ++i)
            m->autosaveTick();
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.readFile("BackUp.bak"), platform::toAnsi(QStringLiteral("<P>顔&#x1F600;と&#xD55C;</P>\r\n&#xFC;")));
    }

    // Text pasted from another program that holds characters of the byte-mark range: they are
    // characters like any other, never bytes. CP932 cannot write them and asks; UTF-8 writes them.
    void pastedReservedCharactersAreCharacters_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<int>("questions");
        const QString pasted = QStringLiteral("A\U0010FF41b\U0010FF2Cc\U0010FF80");
        QTest::newRow("CP932") << QByteArray() << QByteArray("A&#x10FF41;b&#x10FF2C;c&#x10FF80;") << 1;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << pasted.toUtf8() << 0;
    }
    void pastedReservedCharactersAreCharacters()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, onDisk);
        QFETCH(int, questions);
        // The CP932 row leaves the variable unset and so runs with the default code page.
        if (!codePage.isEmpty())
            qputenv("TAGLOOM_CODEPAGE", codePage);
        platform::reloadAnsiCodec();
        f.writeFile("a.html", "old");
        f.start(f.path("a.html"));
        // Clears the loaded text, so that the saved bytes come from the paste alone.
        f.setEditor(QString());
        QApplication::clipboard()->setText(QStringLiteral("A\U0010FF41b\U0010FF2Cc\U0010FF80"));
        f.pressKey(Qt::Key_V, Qt::ControlModifier);
        f.messageAnswers = {MsgResult::Yes};
        f.pressKey(Qt::Key_F6);
        // Reset before the comparisons, since a failing QCOMPARE leaves the slot at once and UTF-8
        // would stay in force for later tests.
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
        QCOMPARE(int(f.messages.size()), questions);
        QCOMPARE(f.readFile("a.html"), onDisk);
    }
};

TAGLOOM_TEST(SaveQuestionTest)
#include "tst_savequestion.moc"
