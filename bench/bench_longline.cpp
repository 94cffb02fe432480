// A document of one line of 5 MB (minified HTML with Japanese text, CP932): the time from Load to
// a shown, idle frame, then keystrokes in the middle and at the start of the line, their undo
// and redo, and a Find next that reads the whole line. Then a long line grown by 40 pastes into
// a file of short lines, and keystrokes in it.
#include "app/mainwindow.h"
#include "platform/codec.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "textboxprobe.h"
#include "tools/textsearch.h"
#include "measure.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

// The measuring helpers of every benchmark.
using namespace bench;

namespace {

// Counted in CP932 bytes, not in characters. It is a lower bound: makeLine stops after the piece
// that reaches it, so the line runs over by less than one piece.
constexpr qsizetype kBytes = 5 * 1000 * 1000;
constexpr int kKeystrokes = 300;

// Puts numbered pieces one after another with no line end between them. The text depends on
// nothing but the counter, so a second call gives the same line; the paste text further down is
// cut from such a call.
QString makeLine()
{
    const QString pieces[] = {
        QStringLiteral("<div class=\"item%1\"><p>日本語の文章です。ｶﾀｶﾅも混ざります。</p>"),
        QStringLiteral("<a href=\"page%1.html\">次の頁へ</a><span style=\"color:#FF0000\">価格１２３円</span>"),
        QStringLiteral("<ul><li>項目%1</li><li>東京都千代田区</li></ul></div>"),
        QStringLiteral("<script>var x%1=document.getElementById('a');if(x){x.value='b';}</script>"),
    };
    QString text;
    qsizetype bytes = 0;
    // Each piece is encoded just to learn its size, because a kanji takes two bytes in CP932 and a
    // half-width kana one, while both are a single QChar.
    for (int i = 0; bytes < kBytes; ++i) {
        const QString piece = pieces[i % std::size(pieces)].arg(i);
        bytes += platform::toAnsi(piece).size();
        text += piece;
    }
    return text;
}

// The target is printed beside the figures and not compared with them. Each "%9.3f ms" is 12 wide,
// to stand under the "%12s" column heads.
void row(const char *name, const Stats &s, const char *target)
{
    std::printf("  %-28s %9.3f ms %9.3f ms %9.3f ms   %s\n", name, s.median, s.p99, s.max, target);
}

} // namespace

// The exit code rests on the text comparisons and on the length of the pasted line, not on the
// times: a slow run still returns 0.
int main(int argc, char **argv)
{
    // Qt wants this attribute set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Comes before makeLine and the writing of the file, which both encode through toAnsi.
    platform::reloadAnsiCodec();
    const platform::SeamsGuard quietMessages(bench::messagesToStderr());

    // Declared before the frame, so it is destroyed after it: the folder and the document outlast
    // the window that loaded them.
    QTemporaryDir dir;
    const QString line = makeLine();
    const QString path = dir.filePath(QStringLiteral("minified.htm"));
    {
        // The inner block closes the file, which writes out its buffer, before Load opens it by
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(platform::toAnsi(line)) <= 0)
            return 1;
    }

    // Runs on through both figures: loadMs ends once the frame has started, shownMs is read later
    // from the same clock and so contains loadMs.
    QElapsedTimer clock;
    clock.start();
    app::Main frame;
    frame.Load(path);
    frame.show();
    // A large file goes in after the frame is shown.
    waitUntil([&] { return frame.isStarted(); }, 60000);
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    waitUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, 10000);
    frame.activateWindow();
    waitUntil([&] { return frame.isActiveWindow(); }, 10000);
    QCoreApplication::processEvents();
    const double shownMs = double(clock.nsecsElapsed()) / 1e6;
    platform::TextBox *editor = frame.editor();
    if (!editor)
        return 1;
    // Holds only if every character of the line survives the way to CP932 and back.
    const bool loadedOk = editor->text() == line;
    editor->setFocus(Qt::OtherFocusReason);
    // The loaded text was there before the history: its first change also takes Undo back to
    // the empty start. x and Backspace pay for that, so that the undos below stop at the text.
    typeKey(editor, Qt::Key_X, QStringLiteral("x"));
    typeKey(editor, Qt::Key_Backspace, QStringLiteral("\b"));
    QCoreApplication::processEvents();

    std::printf("\n== one line of %.2f MB CP932 (%lld characters), shown in %d rows\n", double(kBytes) / 1e6,
                static_cast<long long>(line.size()), testsupport::doc(*editor)->blockCount());
    std::printf("  Load %.0f ms; Load + show until the frame is active %.0f ms   target < 2000 ms\n", loadMs, shownMs);
    std::printf("  %-28s %12s %12s %12s   %s\n", "per step", "median", "p99", "max", "target");

    // The text as it stands before each run. A run ends with its typing redone, so this grows by
    // 303 characters per run: 297 letters and three line ends of two characters.
    QString expected = line;
    bool typingOk = true, undoOk = true, redoOk = true;
    // Each without the markup coloured, then with.
    const std::pair<const char *, int> places[] = {{"middle", int(line.size() / 2)}, {"start", 0}};
    // Runs 0 and 1 type in the middle and at the start without colours, runs 2 and 3 do the same
    // with them. The caret positions come from the line as first made and are not moved along with
    // the text typed since.
    for (int run = 0; run < 4; ++run) {
        const bool colours = run >= 2;
        const auto &[where, caret] = places[run % 2];
        frame.setHighlighting(colours);
        editor->setSelStart(caret);
        QCoreApplication::processEvents();
        std::vector<double> typeMs, undoMs, redoMs;
        QString typed;
        QElapsedTimer step;
        for (int i = 0; i < kKeystrokes; ++i) {
            // True for i = 99, 199 and 299, so each run also parts the line three times.
            const bool lineEnd = i % 100 == 99;
            const QString text = lineEnd ? QStringLiteral("\r") : QString(QChar(u'a' + i % 26));
            step.start();
            typeKey(editor, lineEnd ? int(Qt::Key_Return) : int(Qt::Key_A) + i % 26, text);
            // Inside the timed step, so that work the keystroke leaves in the event queue counts
            // too.
            QCoreApplication::processEvents();
            typeMs.push_back(double(step.nsecsElapsed()) / 1e6);
            // Return is sent as a lone CR, but the editor's text is expected to hold CR LF for it.
            typed += lineEnd ? QStringLiteral("\r\n") : text;
        }
        const QString withTyping = QString(expected).insert(caret, typed);
        typingOk = typingOk && editor->text() == withTyping;
        // As many undos as there were keystrokes must lead back to the text before this run,
        // neither short of it nor past it.
        for (int i = 0; i < kKeystrokes; ++i) {
            step.start();
            frame.commandUndo();
            QCoreApplication::processEvents();
            undoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        }
        if (editor->text() != expected) {
            const QString got = editor->text();
            qsizetype d = 0;
            // Stops at the first difference, or at the end of the shorter text if that is where
            // they part. The excerpts below begin 20 characters earlier, or at 0 when d is less
            // than 20.
            while (d < got.size() && d < expected.size() && got[d] == expected[d])
                ++d;
            std::fprintf(stderr, "undo mismatch at %lld (caret %d): got %lld chars, want %lld\n  got  %s\n  want %s\n",
                         (long long)d, caret, (long long)got.size(), (long long)expected.size(),
                         qPrintable(got.mid(std::max<qsizetype>(0, d - 20), 60)),
                         qPrintable(expected.mid(std::max<qsizetype>(0, d - 20), 60)));
            undoOk = false;
        }
        // Besides being timed, the redos put the typing back, which the next run takes as its
        // starting text.
        for (int i = 0; i < kKeystrokes; ++i) {
            step.start();
            frame.commandRedo();
            QCoreApplication::processEvents();
            redoMs.push_back(double(step.nsecsElapsed()) / 1e6);
        }
        redoOk = redoOk && editor->text() == withTyping;
        expected = withTyping;
        const QByteArray label = QByteArray("keystroke, ") + where + (colours ? ", colours" : ", plain");
        row(label.constData(), stats(typeMs), "median < 30 ms");
        row("  undo step", stats(undoMs), "");
        row("  redo step", stats(redoMs), "");
    }

    // Find next from the start to an occurrence near the end of the line, and the next after it.
    const QString last = QStringLiteral("<ul><li>項目");
    // The caret goes ten characters before the last occurrence, so the hit must start at caret +
    // 10. The clock starts after this, which keeps the lastIndexOf scan out of the figure.
    editor->setSelStart(int(expected.lastIndexOf(last)) - 10);
    QElapsedTimer find;
    find.start();
    const auto hit = tools::findInTextBox(*editor, last, editor->selStart(), true);
    const double findMs = double(find.nsecsElapsed()) / 1e6;
    const bool findOk = hit && hit->start == int(expected.lastIndexOf(last));
    std::printf("  Find next over the line   %.2f ms\n", findMs);
    std::printf("  text: loaded %s, typed %s, undone %s, redone %s, found %s\n", loadedOk ? "OK" : "MISMATCH",
                typingOk ? "OK" : "MISMATCH", undoOk ? "OK" : "MISMATCH", redoOk ? "OK" : "MISMATCH",
                findOk ? "OK" : "MISMATCH");

    // A file of short lines that grows one long line paste by paste: 40 pastes of 8,000
    // characters at the start of its second line, then keystrokes in that line.
    QString shortLines;
    for (int i = 0; i < 2000; ++i)
        shortLines += QStringLiteral("<li>項目%1</li>\r\n").arg(i);
    editor->setText(shortLines);
    // The cut has no line end in it, so every paste lengthens the same line instead of adding new
    // ones.
    QApplication::clipboard()->setText(makeLine().left(8000));
    QAction *paste = frame.findChild<QAction *>(platform::names::kPaste);
    std::vector<double> pasteMs;
    QElapsedTimer step;
    // Without the paste action the loop does not run, the line keeps its 12 characters, and the
    // check at the end fails.
    for (int i = 0; i < 40 && paste; ++i) {
        editor->setSelStart(editor->lineStart(1));
        step.start();
        paste->trigger();
        QCoreApplication::processEvents();
        pasteMs.push_back(double(step.nsecsElapsed()) / 1e6);
    }
    // Taken before the keystrokes below, which would add to it.
    const int grown = editor->lineText(1).size();
    std::vector<double> pastedTypeMs[2];
    for (const bool colours : {false, true}) {
        frame.setHighlighting(colours);
        editor->setSelStart(editor->lineStart(1) + grown / 2);
        QCoreApplication::processEvents();
        for (int i = 0; i < kKeystrokes; ++i) {
            step.start();
            typeKey(editor, int(Qt::Key_A) + i % 26, QString(QChar(u'a' + i % 26)));
            QCoreApplication::processEvents();
            // The flag serves as the index: false is 0 for plain, true is 1 for colours.
            pastedTypeMs[colours].push_back(double(step.nsecsElapsed()) / 1e6);
        }
    }
    int longestRow = 0;
    // A block's length counts its closing separator, hence the 1 taken off.
    for (QTextBlock b = testsupport::doc(*editor)->begin(); b.isValid(); b = b.next())
        longestRow = std::max(longestRow, b.length() - 1);
    std::printf("\n== 40 pastes of 8,000 characters at a line's start in %d short lines: a line of %d characters\n",
                2000, grown);
    std::printf("  %-28s %12s %12s %12s   %s\n", "per step", "median", "p99", "max", "target");
    row("paste", stats(pasteMs), "");
    row("keystroke in the line, plain", stats(pastedTypeMs[0]), "median < 3 ms");
    row("keystroke in the line, colours", stats(pastedTypeMs[1]), "median < 3 ms");
    std::printf("  longest row %d characters (rows are parted once typing pauses)\n", longestRow);

    std::printf("  peak RSS of the process (VmHWM)   %.1f MB\n", peakRssMb());
    std::fflush(stdout);
    // 40 pastes of 8,000 characters make 320,000; the 12 are the line's own "<li>項目1</li>".
    return loadedOk && typingOk && undoOk && redoOk && findOk && grown == 320000 + 12 ? 0 : 1;
}
