// Cost of finding a document's encoding and decoding it: 50 MB of Japanese HTML in CP932, UTF-8
// and EUC-JP through readText (detection, decode, line-end analysis), detectEncoding alone and
// analyzeLineEnds alone, beside fromAnsi of the CP932 file (today's load); median of 5 runs.
#include "measure.h"
#include "platform/codec.h"
#include "platform/textencoding.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr qsizetype kBytes = 50 * 1024 * 1024;

// Median time of run in milliseconds. The first call is not timed, so that one-off costs such as
// page faults and table setup stay out of the figures. The timings are then sorted and the middle
// one taken: index 2 of 5. An outlier therefore does not move the result, as it would a mean.
double medianMs(const std::function<void()> &run)
{
    run();
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < kRuns; ++i) {
        clock.start();
        run();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main()
{
    // Each encoded file is made from this one text, which is also what every decoded result is
    // compared with.
    const QString text = bench::japaneseHtml(kBytes);
    const QByteArray cp932 = platform::toAnsi(text);
    QString decoded;
    // The reference for the percentages printed in the loop below, so it must be measured before
    // it.
    const double baseline = medianMs([&] { decoded = platform::fromAnsi(cp932); });
    std::printf("%.1f MB of CP932, %.1f M characters; median of %d runs\n", double(cp932.size()) / 1048576.0,
                double(text.size()) / 1e6, kRuns);
    std::printf("  %-44s %8.1f ms  %s\n", "CP932 fromAnsi (today's decode)", baseline,
                decoded == text ? "OK" : "MISMATCH");
    const double lineEnds = medianMs([&] { (void)platform::analyzeLineEnds(text); });
    std::printf("  %-44s %8.1f ms\n", "analyzeLineEnds", lineEnds);

    struct Case {
        const char *name;
        platform::Encoding encoding;
    } cases[] = {{"CP932", platform::Encoding::ShiftJis}, {"UTF-8", platform::Encoding::Utf8},
                 {"EUC-JP", platform::Encoding::EucJp}};
    for (const Case &c : cases) {
        const QByteArray bytes = platform::encodeText(text, {c.encoding, false});
        platform::TextFile file;
        const double detect = medianMs([&] { (void)platform::detectEncoding(bytes); });
        const double decodeOnly = medianMs([&] { decoded = platform::decodeText(bytes, c.encoding).text; });
        // Each run overwrites file, so the check below sees the result of the last one.
        const double read = medianMs([&] { file = platform::readText(bytes); });
        // Both the detected encoding and the text must match; a wrong detection prints MISMATCH
        // beside its timings.
        const bool ok = file.encoding.encoding == c.encoding && file.text == text;
        // The percentage is the difference from the baseline: 130 ms against 100 ms prints +30.0.
        // The baseline stays the CP932 file for every row, although kana and kanji mostly take
        // three bytes in UTF-8 and two in CP932, so the UTF-8 row also carries the cost of more
        // bytes.
        std::printf("  %-7s %.1f MB  detectEncoding %7.1f ms  decodeText %7.1f ms  readText %7.1f ms"
                    "  (readText %+.1f %% of fromAnsi of CP932)  %s\n",
                    c.name, double(bytes.size()) / 1048576.0, detect, decodeOnly, read,
                    (read - baseline) * 100.0 / baseline, ok ? "OK" : "MISMATCH");
    }
    return 0;
}
