// The highlighting tokenizer alone: one line of 1 MB of mixed HTML, script and style, and a
// 5 MB document of short lines, each line given the state the one before it ended in.
#include "editor/htmltokenizer.h"
#include "measure.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

// Each piece closes the comment, script or style it opens, so the next one starts in plain markup.
// The script holds an escaped quote and a tag inside a string.
const QString kPieces[] = {
    QStringLiteral("<div class=\"item%1\"><p>日本語の文章です &amp; ｶﾀｶﾅ &#x1F600;</p>"),
    QStringLiteral("<a href=page%1.html title='次の頁'>次へ</a><!-- note %1 -->"),
    QStringLiteral("<script>var x%1 = document.getElementById('a\\'b'); if (x) { x.value = \"</b>\" + 12; } /* c */</script>"),
    QStringLiteral("<style>p.c%1 { color: #FF0000; margin: 10px 0 !important } /* s */</style>"),
};

// Length is in UTF-16 units, so a million characters take about 2 MB in memory. The last piece is
// kept whole, so the text may run slightly over.
QString makeText(qsizetype chars, const QString &separator)
{
    QString text;
    for (int i = 0; text.size() < chars; ++i)
        text += kPieces[i % std::size(kPieces)].arg(i) + separator;
    return text;
}

} // namespace

int main()
{
    const QString line = makeText(1000 * 1000, QString());
    std::vector<double> ms;
    qsizetype spans = 0;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer clock;
        clock.start();
        // Every run starts from a fresh state. The clock is read before the result is freed, so
        // freeing it is not timed.
        const editor::LineSpans result = editor::tokenizeLine(line, {});
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        spans = result.spans.size();
    }
    Stats s = stats(ms);
    std::printf("  1 MB line (%lld chars, %lld spans)      median %7.2f ms  max %7.2f\n", qlonglong(line.size()),
                qlonglong(spans), s.median, s.max);

    // Splitting is done once, outside the timing. The text ends with a separator, so the last line
    // is empty and is counted too.
    const QStringList lines = makeText(5 * 1000 * 1000, QStringLiteral("\n")).split(u'\n');
    ms.clear();
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        // Declared inside the run, so no state carries over from the end of the previous pass.
        editor::LineState state;
        for (const QString &l : lines)
            state = editor::tokenizeLine(l, state).end;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    s = stats(ms);
    std::printf("  5 MB in %lld lines, chained states      median %7.2f ms  max %7.2f\n", qlonglong(lines.size()),
                s.median, s.max);
    return 0;
}
