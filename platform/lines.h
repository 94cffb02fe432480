#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// Lines of the files the program reads, whoever wrote them: a line ends at CR LF, at LF or at
// a lone CR. After the last line end the rest is a line of its own only when it is not empty,
// so a final line end adds no empty line.
namespace platform {

namespace detail {

template <typename Char, typename OnLine>
void forEachLine(const Char *text, qsizetype size, OnLine &&onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const Char c = text[i];
        if (c != Char('\r') && c != Char('\n'))
            continue;
        onLine(start, i - start, true);
        if (c == Char('\r') && i + 1 < size && text[i + 1] == Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        onLine(start, size - start, false);
}

} // namespace detail

// Calls onLine(line, ended) for each line, the line without its end; ended tells whether one followed.
template <typename OnLine> void forEachLine(QStringView text, OnLine &&onLine)
{
    detail::forEachLine(text.utf16(), text.size(), [&](qsizetype from, qsizetype length, bool ended) {
        onLine(text.sliced(from, length), ended);
    });
}

template <typename OnLine> void forEachLine(QByteArrayView text, OnLine &&onLine)
{
    detail::forEachLine(text.data(), text.size(), [&](qsizetype from, qsizetype length, bool ended) {
        onLine(text.sliced(from, length), ended);
    });
}

enum class LastLine {
    AsItIs, // a last line without a line end keeps having none
    Ended   // every line gets lineEnd, the last one too
};

// The text with every line end, whichever kind, made lineEnd.
QByteArray normalizeLineEnds(QByteArrayView text, QByteArrayView lineEnd, LastLine last = LastLine::AsItIs);

} // namespace platform
