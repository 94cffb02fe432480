// Find and replace on a 5 MB document with 100,000 occurrences of a 3-character word: the
// time and memory growth of Replace All, and the time of each Find next press from the top of
// the document to its last occurrence, in the running frame with its undo history.
#include "app/mainwindow.h"
#include "platform/actions.h"
#include "platform/codec.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "tools/finder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kOccurrences = 100000;

double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One occurrence a line, the rest of the line Japanese and ASCII text that holds no other.
QString makeDocument()
{
    const QString line = QStringLiteral("<P>abc 日本語の文章です。 lorem ipsum dolor sit amet</P>\r\n");
    QString text;
    text.reserve(line.size() * kOccurrences);
    for (int i = 0; i < kOccurrences; ++i)
        text += line;
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir appDir;
    qputenv("TAGLOOM_APPDIR", appDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    platform::Seams seams = platform::seams();
    int messages = 0;
    seams.messageBox = [&messages](QWidget *, const platform::MessageRequest &) {
        ++messages;
        return platform::MsgResult::Ok;
    };
    const platform::SeamsGuard quiet(seams);

    app::Main frame;
    frame.Load(QString());
    frame.show();
    QCoreApplication::processEvents();
    platform::TextBox *editor = frame.editor();
    if (!editor) {
        std::printf("no editor\n");
        return 1;
    }
    const QString document = makeDocument();
    std::printf("document: %d characters, %.1f MB in the code page, %d occurrences of \"abc\"\n",
                int(document.size()), double(platform::toAnsi(document).size()) / 1e6, kOccurrences);
    editor->setText(document);
    // The history's first step takes in the whole text; paid here, untimed.
    editor->setSelStart(0);
    editor->replaceSelection(QStringLiteral("x"));
    editor->setSelStart(0);
    editor->setSelLength(1);
    editor->replaceSelection(QString());
    QCoreApplication::processEvents();

    frame.actions().action(platform::names::kFind)->trigger();
    auto *finder = frame.findChild<tools::Finder *>(platform::names::kFinder);
    if (!finder) {
        std::printf("no find window\n");
        return 1;
    }
    finder->Text1->setText(QStringLiteral("abc"));
    finder->Text2->setText(QStringLiteral("xyz"));

    // Replace all from the top.
    editor->setSelStart(0);
    QCoreApplication::processEvents();
    const double rssBefore = statusMb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    finder->Command4->click();
    QCoreApplication::processEvents();
    const double replaceMs = double(clock.nsecsElapsed()) / 1e6;
    const double rssAfter = statusMb("VmRSS:");
    const double hwm = statusMb("VmHWM:");
    // What stays in use: the allocator keeps freed heap memory until asked to give it back.
    ::malloc_trim(0);
    const double rssTrimmed = statusMb("VmRSS:");
    const QString replaced = editor->text();
    const bool correct = replaced.count(QStringLiteral("xyz")) == kOccurrences && !replaced.contains(QStringLiteral("abc"));
    std::printf("replace all: %.0f ms (target < 1000 ms), %d end message, result %s\n", replaceMs, messages,
                correct ? "correct" : "WRONG");
    std::printf("  RSS before %.1f MB, after %.1f MB: growth %+.1f MB (target < 50 MB); peak of the process %.1f MB\n",
                rssBefore, rssAfter, rssAfter - rssBefore, hwm);
    std::printf("  RSS with freed memory given back: %.1f MB, growth %+.1f MB\n", rssTrimmed, rssTrimmed - rssBefore);

    // The same change made straight on the editor, for comparison: what the document and its
    // history take for a change of this size, without the find window.
    editor->setText(document);
    editor->setSelStart(0);
    editor->replaceSelection(QStringLiteral("x"));
    editor->setSelStart(0);
    editor->setSelLength(1);
    editor->replaceSelection(QString());
    QCoreApplication::processEvents();
    {
        QString target = document;
        target.replace(QStringLiteral("abc"), QStringLiteral("xyz"));
        const int first = int(document.indexOf(QStringLiteral("abc")));
        const int end = int(document.lastIndexOf(QStringLiteral("abc"))) + 3;
        const QString middle = target.mid(first, end - first);
        target.clear();
        QCoreApplication::processEvents();
        const double before = statusMb("VmRSS:");
        clock.restart();
        editor->setSelStart(first);
        editor->setSelLength(end - first);
        editor->replaceSelection(middle);
        QCoreApplication::processEvents();
        std::printf("  the same change made directly on the editor: %.0f ms, RSS growth %+.1f MB\n",
                    double(clock.nsecsElapsed()) / 1e6, statusMb("VmRSS:") - before);
    }

    // Find next, one press at a time, through every occurrence.
    editor->setText(document);
    finder->Check1->setChecked(true);
    QCoreApplication::processEvents();
    std::vector<double> presses;
    presses.reserve(kOccurrences);
    double slowestClick = 0;
    int lastStart = -1;
    for (int i = 0; i < kOccurrences; ++i) {
        clock.restart();
        finder->Command1->click();
        slowestClick = std::max(slowestClick, double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        presses.push_back(double(clock.nsecsElapsed()) / 1e6);
        lastStart = editor->selStart();
    }
    std::vector<int> order(presses.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return presses[size_t(a)] > presses[size_t(b)]; });
    std::printf("  slowest presses:");
    for (size_t i = 0; i < 5 && i < order.size(); ++i)
        std::printf(" #%d %.2f ms", order[i] + 1, presses[size_t(order[i])]);
    std::printf("\n");
    std::vector<double> sorted = presses;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double ms : presses)
        total += ms;
    std::printf("find next: %d presses, first %.2f ms, mean %.3f ms, median %.3f ms, "
                "99th percentile %.3f ms, slowest %.2f ms (target < 5 ms a press)\n",
                int(presses.size()), presses.front(), total / double(presses.size()), sorted[sorted.size() / 2],
                sorted[sorted.size() * 99 / 100], sorted.back());
    std::printf("  slowest press without the event processing after it: %.2f ms\n", slowestClick);
    std::printf("  last selection starts at %d (the last occurrence: %d)\n", lastStart,
                int(document.lastIndexOf(QStringLiteral("abc"))));
    return 0;
}
