// libFuzzer target for the colouring of HTML source in editor/htmltokenizer.cpp.
// Input: byte 0 the state before the first line (any value: an unknown one is the start), byte 1
// where each line is parted into two rows, the rest UTF-8 text whose lines are coloured one after
// the other, each from the state the one before ended in.
//
// It aborts when spans are empty, out of order, overlapping, outside their line or adjacent of one
// kind, when an end state does not survive its int form or leaves its 9 bits, or when a line
// parted into two rows, the first told its line goes on, ends in another state than the whole
// line inside a comment or a quoted value (what goes on over rows), the cut away from the marks
// that end them.
//
// Without libFuzzer: build with -DTAGLOOM_FUZZ_MAIN and pass input files.

#include "fuzzcheck.h"
#include "editor/htmltokenizer.h"

#include <QString>
#include <algorithm>
#include <cstdint>

using editor::LineSpans;
using editor::LineState;

namespace {

void checkSpans(QStringView line, const LineSpans &out)
{
    qsizetype at = 0;
    for (qsizetype k = 0; k < out.spans.size(); ++k) {
        const editor::TokenSpan &s = out.spans[k];
        FUZZ_CHECK(s.length > 0);
        FUZZ_CHECK(s.start >= at);
        FUZZ_CHECK(s.start + s.length <= line.size());
        if (k > 0) {
            const editor::TokenSpan &before = out.spans[k - 1];
            FUZZ_CHECK(before.kind != s.kind || before.start + before.length < s.start);
        }
        at = s.start + s.length;
    }
    const int asInt = out.end.toInt();
    FUZZ_CHECK(asInt >= 0 && asInt < (1 << 9));
    FUZZ_CHECK(LineState::fromInt(asInt) == out.end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    LineState state = LineState::fromInt(int(int8_t(data[0])) * 4);
    const int cut = data[1];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    for (QStringView line : QStringView(text).split(u'\n')) {
        const LineSpans whole = editor::tokenizeLine(line, state);
        checkSpans(line, whole);
        // Parted into two rows: the first row's own spans and end are sound too.
        const qsizetype at = line.isEmpty() ? 0 : cut % (line.size() + 1);
        const LineSpans first = editor::tokenizeLine(line.first(at), state, false);
        checkSpans(line.first(at), first);
        const LineSpans second = editor::tokenizeLine(line.sliced(at), first.end);
        checkSpans(line.sliced(at), second);
        // Inside a comment or a quoted value over the cut, the rows read as the line does, when
        // no mark that could end them ("-->", "</script", a quote, a backslash) is near the cut:
        // the editor reads a row with the row before for those.
        bool clear = true;
        for (qsizetype i = std::max<qsizetype>(0, at - 9); i < std::min(line.size(), at + 9); ++i)
            clear = clear && !QStringView(u"<>-*/\\\"'`").contains(line[i]);
        const editor::Context c = first.end.context;
        const editor::Within w = first.end.within;
        if (clear && (c == editor::Context::Comment || w == editor::Within::DoubleQuoted || w == editor::Within::SingleQuoted))
            FUZZ_CHECK(second.end == whole.end);
        state = whole.end;
    }
    return 0;
}

#ifdef TAGLOOM_FUZZ_MAIN
#include <cstdio>
#include <vector>
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        FILE *f = std::fopen(argv[i], "rb");
        if (!f)
            continue;
        std::vector<uint8_t> bytes;
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    return 0;
}
#endif
