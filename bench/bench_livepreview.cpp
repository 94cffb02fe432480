// The page beside the source: time from the last keystroke to the new page, for a 10 KB and a
// 1 MB Japanese HTML document in CP932. Each run types one letter at the end of the document
// and waits for the render it brings: "loaded" is the page's loadFinished with its scroll
// position back, "read back" is the typed text seen in the page through a script (the page
// is drawn by then). Also the longest turn of the GUI event loop from the keystroke until the
// page was read back: what typing would have waited at worst.
#include "app/mainwindow.h"
#include "editor/browse.h"
#include "editor/livepreview.h"
#include "editor/preview.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "measure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

constexpr int kRuns = 9;

QWebEngineView *splitView(app::Main &frame)
{
    editor::Browse *b = frame.browse();
    return b && b->livePreview() ? qobject_cast<QWebEngineView *>(b->livePreview()->preview()->view()) : nullptr;
}

// The last characters of the page's text; empty when the page did not answer in time.
QString pageEnd(QWebEngineView *view)
{
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    view->page()->runJavaScript(QStringLiteral("document.body ? document.body.textContent.slice(-16) : ''"),
                                [result](const QVariant &v) { *result = {true, v.toString()}; });
    waitUntil([&] { return result->first; }, 30000);
    return result->second;
}

bool measure(const char *label, qsizetype bytes, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("page-%1.htm").arg(bytes));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(platform::toAnsi(QStringLiteral("<HTML><BODY>\r\n") + japaneseHtml(bytes) + QStringLiteral("<P>")));
    }
    app::Main frame;
    frame.Load(path);
    frame.show();
    waitUntil([&] { return frame.isVisible(); }, 10000);
    // A large file goes in after the frame is shown.
    waitUntil([&] { return frame.isStarted(); }, 60000);
    platform::TextBox *editor = frame.editor();
    editor::Browse *b = frame.browse();
    if (!editor || !b || !b->livePreview())
        return false;
    waitUntil([&] { return splitView(frame) && splitView(frame)->url().isLocalFile() && !b->livePreview()->isRendering(); },
              60000);
    QWebEngineView *view = splitView(frame);
    if (!view)
        return false;
    editor->setFocus(Qt::OtherFocusReason);
    editor->setSelStart(editor->textLength());

    // A timer at every turn of the event loop measures how long the loop was held.
    QElapsedTimer sinceTurn;
    double longestTurn = 0;
    bool watching = false;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (watching)
            longestTurn = std::max(longestTurn, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.start();
    });
    turns.start();

    std::vector<double> loaded, readBack, held;
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        const QChar letter(u'a' + run);
        bool done = false;
        double loadedMs = 0;
        QElapsedTimer clock;
        const auto connection = QObject::connect(b->livePreview(), &editor::LivePreview::rendered, [&](bool) {
            loadedMs = double(clock.nsecsElapsed()) / 1e6;
            done = true;
        });
        longestTurn = 0;
        sinceTurn.start();
        watching = true;
        typeKey(editor, Qt::Key_A + run, QString(letter));
        clock.start();
        const bool rendered = waitUntil([&] { return done; }, 60000);
        const QString end = rendered ? pageEnd(view) : QString();
        const double readMs = double(clock.nsecsElapsed()) / 1e6;
        watching = false;
        QObject::disconnect(connection);
        if (!rendered || !end.trimmed().endsWith(letter)) {
            ok = false;
            break;
        }
        loaded.push_back(loadedMs);
        readBack.push_back(readMs);
        held.push_back(longestTurn);
        // The next keystroke comes once this render is over and the page has been idle a moment.
        waitUntil([] { return false; }, 100);
    }
    const Stats l = stats(loaded), r = stats(readBack), h = stats(held);
    std::printf("  %-6s  loaded median %7.1f ms (max %7.1f)   read back median %7.1f ms (max %7.1f)   "
                "longest GUI turn median %6.1f ms (max %6.1f)   %s\n",
                label, l.median, l.max, r.median, r.max, h.median, h.max, ok ? "OK" : "MISMATCH");
    std::fflush(stdout);
    frame.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!bench::setUpProcess(dir))
        return 1;
    // The browser plugin of this build.
    if (qEnvironmentVariableIsEmpty("TAGLOOM_PLUGIN_DIR"))
        qputenv("TAGLOOM_PLUGIN_DIR", TAGLOOM_BINARY_DIR);
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    platform::Seams seams = bench::messagesToStderr();
    // The typed letters are not saved at the end of a run.
    seams.messageBox = [](QWidget *, const platform::MessageRequest &) { return platform::MsgResult::No; };
    const platform::SeamsGuard guard(seams);
    QDir::setCurrent(dir.path());
    {
        QFile ini(dir.filePath(QStringLiteral("set.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[Option]\r\nSplitPreview=1\r\n");
    }
    std::printf("live preview: one keystroke at the end of the document to the new page (%d runs each, text rests "
                "%d ms first; platform %s)\n",
                kRuns, editor::LivePreview::kRestMs,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    bool ok = measure("10 KB", 10 * 1024, dir.path());
    ok = measure("1 MB", 1024 * 1024, dir.path()) && ok;
    editor::deletePreviewFile();
    return ok ? 0 : 1;
}
