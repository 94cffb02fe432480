/*
 * Checks the frame around the documents: menus, toolbar, status bar, timed backup, options window,
 * stay-on-top and the close sequence. Settings are written to the ini file before the start, since
 * the frame reads them then; Apply writes them back, and the tests compare both the file and the
 * live state. Clock and backup ticks are called directly instead of being waited for. Answers to
 * message, colour and file dialogs are queued before the action that opens them and are used up in
 * order.
 */
#include "app/options.h"
#include "editor/browse.h"
#include "markup/htmlbar.h"
#include "markup/tool.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {
// Turns one menu level into strings for comparison: "-" for a separator, the object name for a
// submenu, and name, text and shortcut joined by bars for an item, as in "Undo|元に戻す(&U)|Ctrl+Z".
// An item without a shortcut ends after its text.
QStringList itemsOf(QMenu *menu)
{
    QStringList list;
    for (QAction *a : menu->actions()) {
        // A submenu gives its name only; its title and its items need checks of their own.
        QString row = a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName();
        if (!a->isSeparator() && !a->menu()) {
            row += QLatin1Char('|') + a->text();
            // Portable text spells the keys alike on every platform and in every language, so the
            // expected strings can be fixed.
            if (!a->shortcut().isEmpty())
                row += QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText);
        }
        list << row;
    }
    return list;
}
} // namespace

class FrameTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // Each test starts the frame itself, as most of them first write the settings it is to read.
    FrameTest() : WindowTest(Frame::ByTest) {}

private slots:
    void menuBar()
    {
        app::Main *m = f.start();
        QStringList top;
        // An entry of the menu bar can be a menu or a plain action; Version_Info is the latter and
        // gives its own name and text.
        for (QAction *a : m->menuBar()->actions())
            top << (a->menu() ? a->menu()->objectName() + QLatin1Char('|') + a->menu()->title() : a->objectName() + QLatin1Char('|') + a->text());
        QCOMPARE(top, (QStringList{"File|ファイル(&F)", "Edit|編集(&E)", "Visible|表示(&H)", "Text|テキスト(&T)", "Sonyu|挿入(&S)",
                                   "Option|オプション(&O)", "Version_Info|バージョン情報(&V)"}));
        QCOMPARE(itemsOf(f.find<QMenu>("File")),
                 (QStringList{"New_Create|新規作成(&N)", "html_New_Create|ＨＴＭＬで新規作成(&H)", "Open|開く(&O)",
                              "SaveAttachment|上書き保存(&S)", "Save|名前を付けて保存(&A)", "Recent|最近使ったファイル(&R)",
                              "Encoding", "-", "Print_Set|印刷ページ設定(&T)", "Print|印刷(&P)", "-", "End|終了(&X)"}));
        // The File list above shows this submenu by name alone, so its title is compared here.
        QCOMPARE(f.find<QMenu>("Encoding")->title(), QStringLiteral("文字コード(&E)"));
        QCOMPARE(itemsOf(f.find<QMenu>("Encoding")), (QStringList{"Reopen_Encoding", "Save_Encoding"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Reopen_Encoding")),
                 (QStringList{"Reopen_ShiftJIS|Shift_JIS(&S)", "Reopen_UTF8|UTF-8(&U)", "Reopen_EUCJP|EUC-JP(&E)",
                              "Reopen_ISO2022JP|ISO-2022-JP(&I)", "Reopen_UTF16LE|UTF-16LE(&L)", "Reopen_UTF16BE|UTF-16BE(&B)"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Save_Encoding")),
                 (QStringList{"Save_ShiftJIS|Shift_JIS(&S)", "Save_UTF8|UTF-8(&U)", "Save_EUCJP|EUC-JP(&E)",
                              "Save_ISO2022JP|ISO-2022-JP(&I)", "Save_UTF16LE|UTF-16LE(&L)", "Save_UTF16BE|UTF-16BE(&B)", "-",
                              "Save_BOM|BOM を付ける(&M)", "-", "Save_CRLF|改行コード: CR LF(&W)", "Save_LF|改行コード: LF(&X)",
                              "Save_CR|改行コード: CR(&C)"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Edit")),
                 (QStringList{"Undo|元に戻す(&U)|Ctrl+Z", "Redo|繰り返し(&R)|Ctrl+Y", "-", "Cut|切り取り(&T)|Ctrl+X",
                              "Copy|コピー(&C)|Ctrl+C", "Paste|貼り付け(&P)|Ctrl+V", "Delete|削除(&L)|Del", "-",
                              "Find|検索(&F)", "All_Choice|全て選択(&A)", "Date|日付と時刻(&D)",
                              "Partner_Tag|対になるタグへ移動(&J)|Ctrl+]"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Visible")),
                 (QStringList{"Toolbar|ツールバー(&T)", "Tagbar|タグバー(&G)", "Browser|ブラウザ(&B)", "Top_Window|常に手前に表示(&W)",
                              "Split_Preview|プレビューを横に表示(&P)"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Choice_Field")),
                 (QStringList{"Hiragana|ひらがな(&H)", "Katakana|カタカナ(&K)", "Hankaku|半角(&N)", "Zenakaku|全角(&Z)",
                              "Oomoji|大文字(&O)", "Komoji|小文字(&K)"}));
        QCOMPARE(itemsOf(f.find<QMenu>("Option")),
                 (QStringList{"Rakuraku_Serease|楽々シリーズ(&S)", "JavaScript_Edit|JavaScriptエディタ(&J)", "CSS_Edit|CSSエディタ(&C)",
                              "ReadCSV|CSVファイルをテーブルとして読み込む(&R)", "Sub_Option|オプション(&O)"}));
        QCOMPARE(f.find<QMenu>("Choice_Field")->title(), QStringLiteral("選択範囲(&H)"));
        // Every item's window exists, so every item can be chosen.
        for (const char *item : {"Find", "Version_Info"})
            QVERIFY2(f.action(QLatin1String(item))->isEnabled(), item);
        QVERIFY(f.action("Sub_Option")->isEnabled());
        // Bold appears in none of the item lists compared above, so it is looked up by name.
        QVERIFY(f.action("Bold")->isEnabled());
    }

    void toolbar()
    {
        app::Main *m = f.start();
        auto *bar = f.find<QToolBar>("Toolbar1");
        QVERIFY(bar);
        // The order matters beyond the tips: the test triggers buttons by index further down, 6
        // cut, 7 copy, 8 paste, 9 undo and 10 redo.
        const QStringList tips = {"新規作成", "開く", "上書き保存", "印刷", "検索", "プレビュー",
                                  "切り取り", "コピー", "貼り付け", "元に戻す", "繰り返し", "プレビューを横に表示"};
        const QList<QAction *> buttons = bar->actions();
        QCOMPARE(buttons.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(buttons[i]->toolTip(), tips[i]);
            // A missing or unreadable picture gives a null pixmap, and the message then names the
            // button by its tip.
            QVERIFY2(!buttons[i]->icon().pixmap(20, 20).isNull(), qPrintable(tips[i]));
            QVERIFY(!buttons[i]->isSeparator());
        }
        // Cut, copy, paste, undo and redo work from the toolbar.
        f.setEditor(QStringLiteral("xabcy"), 1, 3);
        buttons[6]->trigger();
        QCOMPARE(f.editorText(), QStringLiteral("xy"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        // The cut left the caret between x and y, so pasting there restores the first text.
        buttons[8]->trigger();
        QCOMPARE(f.editorText(), QStringLiteral("xabcy"));
        // One undo takes back the paste and not the cut as well: each of the two is a step of its
        // own.
        buttons[9]->trigger();
        QCOMPARE(f.editorText(), QStringLiteral("xy"));
        buttons[10]->trigger();
        QCOMPARE(f.editorText(), QStringLiteral("xabcy"));
        // Nothing is selected now, and copying then leaves the clipboard with empty text in place
        // of the earlier "abc".
        buttons[7]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString());
        Q_UNUSED(m);
    }

    void statusBarAndClock()
    {
        // A fixed time with one-digit hour, minute and second shows the format: the hour has no
        // leading zero, minutes and seconds have two digits, giving 9:05:03.
        f.clock = QDateTime(QDate(2026, 12, 22), QTime(9, 5, 3));
        app::Main *m = f.start();
        QVERIFY(f.find<QStatusBar>("StatusBar1"));
        // Panels are numbered from 1, not from 0.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(m->statusPanel(i));
        // Called directly so that the text is there at once, without waiting a second for the
        // timer.
        m->clockTick();
        QCOMPARE(m->statusPanel(1)->text(), QStringLiteral("2026/12/22 9:05:03"));
        QVERIFY(m->findChild<QTimer *>("Timer2")->isActive());
        QCOMPARE(m->findChild<QTimer *>("Timer2")->interval(), 1000);
        // A new document: the program's code page with CR LF.
        QCOMPARE(m->statusPanel(4)->text(), QStringLiteral("Shift_JIS · CR LF"));
        // Num Lock: the indicator follows the key where the system cannot be asked.
        const bool before = !m->statusPanel(3)->text().isEmpty();
        f.pressKey(Qt::Key_NumLock);
        QCOMPARE(m->statusPanel(3)->text(), before ? QString() : QStringLiteral("NUM"));
        // The second press brings the indicator back to where it began.
        f.pressKey(Qt::Key_NumLock);
        QCOMPARE(m->statusPanel(3)->text(), before ? QStringLiteral("NUM") : QString());
    }

    void autosave()
    {
        f.writeIni(QStringLiteral("[Option]\nAutoSave=1\nAutoSaveSound=1\n"));
        app::Main *m = f.start();
        // One tick a second, and a backup on every hundredth tick, so about 100 seconds lie
        // between two backups.
        QCOMPARE(m->autosaveTimer()->interval(), 1000);
        // Double-byte characters and a CR LF go in, so the later comparison covers the encoding
        // and the line end too.
        f.setEditor(QStringLiteral("<P>バックアップ</P>\r\n～"));
        // One tick short of the backup: neither file nor beep may come yet.
        for (int i = 0; i < 99; ++i)
            m->autosaveTick();
        QVERIFY(!QFile::exists(f.path("BackUp.bak")));
        QCOMPARE(f.beeps, 0);
        m->autosaveTick();
        // The backup holds the text as bytes of the ANSI code page, the same bytes toAnsi gives.
        QCOMPARE(f.readFile("BackUp.bak"), platform::toAnsi(QStringLiteral("<P>バックアップ</P>\r\n～")));
        QCOMPARE(f.beeps, 1);
        // The count begins again at 0 after a backup; left at 100, the next interval would be
        // wrong.
        QCOMPARE(m->state().AutosaveTicks, qint16(0));
        // The next backup comes 100 ticks later, with the text of that moment.
        f.setEditor(QStringLiteral("new"));
        for (int i = 0; i < 100; ++i)
            m->autosaveTick();
        QCOMPARE(f.readFile("BackUp.bak"), QByteArray("new"));
        QCOMPARE(f.beeps, 2);
    }

    void autosaveBeepsWhenTheBackupCannotBeWritten()
    {
        f.writeIni(QStringLiteral("[Option]\nAutoSave=1\nAutoSaveSound=1\n"));
        app::Main *m = f.start();
        // A directory of that name makes it impossible to create the file, which forces the
        // failure on any system.
        QDir(f.dir()).mkdir(QStringLiteral("BackUp.bak")); // the place is taken
        f.setEditor(QStringLiteral("text"));
        for (int i = 0; i < 100; ++i)
            m->autosaveTick();
        QCOMPARE(f.beeps, 1);
        // The backup runs on a timer while the user is typing, so a failure is told by the beep
        // and not by a box that would take the focus.
        QVERIFY(f.messages.isEmpty());
        QVERIFY(QFileInfo(f.path("BackUp.bak")).isDir());
    }

    void optionsApply()
    {
        // Only some keys are stored, so the later order check meets both lines replaced in place
        // and lines added. FilePath and ColorValueB come without their switches.
        f.writeIni(QStringLiteral("[Option]\nAutoSave=1\nKeyB=1\nFilePath=C:\\old.html\nColorValueB=255\n"));
        app::Main *m = f.start();
        f.trigger("Sub_Option");
        QVERIFY(m->windows().window("Options")->isVisible());
        app::Options *o = m->options();
        QCOMPARE(o->windowTitle(), QStringLiteral("オプション"));
        QCOMPARE(o->SSTab1->tabText(0), QStringLiteral("標準設定"));
        QCOMPARE(o->SSTab1->tabText(1), QStringLiteral("キー割り当て"));
        QCOMPARE(o->check(8)->text(), QStringLiteral("ＣＴＲＬ　＋　Ｂキーで<B>タグの追加"));

        // Ctrl+B works before Apply.
        f.setEditor(QString());
        // With nothing selected the key inserts the empty pair of tags, which shows that KeyB=1
        // was taken from the file at start-up.
        f.pressKey(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QStringLiteral("<B></B>"));

        // The box numbers follow the order of the keys in the file: 1 AutoSave, 2 AutoSaveSound, 3
        // OpenFile, 4 HTMLDemo, 5 EndExc, 6 BackColor, 7 FontColor, 8 to 13 the keys B, I, U, P, A
        // and T.
        o->check(1)->setChecked(false);
        o->check(2)->setChecked(true);
        o->check(4)->setChecked(true);
        o->check(5)->setChecked(true);
        o->check(8)->setChecked(false);
        o->check(13)->setChecked(true);
        f.click("Options", "Command2");
        QVERIFY(m->windows().window("Options")->isVisible()); // Apply leaves it open
        // In effect at once.
        QVERIFY(!m->autosaveTimer()->isActive());
        QVERIFY(m->state().BeepOnAutosave);
        QVERIFY(m->state().WarnOnExit);
        // With box 4 checked the tag bar is 2000 twips high, about 133 pixels.
        QCOMPARE(m->windows().window("HTMLBar")->height(), platform::twipsToPixels(2000));
        QVERIFY(!m->state().KeyBEnabled);
        QVERIFY(m->state().KeyTEnabled);
        f.setEditor(QString());
        f.pressKey(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.editorText(), QString());
        // ColorValueB=255 is in the file, but a stored colour counts only while its switch is on,
        // so the editor stays black on white.
        QCOMPARE(f.editor()->backColor(), QColor(Qt::white));
        QCOMPARE(f.editor()->foreColor(), QColor(Qt::black));

        // Every key in order; FilePath and the colours stay as stored when their switch is off.
        const QByteArray ini = f.readFile("set.ini");
        const QList<QByteArray> order = {"AutoSave=0", "AutoSaveSound=1", "OpenFile=0", "HTMLDemo=1", "EndExc=1",
                                         "BackColor=0", "FontColor=0", "KeyB=0", "KeyI=0", "KeyU=0", "KeyP=0",
                                         "KeyA=0", "KeyT=1"};
        // The furthest position found so far; each added line must lie at or behind it.
        qsizetype at = 0;
        for (const QByteArray &line : order) {
            const qsizetype found = ini.indexOf(line);
            QVERIFY2(found >= 0, line.constData());
            // AutoSave and KeyB were in the file from the start and keep their old places, so
            // KeyB=0 stands ahead of lines that precede it in the list.
            if (line != "AutoSave=0" && line != "KeyB=0") // those replaced stored lines in place
                QVERIFY2(found >= at, line.constData());
            // The maximum keeps the mark from jumping back to the early KeyB line, which would
            // weaken the check for the keys after it.
            at = qMax(at, found);
        }
        QCOMPARE(f.iniValue("Option", "FilePath"), QStringLiteral("C:\\old.html"));
        QCOMPARE(f.iniValue("Option", "ColorValueB"), QStringLiteral("255"));

        // Cancel hides; unapplied changes stay on the controls and are not written.
        o->check(5)->setChecked(false);
        f.click("Options", "Command3");
        QVERIFY(!m->windows().window("Options")->isVisible());
        // Box 5 was cleared but never applied, so the file still has the value from the last
        // Apply.
        QCOMPARE(f.iniValue("Option", "EndExc"), QStringLiteral("1"));
        f.trigger("Sub_Option");
        // Cancel hid the window and did not destroy it, so the same controls return with the
        // change still on them.
        QVERIFY(!o->check(5)->isChecked());
    }

    void optionsChoosers()
    {
        // Colours are stored as one number with red in the lowest byte, then green, then blue:
        // 65280 is 255 * 256, full green, and 255 is full red.
        f.writeIni(QStringLiteral("[Option]\nBackColor=1\nColorValueB=65280\n"));
        app::Main *m = f.start();
        app::Options *o = m->options();
        f.trigger("Sub_Option");
        // A chooser whose switch is off does nothing.
        f.click("Options", "Command1");
        f.click("Options", "Command5");
        QCOMPARE(f.fileRequests.size(), 0);
        QCOMPARE(f.colorDialogs, 0);
        // Apply without touching the chooser stores and applies the stored colour.
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "ColorValueB"), QStringLiteral("65280"));
        QCOMPARE(f.editor()->backColor(), QColor(0, 255, 0));
        // A cancelled colour dialog before any choice gives black.
        f.colorAnswers = {std::nullopt};
        f.click("Options", "Command4");
        QCOMPARE(o->ChosenBackColor, quint32(0));
        // The preview shows the choice at once, before Apply.
        QCOMPARE(o->Picture1->palette().color(QPalette::Window), QColor(Qt::black));
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "ColorValueB"), QStringLiteral("0"));
        // The text colour chooser shares the dialog's colour: a cancel takes the last chosen one.
        o->check(7)->setChecked(true);
        // Two answers in the order of the clicks: the text colour gets 255, then the background
        // dialog is cancelled and takes over that 255.
        f.colorAnswers = {quint32(255), std::nullopt};
        f.click("Options", "Command5");
        QCOMPARE(o->ChosenTextColor, quint32(255));
        f.click("Options", "Command4");
        // The background changes from 0 to 255 although its own dialog was cancelled, because the
        // colour belongs to the shared dialog and not to the button.
        QCOMPARE(o->ChosenBackColor, quint32(255));
        f.click("Options", "Command2");
        QCOMPARE(f.editor()->foreColor(), QColor(255, 0, 0));
        // The file chooser, with its filter, when the start-up file is on; a cancelled dialog keeps the text.
        o->check(3)->setChecked(true);
        // The path answers the first click and the empty string, a cancel, the second.
        f.fileAnswers = {f.path("start.html"), QString()};
        f.click("Options", "Command1");
        QCOMPARE(o->Text1->text(), f.path("start.html"));
        QCOMPARE(f.fileRequests.constFirst().flags, 4096);
        QCOMPARE(f.fileRequests.constFirst().filterIndex, 1);
        QCOMPARE(f.fileRequests.constFirst().filter,
                 QStringLiteral("html(*.html,*.htm)|*.html;*.htm|css&js(*.css,*.js)|*.css;*.js|ﾃｷｽﾄ(*.txt)|*.txt|すべて(*.*)|*.*"));
        f.click("Options", "Command1");
        QCOMPARE(o->Text1->text(), f.path("start.html"));
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "OpenFile"), QStringLiteral("1"));
        QCOMPARE(f.iniValue("Option", "FilePath"), f.path("start.html"));
    }

    void emptyStartupFileIsStored()
    {
        app::Main *m = f.start();
        // The switch goes on while the path box is still empty, a state the user can apply.
        m->options()->check(3)->setChecked(true);
        f.click("Options", "Command2");
        const QByteArray ini = f.readFile("set.ini");
        // FilePath is written even with nothing after the equals sign, directly behind OpenFile
        // and with CR LF line ends.
        QVERIFY(ini.contains("OpenFile=1\r\nFilePath=\r\n"));
    }

    void topWindowTwice()
    {
        app::Main *m = f.start();
        QAction *item = f.action("Top_Window");
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
        // Qt hides a window when its flags are changed, so the command has to show it again;
        // without that the frame would vanish on the first use.
        QVERIFY(m->isVisible());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!(m->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(m->isVisible());
    }

    void visibleMenu()
    {
        // The lists must be in place before the start, as the palette's combo boxes are filled
        // from them.
        f.copyWordLists();
        f.writeIni(QStringLiteral("[TAG]\nTag2=<CENTER>\n"));
        app::Main *m = f.start();
        // Moved away first, so that the next check proves the command puts it back.
        m->windows().window("HTMLBar")->move(400, 300);
        f.trigger("Tagbar");
        // The default places fit together: the palette is 140 pixels wide, the tag bar begins at
        // 140 and is 165 high, and the document begins at (140, 165).
        QCOMPARE(m->windows().window("HTMLBar")->geometry(), QRect(140, 0, 600, 165));
        // A closed palette comes back new, at its place, with its lists.
        f.closeForm(QStringLiteral("Tool"));
        f.trigger("Toolbar");
        QVERIFY(m->tool());
        QCOMPARE(m->windows().window("Tool")->geometry(), QRect(0, 0, 140, 430));
        // The new palette has to load its lists again, since the old one took its combo boxes with
        // it.
        QVERIFY(m->tool()->Combo4->count() > 0);
        QCOMPARE(m->tool()->Label1->text(), QStringLiteral("文字行数：0"));
        // A closed tag bar comes back with the stored user tags.
        f.closeForm(QStringLiteral("HTMLBar"));
        f.trigger("Tagbar");
        // The user tag stored as Tag2 is the caption of Command63, so the rebuilt bar has read the
        // settings again.
        QCOMPARE(f.find<QPushButton>("Command63")->text(), QStringLiteral("<CENTER>"));
        m->windows().window("Browse")->move(0, 0);
        f.trigger("Browser");
        QCOMPARE(m->windows().window("Browse")->geometry(), QRect(140, 165, 600, 290));
    }

    void endMenuItemRunsTheCloseSequence()
    {
        // EndExc=1 turns on the question before the program ends.
        f.writeIni(QStringLiteral("[Option]\nEndExc=1\n"));
        app::Main *m = f.start();
        f.messageAnswers = {platform::MsgResult::Cancel};
        f.trigger("End");
        QVERIFY(m->isVisible());
        QCOMPARE(f.messageTexts(), QStringList{QStringLiteral("終了しますか？")});
        // The placement is in the file although the user cancelled, so the close sequence stores
        // it without waiting for a yes.
        QCOMPARE(f.iniValue("Form_Section", "MainState"), QStringLiteral("0"));
        f.trigger("End");
        QVERIFY(!m->isVisible());
    }
};

TAGLOOM_TEST(FrameTest)
#include "tst_frame.moc"
