// The partner-tag search on the caret's every move: across 1 MB to a partner at the far end
// either way, in the middle of a 5 MB document, to no partner at the search bound, and a
// caret in plain text. Median and slowest of many runs.
#include "editor/partnertag.h"
#include "measure.h"

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

// Paragraphs, lists, comments and scripts, as a page has them, about `size` characters.
QString body(qsizetype size)
{
    const QString chunk = QStringLiteral(
        "<p class=\"note\">日本語の文章と <b>bold</b> text with <a href=\"page.html?a=1&amp;b=2\" "
        "title=\"a > b\">a link</a>.</p>\r\n"
        "<!-- an old <div> kept for later -->\r\n"
        "<ul><li>one</li><li>two<br>three</li></ul>\r\n"
        "<div><img src=\"a.png\" alt=\"\"><span>x</span></div>\r\n"
        "<script>if (a < b) s = \"</div>\";</script>\r\n");
    return chunk.repeated(size / chunk.size());
}

void measure(const char *what, const QString &text, qsizetype caret, bool expectPartner)
{
    constexpr int runs = 50;
    std::vector<double> ms;
    bool found = false;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        found = editor::findPartnerTag(text, caret).has_value();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const bench::Stats s = bench::stats(ms);
    std::printf("%-52s median %7.3f ms  max %7.3f ms  %s\n", what, s.median, s.max,
                found == expectPartner ? (found ? "partner found" : "no partner") : "UNEXPECTED RESULT");
}

} // namespace

int main()
{
    const QString mb = body(1000 * 1000);
    const QString oneMb = QStringLiteral("<div id=\"top\">\r\n") + mb + QStringLiteral("</div>\r\n");
    std::printf("1 MB document: %lld characters\n", qlonglong(oneMb.size()));
    measure("opening tag, partner 1 MB ahead", oneMb, 2, true);
    measure("closing tag, partner 1 MB back", oneMb, oneMb.lastIndexOf(u"</div>") + 3, true);
    measure("caret in plain text", oneMb, oneMb.indexOf(u"a link") + 2, false);

    const QString big = QStringLiteral("<section>\r\n") + body(5 * 1000 * 1000);
    const qsizetype middle = big.indexOf(u"<li>", big.size() / 2) + 2;
    std::printf("5 MB document: %lld characters\n", qlonglong(big.size()));
    measure("tag in the middle, partner near", big, middle, true);
    measure("unclosed tag at the top, no partner within 1 MB", big, 3, false);
    return 0;
}
