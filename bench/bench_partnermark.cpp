// What the partner-tag mark adds to a caret move and to a keystroke, in a 5 MB document of many
// lines and in a 5 MB document of one line (shown in rows): the same steps with the mark on and
// off, on a shown editor, each step followed by the event processing that works the mark out.
// Carets in a tag name (the search runs) and in the text (only the quick look at the caret). A
// caret move is worked out at once; after a keystroke the look waits for a pause in typing, so
// it is timed on its own ("look", medians: after the x, which parts the name from its partner,
// and after the Backspace, which brings the pair back).
#include "editor/partnermark.h"
#include "platform/textbox.h"
#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

// Paragraphs, lists, comments and scripts, as a page has them; lineEnd between the pieces.
QString pageText(qsizetype size, const QString &lineEnd)
{
    const QStringList pieces = {
        QStringLiteral("<p class=\"note\">日本語の文章と <b>bold</b> text with <a href=\"page.html?a=1&amp;b=2\" "
                       "title=\"a > b\">a link</a>.</p>"),
        QStringLiteral("<!-- an old <div> kept for later -->"),
        QStringLiteral("<ul><li>one</li><li>two<br>three</li></ul>"),
        QStringLiteral("<div><img src=\"a.png\" alt=\"\"><span>x</span></div>"),
        QStringLiteral("<script>if (a < b) s = \"</div>\";</script>"),
    };
    const QString chunk = pieces.join(lineEnd) + lineEnd;
    return QStringLiteral("<section>") + lineEnd + chunk.repeated(size / chunk.size()) + QStringLiteral("</section>");
}

// Carets spread over the middle of the text: in the name of a "<li>" (a partner near) and in
// the words of a paragraph.
std::vector<int> caretsAt(const QString &text, QStringView what, int offsetInIt, int count)
{
    std::vector<int> carets;
    qsizetype from = text.size() / 4;
    const qsizetype step = text.size() / 2 / count;
    for (int i = 0; i < count; ++i, from += step) {
        const qsizetype at = text.indexOf(what, from);
        if (at < 0)
            break;
        carets.push_back(int(at + offsetInIt));
    }
    return carets;
}

struct Run {
    Stats move, key, lookBroken, lookBack;
    int marked = 0;
};

Run measure(platform::TextBox &box, editor::PartnerMark &mark, bool &on, bool shown, const std::vector<int> &carets)
{
    on = shown;
    mark.update();
    QCoreApplication::processEvents();
    std::vector<double> moveMs, keyMs, lookBrokenMs, lookBackMs;
    Run run;
    QElapsedTimer clock;
    for (const int caret : carets) {
        clock.start();
        box.setSelStart(caret);
        QCoreApplication::processEvents();
        moveMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        run.marked += box.markedSpans().isEmpty() ? 0 : 1;
        // A letter typed there and taken back: two keystrokes, each worked out.
        // The look after a keystroke waits for a pause in typing; what it costs then.
        // The x parts a name from its partner, the Backspace brings the pair back.
        for (const int i : {0, 1}) {
            clock.start();
            if (i == 0)
                typeKey(&box, Qt::Key_X, QStringLiteral("x"));
            else
                typeKey(&box, Qt::Key_Backspace, QStringLiteral("\b"));
            QCoreApplication::processEvents();
            keyMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.start();
            mark.update();
            (i == 0 ? lookBrokenMs : lookBackMs).push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    run.move = stats(std::move(moveMs));
    run.key = stats(std::move(keyMs));
    run.lookBroken = stats(std::move(lookBrokenMs));
    run.lookBack = stats(std::move(lookBackMs));
    return run;
}

void document(const char *label, const QString &text)
{
    platform::TextBox box;
    box.resize(900, 600);
    box.setText(text);
    box.show();
    waitUntil([&] { return box.isVisible(); }, 2000);
    bool on = true;
    editor::PartnerMark mark(&box, [&on] { return on; });
    QCoreApplication::processEvents();

    constexpr int kSteps = 300;
    {
        // Where the time of one look goes: reading the window, and the search in it.
        const std::vector<int> carets = caretsAt(text, u"<li>two", 2, 50);
        std::vector<double> readMs, searchMs;
        for (const int caret : carets) {
            QElapsedTimer clock;
            clock.start();
            const platform::TextBox::Window w = box.textAround(caret, int(editor::kPartnerSearchDistance),
                                                               int(editor::kPartnerSearchDistance));
            readMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.start();
            const bool found = editor::findPartnerTag(w.text, caret - w.start).has_value();
            searchMs.push_back(double(clock.nsecsElapsed()) / 1e6 + (found ? 0 : 1e9));
        }
        std::printf("  one look in a tag name: reading 1 MB each side %.3f ms, the search in it %.3f ms (medians)\n",
                    stats(readMs).median, stats(searchMs).median);
    }
    std::printf("\n== %s: %.1f M characters, %d lines, %lld rows\n", label, double(text.size()) / 1e6, box.lineCount(),
                qlonglong(box.rowStarts().size()));
    std::printf("  %-38s %-4s %12s %12s %12s %12s %14s %14s  %s\n", "caret", "mark", "move median", "move max",
                "key median", "key max", "look after x", "after Bksp", "marked");
    const struct {
        const char *name;
        std::vector<int> carets;
    } places[] = {
        {"in a tag name (<li>, partner near)", caretsAt(text, u"<li>two", 2, kSteps)},
        {"in a tag name (<p>, partner 150 ch)", caretsAt(text, u"<p class", 1, kSteps)},
        {"in a tag name (<section>, none in 1 MB)", std::vector<int>(kSteps / 3, 3)},
        {"in the text", caretsAt(text, u"a link", 2, kSteps)},
    };
    for (const auto &place : places) {
        for (const bool shown : {false, true, false, true}) {
            const Run r = measure(box, mark, on, shown, place.carets);
            std::printf("  %-38s %-4s %9.3f ms %9.3f ms %9.3f ms %9.3f ms %11.3f ms %11.3f ms  %d/%zu\n", place.name,
                        shown ? "on" : "off", r.move.median, r.move.max, r.key.median, r.key.max, r.lookBroken.median,
                        r.lookBack.median, r.marked, place.carets.size());
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("partner mark: a caret move and a keystroke (x, then Backspace) at %s, mark off and on, twice each\n",
                "300 carets");
    document("5 MB of lines", pageText(5 * 1000 * 1000, QStringLiteral("\r\n")));
    document("5 MB single line", pageText(5 * 1000 * 1000, QStringLiteral(" ")));
    return 0;
}
