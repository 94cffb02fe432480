// Cost of showing kept bytes in the editor: a 50 MB CP932 document loaded through the document
// library, once clean and once with a stray byte on every tenth line (the marks are attached),
// then 200 keystrokes typed into a marked line in the middle, each followed by one round of
// event processing; load time and the median and maximum time per keystroke.
#include "documents/tl.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype kBytes = 50 * 1024 * 1024;
constexpr int kKeystrokes = 200;

QByteArray document(bool strays)
{
    const QByteArray line = platform::toAnsi(QStringLiteral("<P>日本語の文章です。ひらがなとカタカナ、ｶﾀｶﾅも混ざります。</P>\r\n"));
    QByteArray bytes;
    bytes.reserve(kBytes + line.size() * 2);
    for (int i = 0; bytes.size() < kBytes; ++i) {
        if (strays && i % 10 == 5)
            bytes += "<P>\x80\xfd</P>\r\n";
        bytes += line;
    }
    return bytes;
}

struct Run {
    double loadMs = 0, medianKeyMs = 0, maxKeyMs = 0;
    qsizetype undecoded = 0;
    bool ok = false;
};

Run run(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();

    Run r;
    platform::TextBox editor;
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    platform::DecodeReport report;
    TL::OpenMyFiles(nullptr, &editor, path, &report);
    QCoreApplication::processEvents();
    r.loadMs = double(clock.nsecsElapsed()) / 1e6;
    r.undecoded = report.undecodedBytes;

    // Into the marked line nearest the middle (for the clean document, the same line).
    const QTextBlock middle = testsupport::doc(editor)->findBlockByNumber(testsupport::doc(editor)->blockCount() / 2 / 11 * 11 + 5);
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    testsupport::view(editor)->setTextCursor(cursor);
    testsupport::view(editor)->ensureCursorVisible();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (int i = 0; i < kKeystrokes; ++i) {
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&editor, &press);
        QCoreApplication::sendEvent(&editor, &release);
        QCoreApplication::processEvents();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    r.medianKeyMs = ms[ms.size() / 2];
    r.maxKeyMs = ms.back();
    r.ok = testsupport::view(editor)->textCursor().block().text().endsWith(QString(kKeystrokes, u'a'));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));

    std::printf("a %.0f MB CP932 document, %d keystrokes into one line in its middle\n", double(kBytes) / 1048576.0,
                kKeystrokes);
    std::printf("  %-32s %10s %12s %12s %12s\n", "", "load", "median key", "max key", "kept bytes");
    for (const bool strays : {false, true}) {
        const Run r = run(path, document(strays));
        std::printf("  %-32s %7.0f ms %9.2f ms %9.2f ms %12lld  %s\n",
                    strays ? "stray bytes every tenth line" : "clean", r.loadMs, r.medianKeyMs, r.maxKeyMs,
                    static_cast<long long>(r.undecoded), r.ok ? "OK" : "MISMATCH");
    }
    return 0;
}
