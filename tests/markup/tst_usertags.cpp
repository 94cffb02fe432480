/*
 * Drives user-defined tags end to end: text is typed into the TagEntry window, registered to one
 * of twelve slots, and then looked for on the tag bar button, in set.ini and in the editor. The
 * helpers below act through keyboard and mouse, so the widgets' own handlers do the work, and
 * UserTagsTest combines them with the fixture f, which holds the folder, the program and the
 * messages shown. Where a restart matters, the bytes of set.ini go to a second AppFixture or the
 * same one is closed and started again, so that the button text then comes from the file. Answers
 * to message boxes have to be set before the click that brings the box up.
 */
#include "app/settings.h"
#include "app/tagbarwiring.h"
#include "markup/htmlbar.h"
#include "markup/tagentry.h"
#include "platform/codec.h"
#include "platform/flatlook.h"
#include "platform/profile.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using testsupport::AppFixture;

namespace {

// Goes through the menu action and then looks the form up by name. With the window already open
// the same object comes back, which window() relies on.
markup::TagEntry *openTagEntry(const AppFixture &f)
{
    f.trigger(QStringLiteral("ShowTagEntry"));
    return f.main()->windows().form<markup::TagEntry>(QStringLiteral("TagEntry"));
}

// Types the text, moves the slider to the slot with the keyboard and clicks "登録する".
void registerTag(const AppFixture &f, const QString &text, int slot)
{
    // An open window is used again without triggering the action, so registering several tags in a
    // row works on one entry.
    markup::TagEntry *entry = f.main()->windows().form<markup::TagEntry>(QStringLiteral("TagEntry"));
    if (!entry)
        entry = openTagEntry(f);
    QVERIFY(entry);
    entry->Text1->setFocus();
    // The entry keeps its text after a registration, so the old text is selected and deleted
    // first. With an empty text this step is what leaves the field empty.
    QTest::keyClick(entry->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry->Text1, Qt::Key_Delete);
    testsupport::typeInto(entry->Text1, text);
    QCOMPARE(entry->Text1->text(), text);
    entry->Slider1->setFocus();
    // Home brings the slider to 1 wherever it stood, and slot - 1 steps to the right follow: for
    // slot 4, three key presses take it 1, 2, 3, 4.
    QTest::keyClick(entry->Slider1, Qt::Key_Home);
    for (int i = 1; i < slot; ++i)
        QTest::keyClick(entry->Slider1, Qt::Key_Right);
    QCOMPARE(entry->Slider1->value(), slot);
    QTest::mouseClick(entry->Command1, Qt::LeftButton);
}

// The key's line of set.ini as it stands in the file.
QString iniLine(const AppFixture &f, const QString &key)
{
    const QStringList lines = platform::fromAnsi(f.readFile(QStringLiteral("set.ini"))).split(QStringLiteral("\r\n"));
    for (const QString &line : lines)
        if (line.startsWith(key + QLatin1Char('=')))
            return line;
    return QString();
}

// Slots count from 1 to 12. The result is null while the tag bar is closed, so callers that click
// or read the button need the bar open.
QPushButton *userTagButton(const AppFixture &f, int slot)
{
    return f.main()->htmlBar() ? f.main()->htmlBar()->userTagButton(slot) : nullptr;
}

// Clicks a user tag with "abc" selected and returns what the editor then holds.
QString insertWith(const AppFixture &f, int slot)
{
    // The user tags are on the page with index 3, and a button on a hidden page could not be
    // clicked.
    f.main()->htmlBar()->SSTab1->setCurrentIndex(3);
    // The last two arguments are the start and length of the selection. All of "abc" is selected,
    // so a result of "abc" plus the tag shows that the tag goes in behind the selection and does
    // not replace it.
    f.setEditor(QStringLiteral("abc"), 0, 3);
    QTest::mouseClick(userTagButton(f, slot), Qt::LeftButton);
    return f.editorText();
}

// Six characters repeated 100 times make 600 characters, which are two bytes each in CP932 and so
// 1200 bytes.
QString longJapanese()
{
    return QStringLiteral("漢字かなカナ").repeated(100);
}

// Ends this run as the user does and starts the program again in the same folder.
void restart(AppFixture &f)
{
    // No answers a question that comes up while closing. Ok is put back before the start, so that
    // the next run does not inherit this answer.
    f.defaultAnswer = platform::MsgResult::No;
    QVERIFY(f.closeMain());
    f.defaultAnswer = platform::MsgResult::Ok;
    f.start();
}

// What a screen reader reads for the control.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Clicks "登録する" for the text already in the entry, to slot 1.
void registerEntryText(markup::TagEntry *entry)
{
    entry->Slider1->setFocus();
    QTest::keyClick(entry->Slider1, Qt::Key_Home);
    QTest::mouseClick(entry->Command1, Qt::LeftButton);
}

} // namespace

// With Frame::ByTest a test calls f.start() itself, which lets it write set.ini before the program
// reads it, or do without a running program as storedValuesReadBack() does.
class UserTagsTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    UserTagsTest() : WindowTest(Frame::ByTest) {}

private slots:
    void window()
    {
        app::Main *m = f.start();
        markup::TagEntry *entry = openTagEntry(f);
        QVERIFY(entry);
        // The entry is the content of an MDI subwindow. Title, visibility and window buttons
        // belong to that outer window, so they are read from w and not from entry.
        QMdiSubWindow *w = m->windows().window(QStringLiteral("TagEntry"));
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("タグ登録"));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(entry->Label1->text(), QStringLiteral("登録するタグ"));
        QCOMPARE(entry->Label2->text(), QStringLiteral("登録する番号"));
        QCOMPARE(entry->Command1->text(), QStringLiteral("登録する"));
        QCOMPARE(entry->Command2->text(), QStringLiteral("閉じる"));
        QCOMPARE(entry->Text1->text(), QString());
        QCOMPARE(entry->Slider1->orientation(), Qt::Horizontal);
        QCOMPARE(entry->Slider1->minimum(), 1);
        QCOMPARE(entry->Slider1->maximum(), 12);
        QCOMPARE(entry->Slider1->value(), 1);
        QCOMPARE(entry->Slider1->tickInterval(), 1);
        QVERIFY(entry->Slider1->tickPosition() != QSlider::NoTicks);
        using platform::twipsToPixels;
        // Positions and sizes are given in twips and converted by the platform's own function, so
        // the expected pixels follow its scale. For the two labels just the position is checked,
        // which leaves their size free.
        QCOMPARE(entry->Label1->pos(), QPoint(twipsToPixels(240), twipsToPixels(240)));
        QCOMPARE(entry->Text1->geometry(), QRect(twipsToPixels(240), twipsToPixels(480), twipsToPixels(1935), twipsToPixels(270)));
        QCOMPARE(entry->Label2->pos(), QPoint(twipsToPixels(240), twipsToPixels(960)));
        QCOMPARE(entry->Slider1->geometry(), QRect(twipsToPixels(120), twipsToPixels(1200), twipsToPixels(2175), twipsToPixels(375)));
        QCOMPARE(entry->Command1->geometry(), QRect(twipsToPixels(240), twipsToPixels(1800), twipsToPixels(1095), twipsToPixels(375)));
        QCOMPARE(entry->Command2->geometry(), QRect(twipsToPixels(1440), twipsToPixels(1800), twipsToPixels(735), twipsToPixels(375)));
        for (QWidget *control : {static_cast<QWidget *>(entry->Command1), static_cast<QWidget *>(entry->Command2),
                                 static_cast<QWidget *>(entry->Text1)})
            QVERIFY(platform::hasFlatLook(control));
        // Every control can be seen and reached in the window.
        for (QWidget *control : entry->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QCOMPARE(control->visibleRegion().boundingRect(), control->rect());
        // Showing it while it is open brings the same window forward.
        QCOMPARE(openTagEntry(f), entry);
    }

    // The keys of a row are pressed in turn, and the value at the same index is what the slider
    // must show after that key.
    void slider_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("arrows step one") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << QList<int>{2, 3, 2};
        // From 1 two pages lead to 6 and 11. The third would reach 16 and stops at the maximum of
        // 12, and a page down from there gives 7.
        QTest::newRow("pages step five") << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown}
                                         << QList<int>{6, 11, 12, 7};
        // The last Left is pressed at 1 already and must leave the slider there.
        QTest::newRow("ends") << QList<int>{Qt::Key_End, Qt::Key_Home, Qt::Key_Left} << QList<int>{12, 1, 1};
    }
    void slider()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, values);
        f.start();
        markup::TagEntry *entry = openTagEntry(f);
        // Key presses reach the slider as user input, so the row starts from the value 1 that a
        // fresh window has.
        entry->Slider1->setFocus();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QTest::keyClick(entry->Slider1, Qt::Key(keys[i]));
            QCOMPARE(entry->Slider1->value(), values[i]);
            // The chosen number is shown as a number, not only by the handle's place.
            QCOMPARE(entry->slotNumber->text(), QString::number(values[i]));
        }
    }

    // Three forms of one text: as typed, as it stands after the equals sign in set.ini, and as the
    // button shows it after the next start.
    void registerAndRestart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("afterRestart");
        QTest::newRow("a tag") << "<CENTER>" << "<CENTER>" << "<CENTER>";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("ampersand") << "&nbsp;&amp;" << "&nbsp;&amp;" << "&nbsp;&amp;";
        // A value with a blank at an end is wrapped in double quotes, and the reader takes that
        // one outer pair off again. That way the blank survives.
        QTest::newRow("trailing blank") << "<BR> " << "\"<BR> \"" << "<BR> ";
        QTest::newRow("leading blanks") << "  <BR>" << "\"  <BR>\"" << "  <BR>";
        // Text that has quotes of its own at the ends gets another pair around them. Taking off
        // one pair then leaves the typed quotes in place.
        QTest::newRow("in quotes") << "\"_top\"" << "\"\"_top\"\"" << "\"_top\"";
        QTest::newRow("in single quotes") << "'_top'" << "\"'_top'\"" << "'_top'";
        // Quotes in the middle need no wrapping, since this text begins and ends with other
        // characters.
        QTest::newRow("quotes inside") << "<A HREF=\"x.htm\">" << "<A HREF=\"x.htm\">" << "<A HREF=\"x.htm\">";
        // 1200 bytes in CP932: the reader gives back the first 1023 bytes in whole characters.
        QTest::newRow("longer than 1023 bytes") << longJapanese() << longJapanese() << longJapanese().left(511);
    }
    void registerAndRestart()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, afterRestart);
        // Declared outside the block, because the bytes have to outlive the first run.
        QByteArray ini;
        {
            // Both slots start with an old value. In the "empty" row this shows that an empty text
            // really replaces what was there.
            f.writeIni(QStringLiteral("[TAG]\nTag1=old\nTag12=old\n"));
            f.start();
            registerTag(f, text, 1);
            // The window stays open with its text, so the same text goes to another slot at once.
            markup::TagEntry *entry = f.main()->windows().form<markup::TagEntry>(QStringLiteral("TagEntry"));
            QVERIFY(entry && entry->isVisible());
            QCOMPARE(entry->Text1->text(), text);
            QCOMPARE(entry->Slider1->value(), 1);
            entry->Slider1->setFocus();
            // End moves the slider from 1 to 12, so the second click registers the unchanged text
            // to the last slot.
            QTest::keyClick(entry->Slider1, Qt::Key_End);
            QTest::mouseClick(entry->Command1, Qt::LeftButton);
            QVERIFY(f.messages.isEmpty());

            for (int slot : {1, 12}) {
                QCOMPARE(userTagButton(f, slot)->text(), text);
                // The text shown in this run is what was typed, while the line in the file may
                // carry the added quotes, hence the two different expectations.
                QCOMPARE(iniLine(f, QStringLiteral("Tag%1").arg(slot)), QStringLiteral("Tag%1=").arg(slot) + stored);
                QCOMPARE(insertWith(f, slot), QStringLiteral("abc") + text);
            }
            f.defaultAnswer = platform::MsgResult::No;
            QVERIFY(f.closeMain());
            ini = f.readFile(QStringLiteral("set.ini"));
            // This run ends before the next one starts.
            f.leave();
        }
        // The second fixture is given nothing but the bytes of set.ini, so its buttons can have
        // these texts from the file alone.
        AppFixture g;
        g.writeFile(QStringLiteral("set.ini"), ini);
        g.start();
        for (int slot : {1, 12}) {
            QCOMPARE(userTagButton(g, slot)->text(), afterRestart);
            QCOMPARE(insertWith(g, slot), QStringLiteral("abc") + afterRestart);
        }
        // The slots in between have no line in the file and must stay empty. This also catches a
        // mix-up of Tag1 with Tag12.
        for (int slot = 2; slot <= 11; ++slot)
            QCOMPARE(userTagButton(g, slot)->text(), QString());
    }

    // What the writer puts into set.ini comes back from the reader as it was typed.
    void storedValuesReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "<HR>" << "<HR>";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one blank") << " " << "\" \"";
        QTest::newRow("tab at the end") << "<B>\t" << "\"<B>\t\"";
        // The single quote becomes three in the file: the outer two are taken off on reading and
        // the middle one is the text.
        QTest::newRow("one quote") << "\"" << "\"\"\"";
        QTest::newRow("two quotes") << "\"\"" << "\"\"\"\"";
        QTest::newRow("quote at the start only") << "\"abc" << "\"\"abc\"";
        QTest::newRow("quote at the end only") << "abc\"" << "\"abc\"\"";
        QTest::newRow("single quote at the start") << "'a" << "\"'a\"";
        QTest::newRow("blank inside") << "<A NAME>" << "<A NAME>";
        QTest::newRow("equals sign") << "a=b" << "a=b";
        QTest::newRow("Japanese") << "「見出し」" << "「見出し」";
    }
    void storedValuesReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The program is not started here, as writer and reader are called directly. The file
        // begins without a tag section, so the writer has to add it and must leave the Option
        // section as it was.
        f.writeIni(QStringLiteral("[Option]\nKeyB=1\n"));
        QVERIFY(app::WriteUserTag(QStringLiteral("Tag7"), text));
        QCOMPARE(iniLine(f, QStringLiteral("Tag7")), QStringLiteral("Tag7=") + line);
        QCOMPARE(app::settings::readValue(QLatin1String(app::settings::kTagSection), QStringLiteral("Tag7")), text);
        QCOMPARE(f.iniValue(QStringLiteral("Option"), QStringLiteral("KeyB")), QStringLiteral("1"));
    }

    void failedRegistrationWarnsAndLastsForTheRun()
    {
        QByteArray ini;
        {
            f.writeIni(QStringLiteral("[TAG]\nTag1=old\n"));
            f.start();
            // Read after the start and before the locks, so the later comparison shows what the
            // registration alone did to the file.
            const QByteArray before = f.readFile(QStringLiteral("set.ini"));
            {
                // The locks last until the end of this block. The registration after it depends on
                // both having been released.
                testsupport::ReadOnlyFolder locked(f.dir());
                // set.ini too: a file that may be written is written in place in a locked folder.
                testsupport::ReadOnlyFolder lockedFile(f.path(QStringLiteral("set.ini")));
                // For some users or file systems the lock has no effect. The write would then
                // succeed and there would be no failure to look at.
                if (!locked.isActive() || !lockedFile.isActive())
                    QSKIP("this file system cannot make a folder read-only for this user");
                registerTag(f, QStringLiteral("<NEW>"), 1);
                QCOMPARE(f.messages.size(), 1);
                const platform::MessageRequest &shown = f.messages.constFirst().request;
                QCOMPARE(shown.icon, platform::MsgIcon::Warning);
                QCOMPARE(shown.title, QStringLiteral("Tagloom"));
                // The warning has to name the full path, so that the user knows which file could
                // not be written.
                QVERIFY2(shown.text.contains(f.path(QStringLiteral("set.ini"))), qPrintable(shown.text));
                QCOMPARE(f.readFile(QStringLiteral("set.ini")), before);
                // For this run the button has the new text, also on a tag bar made anew.
                QCOMPARE(userTagButton(f, 1)->text(), QStringLiteral("<NEW>"));
                QCOMPARE(insertWith(f, 1), QStringLiteral("abc<NEW>"));
                // The new bar cannot get "<NEW>" from set.ini, which still holds "old". The
                // running program must remember the text itself.
                f.closeForm(QStringLiteral("HTMLBar"));
                f.trigger(QStringLiteral("Tagbar"));
                QCOMPARE(userTagButton(f, 1)->text(), QStringLiteral("<NEW>"));
            }
            // Once the file can be written again, a registration is stored and nothing is shown.
            f.messages.clear();
            registerTag(f, QStringLiteral("<NEWER>"), 2);
            QVERIFY(f.messages.isEmpty());
            QCOMPARE(iniLine(f, QStringLiteral("Tag2")), QStringLiteral("Tag2=<NEWER>"));
            // Storing slot 2 must not carry the earlier failed text of slot 1 into the file along
            // with it.
            QCOMPARE(iniLine(f, QStringLiteral("Tag1")), QStringLiteral("Tag1=old"));
            f.defaultAnswer = platform::MsgResult::No;
            QVERIFY(f.closeMain());
            ini = f.readFile(QStringLiteral("set.ini"));
            // This run ends before the next one starts.
            f.leave();
        }
        AppFixture g;
        g.writeFile(QStringLiteral("set.ini"), ini);
        g.start();
        // The text that was never stored ends with its run: slot 1 is back to "old", while slot 2
        // has what reached the file.
        QCOMPARE(userTagButton(g, 1)->text(), QStringLiteral("old"));
        QCOMPARE(userTagButton(g, 2)->text(), QStringLiteral("<NEWER>"));
    }

    // Slot 4 is registered once in a locked folder and once more after the lock is gone. A text
    // remembered from the first attempt must give way to the second, also when the bar is made
    // anew.
    void laterRegistrationOfTheSlotIsKept()
    {
        f.start();
        {
            testsupport::ReadOnlyFolder locked(f.dir());
            if (!locked.isActive())
                QSKIP("this file system cannot make a folder read-only for this user");
            registerTag(f, QStringLiteral("<LOST>"), 4);
        }
        registerTag(f, QStringLiteral("<KEPT>"), 4);
        // Closing and showing the bar builds its buttons again. Without this the check would just
        // see the caption set by the last registration.
        f.closeForm(QStringLiteral("HTMLBar"));
        f.trigger(QStringLiteral("Tagbar"));
        QCOMPARE(userTagButton(f, 4)->text(), QStringLiteral("<KEPT>"));
    }

    void tagBarShownAgainHasTheTags()
    {
        app::Main *m = f.start();
        registerTag(f, QStringLiteral("<CENTER>"), 3);
        QCOMPARE(iniLine(f, QStringLiteral("Tag3")), QStringLiteral("Tag3=<CENTER>"));
        QCOMPARE(userTagButton(f, 3)->text(), QStringLiteral("<CENTER>"));
        QCOMPARE(insertWith(f, 3), QStringLiteral("abc<CENTER>"));
        f.closeForm(QStringLiteral("HTMLBar"));
        // Registered while the bar is closed: it does not open, and has the tag when shown.
        registerTag(f, QStringLiteral("<HR>"), 12);
        // Registering must cope with a missing bar: there is no button to update, so the tag has
        // to be picked up when the bar is next made.
        QVERIFY(!m->htmlBar());
        QVERIFY(f.messages.isEmpty());
        f.trigger(QStringLiteral("Tagbar"));
        QVERIFY(m->htmlBar());
        QCOMPARE(userTagButton(f, 3)->text(), QStringLiteral("<CENTER>"));
        QCOMPARE(userTagButton(f, 12)->text(), QStringLiteral("<HR>"));
        QCOMPARE(insertWith(f, 12), QStringLiteral("abc<HR>"));
    }

    void closeSavesNothingAndOpensEmpty()
    {
        app::Main *m = f.start();
        markup::TagEntry *entry = openTagEntry(f);
        QTest::keyClicks(entry->Text1, QStringLiteral("<P>"));
        // Slot 5 differs from the default of 1, so the slider check on the reopened window can
        // tell a reset from a value left over.
        entry->Slider1->setValue(5);
        QTest::mouseClick(entry->Command2, Qt::LeftButton);
        // The window need not be gone as soon as the click returns, so this waits for it. Looking
        // for the entry too early could give back the old one with its text.
        QTRY_VERIFY(!m->windows().form(QStringLiteral("TagEntry")));
        QCOMPARE(iniLine(f, QStringLiteral("Tag5")), QString());
        QCOMPARE(userTagButton(f, 5)->text(), QString());
        // The earlier pointer belongs to the closed window and must be fetched anew before use.
        entry = openTagEntry(f);
        QCOMPARE(entry->Text1->text(), QString());
        QCOMPARE(entry->Slider1->value(), 1);
    }

    // An empty slot still reacts: hovering clears the tag shown in Label1, and a click adds
    // nothing but moves the caret and gives the editor the focus.
    void emptyUserTag()
    {
        app::Main *m = f.start();
        markup::HTMLBar *b = m->htmlBar();
        b->SSTab1->setCurrentIndex(0);
        // The pointer first goes to a neutral spot, so that the next move really enters the
        // button.
        QTest::mouseMove(m, QPoint(1, 1));
        QTest::mouseMove(b->button(QStringLiteral("Command4")));
        QCOMPARE(b->Label1->text(), QStringLiteral("<TITLE> </TITLE>"));
        b->SSTab1->setCurrentIndex(3);
        QTest::mouseMove(b->userTagButton(1));
        QCOMPARE(b->Label1->text(), QString());
        // A user tag has no description of its own, so Label2 keeps the text of the button hovered
        // before.
        QCOMPARE(b->Label2->text(), QStringLiteral("タイトルを加えます"));
        f.setEditor(QStringLiteral("abcd"), 1, 2);
        QTest::mouseClick(b->userTagButton(1), Qt::LeftButton);
        QCOMPARE(f.editorText(), QStringLiteral("abcd"));
        // The selection started at 1 with length 2. The empty tag goes in behind it, so the caret
        // ends at 1 + 2 = 3 with nothing selected.
        QCOMPARE(f.editor()->selStart(), 3);
        QCOMPARE(f.editor()->selLength(), 0);
        QVERIFY(f.editor()->hasFocus());
    }

    void hoverShowsTheTagAsTyped()
    {
        app::Main *m = f.start();
        registerTag(f, QStringLiteral("<B>&amp;</B>"), 6);
        markup::HTMLBar *bar = m->htmlBar();
        bar->SSTab1->setCurrentIndex(0);
        QTest::mouseMove(m, QPoint(1, 1));
        // Hovering a built-in button first fills both labels. Afterwards Label1 must change to the
        // user tag while Label2 still has this button's description.
        QTest::mouseMove(bar->button(QStringLiteral("Command3")));
        bar->SSTab1->setCurrentIndex(3);
        QTest::mouseMove(bar->userTagButton(6));
        QCOMPARE(bar->Label1->text(), QStringLiteral("<B>&amp;</B>"));
        QCOMPARE(bar->Label2->text(), QStringLiteral("ＢＯＤＹ宣言します"));
    }

    // An "&" in a user tag is text: it gives the button no access key that would take a key
    // from the menus or click the tag by itself.
    void ampersandIsNoAccessKey()
    {
        app::Main *m = f.start();
        registerTag(f, QStringLiteral("&nbsp;"), 1);
        registerTag(f, QStringLiteral("&shy;"), 2);
        m->htmlBar()->SSTab1->setCurrentIndex(3);
        // The caret stands behind "abc" with no selection, so a tag inserted by mistake would show
        // up as changed text.
        f.setEditor(QStringLiteral("abc"), 3, 0);
        m->htmlBar()->SSTab1->setFocus();
        // In a Qt button caption an "&" marks the next letter as access key, so a caption passed
        // on as it is would make "&nbsp;" answer to Alt+N.
        QTest::keyClick(m->htmlBar()->SSTab1, Qt::Key_N, Qt::AltModifier);
        // A button's access key clicks it a moment later.
        QTest::qWait(300);
        QCOMPARE(f.editorText(), QStringLiteral("abc"));
        // A real click still inserts the tag, which shows that the button works and that the
        // unchanged text above was not due to a dead button.
        QCOMPARE(insertWith(f, 1), QStringLiteral("abc&nbsp;"));
        // The same after a start that reads the tags from set.ini.
        f.defaultAnswer = platform::MsgResult::No;
        QVERIFY(f.closeMain());
        const QByteArray ini = f.readFile(QStringLiteral("set.ini"));
        AppFixture g;
        g.writeFile(QStringLiteral("set.ini"), ini);
        app::Main *n = g.start();
        n->htmlBar()->SSTab1->setCurrentIndex(3);
        g.setEditor(QStringLiteral("abc"), 3, 0);
        n->htmlBar()->SSTab1->setFocus();
        QTest::keyClick(n->htmlBar()->SSTab1, Qt::Key_N, Qt::AltModifier);
        QTest::qWait(300);
        QCOMPARE(g.editorText(), QStringLiteral("abc"));
        QCOMPARE(userTagButton(g, 2)->text(), QStringLiteral("&shy;"));
    }

    // The entry keeps one line however the text comes in, so the button and set.ini agree.
    void lineBreaksBecomeBlanks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("paste CR LF") << "paste" << "<A HREF=\"x\">\r\n</A>" << "<A HREF=\"x\"> </A>";
        QTest::newRow("paste LF") << "paste" << "<P>\n</P>" << "<P> </P>";
        QTest::newRow("paste CR") << "paste" << "<P>\r</P>" << "<P> </P>";
        QTest::newRow("paste LF CR") << "paste" << "a\n\rb" << "a  b";
        QTest::newRow("paste CR CR LF") << "paste" << "a\r\r\nb" << "a  b";
        QTest::newRow("paste several lines") << "paste" << "<UL>\r\n<LI>\r\n</UL>\r\n" << "<UL> <LI> </UL> ";
        QTest::newRow("paste Japanese") << "paste" << "見出し\r\n本文" << "見出し 本文";
        QTest::newRow("drop") << "drop" << "<B>\r\n</B>" << "<B> </B>";
        QTest::newRow("input method") << "input method" << "<I>\n</I>" << "<I> </I>";
    }
    void lineBreaksBecomeBlanks()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, line);
        f.start();
        markup::TagEntry *entry = openTagEntry(f);
        QVERIFY(entry);
        // The brackets show where the incoming text landed and that typing continues behind it.
        testsupport::typeInto(entry->Text1, QStringLiteral("["));
        if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(entry->Text1, Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("drop")) {
            QMimeData data;
            data.setText(text);
            // The drop point is two pixels from the right edge, past the "[", so the text is put
            // in behind it.
            const QPointF end(entry->Text1->width() - 2, entry->Text1->height() / 2);
            // The events hold a pointer to data, which therefore has to stay alive until the drop
            // is sent. They go out in the order of a real drag: enter, move, drop.
            QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entry->Text1, &enter);
            QDragMoveEvent move(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entry->Text1, &move);
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entry->Text1, &drop);
        } else {
            QInputMethodEvent commit;
            // A committed string reaches the field without key presses or the clipboard, which
            // makes it a third way in for line breaks.
            commit.setCommitString(text);
            QApplication::sendEvent(entry->Text1, &commit);
        }
        // Typing goes on after what came in.
        testsupport::typeInto(entry->Text1, QStringLiteral("]"));
        // With brackets at both ends the tag never begins or ends with a blank. Even the row with
        // a trailing line break is therefore stored without added quotes, and one string serves
        // for button and file.
        const QString tag = u'[' + line + u']';
        QCOMPARE(entry->Text1->text(), tag);
        // registerTag would clear the field and type the text again, and the pasted form would be
        // lost.
        registerEntryText(entry);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(userTagButton(f, 1)->text(), tag);
        QCOMPARE(iniLine(f, QStringLiteral("Tag1")), QStringLiteral("Tag1=") + tag);
        QCOMPARE(insertWith(f, 1), QStringLiteral("abc") + tag);
        restart(f);
        QCOMPARE(userTagButton(f, 1)->text(), tag);
        QCOMPARE(insertWith(f, 1), QStringLiteral("abc") + tag);
    }

    // set.ini is in the code page: a tag it cannot hold is asked about as a save is, and the
    // button shows what a restart will show.
    void unencodableTagIsAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("registered"); // empty: nothing is registered
        QTest::newRow("character references")
            << int(platform::MsgResult::Yes) << QStringLiteral("&#xD55C;&#xAE00;①&#x20AC;");
        QTest::newRow("question marks") << int(platform::MsgResult::No) << QStringLiteral("??①?");
        QTest::newRow("go back") << int(platform::MsgResult::Cancel) << QString();
    }
    void unencodableTagIsAskedAbout()
    {
        QFETCH(int, answer);
        QFETCH(QString, registered);
        const QString typed = QStringLiteral("한글①€");
        f.writeIni(QStringLiteral("[TAG]\nTag1=old\n"));
        f.start();
        const QByteArray before = f.readFile(QStringLiteral("set.ini"));
        // The question comes up during the click inside registerTag, so its answer has to be
        // waiting beforehand.
        f.messageAnswers.push_back(platform::MsgResult(answer));
        registerTag(f, typed, 1);
        QCOMPARE(f.messages.size(), 1);
        const platform::MessageRequest &shown = f.messages.constFirst().request;
        QCOMPARE(shown.icon, platform::MsgIcon::Warning);
        QCOMPARE(shown.buttons, platform::MsgButtons::YesNoCancel);
        QCOMPARE(shown.title, QStringLiteral("Tagloom"));
        // Three of the four typed characters cannot be written. The places count all characters
        // from 1, so the euro sign behind "①" is the fourth.
        QCOMPARE(shown.text, QStringLiteral("このタグには、set.ini の文字コード（Shift_JIS / CP932）で書けない文字が 3 個あります。\n\n"
                                            "「한」（U+D55C） 1文字目\n"
                                            "「글」（U+AE00） 2文字目\n"
                                            "「€」（U+20AC） 4文字目\n\n"
                                            "HTML の文字参照（&#xD55C; など）として登録しますか？\n"
                                            "［はい］文字参照で登録（ブラウザではそのまま表示されます）\n"
                                            "［いいえ］「?」に置き換えて登録\n"
                                            "［キャンセル］登録しない"));
        // The entry keeps what was typed, for another try.
        markup::TagEntry *entry = f.main()->windows().form<markup::TagEntry>(QStringLiteral("TagEntry"));
        QCOMPARE(entry->Text1->text(), typed);
        // After Cancel the slot must be as before the attempt, so the old value is expected in the
        // file, on the button and after the restart.
        const QString expected = registered.isEmpty() ? QStringLiteral("old") : registered;
        // Going back must not write at all, so the whole file is compared and not just the line of
        // the tag.
        if (registered.isEmpty())
            QCOMPARE(f.readFile(QStringLiteral("set.ini")), before);
        QCOMPARE(iniLine(f, QStringLiteral("Tag1")), QStringLiteral("Tag1=") + expected);
        QCOMPARE(userTagButton(f, 1)->text(), expected);
        QCOMPARE(insertWith(f, 1), QStringLiteral("abc") + expected);
        restart(f);
        QCOMPARE(userTagButton(f, 1)->text(), expected);
        // Reading it back asks nothing.
        QCOMPARE(f.messageTexts().filter(QStringLiteral("このタグには")).size(), 1);
    }

    // The message lists five characters and sums up the rest. Here 3 + 2 + 2 = 7 cannot be
    // written, repeated ones included, so two are left for the last line.
    void manyUnencodableCharactersAreCounted()
    {
        f.start();
        f.messageAnswers.push_back(platform::MsgResult::No);
        registerTag(f, QStringLiteral("<P>한국어 한글 문자</P>"), 2);
        QCOMPARE(f.messages.size(), 1);
        const QString text = f.messages.constFirst().request.text;
        QVERIFY2(text.contains(QStringLiteral("書けない文字が 7 個あります。")), qPrintable(text));
        // The three characters of "<P>" come first, which puts this one at place 4. The blank at 7
        // counts as well, so the fifth one listed is at place 9.
        QVERIFY2(text.contains(QStringLiteral("「한」（U+D55C） 4文字目\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("「글」（U+AE00） 9文字目\n…ほか 2 個\n\n")), qPrintable(text));
        // The literal is split because two question marks followed by "<" form a trigraph, which
        // some compilers replace or warn about. The parts join to the same text.
        QCOMPARE(iniLine(f, QStringLiteral("Tag2")), QStringLiteral("Tag2=<P>??? ?? ?" "?</P>"));
    }

    // A screen reader reads the tag as registered: "&" is text, not an access key marker.
    void accessibleNamesAreTheCaptions()
    {
        f.start();
        const QStringList tags{QStringLiteral("&nbsp;"), QStringLiteral("&&"), QStringLiteral("<A>&amp;</A>")};
        for (int i = 0; i < tags.size(); ++i)
            registerTag(f, tags[i], i + 1);
        for (int i = 0; i < tags.size(); ++i)
            QCOMPARE(accessibleName(userTagButton(f, i + 1)), tags[i]);
        // A tag registered again renames its button.
        registerTag(f, QStringLiteral("&copy;"), 1);
        QCOMPARE(accessibleName(userTagButton(f, 1)), QStringLiteral("&copy;"));
        registerTag(f, QString(), 2);
        // The name has to be emptied with the caption, or a screen reader would go on reading "&&"
        // for a slot without a tag.
        QCOMPARE(accessibleName(userTagButton(f, 2)), QString());
        // Read from set.ini at start-up, and on a tag bar made anew.
        restart(f);
        QCOMPARE(accessibleName(userTagButton(f, 1)), QStringLiteral("&copy;"));
        QCOMPARE(accessibleName(userTagButton(f, 3)), QStringLiteral("<A>&amp;</A>"));
        f.closeForm(QStringLiteral("HTMLBar"));
        f.trigger(QStringLiteral("Tagbar"));
        QCOMPARE(accessibleName(userTagButton(f, 1)), QStringLiteral("&copy;"));
        QCOMPARE(accessibleName(userTagButton(f, 3)), QStringLiteral("<A>&amp;</A>"));
    }

    // The action must work when triggered by itself, without the menu being opened.
    void showActionForThePalette()
    {
        app::Main *m = f.start();
        QAction *show = f.action(QStringLiteral("ShowTagEntry"));
        QVERIFY(show);
        QVERIFY(show->isEnabled());
        // Looking a form up does not create it, so the window seen afterwards comes from the
        // trigger.
        QVERIFY(!m->windows().form(QStringLiteral("TagEntry")));
        show->trigger();
        QVERIFY(m->windows().form<markup::TagEntry>(QStringLiteral("TagEntry")));
        QVERIFY(m->windows().window(QStringLiteral("TagEntry"))->isVisible());
    }
};

// Q_OBJECT is used in a source file here, so the moc output is included at the end, after the full
// class definition it needs.
TAGLOOM_TEST(UserTagsTest)
#include "tst_usertags.moc"
