/*
 * Opens the version window from the main window's menu action and follows its texts, the timed
 * slide of its three lines and the link that leads to a README. The shared fixture f finds and
 * closes forms and records the addresses that would be opened. It outlives a single test, so the
 * form is closed before each one and the slide starts afresh. Positions are compared in twips, the
 * form's own unit, and with pixels once the slide has ended. Two tests go round the window and
 * call the slide rule and the README search directly.
 */
#include "platform/twips.h"
#include "testmain.h"
#include "tools/version.h"
#include "windowtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Divided by 2.0 so that half a twip is kept: the rows called centred below have their middle at
// 1427.5 + 1000 / 2 = 1927.5, and an integer division would lose the .5.
constexpr double kCentre = tools::version::kFrameWidthTwips / 2.0;

double centreOf(const tools::version *v, int label)
{
    return v->labelLeftTwips(label) + v->labelWidthTwips(label) / 2;
}

// Runs a callback at the n-th move of a widget.
class MoveWatch : public QObject
{
public:
    // The action may refer to locals of the test by reference, so those must be declared before
    // the watch and outlive it.
    MoveWatch(int at, std::function<void()> action) : m_at(at), m_action(std::move(action)) {}
    int moves = 0;

protected:
    // The count goes up only for move events, because && leaves the right side alone for others.
    // It is raised before the action runs, so a move caused from inside the action cannot start it
    // again, and later moves are still counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move && ++moves == m_at)
            m_action();
        // False lets the event go on to the widget; the watch observes a move without swallowing
        // it.
        return false;
    }

private:
    int m_at;
    std::function<void()> m_action;
};

} // namespace

class VersionTest : public testsupport::WindowTest
{
    Q_OBJECT

    tools::version *openAbout()
    {
        // Works whether or not the form is open: when it is, the same object comes back and its
        // slide is left alone, as slidesToTheMiddleAndStops checks.
        f.trigger("Version_Info");
        return f.find<tools::version>(QStringLiteral("version"));
    }
    void closeAbout() { f.closeForm(QStringLiteral("version")); }

    void beforeEach() override { closeAbout(); }

private slots:
    void slideRule_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("rightwards");
        QTest::addColumn<bool>("goesOn");
        // The middle of the line decides, not its left edge: 120 + 500 = 620 is short of the
        // centre, so going right continues, while 2000 + 500 = 2500 is past it and stops. Going
        // left mirrors this, and a line exactly on the centre stops in both directions.
        QTest::newRow("left of the centre, going right") << 120.0 << 1000.0 << true << true;
        QTest::newRow("centred, going right") << 1427.5 << 1000.0 << true << false;
        QTest::newRow("past the centre, going right") << 2000.0 << 1000.0 << true << false;
        QTest::newRow("right of the centre, going left") << 2010.0 << 1000.0 << false << true;
        QTest::newRow("centred, going left") << 1427.5 << 1000.0 << false << false;
        QTest::newRow("already left, going left") << 0.0 << 100.0 << false << false;
    }
    void slideRule()
    {
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(bool, rightwards);
        QFETCH(bool, goesOn);
        QCOMPARE(tools::slideGoesOn({left, width, rightwards}, kCentre), goesOn);
    }

    void opensWithItsTexts()
    {
        tools::version *v = openAbout();
        QVERIFY(v);
        QCOMPARE(v->Label1->text(), QStringLiteral("Tagloom Version 2.06"));
        QVERIFY(!v->Label2->text().isEmpty());
        QVERIFY(v->Label3->text().startsWith(QStringLiteral("Copyright")));
        QCOMPARE(v->windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(v->Command1->text(), QStringLiteral("Close"));
        QVERIFY(!v->Image1->pixmap().isNull());
        QCOMPARE(v->AnimationStage, QStringLiteral("Label1"));
        QVERIFY(v->Timer1->isActive());
        QCOMPARE(v->Timer1->interval(), 100);
        QCOMPARE(v->labelLeftTwips(1), 120.0);
        QCOMPARE(v->labelLeftTwips(2), 2010.0);
        QCOMPARE(v->labelLeftTwips(3), 120.0);
    }

    void slidesToTheMiddleAndStops()
    {
        tools::version *v = openAbout();
        // A line that starts on the far side of the centre stays where it is.
        const bool moves3 = centreOf(v, 3) < kCentre;
        QTRY_COMPARE_WITH_TIMEOUT(v->AnimationStage, QStringLiteral("End"), 5000);
        QVERIFY(!v->Timer1->isActive());
        // Each line ends at the first position on the far side of the centre.
        QVERIFY(centreOf(v, 1) >= kCentre && centreOf(v, 1) < kCentre + 10);
        QVERIFY(centreOf(v, 2) <= kCentre && centreOf(v, 2) > kCentre - 10);
        if (moves3)
            QVERIFY(centreOf(v, 3) >= kCentre && centreOf(v, 3) < kCentre + 10);
        else
            QCOMPARE(v->labelLeftTwips(3), 120.0);
        // What is drawn is where the twips say.
        QCOMPARE(v->Label1->x(), platform::twipsToPixels(v->labelLeftTwips(1)));
        QCOMPARE(v->Label2->x(), platform::twipsToPixels(v->labelLeftTwips(2)));
        QCOMPARE(v->Label3->x(), platform::twipsToPixels(v->labelLeftTwips(3)));
        const QPoint label4 = v->Label4->pos();
        QVERIFY(v->grab().save(testsupport::picturePath("tagloom-version.png")));
        // Nothing moves any more.
        const double left1 = v->labelLeftTwips(1);
        // Longer than three timer intervals of 100 ms, so a timer still running would have shown
        // itself.
        QTest::qWait(350);
        QCOMPARE(v->labelLeftTwips(1), left1);
        QCOMPARE(v->Label4->pos(), label4);
        // Showing it again while open does not start over.
        QCOMPARE(openAbout(), v);
        QCOMPARE(v->AnimationStage, QStringLiteral("End"));
        // A new opening slides again from the start.
        closeAbout();
        // Fetched again, since the earlier pointer belongs to the form just closed.
        v = openAbout();
        QCOMPARE(v->AnimationStage, QStringLiteral("Label1"));
        QCOMPARE(v->labelLeftTwips(1), 120.0);
    }

    void closingMidSlideStopsIt()
    {
        tools::version *v = openAbout();
        // Becomes null when the form is deleted, so the callback and the wait below can ask about
        // it without touching freed memory.
        QPointer<tools::version> form(v);
        QMdiSubWindow *window = f.main()->windows().window(QStringLiteral("version"));
        // Starts as true, the failing value, so the check below passes only if the callback has
        // really run.
        bool timerActiveAfterClose = true;
        double leftAtClose = 0;
        // Closes the window from inside the third move of Label1, that is, while the form is in
        // the middle of its own timer step. If the form were gone at once, leftAtClose would be -1
        // and fail the range check.
        MoveWatch watch(3, [&] {
            window->close();
            timerActiveAfterClose = form && form->Timer1->isActive();
            leftAtClose = form ? form->labelLeftTwips(1) : -1;
        });
        v->Label1->installEventFilter(&watch);
        QTRY_VERIFY_WITH_TIMEOUT(!form, 5000);
        QVERIFY(!timerActiveAfterClose);
        // Closed in the middle of the first line's way.
        QVERIFY(leftAtClose > 120 && leftAtClose < 200);
        // The slide stopped at the close: no move after it.
        QCOMPARE(watch.moves, 3);
        QTest::qWait(300);
    }

    void addressOpensInTheBrowser()
    {
        tools::version *v = openAbout();
        // Emptied first so that the count of 1 belongs to this click alone.
        f.opened.clear();
        QTest::mouseClick(v->Label4, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0], QUrl(v->address()));
        QVERIFY(f.opened[0].isValid());
        QVERIFY(f.find<tools::version>(QStringLiteral("version")));
        // The README beside the program, as the build puts it there, whatever TAGLOOM_APPDIR says.
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("README.md"));
        QCOMPARE(f.opened[0], QUrl::fromLocalFile(QFileInfo(beside).canonicalFilePath()));
        // canonicalFilePath() is empty for a file that does not exist, so the comparison before
        // needs this check that a real file is behind the link.
        QVERIFY(QFileInfo(f.opened[0].toLocalFile()).isFile());
        QVERIFY(!f.opened[0].toLocalFile().startsWith(f.dir()));
    }

    // Beside the program (a build folder, a portable copy), then where make install puts it;
    // never the settings folder, and nothing when there is neither.
    void readmeIsLookedForBesideTheProgramThenInTheDocFolder_data()
    {
        QTest::addColumn<QStringList>("files"); // below a folder that holds bin/ (the program's)
        QTest::addColumn<QString>("found");     // empty: no link
        const QString beside = QStringLiteral("bin/README.md");
        const QString installed = QStringLiteral("share/doc/Tagloom/README.md");
        QTest::newRow("built beside the program") << QStringList{beside} << beside;
        QTest::newRow("installed") << QStringList{installed} << installed;
        QTest::newRow("both: the one beside") << QStringList{beside, installed} << beside;
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("only in the settings folder") << QStringList{QStringLiteral("settings/README.md")} << QString();
        // Makes README.md itself a folder with a file x in it; a search that asked only whether
        // the path exists would wrongly accept it.
        QTest::newRow("a folder of that name") << QStringList{beside + QStringLiteral("/x")} << QString();
    }
    void readmeIsLookedForBesideTheProgramThenInTheDocFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        QTemporaryDir root;
        const QDir top(root.path());
        QVERIFY(top.mkpath(QStringLiteral("bin")) && top.mkpath(QStringLiteral("settings")));
        for (const QString &file : files) {
            QVERIFY(top.mkpath(QFileInfo(top.filePath(file)).path()));
            QFile out(top.filePath(file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("# Tagloom\n");
        }
        const QByteArray old = qgetenv("TAGLOOM_APPDIR");
        // Points the settings at a folder that in one row holds a README, to show that the search
        // does not look there.
        qputenv("TAGLOOM_APPDIR", top.filePath(QStringLiteral("settings")).toLocal8Bit());
        const QString readme = tools::aboutReadme(top.filePath(QStringLiteral("bin")));
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and later tests would inherit the changed variable.
        qputenv("TAGLOOM_APPDIR", old);
        // Canonical on the expected side too, as the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(readme, found.isEmpty() ? QString() : QFileInfo(top.filePath(found)).canonicalFilePath());
    }

    void noAddressShowsNoLink()
    {
        tools::version v{QString()};
        v.show();
        // A child of a window not yet shown also reports itself as not visible, so the check on
        // Label4 means something only after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QVERIFY(!v.Label4->isVisible());
        f.opened.clear();
        // Where the link would be.
        QTest::mouseClick(v.Frame1, Qt::LeftButton, {}, v.Label4->geometry().center());
        QCOMPARE(f.opened.size(), 0);
        // The rest of the window is as with a link.
        QCOMPARE(v.Label1->text(), QStringLiteral("Tagloom Version 2.06"));
        QVERIFY(v.Command1->isVisible());
    }

    void closeButton()
    {
        openAbout();
        f.click(QStringLiteral("version"), QStringLiteral("Command1"));
        QTRY_VERIFY(!f.find<tools::version>(QStringLiteral("version")));
    }
};

TAGLOOM_TEST(VersionTest)
#include "tst_version.moc"
