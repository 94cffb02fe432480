/*
 * Checks what the program does between its start and its end: reading set.ini, placing windows,
 * opening files, filling word lists, asking on close and keeping unsaved text. Most tests write
 * files into the fixture's folder, start the frame inside the test process, and then compare its
 * windows, its messages and the stored file. Signals and a lost display would end the test process
 * itself, so those tests run the built program as a separate process on a private X server. Files
 * must be written and message answers queued before the start or close that uses them.
 */
#include "app/options.h"
#include "editor/browse.h"
#include "privatexserver.h"
#include "markup/htmlbar.h"
#include "markup/tool.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <optional>

using testsupport::AppFixture;

namespace {

// Positions and sizes are in twips, 15 to a pixel, so ToolLeft=150 is 10 pixels and
// MainWidth=12000 is 800. Tests remove or replace pieces of this text by exact match, so a changed
// spelling here would make those edits do nothing.
const QString kFullLayout = QStringLiteral(
    "[Form_Section]\n"
    "ToolLeft=150\nToolTop=300\nHTMLLeft=3000\nHTMLTop=450\n"
    "BrowseLeft=3000\nBrowseTop=3000\nBrowseWidth=7500\nBrowseHeight=4500\nBrowseState=0\n"
    "MainLeft=1500\nMainTop=750\nMainWidth=12000\nMainHeight=9000\nMainState=0\n");

// The rectangle is relative to the area that holds the child windows, not to the screen.
QRect pixels(const QMdiSubWindow *w)
{
    return w->geometry();
}

// The program itself on an X server of its own, driven as a user drives it, with xdotool.
class RealProgram
{
public:
    // Leaves usable() false when there is no display, no xdotool or the program does not start.
    // The tests check it right after construction and skip themselves.
    explicit RealProgram(const AppFixture &f)
    {
        m_x.emplace();
        if (m_x->display().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Points the program at the fixture's folder, which is where the tests place set.ini and
        // leftovers and where journalTexts() later looks for journals.
        env.insert(QStringLiteral("TAGLOOM_APPDIR"), f.dir());
        // Journals never reach the home folder of whoever runs the tests.
        env.insert(QStringLiteral("XDG_STATE_HOME"), f.path("state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), f.path("cache"));
        m_program.setProcessEnvironment(env);
        // The program's output goes straight to the test's own output, so a failure shows both
        // together.
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(TAGLOOM_BINARY_DIR "/tagloom"), {});
        m_usable = m_program.waitForStarted();
    }
    // A test that failed half way can leave the program waiting at a question, so it is killed and
    // not asked to close. This runs before the members are destroyed, while the X server is
    // normally still up.
    ~RealProgram()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    bool usable() const { return m_usable; }
    QProcess &process() { return m_program; }

    // Runs one command to its end and returns its trimmed output, so consecutive calls reach the X
    // server in order. It needs the display, so it must not be called after loseTheDisplay().
    QString xdotool(const QStringList &args) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x->display());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), args);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    // The program's visible top-level windows: the frame, then any question it asks.
    QStringList windows() const
    {
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(m_program.processId())});
        // Splitting an empty string gives a list with one empty entry, which would count as one
        // window. The check makes "none found" a size of 0.
        return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
    }
    // Clicks into the document window's editor and types, through the X server.
    void typeIntoTheEditor(const QString &text) const
    {
        // The coordinates below are relative to this frame. In the default layout the document
        // window spans 140 to 740 across, so 450 falls near its middle.
        const QString frame = windows().value(0);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), frame, QStringLiteral("450"),
                 QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
        // The File menu opens only after every key before it has reached the editor.
        xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
        // The open menu is a top-level window of its own, so the count goes from 1 to 2, and back
        // to 1 after Escape. Waiting for both makes sure the typed text has been handled and no
        // menu is left to be mistaken for a question.
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 2, 10000);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 1, 10000);
    }
    // To be called while the program runs, since processId() gives its pid only then.
    void signal(int number) { ::kill(pid_t(m_program.processId()), number); }
    // The display goes away under the program, as when an X session ends.
    void loseTheDisplay() { m_x.reset(); }

private:
    // Optional so that a test can take the server away early. Being declared before the process,
    // it is destroyed after it.
    std::optional<testsupport::PrivateXServer> m_x;
    QProcess m_program;
    bool m_usable = false;
};

// Gives one entry for each journal that could be opened, header lines included. Callers therefore
// look for the typed text with endsWith() and count the entries to find missing or doubled
// journals.
QStringList journalTexts(const QString &dir)
{
    QStringList texts;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("Recovery-*.dat")}, QDir::Files)) {
        QFile file(QDir(dir).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    return texts;
}

// A leftover journal of the side editor named, as a run that crashed leaves it.
QByteArray sideEditorJournal(const QString &editor, const QString &text)
{
    // Two header lines come first, a format line and a line of JSON, and the rest of the file is
    // the text. The editor name goes between the quotes unescaped, so it has to be a plain name
    // such as JSEditer.
    return "TagloomRecovery 1\n{\"path\":\"\",\"time\":\"2026-01-02T03:04:05.000\",\"editor\":\"" + editor.toUtf8()
           + "\",\"title\":\"\"}\n" + text.toUtf8();
}

} // namespace

class StartupTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // With Frame::ByTest each test starts the frame itself, after it has written the files that
    // the start reads.
    StartupTest() : WindowTest(Frame::ByTest) {}

private slots:
    void firstStartWithoutSettingsFile()
    {
        app::Main *m = f.start();
        // The tool window is 140 pixels wide, and the tag bar and the document window both begin
        // at x 140, right beside it.
        QCOMPARE(pixels(m->windows().window("Tool")), QRect(0, 0, 140, 430));
        QCOMPARE(pixels(m->windows().window("Browse")), QRect(140, 165, 600, 290));
        // The tag bar is at its default place with the height of the option that is off.
        QCOMPARE(m->windows().window("HTMLBar")->geometry().topLeft(), QPoint(140, 0));
        QCOMPARE(m->windows().window("HTMLBar")->width(), 600);
        QCOMPARE(m->windows().window("HTMLBar")->height(), platform::twipsToPixels(2520));
        QVERIFY(!m->windows().window("Browse")->isMaximized());
        QCOMPARE(m->windowState(), Qt::WindowNoState);
        QCOMPARE(m->frameGeometry().topLeft(), QPoint(0, 0));
        // 11330 twips are 755.33 pixels, so the expected size goes through the same conversion and
        // takes over its rounding.
        QCOMPARE(m->frameGeometry().size(), QSize(platform::twipsToPixels(11330), platform::twipsToPixels(8200)));
        // The loop covers all the numbered check boxes that these tests use, and the message names
        // the one that failed.
        for (int n = 1; n <= 13; ++n)
            QVERIFY2(!m->options()->check(n)->isChecked(), qPrintable(QString::number(n)));
        QVERIFY(!m->autosaveTimer()->isActive());
        QVERIFY(!m->state().WarnOnExit);
        // These twelve buttons carry the user's tags. Without a [TAG] section their captions stay
        // empty.
        for (int n = 62; n <= 73; ++n)
            QCOMPARE(f.find<QPushButton>("HTMLBar", QStringLiteral("Command%1").arg(n))->text(), QString());
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
        // Only what is shown exists: no browser view, and the options dialog stays hidden.
        QVERIFY(!m->findChild<QWidget *>(QStringLiteral("WebBrowser1View")));
        QVERIFY(!m->windows().window("Options")->isVisible());
        QVERIFY(m->windows().window("Browse")->isVisible() && m->windows().window("Tool")->isVisible() && m->windows().window("HTMLBar")->isVisible());
    }

    void storedPlacementIsRestored()
    {
        f.writeIni(kFullLayout);
        app::Main *m = f.start();
        // 150 and 300 twips divided by 15 give 10 and 20. The other expected numbers follow in the
        // same way, such as BrowseWidth 7500 to 500.
        QCOMPARE(m->windows().window("Tool")->pos(), QPoint(10, 20));
        QCOMPARE(m->windows().window("HTMLBar")->pos(), QPoint(200, 30));
        QCOMPARE(pixels(m->windows().window("Browse")), QRect(200, 200, 500, 300));
        QCOMPARE(m->frameGeometry(), QRect(100, 50, 800, 600));
    }

    void missingMainStateBringsBackTheDefaultLayout()
    {
        QString ini = kFullLayout;
        // Only this one of the fourteen layout keys goes. The stored places of the child windows
        // are still in the file, yet they are passed over for the defaults.
        ini.remove(QStringLiteral("MainState=0\n"));
        f.writeIni(ini);
        app::Main *m = f.start();
        QCOMPARE(pixels(m->windows().window("Tool")), QRect(0, 0, 140, 430));
        QCOMPARE(pixels(m->windows().window("Browse")), QRect(140, 165, 600, 290));
        QCOMPARE(m->windows().window("HTMLBar")->pos(), QPoint(140, 0));
        // The frame keeps its stored place but gets the default size.
        QCOMPARE(m->frameGeometry().topLeft(), QPoint(100, 50));
        QCOMPARE(m->frameGeometry().size(), QSize(platform::twipsToPixels(11330), platform::twipsToPixels(8200)));
    }

    void windowStates_data()
    {
        QTest::addColumn<QString>("browseState");
        QTest::addColumn<QString>("mainState");
        QTest::addColumn<bool>("browseMaximized");
        QTest::addColumn<int>("frameState");
        // The stored codes are 0 for normal, 1 for minimized and 2 for maximized. The document
        // window treats 1 as normal, so it never starts minimized, while the frame does follow a
        // 1.
        QTest::newRow("1 restores the document window normal, minimizes the frame")
            << "1" << "1" << false << int(Qt::WindowMinimized);
        QTest::newRow("2 maximizes both") << "2" << "2" << true << int(Qt::WindowMaximized);
        QTest::newRow("0 normal") << "0" << "0" << false << int(Qt::WindowNoState);
    }
    void windowStates()
    {
        QFETCH(QString, browseState);
        QFETCH(QString, mainState);
        QFETCH(bool, browseMaximized);
        QFETCH(int, frameState);
        QString ini = kFullLayout;
        ini.replace(QStringLiteral("BrowseState=0"), QStringLiteral("BrowseState=") + browseState);
        ini.replace(QStringLiteral("MainState=0"), QStringLiteral("MainState=") + mainState);
        f.writeIni(ini);
        // The frame is built and loaded directly here, and the test owns it, so it is destroyed
        // when the test returns.
        auto m = std::make_unique<app::Main>();
        m->Load(QString());
        QCOMPARE(m->windows().window("Browse")->isMaximized(), browseMaximized);
        // The mask drops other state bits, such as the one for the active window, which have
        // nothing to do with the stored value.
        QCOMPARE(int(m->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)), frameState);
    }

    void optionsAreInterpreted()
    {
        // The odd spellings separate the rules: "01" fails for AutoSave but turns KeyB on, "1.0"
        // turns HTMLDemo on, and an empty value or "yes" leaves a switch off.
        f.writeIni(QStringLiteral("[Option]\nAutoSave=01\nAutoSaveSound=1\nHTMLDemo=1.0\nEndExc=1\n"
                                  "BackColor=1\nColorValueB=blue\nFontColor=1\nColorValueF=255\n"
                                  "KeyB=01\nKeyI=0\nKeyU=1\nKeyP=\nKeyA=yes\nKeyT=1\n"));
        app::Main *m = f.start();
        app::Options *o = m->options();
        // AutoSave wants exactly "1"; the other switches read a number.
        QVERIFY(!m->autosaveTimer()->isActive());
        QVERIFY(!o->check(1)->isChecked());
        QVERIFY(m->state().BeepOnAutosave);
        QVERIFY(o->check(2)->isChecked());
        // HTMLDemo is on, so the bar has 2000 twips of height and not the 2520 of a start without
        // the option.
        QCOMPARE(m->windows().window("HTMLBar")->height(), platform::twipsToPixels(2000));
        QVERIFY(o->check(4)->isChecked());
        QVERIFY(m->state().WarnOnExit);
        // A colour that is not a number is black.
        QCOMPARE(f.editor()->backColor(), QColor(Qt::black));
        QCOMPARE(o->ChosenBackColor, quint32(0));
        QVERIFY(o->check(6)->isChecked());
        // The stored number keeps red in its lowest byte, so 255 is pure red. Read in the order of
        // a usual RGB value it would be blue.
        QCOMPARE(f.editor()->foreColor(), QColor(255, 0, 0));
        QCOMPARE(o->ChosenTextColor, quint32(255));
        // The order is B, I, U, P, A, T in both arrays, and it must match check boxes 8 to 13,
        // which the loop reaches as 8 + i.
        const bool expected[] = {true, false, true, false, false, true};
        const bool actual[] = {m->state().KeyBEnabled, m->state().KeyIEnabled, m->state().KeyUEnabled,
                               m->state().KeyPEnabled, m->state().KeyAEnabled, m->state().KeyTEnabled};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(actual[i], expected[i]);
            QCOMPARE(o->check(8 + i)->isChecked(), expected[i]);
        }
    }

    void autosaveOnStartsTheTimer()
    {
        f.writeIni(QStringLiteral("[Option]\nAutoSave=1\n"));
        app::Main *m = f.start();
        QVERIFY(m->autosaveTimer()->isActive());
        QVERIFY(m->options()->check(1)->isChecked());
        // QCOMPARE needs the same type on both sides, hence the cast. The count is still 0 because
        // the timer has only just started.
        QCOMPARE(m->state().AutosaveTicks, qint16(0));
    }

    void userTagsBecomeCaptions()
    {
        f.writeIni(QStringLiteral("[TAG]\nTag1=<CENTER>\nTag5=<HR>\nTag12=表\n"));
        f.start();
        // Tag n belongs to button 61 + n: Tag1 is Command62, Tag5 is Command66 and Tag12 is
        // Command73. Command63 stays empty because Tag2 is not in the file.
        QCOMPARE(f.find<QPushButton>("Command62")->text(), QStringLiteral("<CENTER>"));
        QCOMPARE(f.find<QPushButton>("Command66")->text(), QStringLiteral("<HR>"));
        QCOMPARE(f.find<QPushButton>("Command73")->text(), QStringLiteral("表"));
        QCOMPARE(f.find<QPushButton>("Command63")->text(), QString());
    }

    void commandLineFileThenStartupFile()
    {
        f.writeFile("first.html", platform::toAnsi(QStringLiteral("<P>一つ目</P>")));
        f.writeFile("second.html", platform::toAnsi(QStringLiteral("<P>二つ目</P>\r\n")));
        f.writeIni(QStringLiteral("[Option]\nOpenFile=1\nFilePath=%1\n").arg(f.path("second.html")));
        // The command line file is named here and the startup file in set.ini. The startup file is
        // loaded later, so its text and path are the ones left at the end.
        app::Main *m = f.start(f.path("first.html"));
        QCOMPARE(f.editorText(), QStringLiteral("<P>二つ目</P>\r\n"));
        QCOMPARE(m->document().path(), f.path("second.html"));
        QCOMPARE(m->options()->Text1->text(), f.path("second.html"));
        QVERIFY(m->options()->check(3)->isChecked());
        QVERIFY(f.messages.isEmpty());
    }

    void failedStartupFileKeepsTheCommandLineFile()
    {
        f.writeFile("first.html", platform::toAnsi(QStringLiteral("<P>一つ目</P>")));
        // The startup file does not exist, so its load fails after the command line file is
        // already open. One message appears, and both text and path stay those of the first file.
        f.writeIni(QStringLiteral("[Option]\nOpenFile=1\nFilePath=%1\n").arg(f.path("missing.html")));
        app::Main *m = f.start(f.path("first.html"));
        QCOMPARE(f.editorText(), QStringLiteral("<P>一つ目</P>"));
        // A file that did not load is not the document's file: the next save cannot empty it.
        QCOMPARE(m->document().path(), f.path("first.html"));
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("読み込み失敗")});
    }

    void unloadableCommandLineFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "nothing-here.html";
        QTest::newRow("a folder") << "Text";
    }
    void unloadableCommandLineFile()
    {
        QFETCH(QString, name);
        app::Main *m = f.start(f.path(name));
        // The count is checked before constFirst(), which needs a list that is not empty.
        QCOMPARE(f.messages.size(), 1);
        const testsupport::ShownMessage &shown = f.messages.constFirst();
        QCOMPARE(shown.request.text, QStringLiteral("読み込み失敗"));
        QCOMPARE(shown.request.title, QStringLiteral("Tagloom"));
        QCOMPARE(shown.request.icon, platform::MsgIcon::Warning);
        QVERIFY2(!shown.windowVisible, "the message must come before any window is shown");
        QVERIFY(m->document().isUntitled());
        QCOMPARE(m->windowTitle(), QStringLiteral("Tagloom"));
        QCOMPARE(f.editorText(), QString());
    }

    void emptyStartupFilePathFails()
    {
        // An empty path does not switch the option off: with OpenFile=1 the load is still tried
        // and reported as failed.
        f.writeIni(QStringLiteral("[Option]\nOpenFile=1\nFilePath=\n"));
        f.start();
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("読み込み失敗")});
    }

    void wordLists()
    {
        // Three line ends give three entries. The empty line and the blanks around the star are
        // kept, and the last line end does not add a fourth entry.
        f.writeFile("Text/Face.txt", platform::toAnsi(QStringLiteral("（＾＾）\r\n\r\n ☆ \r\n")));
        f.writeFile("Text/Color.txt", QByteArray());
        // Font.txt is missing.
        app::Main *m = f.start();
        QComboBox *faces = m->tool()->Combo1;
        QCOMPARE(faces->count(), 3);
        QCOMPARE(faces->itemText(0), QStringLiteral("（＾＾）"));
        QCOMPARE(faces->itemText(1), QString());
        QCOMPARE(faces->itemText(2), QStringLiteral(" ☆ "));
        QCOMPARE(m->tool()->Combo4->count(), 0);
        QCOMPARE(m->tool()->Combo2->count(), 0);
        // The edit fields keep their first texts.
        QCOMPARE(faces->currentText(), QStringLiteral("（＾＾"));
        QCOMPARE(m->tool()->Combo4->currentText(), QStringLiteral("black"));
        QCOMPARE(m->tool()->Combo2->currentText(), QStringLiteral("ＭＳ Ｐゴシック"));
    }

    void shippedWordListsLoad()
    {
        f.copyWordLists();
        app::Main *m = f.start();
        // Only a few known entries are looked for, so the shipped lists can grow without breaking
        // this test.
        QVERIFY(m->tool()->Combo1->count() > 0);
        QVERIFY(m->tool()->Combo4->findText(QStringLiteral("red")) >= 0);
        QVERIFY(m->tool()->Combo2->findText(QStringLiteral("ＭＳ Ｐゴシック")) >= 0);
    }

    void badSettingsFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QByteArray garbage;
        // The factor is odd, so each run of 256 bytes holds every byte value once, zero bytes and
        // line ends included. The largest product is about 1.58 billion and fits an int, and the
        // data is the same on every run.
        for (int i = 0; i < 200000; ++i)
            garbage.append(char((i * 7919 + 13) % 256));
        QTest::newRow("binary garbage") << garbage;
        QTest::newRow("a line of 1 MB") << (QByteArray("[Form_Section]\r\nToolLeft=") + QByteArray(1 << 20, '7') + "\r\n");
        // Mixes values that are out of range, empty or not numbers. HTMLLeft=2.5 would read as 2,
        // but like the other rows this one has no MainState, so the default layout is due anyway.
        QTest::newRow("odd values") << QByteArray("[Form_Section]\r\nToolLeft=99999\r\nToolTop=-1e9\r\nHTMLLeft=2.5\r\n"
                                                  "HTMLTop=\r\nMainWidth=abc\r\n[Option]\r\nAutoSave=99999\r\n"
                                                  "KeyB=-1e9\r\nBackColor=2.5\r\nColorValueB=\r\n");
        QTest::newRow("a key without a section") << QByteArray("ToolLeft=150\r\n");
    }
    void badSettingsFiles()
    {
        QFETCH(QByteArray, ini);
        f.writeFile("set.ini", ini);
        app::Main *m = f.start();
        // Every read failed or was out of range: the default layout.
        QCOMPARE(pixels(m->windows().window("Tool")), QRect(0, 0, 140, 430));
        QCOMPARE(pixels(m->windows().window("Browse")), QRect(140, 165, 600, 290));
        QVERIFY(!m->autosaveTimer()->isActive());
        QVERIFY(!m->state().KeyBEnabled);
        QVERIFY(f.messages.isEmpty());
    }

    void closeStoresPlacementEvenWhenCancelled()
    {
        f.writeIni(QStringLiteral("[Option]\nEndExc=1\n"));
        app::Main *m = f.start();
        m->windows().window("Tool")->move(20, 40);
        // The answer must be queued before the close, because the question is asked during
        // closeMain().
        f.messageAnswers = {platform::MsgResult::Cancel};
        QVERIFY(!f.closeMain());
        QVERIFY(m->isVisible());
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("終了しますか？")});
        QCOMPARE(f.messages.constFirst().request.buttons, platform::MsgButtons::OkCancel);
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Question);
        const QStringList keys = {"ToolLeft", "ToolTop", "HTMLLeft", "HTMLTop", "BrowseLeft", "BrowseTop",
                                  "BrowseWidth", "BrowseHeight", "BrowseState", "MainLeft", "MainTop",
                                  "MainWidth", "MainHeight", "MainState"};
        // In this order, one key a line, in the one section.
        const QList<QByteArray> lines = f.readFile("set.ini").split('\n');
        // The file has CRLF line ends, so splitting at the line feed leaves a carriage return on
        // each line, and the search text must include it.
        int at = int(lines.indexOf(QByteArray("[Form_Section]\r")));
        QVERIFY(at >= 0);
        for (const QString &key : keys) {
            // Steps on first, from the section line to the first key and then one line for each
            // key. A blank line or an extra key in between would fail the test.
            ++at;
            QVERIFY2(at < lines.size() && lines.at(at).startsWith(key.toLatin1() + '='), qPrintable(key));
        }
        // The window was moved to 20, 40, which is 300 and 600 twips. The document window was not
        // moved, so its default x of 140 is stored as 2100.
        QCOMPARE(f.iniValue("Form_Section", "ToolLeft"), QStringLiteral("300"));
        QCOMPARE(f.iniValue("Form_Section", "ToolTop"), QStringLiteral("600"));
        QCOMPARE(f.iniValue("Form_Section", "BrowseLeft"), QStringLiteral("2100"));
        QCOMPARE(f.iniValue("Form_Section", "BrowseWidth"), QStringLiteral("9000"));
        QCOMPARE(f.iniValue("Form_Section", "BrowseState"), QStringLiteral("0"));
        QCOMPARE(f.iniValue("Form_Section", "MainState"), QStringLiteral("0"));
        // The dropped-file hook and the preview file are still there after a cancelled close.
        QVERIFY(m->browse()->dropHookInstalled());
    }

    void closeGoesAhead()
    {
        app::Main *m = f.start();
        m->windows().window("Browse")->showMaximized();
        f.pressKey(Qt::Key_F2); // the program's own preview file
        QVERIFY(QFile::exists(f.path("Temp.htm")));
        QVERIFY(f.closeMain());
        QVERIFY(f.messages.isEmpty()); // no exit question without the option
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
        QVERIFY(!m->browse()->dropHookInstalled());
        // The close has already removed the hook, so a second removal finds nothing to do and
        // returns false.
        QVERIFY(!m->browse()->RemoveDropHook());
        QCOMPARE(f.iniValue("Form_Section", "BrowseState"), QStringLiteral("2"));
        // Stored values come back at the next start.
        AppFixture g;
        // The second start has its own folder and gets only the settings file, so the maximized
        // window can come from nothing but the stored BrowseState=2.
        g.writeFile("set.ini", f.readFile("set.ini"));
        app::Main *again = g.start();
        QVERIFY(again->windows().window("Browse")->isMaximized());
    }

    void placementOutsideTheRangeIsClamped()
    {
        app::Main *m = f.start();
        // Both values leave the 16-bit range that reading accepts. Stored unclamped, they would be
        // refused at the next start.
        m->windows().window("Tool")->move(3000, -3000); // 45000 and -45000 twips
        m->storePlacement();
        QCOMPARE(f.iniValue("Form_Section", "ToolLeft"), QStringLiteral("32767"));
        QCOMPARE(f.iniValue("Form_Section", "ToolTop"), QStringLiteral("-32768"));
    }

    void closedDocumentWindowIsStoredWhereItWas()
    {
        app::Main *m = f.start();
        m->windows().window("Browse")->move(30, 60);
        // The window is closed before the placement is stored, so the 30 and 60 pixels, 450 and
        // 900 twips, must be remembered from the close.
        f.closeForm(QStringLiteral("Browse"));
        m->storePlacement();
        QCOMPARE(f.iniValue("Form_Section", "BrowseLeft"), QStringLiteral("450"));
        QCOMPARE(f.iniValue("Form_Section", "BrowseTop"), QStringLiteral("900"));
    }

    // A logout sends SIGTERM and, while the save question is open, another signal. The program
    // ends then, but what was typed is in the journal and comes back at the next start.
    void aSecondSignalWhileTheCloseAsksKeepsTheText_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("editor"); // the changed editor: the document's, or a side editor
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM) << QString();
        QTest::newRow("SIGTERM then SIGHUP") << int(SIGTERM) << int(SIGHUP) << QString();
        QTest::newRow("SIGINT twice") << int(SIGINT) << int(SIGINT) << QString();
        // The side editor gets its changed text from a restored leftover journal, so this row
        // needs no typing.
        QTest::newRow("SIGTERM twice, the JavaScript editor changed") << int(SIGTERM) << int(SIGTERM) << "JSEditer";
    }
    void aSecondSignalWhileTheCloseAsksKeepsTheText()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, editor);
        f.copyWordLists();
        const QString typed = QStringLiteral("typed just now");
        // The leftover has to be in place before the program is constructed, since it is looked
        // for at the start.
        if (!editor.isEmpty())
            f.writeFile(QStringLiteral("Recovery-1-1%1.dat").arg(editor), sideEditorJournal(editor, typed));
        RealProgram program(f);
        if (!program.usable())
            QSKIP("needs Xvfb and xdotool");
        // One window is up in either case: the frame, or the restore question when a leftover was
        // found.
        QTRY_COMPARE_WITH_TIMEOUT(program.windows().size(), 1, 20000);
        if (editor.isEmpty()) {
            program.typeIntoTheEditor(typed);
        } else {
            // The restore question of the leftover, before the frame shows: Yes is its default.
            program.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), program.windows().last(),
                             QStringLiteral("20"), QStringLiteral("20")});
            program.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            const QString leftover = f.path(QStringLiteral("Recovery-1-1%1.dat").arg(editor));
            // After the restore the text moves to a journal of the new run and the leftover goes.
            // Waiting for both keeps the later counts at exactly one.
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(leftover) && journalTexts(f.dir()).size() == 1, 10000);
            QVERIFY(journalTexts(f.dir()).constFirst().contains(QStringLiteral("\"editor\":\"%1\"").arg(editor)));
            QTRY_COMPARE_WITH_TIMEOUT(program.windows().size(), 1, 10000);
        }
        // Within the journal's quiet time: only the signal can have written it.
        program.signal(first);
        // The frame and the question make two windows. The second signal must not be sent earlier,
        // or it would not meet an open question.
        QTRY_COMPARE_WITH_TIMEOUT(program.windows().size(), 2, 10000); // the save question
        QCOMPARE(journalTexts(f.dir()).size(), 1);
        // The text is the last part of a journal, after the header lines, so endsWith() checks
        // that it is there up to its final character.
        QVERIFY(journalTexts(f.dir()).constFirst().endsWith(typed));
        program.signal(second);
        QVERIFY(program.process().waitForFinished(20000));
        // Not the clean end of a close that was answered.
        QVERIFY(program.process().exitStatus() != QProcess::NormalExit || program.process().exitCode() != 0);
        QCOMPARE(journalTexts(f.dir()).size(), 1);
        QVERIFY(journalTexts(f.dir()).constFirst().endsWith(typed));

        // The next start offers it back.
        AppFixture next;
        next.copyWordLists();
        // The journals are copied to a fresh folder, so the next start sees what the ended program
        // left and nothing else of that run.
        for (const QString &name : QDir(f.dir()).entryList({QStringLiteral("Recovery-*")}, QDir::Files))
            QVERIFY(QFile::copy(f.path(name), next.path(name)));
        // Yes is queued first because the restore question comes up while start() is still
        // running.
        next.messageAnswers = {platform::MsgResult::Yes};
        app::Main *m = next.start();
        QCOMPARE(next.messageTexts().size(), 1);
        // The text has to return to the editor it came from: the document's, or the text box of
        // the side editor named in the journal.
        if (editor.isEmpty())
            QCOMPARE(next.editorText(), typed);
        else
            QCOMPARE(next.find<platform::TextBox>(editor, QStringLiteral("Text1"))->text(), typed);
        Q_UNUSED(m);
    }

    // Qt ends the program with exit() when its X connection breaks: no close runs, and the
    // text typed within the journal's quiet time is written on the way out.
    void losingTheDisplayKeepsTheLatestText()
    {
        f.copyWordLists();
        RealProgram program(f);
        if (!program.usable())
            QSKIP("needs Xvfb and xdotool");
        QTRY_COMPARE_WITH_TIMEOUT(program.windows().size(), 1, 20000);
        const QString typed = QStringLiteral("the display went away");
        program.typeIntoTheEditor(typed);
        // No journal may exist yet. This shows that the text is still only in memory, so the
        // journal found at the end was written after the display was lost.
        QVERIFY(journalTexts(f.dir()).isEmpty());
        program.loseTheDisplay();
        QVERIFY(program.process().waitForFinished(20000));
        // Exactly one journal with the complete text must remain, although no signal was sent and
        // no question could be answered.
        QCOMPARE(journalTexts(f.dir()).size(), 1);
        QVERIFY(journalTexts(f.dir()).constFirst().endsWith(typed));
    }
};

TAGLOOM_TEST(StartupTest)
#include "tst_startup.moc"
