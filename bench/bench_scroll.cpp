// Scrolling a 50 MB document (HTML with Japanese text, CP932) page by page from the top to the
// bottom, each page drawn before the next, with the markup coloured and without: the time of
// every page, and how many lines ended up holding colours.
#include "app/mainwindow.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "measure.h"
#include "textboxprobe.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

// The second field of statm is the resident set in pages, and it is multiplied by 4096, so the
// figure holds for 4 KiB pages: 25600 pages give 100 MB. A file that cannot be opened, or has too
// few fields, gives 0.
double rssNowMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// Cycles through the four templates, putting the counter in place of every %1. Size is counted in
// converted bytes, not characters, and checked before each piece is added, so the result passes
// the target by less than one piece; the extra 256 bytes reserved take that overrun without a
// reallocation.
QByteArray makeDocument(qsizetype targetBytes)
{
    const QString lines[] = {
        QStringLiteral("<tr><td class=\"c%1\">日本語の文章です。</td><td align=right>%1 &amp; 円</td></tr>\r\n"),
        QStringLiteral("<!-- 注釈 %1\r\n    二行目の注釈 -->\r\n"),
        QStringLiteral("<p style=\"color:#333\">ひらがなとカタカナ、ｶﾀｶﾅも混ざります。<a href=\"p%1.html\">次へ</a></p>\r\n"),
        QStringLiteral("<script>var n%1 = 'x'; if (n%1 > 2) { f(n%1); } // 注</script>\r\n"),
    };
    QByteArray out;
    out.reserve(targetBytes + 256);
    for (int i = 0; out.size() < targetBytes; ++i)
        out += platform::toAnsi(lines[i % std::size(lines)].arg(i));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is being built, so it must stay ahead
    // of it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    const platform::SeamsGuard quietMessages(bench::messagesToStderr());
    // An argument that is not a number becomes 0; the document is then empty, the write below
    // returns 0 and the run ends with 1.
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    // "on", "off" or both, one after the other.
    const QByteArray modes = argc > 2 ? QByteArray(argv[2]) : QByteArray("off,on");

    QTemporaryDir dir;
    qputenv("TAGLOOM_APPDIR", dir.path().toLocal8Bit());
    const QString path = dir.filePath(QStringLiteral("large.html"));
    {
        // The block closes the file, and so flushes it, before the frame loads it. Megabytes are
        // decimal here: 50 means 50,000,000 bytes.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeDocument(megabytes * 1000 * 1000)) <= 0)
            return 1;
    }

    app::Main frame;
    frame.resize(1000, 800);
    frame.Load(path);
    frame.show();
    waitUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, 10000);
    // A large file goes in after the frame is shown.
    waitUntil([&] { return frame.isStarted(); }, 120000);
    QCoreApplication::processEvents();
    platform::TextBox *editor = frame.editor();
    if (!editor)
        return 1;
    // The document window as large as the frame lets it be, as one reads a long file.
    for (QWidget *w = editor; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            sub->showMaximized();
            break;
        }
    QCoreApplication::processEvents();
    const double rssLoaded = rssNowMb();
    QPlainTextEdit *view = testsupport::view(*editor);
    QScrollBar *bar = view->verticalScrollBar();
    std::printf("\n== %lld MB, %d lines, %d lines a page (viewport %dx%d)\n", static_cast<long long>(megabytes),
                editor->lineCount(), bar->pageStep(), view->viewport()->width(), view->viewport()->height());
    std::printf("  %-22s %9s %9s %9s %9s %8s   %s\n", "page down", "median", "p99", "max", "total", "coloured",
                "target");
    // Both modes run in the same frame, so the second starts with whatever memory the first has
    // left. Any word other than "on" counts as off.
    for (const QByteArray &mode : modes.split(',')) {
        const bool colours = mode == "on";
        // Switching the colours and drawing the top page happen before the clocks start, so
        // neither counts as a page.
        frame.setHighlighting(colours);
        bar->setValue(0);
        QCoreApplication::processEvents();
        std::vector<double> pageMs;
        QElapsedTimer step, total;
        total.start();
        // The scroll bar stops at its maximum, which ends the loop; the last step may therefore
        // move less than a full page.
        while (bar->value() < bar->maximum()) {
            step.start();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            // repaint() draws at once, where update() would only queue the drawing and could merge
            // pages; the events handled next still belong to this page's time.
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            pageMs.push_back(double(step.nsecsElapsed()) / 1e6);
        }
        const Stats s = stats(pageMs);
        std::printf("  %-22s %7.3f ms %7.3f ms %7.3f ms %7.1f s %8d   %s\n",
                    colours ? "highlighting on" : "highlighting off", s.median, s.p99, s.max,
                    double(total.nsecsElapsed()) / 1e9, editor->colouredRowCount(),
                    colours ? "slowest page < 16 ms" : "");
        std::printf("  RSS after loading %.1f MB, at the bottom %.1f MB\n", rssLoaded, rssNowMb());
        int slow = 0;
        QByteArray which;
        // Every slow page is counted, but only the first eight are listed by index, where 0 is the
        // first page down.
        for (size_t i = 0; i < pageMs.size(); ++i)
            if (pageMs[i] >= 16) {
                if (++slow <= 8)
                    which += QByteArray::number(qulonglong(i)) + ' ';
            }
        std::printf("  pages of 16 ms or more: %d of %zu (%s)\n", slow, pageMs.size(), which.constData());
        std::fflush(stdout);
    }
    // This peak covers the whole process, including building the test document and loading it, not
    // just the scrolling.
    std::printf("  peak RSS of the process (VmHWM)   %.1f MB\n", peakRssMb());
    return 0;
}
