// Start-up time and peak memory of the program, from process start until the frame is shown
// and the event loop has gone idle; median of 10 runs, without a document, with a 10 MB CP932
// document on the command line, and with set.ini files the program cannot use.
#include "app/mainwindow.h"
#include "platform/codec.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

int runChild(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    QStringList args = QApplication::arguments().mid(2);
    Main frame;
    frame.Load(args.join(QLatin1Char(' ')));
    frame.show();
    QTimer::singleShot(0, &app, [&app] {
        QCoreApplication::processEvents();
        std::printf("idle\n");
        std::fflush(stdout);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("maxrss %ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}

struct Run {
    double ms = 0;
    long maxRssKb = 0;
    bool ok = false; // the child reached idle and exited normally
};

// One start in the application directory appDir.
Run runOnce(const QString &self, const QStringList &args, const QString &appDir)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAGLOOM_APPDIR"), appDir);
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
    const qsizetype at = out.indexOf("maxrss ");
    if (at >= 0)
        run.maxRssKb = out.mid(at + 7).trimmed().toLong();
    return run;
}

// ini, when not null, is written as set.ini before every run: the program may rewrite it.
void report(const char *label, const QString &self, const QStringList &args, const QString &appDir,
            const QByteArray &ini = QByteArray())
{
    const auto prepare = [&] {
        if (ini.isNull())
            return;
        QFile file(QDir(appDir).filePath(QStringLiteral("set.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write(ini);
    };
    std::vector<double> times;
    long peak = 0;
    prepare();
    runOnce(self, args, appDir); // warm the file cache
    for (int i = 0; i < 10; ++i) {
        prepare();
        const Run r = runOnce(self, args, appDir);
        if (!r.ok) {
            std::printf("%-26s the run failed\n", label);
            return;
        }
        times.push_back(r.ms);
        peak = std::max(peak, r.maxRssKb);
    }
    std::sort(times.begin(), times.end());
    const double median = (times[4] + times[5]) / 2;
    std::printf("%-26s median %8.1f ms   min %8.1f ms   max %8.1f ms   peak RSS %7.1f MB\n", label, median,
                times.front(), times.back(), double(peak) / 1024.0);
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
    return 0;
}
