#include "testmain.h"

#include "platform/actions.h"
#include "platform/textbox.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {
namespace {
struct Registered {
    const char *name;
    std::function<QObject *()> make;
    bool helper;
};

std::vector<Registered> &registry()
{
    static std::vector<Registered> tests;
    return tests;
}
} // namespace

int registerTest(const char *name, std::function<QObject *()> make, bool helper)
{
    registry().push_back({name, std::move(make), helper});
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
    // Nothing a test does reaches the user's own state and cache folders. A test's own child
    // process keeps its parent's: it may be killed, and would leave its folder behind.
    std::optional<QTemporaryDir> xdg;
    if (qEnvironmentVariableIsEmpty("TAGLOOM_TEST_XDG")) {
        xdg.emplace();
        qputenv("TAGLOOM_TEST_XDG", xdg->path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", QDir(xdg->path()).filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", QDir(xdg->path()).filePath(QStringLiteral("cache")).toLocal8Bit());
    }
    // TAGLOOM_TEST_CLASS=Name runs one class; the rest of the arguments go to QtTest.
    const QByteArray only = qgetenv("TAGLOOM_TEST_CLASS");
    int failed = 0;
    bool ran = false;
    for (auto &[name, make, helper] : testsupport::registry()) {
        if (only.isEmpty() ? helper : only != name)
            continue;
        ran = true;
        QObject *test = make();
        failed += QTest::qExec(test, argc, argv);
        delete test;
    }
    // A name that matches nothing (a class renamed, a test entry left over) must not pass.
    if (!ran) {
        std::fprintf(stderr, "no test class named %s in this executable\n", only.constData());
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
