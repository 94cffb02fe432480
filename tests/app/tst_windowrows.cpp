#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "fixture.h"
#include "platform/actions.h"
#include "platform/twips.h"
#include "testmain.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QTest>

using testsupport::AppFixture;

// Every row of the frame's registry, as the user reaches it: its action shows its window, and
// closing the window keeps where it was for the next start.
class WindowRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRowsActionShowsItsWindow_data()
    {
        QTest::addColumn<QString>("name");
        AppFixture f;
        app::Main *m = f.start();
        for (const QString &name : m->windows().names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyRowsActionShowsItsWindow()
    {
        QFETCH(QString, name);
        AppFixture f;
        app::Main *m = f.start();
        const app::ChildWindowSpec *row = m->windows().entry(name);
        QVERIFY(row);
        QVERIFY2(!row->showAction.isEmpty(), "a window the user cannot open");
        QAction *show = m->actions().action(row->showAction);
        QVERIFY(show);
        QVERIFY(show->isEnabled());

        if (QMdiSubWindow *open = m->windows().window(name))
            open->close();
        QTRY_VERIFY(!m->windows().window(name) || !m->windows().window(name)->isVisible());
        show->trigger();
        QMdiSubWindow *w = m->windows().window(name);
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QCOMPARE(m->windows().form(name)->objectName(), name);

        // Moved, then closed: the stored place is where the user left it.
        const QPoint to(37, 41);
        w->move(to);
        QVERIFY(w->close());
        QTRY_VERIFY(!m->windows().window(name) || !m->windows().window(name)->isVisible());
        m->storePlacement();
        if (!row->leftKey.isEmpty())
            QCOMPARE(f.iniValue("Form_Section", row->leftKey), QString::number(platform::pixelsToTwips(to.x())));
        if (!row->topKey.isEmpty())
            QCOMPARE(f.iniValue("Form_Section", row->topKey), QString::number(platform::pixelsToTwips(to.y())));

        // And the action brings it back.
        show->trigger();
        QVERIFY(m->windows().window(name));
        QTRY_VERIFY(m->windows().window(name)->isVisible());
    }
};

TAGLOOM_TEST(WindowRowsTest)
#include "tst_windowrows.moc"
