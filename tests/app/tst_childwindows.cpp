/*
 * Drives the running frame and its child windows with clicks, keys and triggered actions, then
 * checks stacking, focus, placement, close questions and the actions behind buttons. Tests that
 * need the frame call f.start() in their own body, after writing the settings, files or timers
 * that start-up is to meet. Positions travel between two units: the settings and the registry
 * entries hold twips, the windows report pixels, at 15 twips to a pixel. Button binding and
 * reachableRect are tested without a frame.
 */
#include "app/childwindows.h"
#include "editor/browse.h"
#include "markup/tool.h"
#include "platform/actions.h"
#include "platform/geometry.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// A window that knows nothing of the frame.
class Probe : public QWidget
{
public:
    // Counts each construction, which is how a test tells a window that was made anew from one
    // that was merely shown again.
    Probe()
    {
        setWindowTitle(QStringLiteral("probe"));
        // The geometry of an MDI window includes its title bar and borders, so the content is kept
        // smaller than the 100 by 80 pixels the placement asks for.
        setFixedSize(90, 60);
        ++created;
    }
    // Static, so it outlives every window and every test; a test that reads it sets it to 0 first.
    static inline int created = 0;
};

} // namespace

class ChildWindowsTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // ByTest leaves the start to the tests, because some must write the ini file or queue a timer
    // before the frame exists.
    ChildWindowsTest() : WindowTest(Frame::ByTest) {}

private slots:
    // When the editor takes the focus back the document window comes forward; a tool window
    // over it stays in front, its buttons within reach.
    void toolWindowsStayInFrontOfTheDocument_data()
    {
        // The action name and the window name are separate columns because they differ: ShowColor
        // opens the window registered as Color. Each form listed must have a visible push button
        // named Command1, which the test uses as its target.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("form");
        QTest::newRow("find") << "Find" << "Finder";
        QTest::newRow("colour") << "ShowColor" << "Color";
        QTest::newRow("tag entry") << "ShowTagEntry" << "TagEntry";
        QTest::newRow("Easy series") << "Rakuraku_Serease" << "RakuSerease";
        QTest::newRow("image viewer") << "ShowViewer" << "Viewer";
        QTest::newRow("version") << "Version_Info" << "version";
    }
    void toolWindowsStayInFrontOfTheDocument()
    {
        QFETCH(QString, action);
        QFETCH(QString, form);
        app::Main *m = f.start();
        // The matches begin at 0, 4 and 8, so two finds in a row give different selection starts.
        f.setEditor(QStringLiteral("abc abc abc"));
        f.trigger(action);
        QMdiSubWindow *tool = m->windows().window(form);
        QMdiSubWindow *document = m->windows().window(QStringLiteral("Browse"));
        QVERIFY(tool && tool->isVisible());
        QVERIFY(document && document->isVisible());
        auto *button = tool->widget()->findChild<QPushButton *>(QStringLiteral("Command1"));
        QVERIFY(button && button->isVisible());
        // Over the document window, the button at its middle.
        QWidget *viewport = m->mdiArea()->viewport();
        // Shifts the window by the distance from the button's middle to the document's middle,
        // both in viewport coordinates. With the button at (50, 40) and the document's centre at
        // (440, 310), the window moves by (390, 270).
        tool->move(tool->pos() + document->geometry().center() - button->mapTo(viewport, button->rect().center()));
        // Measured again after the move; the next check proves the button really overlaps the
        // document, without which the stacking checks would pass for nothing.
        const QPoint centre = button->mapTo(viewport, button->rect().center());
        QVERIFY(document->geometry().contains(centre));

        // childAt gives the deepest widget at the point, which may be a child of the button, so a
        // descendant counts as the button too.
        const auto buttonOnTop = [&] {
            QWidget *top = viewport->childAt(centre);
            return top == button || button->isAncestorOf(top);
        };
        // The finder gives the focus back through its own command, so it is tested with real
        // clicks; for the other forms the test sets the focus itself.
        if (form == QLatin1String("Finder")) {
            auto *finder = tool->widget();
            finder->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("abc"));
            // The click goes to whatever widget lies on top at that point. If the document covered
            // the button, the click would land there and the find would not run.
            QTest::mouseClick(viewport->childAt(centre), Qt::LeftButton);
            QCOMPARE(f.editor()->selStart(), 0);
            QVERIFY(f.editor()->hasFocus());
            QCOMPARE(m->mdiArea()->activeSubWindow(), document);
            QVERIFY(buttonOnTop());
            // The next find needs no more than a click at the same place.
            QTest::mouseClick(viewport->childAt(centre), Qt::LeftButton);
            // The second find goes on from the first match at 0 and selects the one that starts at
            // 4, after "abc ".
            QCOMPARE(f.editor()->selStart(), 4);
            QVERIFY(f.editor()->hasFocus());
        } else {
            f.editor()->setFocus();
            // Activation may follow the focus change only after events have run, so this waits for
            // it.
            QTRY_COMPARE(m->mdiArea()->activeSubWindow(), document);
            QVERIFY(f.editor()->hasFocus());
        }
        QVERIFY(buttonOnTop());
        // Still in front after the document window is raised by other means.
        document->raise();
        // raise() puts the document above its sibling windows, so this holds only if the tool
        // window is lifted again afterwards.
        QVERIFY(buttonOnTop());
        QVERIFY(f.editor()->hasFocus());
        if (form == QLatin1String("Finder"))
            QVERIFY(m->grab().save(testsupport::picturePath("tagloom-find-in-front.png")));
    }

    void aWindowAddedToTheRegistryIsPlacedStoredAndRecreated()
    {
        app::Main *m = f.start();
        // The counter may hold constructions from earlier, and the total is compared further down.
        Probe::created = 0;
        auto *show = m->actions().add(QStringLiteral("ShowProbe"), QStringLiteral("probe"));
        app::ChildWindowSpec entry;
        entry.name = QStringLiteral("Probe");
        // The registry gets a function and not a widget, so it can build the window again after a
        // close has destroyed the first.
        entry.create = [] { return new Probe; };
        entry.kind = platform::ChildKind::Dialog;
        // In twips: divided by 15 this is position (20, 30) and size 100 by 80 pixels, the
        // geometry expected once the window is shown.
        entry.defaultTwips = QRect(300, 450, 1500, 1200);
        entry.leftKey = QStringLiteral("ProbeLeft");
        entry.topKey = QStringLiteral("ProbeTop");
        m->windows().add(entry);
        // Not open yet: stored at its default place.
        m->storePlacement();
        // The stored number is the twips value itself, although no window exists yet to measure.
        QCOMPARE(f.iniValue("Form_Section", "ProbeLeft"), QStringLiteral("300"));
        QCOMPARE(f.iniValue("Form_Section", "ProbeTop"), QStringLiteral("450"));

        m->windows().showAtDefault(QStringLiteral("Probe"));
        QMdiSubWindow *w = m->windows().window(QStringLiteral("Probe"));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->geometry(), QRect(20, 30, 100, 80));
        // Probe sets no object name, so the name found here was given by the registry.
        QCOMPARE(m->windows().form(QStringLiteral("Probe"))->objectName(), QStringLiteral("Probe"));
        // Pixels again: 40 and 70 times 15 give the 600 and 1050 expected in the settings after
        // the close.
        w->move(40, 70);
        w->close();
        // The window may be destroyed only when the event loop runs, so the test waits until the
        // registry no longer returns it.
        QTRY_VERIFY(!m->windows().window(QStringLiteral("Probe")));
        // A closed window is stored where it was last seen.
        m->storePlacement();
        QCOMPARE(f.iniValue("Form_Section", "ProbeLeft"), QStringLiteral("600"));
        QCOMPARE(f.iniValue("Form_Section", "ProbeTop"), QStringLiteral("1050"));
        // Showing it again makes a new one; F10 puts it back with the others.
        m->windows().show(QStringLiteral("Probe"));
        // One construction by showAtDefault and one by show, since the close in between removed
        // the first window.
        QCOMPARE(Probe::created, 2);
        m->windows().window(QStringLiteral("Probe"))->move(200, 200);
        f.pressKey(Qt::Key_F10);
        QCOMPARE(m->windows().window(QStringLiteral("Probe"))->pos(), QPoint(20, 30));
        Q_UNUSED(show);
    }

    void theFrameAsksEveryOpenWindowBeforeClosing()
    {
        app::Main *m = f.start();
        f.setEditor(QStringLiteral("changed"));
        // Cancel refuses the close, and a single refusal must keep the whole frame open.
        f.messageAnswers = {platform::MsgResult::Cancel};
        QVERIFY(!f.closeMain());
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(m->isVisible());
        // With the document window closed nothing is left to ask.
        f.messageAnswers = {platform::MsgResult::No};
        // The No is meant for this close: the document window goes and its changed text is given
        // up.
        f.closeForm(QStringLiteral("Browse"));
        QVERIFY(f.closeMain());
    }

    void toolbarButtonsFollowTheirMenuItems()
    {
        app::Main *m = f.start();
        auto *bar = f.find<QToolBar>("Toolbar1");
        auto *undoButton = f.find<QToolButton>("Button10");
        auto *redoButton = f.find<QToolButton>("Button11");
        QVERIFY(undoButton && redoButton);
        // Button and menu item share one QAction, which is why enabling, disabling and checking
        // need no code to keep the two in step.
        QCOMPARE(undoButton->defaultAction(), f.action("Undo"));
        QVERIFY(!undoButton->isEnabled() && !f.action("Undo")->isEnabled());
        QVERIFY(!redoButton->isEnabled());
        f.typeText(QStringLiteral("a"));
        QVERIFY(undoButton->isEnabled() && f.action("Undo")->isEnabled());
        // Redo becomes available together with Undo after an edit, even though nothing has been
        // undone yet.
        QVERIFY(redoButton->isEnabled());
        // Set on the action alone; the button has to follow without being touched.
        f.action("Undo")->setEnabled(false);
        QVERIFY(!undoButton->isEnabled());
        // The same action behind the menu item and toolbar button 5.
        QCOMPARE(f.find<QToolButton>("Button5")->defaultAction(), f.action("Find"));
        QCOMPARE(bar->actions().size(), 12);
        // Button 12 is the View menu's split item, its check mark included.
        auto *splitButton = f.find<QToolButton>("Button12");
        QVERIFY(splitButton);
        QCOMPARE(splitButton->defaultAction(), f.action("Split_Preview"));
        QVERIFY(splitButton->isCheckable() && !splitButton->isChecked());
        f.trigger("Split_Preview");
        QVERIFY(splitButton->isChecked());
        // The trigger above checked the item, and this click toggles the same action back, so the
        // state can be changed from either side.
        splitButton->click();
        QVERIFY(!f.action("Split_Preview")->isChecked());
        Q_UNUSED(m);
    }

    void aButtonBoundToAnActionRunsItAndFollowsIt()
    {
        platform::ActionCollection actions;
        int runs = 0;
        QAction *a = actions.add(QStringLiteral("Thing"), QStringLiteral("thing"));
        QVERIFY(!a->isEnabled()); // no command yet
        QPushButton button;
        // Bound before the action has a command, so the button must pick up the later change to
        // enabled and not just copy the state at binding.
        actions.bind(&button, QStringLiteral("Thing"));
        QVERIFY(!button.isEnabled());
        actions.setCommand(QStringLiteral("Thing"), [&runs] { ++runs; });
        QVERIFY(button.isEnabled());
        button.click();
        QCOMPARE(runs, 1);
        a->setEnabled(false);
        QVERIFY(!button.isEnabled());
        // Triggering a disabled action does nothing in Qt, so the count stays at 1.
        a->trigger();
        QCOMPARE(runs, 1);
        // Asking for an unknown name gives null and does not create an action.
        QCOMPARE(actions.action(QStringLiteral("Nothing")), nullptr);
    }

    void reachableRect_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("expected");
        const QRect area(0, 0, 1280, 1024);
        Q_UNUSED(area);
        QTest::newRow("inside stays") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600);
        QTest::newRow("partly out sideways stays") << QRect(-300, 50, 800, 600) << QRect(-300, 50, 800, 600);
        // At least 60 pixels stay within reach sideways and 20 at the bottom: 1280 - 60 = 1220 and
        // 1024 - 20 = 1004.
        QTest::newRow("far right comes back") << QRect(2184, 2184, 700, 500) << QRect(1220, 1004, 700, 500);
        // The top edge may not go above the area at all, because the title bar is what the user
        // drags; hence -200 becomes 0.
        QTest::newRow("above the top comes down") << QRect(10, -200, 300, 200) << QRect(10, 0, 300, 200);
        // The same 60 pixels on the other side: a width of 400 at -340 ends at 60.
        QTest::newRow("far left keeps a grip") << QRect(-5000, 10, 400, 300) << QRect(-340, 10, 400, 300);
        QTest::newRow("no size grows to the minimum") << QRect(50, 50, 0, 0) << QRect(50, 50, 160, 100);
        QTest::newRow("larger than the screen shrinks") << QRect(0, 0, 3000, 3000) << QRect(0, 0, 1280, 1024);
    }
    void reachableRect()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, expected);
        QCOMPARE(platform::reachableRect(window, QRect(0, 0, 1280, 1024), QSize(160, 100)), expected);
    }

    void commandsDuringStartUpAreHarmless()
    {
        f.copyWordLists();
        f.writeFile("a.html", "<P>a</P>");
        // Timers run while start-up lets events through; each of these fires in the middle of it.
        bool fired = false;
        // A zero timer queued before the start fires the first time start-up processes events,
        // when windows and history may not exist yet.
        QTimer::singleShot(0, [this, &fired] {
            fired = true;
            for (const char *name : {"Undo", "Redo", "Toolbar", "Tagbar", "Browser", "Sub_Option", "SaveAttachment"})
                if (QAction *a = f.action(QLatin1String(name)))
                    a->trigger();
        });
        app::Main *m = f.start(f.path("a.html"));
        // Without this the test could pass although the timer had fired only after start-up, or
        // not at all.
        QVERIFY(fired);
        QVERIFY(m->document().history());
        QVERIFY(m->tool()->Combo1->count() > 0);
        QCOMPARE(f.editorText(), QStringLiteral("<P>a</P>"));
        // SaveAttachment was among the triggered commands, so the file must not have been
        // overwritten with a half-loaded text.
        QCOMPARE(f.readFile("a.html"), QByteArray("<P>a</P>"));
        // The history exists and starts where start-up left it.
        f.typeText(QStringLiteral("x"));
        // Undo takes the typed x away and Redo brings it back; a history begun before the file was
        // loaded could go back too far.
        f.trigger("Undo");
        f.trigger("Redo");
        QCOMPARE(f.editorText(), QStringLiteral("x<P>a</P>"));
    }

    void storedPlacementOutOfReachIsPulledBack()
    {
        // The positions are the ends of the signed 16-bit range and the document's size is
        // negative, so every value is readable but unusable as it stands.
        f.writeIni(QStringLiteral("[Form_Section]\n"
                                  "ToolLeft=32767\nToolTop=32767\nHTMLLeft=-32768\nHTMLTop=-32768\n"
                                  "BrowseLeft=150\nBrowseTop=150\nBrowseWidth=-3000\nBrowseHeight=-3000\nBrowseState=0\n"
                                  "MainLeft=32767\nMainTop=32767\nMainWidth=12000\nMainHeight=9000\nMainState=0\n"));
        app::Main *m = f.start();
        QTest::qWait(50);
        const QRect screen = m->screen()->availableGeometry();
        QVERIFY2(screen.intersects(m->frameGeometry()), "the frame is out of reach");
        QVERIFY(m->frameGeometry().top() >= screen.top());
        const QRect area(QPoint(0, 0), m->mdiArea()->viewport()->size());
        for (const char *name : {"Tool", "HTMLBar", "Browse"}) {
            const QRect g = m->windows().window(QLatin1String(name))->geometry();
            // Part of the window must lie in the area and its top edge must not be above it; the
            // name is printed if either fails.
            QVERIFY2(area.intersects(g) && g.top() >= 0, name);
        }
        const QRect browse = m->windows().window("Browse")->geometry();
        // A stored size of -3000 has to grow to the minimum of 160 by 100 pixels.
        QVERIFY(browse.width() >= 160 && browse.height() >= 100);
        QVERIFY(f.editor()->isVisible());
        // What was read stays in the file until the close stores the real placement.
        QCOMPARE(f.iniValue("Form_Section", "MainLeft"), QStringLiteral("32767"));
        QVERIFY(f.closeMain());
        QVERIFY(f.iniValue("Form_Section", "MainLeft").toInt() < platform::pixelsToTwips(screen.right()));
        // The minimum width of 160 pixels is 2400 twips, so the stored -3000 has been replaced by
        // what was really on screen.
        QVERIFY(f.iniValue("Form_Section", "BrowseWidth").toInt() >= platform::pixelsToTwips(160));
    }
};

TAGLOOM_TEST(ChildWindowsTest)
#include "tst_childwindows.moc"
