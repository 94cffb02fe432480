// Cost of keeping a crash copy of a 5 MB document: one write of the recovery file (UTF-8 text
// with its header, temporary file, flush, rename), median of 7 after one untimed write. The
// write runs from a timer a few seconds after typing stops, never inside a keystroke; the
// keystroke figures with the copy kept are those of bench_typing.
// Then the journal's own timers, with the program's waits: how long after the last keystroke
// of a burst the copy comes, and how long after the first keystroke when typing goes on with a
// key every 200 ms and no pause.
#include "documents/document.h"
#include "documents/recovery.h"
#include "platform/textbox.h"
#include "measure.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A fresh journal over a small document; its copy's path, or empty when it could not start.
struct SmallDocument {
    QTemporaryDir dir;
    platform::TextBox editor;
    documents::Document document;
    std::unique_ptr<documents::RecoveryJournal> journal;

    bool start()
    {
        editor.setText(QStringLiteral("<P>短い文書</P>\r\n"));
        document.attachEditor(&editor);
        journal = std::make_unique<documents::RecoveryJournal>(document, dir.path());
        return journal->start();
    }
    void typeKey() { bench::typeKey(testsupport::view(editor), Qt::Key_A, QStringLiteral("a")); }
    bool written() const { return QFile::exists(journal->filePath()); }
};

// From the last keystroke of a burst of 20 to the copy; -1 when none came.
double afterPause()
{
    SmallDocument doc;
    if (!doc.start())
        return -1;
    testsupport::view(doc.editor)->setFocus();
    for (int i = 0; i < 20; ++i)
        doc.typeKey();
    QElapsedTimer clock;
    clock.start();
    if (!bench::waitUntil([&] { return doc.written(); }, 20000))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// From the first keystroke of steady typing (a key every 200 ms) to the copy; -1 when none came.
double whileTyping(int *keys)
{
    SmallDocument doc;
    if (!doc.start())
        return -1;
    QElapsedTimer clock;
    clock.start();
    *keys = 0;
    while (!doc.written() && clock.elapsed() < 20000) {
        doc.typeKey();
        ++*keys;
        bench::waitUntil([&] { return doc.written(); }, 200);
    }
    return doc.written() ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString line = QStringLiteral("<P>日本語の段落と some ASCII text, 漢字かなカナ。</P>\r\n");
    const QString text = line.repeated(5 * 1024 * 1024 / (line.size() * 2));

    platform::TextBox editor;
    documents::Document document;
    document.attachEditor(&editor);
    documents::RecoveryJournal journal(document, dir.path());
    if (!journal.start()) {
        std::printf("recovery: could not take the lock\n");
        return 1;
    }
    editor.setText(text);
    editor.setModified(true);
    journal.writeNow();

    constexpr int kRuns = 7;
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < kRuns; ++i) {
        clock.start();
        journal.writeNow();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("recovery copy of a %.1f MB document (%lld characters): median %.1f ms, min %.1f, max %.1f; file %.1f MB\n",
                double(text.size()) * 2 / (1024 * 1024), (long long)text.size(), ms[kRuns / 2], ms.front(), ms.back(),
                double(QFileInfo(journal.filePath()).size()) / (1024 * 1024));
    journal.finish();

    const double pause = afterPause();
    int keys = 0;
    const double typing = whileTyping(&keys);
    if (pause < 0 || typing < 0) {
        std::printf("recovery timers: no copy was written\n");
        return 1;
    }
    std::printf("recovery copy after typing stops: %.0f ms after the last keystroke (quiet time %d ms)\n", pause,
                documents::RecoveryJournal::kQuietMs);
    std::printf("recovery copy while typing goes on: %.0f ms after the first keystroke, %d keys (longest wait %d ms)\n",
                typing, keys, documents::RecoveryJournal::kMaxWaitMs);
    return 0;
}
