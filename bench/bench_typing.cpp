// Cost of typing, undo and redo in the editor, for a 5 MB and a 50 KB CP932 document: 10,000
// keystrokes sent to the editor as key events, then 10,000 undo steps and 10,000 redo steps,
// each followed by one round of event processing; time per step and the growth of the RSS.
// Each document runs in a child process of its own, so that its memory figures start clean, once
// with the markup coloured and once without.
// A second child per document does the same to a bare text box and its undo history, without the
// frame: the history's own time and memory per step.
#include "app/mainwindow.h"
#include "editor/texthistory.h"
#include "platform/codec.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "measure.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <unistd.h>
#include <vector>

// The measuring helpers of every benchmark.
using namespace bench;

namespace {

constexpr int kKeystrokes = 10000;
// A line break after every 63 letters: real typing, and no typed line ever becomes long enough
// to be the widest of the document (see makeDocument) or to make each keystroke re-lay out a
// line of thousands of characters.
constexpr int kLineLength = 64;

bool isReturn(int keystroke)
{
    return keystroke % kLineLength == kLineLength - 1;
}

// The document of the run: Japanese HTML in CP932 with CR LF line ends, of about targetBytes.
// It starts with one line of 4,000 characters: when the widest line gets shorter, Qt measures
// every line again, and undoing the typing would otherwise time that quirk, not the program.
QString makeDocument(qsizetype targetBytes)
{
    const QString longPiece = QStringLiteral("漢字とかな、ｶﾀｶﾅ、<B>ASCII</B> ");
    QString first = QStringLiteral("<!-- ");
    while (first.size() < 4000 - 4)
        first += longPiece;
    first.truncate(4000 - 4);
    first += QStringLiteral(" -->\r\n");

    const QString lines[] = {
        QStringLiteral("<P class=\"p%1\">日本語の文章です。ひらがなとカタカナ、ｶﾀｶﾅも混ざります。</P>\r\n"),
        QStringLiteral("<TD align=\"right\">第%1項：価格は１２３円～４５６円、記号①②③と「括弧」。</TD>\r\n"),
        QStringLiteral("<A href=\"page%1.html\">次の頁へ</A> <FONT color=\"#FF0000\">ﾊﾝｶｸ ｶﾅ</FONT><BR>\r\n"),
        QStringLiteral("<LI>項目%1 東京都千代田区、電話０３－１２３４－５６７８。</LI>\r\n"),
        QStringLiteral("<H2>見出し%1</H2>\r\n"),
        QStringLiteral("    <TABLE border=\"1\" width=\"100%\"><TR><TD>表の中身 %1</TD></TR></TABLE>\r\n"),
    };
    QString text = first;
    qsizetype bytes = platform::toAnsi(first).size();
    for (int i = 0; bytes < targetBytes; ++i) {
        const QString line = lines[i % std::size(lines)].arg(i);
        bytes += platform::toAnsi(line).size();
        text += line;
    }
    return text;
}

// The RSS now, read through a descriptor kept open so that sampling after every step is cheap.
double rssMb()
{
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page = ::sysconf(_SC_PAGESIZE);
    char buffer[128] = {};
    if (fd < 0 || ::pread(fd, buffer, sizeof buffer - 1, 0) <= 0)
        return 0;
    long size = 0, resident = 0;
    if (std::sscanf(buffer, "%ld %ld", &size, &resident) != 2)
        return 0;
    return double(resident) * double(page) / (1024.0 * 1024.0);
}

// Whether the editor's text (line ends CR LF) is the pieces one after the other, compared line by
// line: a copy of the whole text would itself show in the memory figures.
bool editorTextIs(const platform::TextBox *editor, std::initializer_list<QStringView> pieces)
{
    std::vector<QStringView> rest(pieces);
    size_t part = 0;
    const auto match = [&](QStringView s) {
        while (!s.isEmpty()) {
            while (part < rest.size() && rest[part].isEmpty())
                ++part;
            if (part == rest.size())
                return false;
            const qsizetype n = std::min(s.size(), rest[part].size());
            if (s.left(n) != rest[part].left(n))
                return false;
            s = s.mid(n);
            rest[part] = rest[part].mid(n);
        }
        return true;
    };
    for (QTextBlock b = testsupport::doc(*editor)->begin(); b.isValid(); b = b.next())
        if (!match(b.text()) || (b.next().isValid() && !match(u"\r\n")))
            return false;
    while (part < rest.size() && rest[part].isEmpty())
        ++part;
    return part == rest.size();
}

const char *okText(bool ok)
{
    return ok ? "OK" : "MISMATCH";
}

int runChild(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    // A message box would wait for a click nobody makes.
    const platform::SeamsGuard quietMessages(bench::messagesToStderr());
    const QString path = QString::fromLocal8Bit(argv[2]);
    const bool colours = argc > 4 && qstrcmp(argv[4], "colours") == 0;
    const QString label = QString::fromLocal8Bit(argv[3]) + (colours ? QStringLiteral(", highlighting on")
                                                                     : QStringLiteral(", highlighting off"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString generated = platform::fromAnsi(file.readAll());
    file.close();

    QElapsedTimer clock;
    clock.start();
    app::Main frame;
    frame.Load(path);
    frame.show();
    const bool exposed = waitUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, 10000);
    // A large file goes in after the frame is shown.
    waitUntil([&] { return frame.isStarted(); }, 60000);
    frame.activateWindow();
    const bool active = waitUntil([&] { return frame.isActiveWindow(); }, 10000);
    QCoreApplication::processEvents();
    const double startMs = double(clock.nsecsElapsed()) / 1e6;
    platform::TextBox *editor = frame.editor();
    if (!editor) {
        std::printf("no editor after start-up\n");
        return 1;
    }
    frame.setHighlighting(colours);
    QCoreApplication::processEvents();
    if (!exposed || !active)
        std::fprintf(stderr, "warning: frame exposed %d, active %d\n", int(exposed), int(active));

    // The generated text is the reference throughout, so that the run allocates no copies.
    const bool loadedOk = editorTextIs(editor, {generated});
    const QTextBlock middle = testsupport::doc(*editor)->findBlockByNumber(testsupport::doc(*editor)->blockCount() / 2);
    const int caret = testsupport::toModelOffset(*editor, middle.position() + (middle.length() - 1) / 2);
    editor->setSelStart(caret);
    editor->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (!editor->hasFocus())
        std::fprintf(stderr, "warning: the editor does not have the focus\n");

    // The history starts from an empty text and its first step takes in the whole loaded text;
    // "x" then Backspace pays that once, untimed, and leaves the loaded text as a state to undo to.
    const double rssLoaded = rssMb();
    QElapsedTimer priming;
    priming.start();
    typeKey(editor, Qt::Key_X, QStringLiteral("x"));
    QCoreApplication::processEvents();
    const double firstKeyMs = double(priming.nsecsElapsed()) / 1e6;
    typeKey(editor, Qt::Key_Backspace, QStringLiteral("\b"));
    QCoreApplication::processEvents();
    const bool primedOk = editorTextIs(editor, {generated});

    const double rssBefore = rssMb();
    double peak = rssBefore;
    const auto sample = [&peak] { peak = std::max(peak, rssMb()); };

    std::vector<double> typeMs, undoMs, redoMs;
    typeMs.reserve(kKeystrokes);
    undoMs.reserve(kKeystrokes);
    redoMs.reserve(kKeystrokes);
    QString typed;
    typed.reserve(2 * kKeystrokes);
    QElapsedTimer step;
    for (int i = 0; i < kKeystrokes; ++i) {
        const bool lineEnd = isReturn(i);
        const int letter = i % 26;
        const int key = lineEnd ? int(Qt::Key_Return) : int(Qt::Key_A) + letter;
        const QString text = lineEnd ? QStringLiteral("\r") : QString(QChar(u'a' + letter));
        step.start();
        typeKey(editor, key, text);
        QCoreApplication::processEvents();
        typeMs.push_back(double(step.nsecsElapsed()) / 1e6);
        typed += lineEnd ? QStringLiteral("\r\n") : text;
        sample();
    }
    const double rssTyped = rssMb();
    const QStringView before = QStringView(generated).left(caret), after = QStringView(generated).mid(caret);
    const bool typingOk = editorTextIs(editor, {before, typed, after});

    for (int i = 0; i < kKeystrokes; ++i) {
        step.start();
        frame.commandUndo();
        QCoreApplication::processEvents();
        undoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        sample();
    }
    const double rssUndone = rssMb();
    const bool undoOk = editorTextIs(editor, {generated});

    for (int i = 0; i < kKeystrokes; ++i) {
        step.start();
        frame.commandRedo();
        QCoreApplication::processEvents();
        redoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        sample();
    }
    const double rssRedone = rssMb();
    const bool redoOk = editorTextIs(editor, {before, typed, after});

    // Undo step j takes back keystroke n-1-j; redo step j makes keystroke j again.
    const auto split = [&](const std::vector<double> &ms, bool reversed, bool returns) {
        std::vector<double> part;
        for (int j = 0; j < int(ms.size()); ++j)
            if (isReturn(reversed ? int(ms.size()) - 1 - j : j) == returns)
                part.push_back(ms[j]);
        return stats(part);
    };
    const auto row = [](const char *name, const Stats &s, const char *target) {
        std::printf("  %-24s %8.3f ms %8.3f ms %8.3f ms%s%s\n", name, s.median, s.p99, s.max, *target ? "   " : "",
                    target);
    };
    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    std::printf("\n== %s document: %.2f MB CP932, %d lines; caret in the middle of line %d\n", qPrintable(label),
                fileMb, testsupport::doc(*editor)->blockCount(), middle.blockNumber() + 1);
    std::printf("  start-up (Load + show until the frame is active)   %8.1f ms\n", startMs);
    std::printf("  x + Backspace first (the history takes in the loaded text; untimed below): "
                "x %.1f ms, RSS %+.1f MB\n",
                firstKeyMs, rssBefore - rssLoaded);
    std::printf("  %-24s %11s %11s %11s   %s\n", "per step", "median", "p99", "max", "target");
    row("keystroke", stats(typeMs), "median < 1 ms");
    row("  letter", split(typeMs, false, false), "");
    row("  Return", split(typeMs, false, true), "");
    row("undo step", stats(undoMs), "< 5 ms");
    row("  of a letter", split(undoMs, true, false), "");
    row("  of a Return", split(undoMs, true, true), "");
    row("redo step", stats(redoMs), "< 5 ms");
    row("  of a letter", split(redoMs, false, false), "");
    row("  of a Return", split(redoMs, false, true), "");
    std::printf("  text: loaded = generated document %s; after x + Backspace = loaded %s; after typing = loaded with "
                "the keys at the caret %s;\n        after %d undos = loaded %s; after %d redos = typed %s\n",
                okText(loadedOk), okText(primedOk), okText(typingOk), kKeystrokes, okText(undoOk), kKeystrokes,
                okText(redoOk));
    std::printf("  RSS   before typing %7.1f MB   after typing %7.1f MB   after undo %7.1f MB   after redo %7.1f MB\n",
                rssBefore, rssTyped, rssUndone, rssRedone);
    std::printf("  RSS growth over the run (max during the run - before typing)  %7.1f MB   target < 20 MB\n",
                peak - rssBefore);
    std::printf("  RSS growth a keystroke (after typing - before typing)         %7.2f KB\n",
                (rssTyped - rssBefore) * 1024.0 / kKeystrokes);
    std::printf("  peak RSS of the process (VmHWM)                               %7.1f MB\n", peakRssMb());
    std::fflush(stdout);
    return 0;
}

// The history alone: keys straight to a text box that is not shown, no event processing.
int runHistoryChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString label = QString::fromLocal8Bit(argv[3]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString generated = platform::fromAnsi(file.readAll());
    file.close();

    platform::TextBox box;
    box.setText(generated);
    editor::clsTextHistoryMng history;
    history.setTextBox(&box);
    const QTextBlock middle = testsupport::doc(box)->findBlockByNumber(testsupport::doc(box)->blockCount() / 2);
    const int caret = testsupport::toModelOffset(box, middle.position() + (middle.length() - 1) / 2);
    box.setSelStart(caret);
    // The first step takes in the whole loaded text; paid here, untimed.
    typeKey(&box, Qt::Key_X, QStringLiteral("x"));
    typeKey(&box, Qt::Key_Backspace, QStringLiteral("\b"));
    const bool primedOk = editorTextIs(&box, {generated});

    const double rssBefore = rssMb();
    double peak = rssBefore;
    std::vector<double> typeMs, undoMs, redoMs;
    typeMs.reserve(kKeystrokes);
    undoMs.reserve(kKeystrokes);
    redoMs.reserve(kKeystrokes);
    QString typed;
    typed.reserve(2 * kKeystrokes);
    QElapsedTimer step;
    for (int i = 0; i < kKeystrokes; ++i) {
        const bool lineEnd = isReturn(i);
        const int letter = i % 26;
        const int key = lineEnd ? int(Qt::Key_Return) : int(Qt::Key_A) + letter;
        const QString text = lineEnd ? QStringLiteral("\r") : QString(QChar(u'a' + letter));
        step.start();
        typeKey(&box, key, text);
        typeMs.push_back(double(step.nsecsElapsed()) / 1e6);
        typed += lineEnd ? QStringLiteral("\r\n") : text;
        peak = std::max(peak, rssMb());
    }
    const double rssTyped = rssMb();
    const QStringView before = QStringView(generated).left(caret), after = QStringView(generated).mid(caret);
    const bool typingOk = editorTextIs(&box, {before, typed, after});
    for (int i = 0; i < kKeystrokes; ++i) {
        step.start();
        history.Undo();
        undoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        peak = std::max(peak, rssMb());
    }
    const bool undoOk = editorTextIs(&box, {generated});
    for (int i = 0; i < kKeystrokes; ++i) {
        step.start();
        history.Redo();
        redoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        peak = std::max(peak, rssMb());
    }
    const double rssRedone = rssMb();
    const bool redoOk = editorTextIs(&box, {before, typed, after});

    const auto row = [](const char *name, const Stats &s) {
        std::printf("  %-24s %8.3f ms %8.3f ms %8.3f ms\n", name, s.median, s.p99, s.max);
    };
    std::printf("\n== %s document, history alone (text box not shown, no frame, no event processing)\n",
                qPrintable(label));
    std::printf("  %-24s %11s %11s %11s\n", "per step", "median", "p99", "max");
    row("keystroke", stats(typeMs));
    row("undo step", stats(undoMs));
    row("redo step", stats(redoMs));
    std::printf("  text: after x + Backspace = loaded %s; after typing %s; after %d undos = loaded %s; after %d "
                "redos = typed %s\n",
                okText(primedOk), okText(typingOk), kKeystrokes, okText(undoOk), kKeystrokes, okText(redoOk));
    std::printf("  RSS   before typing %7.1f MB   after typing %7.1f MB   after redo %7.1f MB   max growth %7.1f MB\n",
                rssBefore, rssTyped, rssRedone, peak - rssBefore);
    // A full copy of the text a step would grow by the document's UTF-16 size a keystroke.
    std::printf("  RSS growth a step (after typing - before typing) / %d  %8.2f KB   (the text: %.1f MB UTF-16)\n",
                kKeystrokes, (rssTyped - rssBefore) * 1024.0 / kKeystrokes,
                double(generated.size()) * 2 / (1024.0 * 1024.0));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--history") == 0)
        return runHistoryChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!bench::setUpProcess(dir))
        return 1;
    platform::reloadAnsiCodec();

    // The palette's word lists, as an installed program has them.
    const QDir words(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../data/Text")));
    QDir(dir.path()).mkpath(QStringLiteral("Text"));
    for (const QString &name : words.entryList(QDir::Files))
        QFile::copy(words.filePath(name), dir.filePath(QStringLiteral("Text/") + name));

    struct Document {
        const char *label;
        qsizetype bytes;
        const char *file;
    };
    const Document documents[] = {{"5 MB", 5 * 1024 * 1024, "big.html"}, {"50 KB", 50 * 1024, "small.html"}};

    std::printf("typing / undo / redo: %d keystrokes through the editor (a-z, Return after every %d), then %d undo "
                "and %d redo steps;\neach step followed by one processEvents(); platform %s\n",
                kKeystrokes, kLineLength - 1, kKeystrokes, kKeystrokes,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    for (const Document &d : documents) {
        const QString path = dir.filePath(QLatin1String(d.file));
        const QByteArray bytes = platform::toAnsi(makeDocument(d.bytes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();

        for (const char *mode : {"--child", "--child-colours", "--history"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.setWorkingDirectory(dir.path());
            const bool colours = qstrcmp(mode, "--child-colours") == 0;
            child.start(self, {QLatin1String(colours ? "--child" : mode), path, QLatin1String(d.label),
                               QLatin1String(colours ? "colours" : "plain")});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                std::printf("\n== %s document (%s): the run failed (exit %d)\n", d.label, mode, child.exitCode());
            std::fflush(stdout);
        }
    }
    return 0;
}
