// Cost of keeping a crash copy of a 5 MB document: one write of the recovery file (UTF-8 text
// with its header, temporary file, flush, rename), median of 7 after one untimed write. The
// write runs from a timer a few seconds after typing stops, never inside a keystroke; the
// keystroke figures with the copy kept are those of bench_typing.
#include "documents/document.h"
#include "documents/recovery.h"
#include "platform/textbox.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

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
    return 0;
}
