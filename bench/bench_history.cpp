// Opening the recent-files dialog on a long history: 100,000 entries, and the same with one
// 20 MB line in the middle (such a line is skipped). Median of 5 openings each, and peak RSS.
#include "documents/recently.h"
#include "platform/seams.h"
#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

using bench::peakRssMb;

namespace {

// Builds a fresh dialog from the file in each round, so the time covers the constructor and the
// row count; the dialog is destroyed after the clock is read and its teardown is not timed.
void measure(const char *name, const QString &path)
{
    std::vector<double> ms;
    int rows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        documents::Recently dialog(path);
        rows = dialog.ListView1->topLevelItemCount();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With five sorted times the median is ms[2]; another number of rounds needs another index.
    std::printf("  %-34s median %8.1f ms  min %8.1f  max %8.1f  rows %d  peak RSS %.0f MB\n", name, ms[2], ms.front(),
                ms.back(), rows, peakRssMb());
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin on construction; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Seams quiet;
    // Answers at once, so no message box can wait for a click during a timed opening.
    quiet.messageBox = [](QWidget *, const platform::MessageRequest &) { return platform::MsgResult::Ok; };
    platform::SeamsGuard guard(quiet);
    QTemporaryDir dir;
    // Grows to about 5 MB and lives until main ends, so both peaks include it.
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "/home/user/site/page" + QByteArray::number(i) + ".html,2026/12/22 9:00:00\r\n";
    const QString plain = dir.filePath(QStringLiteral("History.dat"));
    {
        // The block's end closes the file and flushes its buffer before a dialog reads it.
        QFile f(plain);
        f.open(QIODevice::WriteOnly);
        f.write(lines);
    }
    const QString withLong = dir.filePath(QStringLiteral("Long.dat"));
    {
        QFile f(withLong);
        f.open(QIODevice::WriteOnly);
        f.write(lines.left(lines.size() / 2));
        f.write(QByteArray(20 * 1024 * 1024, 'x') + ",2026/12/22 9:00:00\r\n");
        f.write(lines.mid(lines.size() / 2));
    }
    std::printf("recent-files dialog, offscreen\n");
    // The peak belongs to the whole process and does not fall, so the smaller case runs first.
    measure("100,000 entries", plain);
    measure("100,000 entries and a 20 MB line", withLong);
    return 0;
}
