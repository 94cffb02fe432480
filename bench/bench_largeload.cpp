// A large document named on the command line, going in over several turns of the event loop:
// from process start to the frame shown (its first paint) and to the load finished, the longest
// the event loop waited between two turns while the file went in (a 0 ms timer as the probe),
// how long after an Esc the editor is back with the text there was, and the peak resident memory
// (VmHWM) at the end. The documents are bench/peers' (HTML with Japanese text in CP932, CR LF),
// 10 MB and 50 MB; median of 5 runs, each in a child process with an application folder of its
// own, on a private X server when Xvfb is there (offscreen otherwise).
#include "app/mainwindow.h"
#include "documents/document.h"
#include "measure.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "privatexserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// CLOCK_MONOTONIC in ms: the same clock in the parent and its children.
double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void say(const char *what, double value)
{
    std::printf("%s %.3f\n", what, value);
    std::fflush(stdout);
}

// The first paint of the frame or anything in it.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *frame) : m_frame(frame) {}
    double at = -1;
    std::function<void()> then;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (at < 0 && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_frame) {
            at = nowMs();
            if (then)
                QTimer::singleShot(0, then);
        }
        return false;
    }

private:
    QWidget *m_frame;
};

// --child load|esc document
int runChild(int argc, char **argv)
{
#ifdef __GLIBC__
    // As the program's own main sets it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    const platform::SeamsGuard quietMessages(bench::messagesToStderr());
    const QStringList args = QApplication::arguments();
    const bool esc = args.value(2) == QLatin1String("esc");
    const QString path = args.value(3);

    app::Main frame;
    documents::Document &document = frame.document();
    FirstPaint paint(&frame);
    app.installEventFilter(&paint);

    // The event loop's turns while the file goes in: the longest wait between two.
    QTimer probe;
    probe.setInterval(0);
    double lastTurn = -1, longestGap = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = nowMs();
        if (lastTurn >= 0)
            longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });

    double escAt = -1;
    bool escSent = false;
    QObject::connect(&document, &documents::Document::loadProgress, [&](int percent) {
        if (percent < 0) {
            const double now = nowMs();
            probe.stop();
            if (lastTurn >= 0)
                longestGap = std::max(longestGap, now - lastTurn);
            if (esc) {
                say("back", now);
                say("stop_ms", now - escAt);
            } else {
                say("loaded", now);
            }
            say("gap_ms", longestGap);
            say("loaded_editor", frame.editor() ? 1 : 0);
            // One turn more for whatever the end of the load left to do, then the peak.
            QTimer::singleShot(0, &app, [&] {
                say("hwm_mb", bench::peakRssMb());
                std::printf("done\n");
                std::fflush(stdout);
                app.quit();
            });
            return;
        }
        // Esc as the user presses it, through the event loop, once a third is in.
        if (esc && !escSent && percent >= 33) {
            escSent = true;
            QTimer::singleShot(0, &app, [&] {
                escAt = nowMs();
                QCoreApplication::postEvent(&frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            });
        }
    });
    paint.then = [&] {
        say("shown", paint.at);
        if (document.isLoading()) {
            lastTurn = nowMs();
            probe.start();
        }
    };
    frame.Load(path);
    frame.show();
    return app.exec();
}

struct Run {
    double shownMs = 0, loadedMs = 0, gapMs = 0, stopMs = 0, hwmMb = 0;
    bool ok = false;
};

double valueOf(const QByteArray &out, const QByteArray &name)
{
    const qsizetype at = out.indexOf('\n' + name + ' ');
    return at < 0 ? -1 : out.mid(at + name.size() + 2).split('\n').value(0).trimmed().toDouble();
}

Run runOnce(const QString &self, const QString &mode, const QString &document, const QString &display)
{
    QTemporaryDir appDir;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAGLOOM_APPDIR"), appDir.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), appDir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), appDir.filePath(QStringLiteral("cache")));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    child.setProcessEnvironment(env);
    const double started = nowMs();
    child.start(self, {QStringLiteral("--child"), mode, document});
    QByteArray out = "\n";
    while (!out.contains("\ndone\n") && child.waitForReadyRead(120000))
        out += child.readAllStandardOutput();
    child.waitForFinished(60000);
    out += child.readAllStandardOutput();
    Run run;
    run.ok = out.contains("\ndone\n") && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
             && valueOf(out, "shown") > 0;
    run.shownMs = valueOf(out, "shown") - started;
    run.loadedMs = valueOf(out, "loaded") - started;
    run.gapMs = valueOf(out, "gap_ms");
    run.stopMs = valueOf(out, "stop_ms");
    run.hwmMb = valueOf(out, "hwm_mb");
    if (mode == QLatin1String("load"))
        run.ok = run.ok && valueOf(out, "loaded_editor") == 1;
    else
        run.ok = run.ok && run.stopMs >= 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// bench/peers' own generator, run from its source as the memory profile does.
bool makeDocument(const QString &path, qint64 bytes)
{
    const QString peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("peers"));
    const QString script = QStringLiteral(
        "import sys, types\n"
        "m = types.ModuleType('peers')\n"
        "m.__file__ = sys.argv[1]\n"
        "exec(compile(open(sys.argv[1], encoding='utf-8').read(), sys.argv[1], 'exec'), m.__dict__)\n"
        "m.make_document(sys.argv[2], int(sys.argv[3]))\n");
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, peers, path, QString::number(bytes)});
    return python.waitForFinished(300000) && python.exitCode() == 0 && QFileInfo(path).size() > bytes / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAGLOOM_PLUGIN_DIR"))
        qputenv("TAGLOOM_PLUGIN_DIR", TAGLOOM_BINARY_DIR);
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();

    testsupport::PrivateXServer x;
    QString display = x.display();
    if (display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::printf("no Xvfb: platform offscreen\n");
    } else {
        std::printf("platform xcb on a private Xvfb (display %s)\n", qPrintable(display));
    }

    constexpr int kRuns = 5;
    std::printf("\n%-8s %10s %10s %12s %10s %10s %11s %11s\n", "document", "bytes", "shown ms", "loaded ms",
                "gap ms", "stop ms", "HWM MB", "HWM (Esc)");
    for (const int mb : {10, 50}) {
        const QString path = dir.filePath(QStringLiteral("doc%1.html").arg(mb));
        if (!makeDocument(path, qint64(mb) * 1'000'000)) {
            std::printf("%2d MB: the document could not be made (python3 and bench/peers)\n", mb);
            return 1;
        }
        runOnce(self, QStringLiteral("load"), path, display); // the file cache warm
        std::vector<double> shown, loaded, gap, hwm, stop, hwmEsc;
        for (int i = 0; i < kRuns; ++i) {
            const Run r = runOnce(self, QStringLiteral("load"), path, display);
            const Run s = runOnce(self, QStringLiteral("esc"), path, display);
            if (!r.ok || !s.ok) {
                std::printf("%2d MB: run %d failed (%s)\n", mb, i + 1, !r.ok ? "load" : "Esc");
                return 1;
            }
            shown.push_back(r.shownMs);
            loaded.push_back(r.loadedMs);
            gap.push_back(r.gapMs);
            hwm.push_back(r.hwmMb);
            stop.push_back(s.stopMs);
            hwmEsc.push_back(s.hwmMb);
        }
        std::printf("%-8s %10lld %10.1f %12.1f %10.1f %10.1f %11.1f %11.1f\n", qPrintable(QStringLiteral("%1 MB").arg(mb)),
                    QFileInfo(path).size(), median(shown), median(loaded), median(gap), median(stop), median(hwm),
                    median(hwmEsc));
    }
    std::printf("\nmedians of %d runs; times from process start; gap: the longest wait between two turns of the\n"
                "event loop from the first paint to the end of a full load; stop: from the Esc\n"
                "key event posted, a third of the file in, to the text there was back in the editor;\n"
                "HWM: VmHWM at the end of a full load, and of a load stopped by Esc.\n",
                kRuns);
    return 0;
}
