// Cost of the four Japanese conversions of the edit menu on a large selection: some 5 million
// characters of HTML with half-width kana, kanji, hiragana and ASCII; median of 7 runs each.
#include "editor/conversions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 7;

struct Figures {
    double median = 0, min = 0, max = 0;
};

// Times convert(input) kRuns times after one untimed run; the last result goes to out.
Figures measure(const std::function<QString(const QString &)> &convert, const QString &input, QString &out)
{
    out = convert(input); // the first run pays for page faults of the result
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < kRuns; ++i) {
        out = QString();
        clock.start();
        out = convert(input);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const QString chunk = QStringLiteral("<P>ｶﾞﾊﾟﾋﾟ漢字 abc\r\nひらがな</P>\t");
    const QString fullChunk = QStringLiteral("＜Ｐ＞ガパピ漢字　ａｂｃ\r\nひらがな＜／Ｐ＞\t");
    const QString kataChunk = QStringLiteral("<P>ｶﾞﾊﾟﾋﾟ漢字 abc\r\nヒラガナ</P>\t");
    const qsizetype count = 5 * 1024 * 1024 / chunk.size();
    const QString text = chunk.repeated(count);
    const QString fullText = fullChunk.repeated(count);
    const QString kataText = kataChunk.repeated(count);

    struct Case {
        const char *name;
        QString (*convert)(const QString &);
        const QString *input;
        const QString *expected;
    };
    const Case cases[] = {
        {"to full width", editor::toFullWidth, &text, &fullText},
        {"to half width", editor::toHalfWidth, &fullText, &text},
        {"to katakana", editor::toKatakana, &text, &kataText},
        {"to hiragana", editor::toHiragana, &kataText, &text},
    };

    std::printf("conversions of a %.1f M character text (%lld copies of a %lld character piece), median of %d "
                "runs\n",
                double(text.size()) / 1e6, static_cast<long long>(count), static_cast<long long>(chunk.size()),
                kRuns);
    std::printf("  %-22s %10s %10s %10s %14s\n", "", "median", "min", "max", "M chars/s");
    double total = 0;
    for (const Case &c : cases) {
        QString out;
        const Figures f = measure(c.convert, *c.input, out);
        total += f.median;
        std::printf("  %-22s %7.1f ms %7.1f ms %7.1f ms %14.1f   %s\n", c.name, f.median, f.min, f.max,
                    double(c.input->size()) / 1e3 / f.median, out == *c.expected ? "OK" : "MISMATCH");
    }
    std::printf("  %-22s %7.1f ms (sum of the medians)\n", "all four", total);
    return 0;
}
