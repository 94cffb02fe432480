// Start-up time and peak memory (VmHWM) of the program, from process start until the frame is
// shown and the event loop has gone idle; median of 10 runs, without a document, with a 10 MB
// CP932 document on the command line, and with set.ini files the program cannot use. Then the
// same without a document on an X server of its own (Xvfb), where the OpenGL driver is real, and
// the first preview there: until the page has loaded, and the memory it brings.
#include "app/mainwindow.h"
#include "editor/browse.h"
#include "editor/preview.h"
#include "platform/codec.h"
#include "privatexserver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Peak resident memory of this process so far, in kB.
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void say(const char *what, long value)
{
    std::printf("%s %ld\n", what, value);
    std::fflush(stdout);
}

// --child [--preview] [document]
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    QStringList args = QApplication::arguments().mid(2);
    const bool preview = !args.isEmpty() && args.constFirst() == QLatin1String("--preview");
    if (preview)
        args.removeFirst();
    app::Main frame;
    frame.Load(args.join(QLatin1Char(' ')));
    frame.show();
    QTimer::singleShot(0, &app, [&] {
        // A large file goes in after the frame is shown: idle means it is in.
        while (!frame.isStarted())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        std::printf("idle\n");
        say("maxrss", peakRssKb());
        if (!preview) {
            app.quit();
            return;
        }
        QElapsedTimer clock;
        clock.start();
        editor::Browse *b = frame.browse();
        b->SSTab1->setCurrentIndex(1);
        QWidget *view = b->preview()->view();
        if (!view) {
            app.exit(1);
            return;
        }
        QObject::connect(view, SIGNAL(loadFinished(bool)), &app, SLOT(quit()));
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [clock] {
            say("preview_us", long(clock.nsecsElapsed() / 1000));
            say("preview_maxrss", peakRssKb());
        });
    });
    return app.exec();
}

struct Run {
    double ms = 0;
    long maxRssKb = 0;
    double previewMs = 0;
    long previewRssKb = 0;
    bool ok = false; // the child reached idle and exited normally
};

long valueOf(const QByteArray &out, const QByteArray &name)
{
    const qsizetype at = out.indexOf('\n' + name + ' ');
    return at < 0 ? 0 : out.mid(at + name.size() + 2).split('\n').value(0).trimmed().toLong();
}

// One start in the application directory appDir; display, when not empty, is the X server.
Run runOnce(const QString &self, const QStringList &args, const QString &appDir, const QString &display = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAGLOOM_APPDIR"), appDir);
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(self, QStringList{QStringLiteral("--child")} + args);
    Run run;
    QByteArray out;
    while (!out.contains("idle\n") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.ok = out.contains("idle\n");
    child.waitForFinished(60000);
    run.ok = run.ok && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    out += child.readAllStandardOutput();
    run.maxRssKb = valueOf(out, "maxrss");
    run.previewMs = double(valueOf(out, "preview_us")) / 1000.0;
    run.previewRssKb = valueOf(out, "preview_maxrss");
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ini, when not null, is written as set.ini before every run: the program may rewrite it.
void report(const char *label, const QString &self, const QStringList &args, const QString &appDir,
            const QByteArray &ini = QByteArray(), const QString &display = QString())
{
    const auto prepare = [&] {
        if (ini.isNull())
            return;
        QFile file(QDir(appDir).filePath(QStringLiteral("set.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write(ini);
    };
    std::vector<double> times, rss, previewTimes, previewRss;
    prepare();
    runOnce(self, args, appDir, display); // warm the file cache
    for (int i = 0; i < 10; ++i) {
        prepare();
        const Run r = runOnce(self, args, appDir, display);
        if (!r.ok) {
            std::printf("%-26s the run failed\n", label);
            return;
        }
        times.push_back(r.ms);
        rss.push_back(double(r.maxRssKb));
        previewTimes.push_back(r.previewMs);
        previewRss.push_back(double(r.previewRssKb));
    }
    std::printf("%-26s median %8.1f ms   min %8.1f ms   max %8.1f ms   peak RSS median %7.1f MiB  max %7.1f MiB\n",
                label, median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), median(rss) / 1024.0,
                *std::max_element(rss.begin(), rss.end()) / 1024.0);
    if (args.value(0) == QLatin1String("--preview"))
        std::printf("%-26s first preview loaded after median %8.1f ms   peak RSS then median %7.1f MiB\n", "",
                    median(previewTimes), median(previewRss) / 1024.0);
}


} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("TAGLOOM_APPDIR", dir.path().toLocal8Bit());
    // The browser plugin of this build.
    if (qEnvironmentVariableIsEmpty("TAGLOOM_PLUGIN_DIR"))
        qputenv("TAGLOOM_PLUGIN_DIR", TAGLOOM_BINARY_DIR);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // A 10 MB document of Japanese HTML in CP932.
    const QString line = QStringLiteral("<P>日本語のテキスト、ｶﾀｶﾅ、～①と ASCII text %1</P>\r\n");
    QByteArray doc;
    for (int i = 0; doc.size() < 10 * 1024 * 1024; ++i)
        doc += platform::toAnsi(line.arg(i));
    const QString docPath = dir.filePath(QStringLiteral("big.html"));
    QFile file(docPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(doc) != doc.size())
        return 1;
    file.close();

    const QString self = QCoreApplication::applicationFilePath();
    std::printf("start-up until the frame is shown and the event loop is idle (10 runs, platform %s)\n",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    report("no document", self, {}, dir.path());
    report("10 MB CP932 document", self, {docPath}, dir.path());

    // set.ini files no read can use; each in an application directory of its own.
    QByteArray garbage;
    for (int i = 0; i < 200000; ++i)
        garbage.append(char((i * 7919 + 13) % 256));
    const QByteArray longLine = QByteArray("[Form_Section]\r\nToolLeft=") + QByteArray(1 << 20, '7') + "\r\n";
    QTemporaryDir garbageDir, longLineDir;
    report("set.ini of binary garbage", self, {}, garbageDir.path(), garbage);
    report("set.ini with a 1 MB line", self, {}, longLineDir.path(), longLine);

    testsupport::PrivateXServer x;
    if (x.display().isEmpty()) {
        std::printf("no Xvfb: no runs on xcb\n");
        return 0;
    }
    std::printf("on Xvfb (platform xcb, display %s)\n", qPrintable(x.display()));
    report("no document", self, {}, dir.path(), QByteArray(), x.display());
    report("no document, then preview", self, {QStringLiteral("--preview")}, dir.path(), QByteArray(), x.display());
    return 0;
}
