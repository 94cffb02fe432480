#include "app/mainwindow.h"
#include "childtest.h"
#include "editor/browse.h"
#include "editor/preview.h"
#include "fixture.h"
#include "privatexserver.h"
#include "testmain.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

using testsupport::AppFixture;

namespace {

// The shared objects this process has mapped, by file name.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash < 0)
            continue;
        const QString name = QString::fromLocal8Bit(line.mid(slash + 1));
        if (!names.contains(name))
            names << name;
    }
    return names;
}

bool mapped(const QStringList &libraries, const QString &prefix)
{
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const QString &name) { return name.startsWith(prefix); });
}

// Whether the image's pure red pixels make one filled block of about w x h pixels.
bool hasRedBlock(const QImage &image, int w, int h)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::red)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
    return near(box.width(), w) && near(box.height(), h) && count >= box.width() * box.height() * 95 / 100;
}


} // namespace

// The program links no WebEngine: the browser plugin, WebEngine and its OpenGL set-up come with
// the first preview. Each check runs in a process of its own, as the program would start.
class LazyBrowserTest : public QObject
{
    Q_OBJECT

    // Runs the current test function again in a fresh process and passes on its outcome; true in
    // that fresh process, where the caller goes on with the checks.
    bool inFreshProcess()
    {
        if (qEnvironmentVariableIsSet("TAGLOOM_FRESH_PROCESS"))
            return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAGLOOM_FRESH_PROCESS"), QStringLiteral("1"));
        env.insert(QStringLiteral("TAGLOOM_TEST_CLASS"), QStringLiteral("LazyBrowserTest"));
        testsupport::PrivateXServer x;
        if (!x.display().isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), x.display());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            qWarning("no Xvfb: the child runs offscreen, where nothing is drawn with OpenGL");
        }
        testsupport::runTestChild(env, {QString::fromLatin1(QTest::currentTestFunction())}, 300000);
        return false;
    }

private slots:
    // Beside the program (the build folder, a portable copy), then where make install puts it,
    // found from the program's own folder so that any prefix works; the variable overrides both.
    void pluginIsLookedForBesideTheProgramThenInTheLibraryFolder()
    {
        const QByteArray old = qgetenv("TAGLOOM_PLUGIN_DIR");
        const auto restore = qScopeGuard([&] { qputenv("TAGLOOM_PLUGIN_DIR", old); });
        const QString name = QStringLiteral("libtagloom_webpreview.so");
        qunsetenv("TAGLOOM_PLUGIN_DIR");
        const QDir program(QCoreApplication::applicationDirPath());
        const QString installed = QDir(QStringLiteral("/" TAGLOOM_INSTALL_BINDIR))
                                      .relativeFilePath(QStringLiteral("/" TAGLOOM_PLUGIN_INSTALL_DIR "/") + name);
        QCOMPARE(editor::previewPluginCandidates(),
                 (QStringList{program.filePath(name), QDir::cleanPath(program.filePath(installed))}));
        qputenv("TAGLOOM_PLUGIN_DIR", "/opt/elsewhere");
        QCOMPARE(editor::previewPluginCandidates(), QStringList{QStringLiteral("/opt/elsewhere/") + name});
    }

    // The program itself, as a user starts it on an X server: no WebEngine and no GL driver.
    void theProgramStartsWithoutWebEngine()
    {
        testsupport::PrivateXServer x;
        if (x.display().isEmpty())
            QSKIP("needs Xvfb");
        AppFixture f;
        f.copyWordLists();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAGLOOM_APPDIR"), f.dir());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TAGLOOM_BINARY_DIR "/tagloom"), {});
        QVERIFY(program.waitForStarted());
        const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
        const auto libraries = [&] {
            QFile file(maps);
            return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
        };
        // Once the X platform is loaded the frame is being built; give it time to show.
        QTRY_VERIFY_WITH_TIMEOUT(libraries().contains(QLatin1String("libqxcb")), 20000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        const QString loaded = libraries();
        QVERIFY(loaded.contains(QLatin1String("libQt6Widgets")));
        QVERIFY(!loaded.contains(QLatin1String("libQt6WebEngine")));
        QVERIFY(!loaded.contains(QLatin1String("libLLVM")));
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
    }

    void startUpLoadsNoBrowser()
    {
        if (!inFreshProcess())
            return;
        AppFixture f;
        app::Main *m = f.start();
        QTest::qWait(100);
        QVERIFY(m->isVisible());
        const QStringList libraries = mappedLibraries();
        QVERIFY2(!libraries.isEmpty(), "no /proc/self/maps");
        QVERIFY2(mapped(libraries, QStringLiteral("libQt6Widgets")), "the maps are not read right");
        QVERIFY2(!mapped(libraries, QStringLiteral("libQt6WebEngine")), qPrintable(libraries.join(' ')));
        QVERIFY2(!mapped(libraries, QStringLiteral("libtagloom_webpreview")), qPrintable(libraries.join(' ')));
        // No OpenGL at start: no share context, and no driver (Mesa's comes with libLLVM).
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!mapped(libraries, QStringLiteral("libLLVM")));
        QVERIFY(!m->findChild<QWidget *>(QStringLiteral("WebBrowser1View")));
    }

    void firstPreviewLoadsTheBrowserAndShowsThePage()
    {
        if (!inFreshProcess())
            return;
        AppFixture f;
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        f.setEditor(QStringLiteral("<HTML><HEAD><TITLE>見本</TITLE></HEAD><BODY><P>テスト Hello</P>"
                                   "<DIV style=\"width:200px;height:100px;background:#f00\"></DIV></BODY></HTML>"));
        b->SSTab1->setCurrentIndex(1);
        const QStringList libraries = mappedLibraries();
        QVERIFY2(mapped(libraries, QStringLiteral("libtagloom_webpreview")), qPrintable(libraries.join(' ')));
        QVERIFY(mapped(libraries, QStringLiteral("libQt6WebEngineCore")));
        QVERIFY(QOpenGLContext::globalShareContext());
        QWidget *view = b->findChild<QWidget *>(QStringLiteral("WebBrowser1View"));
        QVERIFY(view);
        QCOMPARE(b->preview()->view(), view);
        QVERIFY(view->inherits("QWebEngineView"));
        QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("見本"), 20000);
        QVERIFY(view->isVisible());
        // What the user sees: the block drawn by the page. The offscreen platform draws no
        // WebEngine page at all, so this needs the X server.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QTRY_VERIFY_WITH_TIMEOUT(hasRedBlock(view->grab().toImage(), 200, 100), 20000);
        QVERIFY(f.messages.isEmpty());
    }

    void missingPluginIsReportedOnceAndThePreviewStaysEmpty()
    {
        if (!inFreshProcess())
            return;
        const QByteArray old = qgetenv("TAGLOOM_PLUGIN_DIR");
        qputenv("TAGLOOM_PLUGIN_DIR", QFile::encodeName(QDir::tempPath() + QStringLiteral("/no-such-tagloom-folder")));
        AppFixture f;
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        f.setEditor(QStringLiteral("<P>x</P>"));
        b->SSTab1->setCurrentIndex(1);
        qputenv("TAGLOOM_PLUGIN_DIR", old);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
        QVERIFY2(f.messages.constFirst().request.text.contains(QStringLiteral("no-such-tagloom-folder")),
                 qPrintable(f.messages.constFirst().request.text));
        QVERIFY(!b->preview()->view());
        QVERIFY(!mapped(mappedLibraries(), QStringLiteral("libQt6WebEngine")));
        // The file is still written, for the system's browser.
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("<P>x</P>\r\n"));
        // Going back and forth does not ask again.
        b->SSTab1->setCurrentIndex(0);
        qputenv("TAGLOOM_PLUGIN_DIR", QFile::encodeName(QDir::tempPath() + QStringLiteral("/no-such-tagloom-folder")));
        b->SSTab1->setCurrentIndex(1);
        qputenv("TAGLOOM_PLUGIN_DIR", old);
        QCOMPARE(f.messages.size(), 1);
    }
};

TAGLOOM_TEST(LazyBrowserTest)
#include "tst_lazybrowser.moc"
