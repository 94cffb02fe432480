// What the undo history's copy of a large document costs: the sample of bench/peers (HTML with
// Japanese text, CP932, CR LF; 50 MB unless a size in MB is given), put into a text box that is
// not shown, and the history attached as start-up does (the text first) or as File > Open does
// (the history first), with the text assigned whole or in pieces. Each way runs in a child process
// of its own: the heap in use (mallinfo2) before and after the history takes the text, the time
// that takes, a keystroke in the middle, Undo and Redo, and the peak RSS.
#include "editor/texthistory.h"
#include "platform/codec.h"
#include "platform/packedtext.h"
#include "platform/textbox.h"
#include "measure.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>

using namespace bench;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / kMiB;
}

double vmRssMiB()
{
    return statusMb("VmRSS:");
}

double msOf(const std::function<void()> &what)
{
    QElapsedTimer clock;
    clock.start();
    what();
    return double(clock.nsecsElapsed()) / 1e6;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file into the box in pieces of about a megabyte, each cut after a line end, packed as it
// goes: what a loader that holds neither the whole file nor its whole decoded text does.
void assignInPieces(platform::TextBox &box, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    platform::PackedText::Builder builder;
    box.beginAssignment();
    QByteArray bytes;
    while (true) {
        const QByteArray more = file.read(1024 * 1024);
        bytes += more;
        // A LF byte is never the second byte of a CP932 character.
        const qsizetype end = more.isEmpty() ? bytes.size() : bytes.lastIndexOf('\n') + 1;
        if (end > 0) {
            QString piece = platform::fromAnsi(QByteArrayView(bytes).first(end));
            platform::TextBox::toPlainForm(piece);
            box.appendAssigned(piece);
            builder.append(piece);
            bytes.remove(0, end);
        }
        if (more.isEmpty())
            break;
    }
    box.finishAssignment(std::make_shared<const platform::PackedText>(builder.finish()));
}

void assignWhole(platform::TextBox &box, const QString &path)
{
    QString text = platform::fromAnsi(readAll(path));
    box.setText(std::move(text));
}

int runChild(const QString &path, const QString &mode)
{
    const bool pieces = mode.endsWith(QLatin1String("pieces"));
    const bool historyFirst = mode.startsWith(QLatin1String("open"));
    const bool noHistory = mode == QLatin1String("none");
    platform::TextBox box;
    editor::clsTextHistoryMng history;
    const double heapStart = heapMiB();
    double attachMs = 0, loadMs = 0;
    if (historyFirst)
        history.setTextBox(&box);
    const double heapEmpty = heapMiB();
    loadMs = msOf([&] { pieces ? assignInPieces(box, path) : assignWhole(box, path); });
    const double heapLoaded = heapMiB();
    // What reading the text back from the box would cost instead, in the pieces a compare uses.
    qsizetype readBack = 0;
    const double readBackMs = msOf([&] {
        const int length = noHistory ? box.plainLength() : 0;
        for (int pos = 0; pos < length; pos += 1 << 16)
            readBack += box.plainRange(platform::PlainPosition(pos), std::min(1 << 16, length - pos)).size();
    });
    if (noHistory)
        box.releaseAssignedText();
    else if (!historyFirst)
        attachMs = msOf([&] { history.setTextBox(&box); });
    const double heapAttached = heapMiB();
    // The peak of loading and attaching, before Undo and Redo put the whole text in again.
    const double hwmLoaded = peakRssMb();
    const int length = box.plainLength();

    // One keystroke in the middle, then back to the loaded text, past it, and forward again.
    box.setSelStart(box.textLength() / 2);
    const int caret = box.selStart();
    const double keyMs = msOf([&] { typeKey(&box, Qt::Key_X, QStringLiteral("x")); });
    const double heapTyped = heapMiB();
    // Undo as far as it goes and Redo back: each step's time and the length it leaves.
    QString steps;
    for (const bool undo : {true, false}) {
        for (int i = 0; i < 4 && (undo ? history.CanUndo() : history.CanRedo()); ++i) {
            const double ms = msOf([&] { undo ? history.Undo() : history.Redo(); });
            steps += QStringLiteral("%1 %2 ms -> %3 chars; ").arg(QLatin1String(undo ? "undo" : "redo"))
                         .arg(ms, 0, 'f', 2)
                         .arg(box.plainLength());
        }
    }
    const double heapEnd = heapMiB();
    const double rssEnd = vmRssMiB(), hwm = peakRssMb();

    QString expected = platform::fromAnsi(readAll(path));
    expected.insert(caret, QLatin1Char('x'));
    const bool textOk = box.text() == expected;
    const qsizetype packedBytes = platform::PackedText(QStringView(expected)).byteSize();

    std::printf("\n== %s: %d characters (%.1f MiB as UTF-16, %.1f MiB packed)\n", qPrintable(mode), length,
                2.0 * length / kMiB, double(packedBytes) / kMiB);
    std::printf("  heap in use (MiB): start %.1f, history attached %.1f, text in %.1f, history on it %.1f, "
                "after a key %.1f, after undo/redo %.1f\n",
                heapStart, heapEmpty, heapLoaded, heapAttached, heapTyped, heapEnd);
    std::printf("  text in %.1f ms (%s)%s\n", loadMs, pieces ? "begin/append/finish" : "setText",
                historyFirst ? ", the history recording it" : "");
    if (!historyFirst && !noHistory)
        std::printf("  setTextBox on the loaded text: %.1f ms\n", attachMs);
    if (noHistory)
        std::printf("  the text read back from the box in 64 K pieces: %.1f ms (%lld characters)\n", readBackMs,
                    static_cast<long long>(readBack));
    std::printf("  keystroke %.2f ms\n", keyMs);
    if (!noHistory)
        std::printf("  %s\n", qPrintable(steps));
    std::printf("  text at the end %s; peak RSS (VmHWM) %.1f MiB once the history has the text, %.1f MiB at the "
                "end; VmRSS at the end %.1f MiB\n",
                textOk ? "OK" : "MISMATCH", hwmLoaded, hwm, rssEnd);
    std::fflush(stdout);
    return textOk ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        platform::reloadAnsiCodec();
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const double mb = argc > 1 ? std::atof(argv[1]) : 50;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString sample = dir.filePath(QStringLiteral("sample.html"));
    const QString peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("peers"));
    // bench/peers has no .py suffix: its source is run as a module of its own.
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import runpy, sys; runpy.run_path(sys.argv[1], run_name='peers')"
                                 "['make_document'](sys.argv[2], int(float(sys.argv[3]) * 1000000))"),
                  peers, sample, QString::number(mb)});
    if (!python.waitForFinished(-1) || python.exitCode() != 0 || !QFileInfo::exists(sample)) {
        std::fprintf(stderr, "could not make the sample with %s\n", qPrintable(peers));
        return 1;
    }
    std::printf("the undo history's copy of a %.1f MB CP932 document (bench/peers), text box not shown\n",
                double(QFileInfo(sample).size()) / 1e6);
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    int failed = 0;
    for (const char *mode : {"none", "start-up", "start-up-pieces", "open", "open-pieces"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {QStringLiteral("--child"), sample, QLatin1String(mode)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("\n== %s: the run failed (exit %d)\n", mode, child.exitCode());
            ++failed;
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
