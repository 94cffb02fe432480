/*
 * Holds the tables of window and action names to what the running frame and the markup palette
 * really contain. The tables are first checked on their own, then against the started frame's
 * windows and actions, and last against the actions that palette rows refer to.
 */
#include "app/childwindows.h"
#include "fixture.h"
#include "markup/palettetable.h"
#include "platform/actions.h"
#include "platform/names.h"
#include "testmain.h"

#include <QAction>
#include <QSet>
#include <QTest>

using testsupport::AppFixture;
namespace names = platform::names;

class NamesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyNameIsUniqueAndNotEmpty()
    {
        // Windows and actions together: the frame finds both among its children by name.
        QList<QLatin1StringView> all(std::begin(names::kWindows), std::end(names::kWindows));
        // One list for both tables, so a window and an action sharing a name fail just as two
        // windows would.
        all.append(QList<QLatin1StringView>(std::begin(names::kActions), std::end(names::kActions)));
        QSet<QString> seen;
        for (QLatin1StringView name : all) {
            QVERIFY(!name.isEmpty());
            QVERIFY2(!seen.contains(name), qPrintable(name.toString()));
            seen.insert(name);
        }
    }

    void theFrameHasAWindowAndAnActionForEveryName()
    {
        AppFixture f;
        app::Main *m = f.start();
        QVERIFY(m);
        QCOMPARE(m->objectName(), names::kMain);

        const QStringList rows = m->windows().names();
        QSet<QString> known;
        for (QLatin1StringView name : names::kWindows) {
            known.insert(name);
            // The frame's own name was compared above, so it need not be among the rows, yet it
            // stays in the known set.
            if (name != names::kMain)
                QVERIFY2(rows.contains(name), qPrintable(name.toString()));
        }
        // A window the frame registers without a name here is found too.
        for (const QString &row : rows)
            QVERIFY2(known.contains(row), qPrintable(row));

        for (QLatin1StringView name : names::kActions) {
            const QAction *action = m->actions().action(name);
            // Has to come before the name comparison, which dereferences the pointer.
            QVERIFY2(action, qPrintable(name.toString()));
            QCOMPARE(action->objectName(), name);
        }
    }

    void everyWindowButtonOfThePaletteRunsANamedAction()
    {
        const QSet<QString> actions(std::begin(names::kActions), std::end(names::kActions));
        int buttons = 0;
        for (const markup::PaletteControl &row : markup::paletteControls()) {
            // Rows of other kinds must leave the action empty; only window buttons go on to the
            // lookup and the count.
            if (row.kind != markup::PaletteKind::WindowButton) {
                QVERIFY2(row.action.isEmpty(), qPrintable(row.name));
                continue;
            }
            QVERIFY2(actions.contains(row.action), qPrintable(row.name));
            ++buttons;
        }
        // Without this, a palette with no window buttons would pass with nothing looked up.
        QVERIFY(buttons > 0);
    }
};

TAGLOOM_TEST(NamesTest)
#include "tst_names.moc"
