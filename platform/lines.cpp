#include "lines.h"

#include <algorithm>

namespace platform {
namespace {

template <typename String, typename View> String withLineEnds(View text, View lineEnd, LastLine last)
{
    // Written through a pointer: appending line by line costs more than the copying on
    // documents of many short lines. The room fits unless the line ends grow (LF made CR LF).
    String out;
    out.resize(text.size() + lineEnd.size());
    auto *to = out.data();
    qsizetype used = 0;
    const auto put = [&](View piece) {
        if (used + piece.size() > out.size()) {
            out.resize(qMax(2 * out.size(), used + piece.size()));
            to = out.data();
        }
        std::copy_n(piece.data(), piece.size(), to + used);
        used += piece.size();
    };
    forEachLine(text, [&](View line, bool ended) {
        put(line);
        if (ended || last == LastLine::Ended)
            put(lineEnd);
    });
    out.truncate(used);
    return out;
}

} // namespace

QByteArray normalizeLineEnds(QByteArrayView text, QByteArrayView lineEnd, LastLine last)
{
    return withLineEnds<QByteArray>(text, lineEnd, last);
}

} // namespace platform
