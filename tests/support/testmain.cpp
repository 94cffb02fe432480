#include "testmain.h"

#include "platform/actions.h"
#include "platform/textbox.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {
namespace {
std::vector<std::pair<const char *, std::function<QObject *()>>> &registry()
{
    static std::vector<std::pair<const char *, std::function<QObject *()>>> tests;
    return tests;
}
} // namespace

int registerTest(const char *name, std::function<QObject *()> make)
{
    registry().emplace_back(name, std::move(make));
    return int(registry().size());
}

} // namespace testsupport

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser plugin of this build, as the program finds it beside itself.
    if (qEnvironmentVariableIsEmpty("TAGLOOM_PLUGIN_DIR"))
        qputenv("TAGLOOM_PLUGIN_DIR", TAGLOOM_BINARY_DIR);
    QApplication app(argc, argv);
    // Every change of every text box is checked against its rows.
    platform::TextBox::setCheckingRows(true);
    // An action name the program does not know stops the test.
    platform::ActionCollection::setChecking(true);
    // Nothing a test does reaches the user's own state and cache folders.
    QTemporaryDir xdg;
    qputenv("XDG_STATE_HOME", QDir(xdg.path()).filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", QDir(xdg.path()).filePath(QStringLiteral("cache")).toLocal8Bit());
    // TAGLOOM_TEST_CLASS=Name runs one class; the rest of the arguments go to QtTest.
    const QByteArray only = qgetenv("TAGLOOM_TEST_CLASS");
    int failed = 0;
    for (auto &[name, make] : testsupport::registry()) {
        if (!only.isEmpty() && only != name)
            continue;
        QObject *test = make();
        failed += QTest::qExec(test, argc, argv);
        delete test;
    }
    return failed == 0 ? 0 : 1;
}
