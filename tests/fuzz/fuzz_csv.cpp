// libFuzzer target for the CSV table (generators/csvtable.cpp) and the slice-by-slice conversion
// the import does with it.
// Input: byte 0 picks the code page (bit 0: UTF-8, else CP932), byte 1 a slice size (1-256), the
// rest is the file.

#include "fuzzcheck.h"
#include "generators/csvtable.h"
#include "platform/codec.h"
#include "platform/lines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::useCodec;

// Text for a report: printable ASCII as it is, everything else as UTF-16 units.
QByteArray shown(QStringView text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            out += char(c.unicode());
        else
            out += QByteArray("\\u") + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

// Where two tables first differ, with a little of each around it, before the abort.
void reportDifference(const char *what, const QString &expected, const QString &got)
{
    if (expected == got)
        return;
    qsizetype at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    const qsizetype from = qMax<qsizetype>(0, at - 40);
    std::fprintf(stderr, "%s: differ at %lld\n  expected: %s\n  got:      %s\n", what, (long long)at,
                 shown(QStringView(expected).mid(from, 80)).constData(), shown(QStringView(got).mid(from, 80)).constData());
}

// ---- the rules, written out plainly

// The file's text: a file that begins with the UTF-8 byte-order mark is UTF-8 without the mark, any
// other is in the code page. Either way it is another file's text: its undecodable bytes are not
// bytes of the document.
QString referenceText(QByteArrayView file)
{
    if (file.startsWith("\xEF\xBB\xBF"))
        return platform::outsideFileText(platform::fromUtf8(file.sliced(3)));
    return platform::outsideFileText(platform::fromAnsi(file));
}

// What the document may be given: no byte marker (a pair 0xDBFF 0xDF00-0xDFFF) and no unpaired
// surrogate but a literal.
bool holdsOnlyDocumentText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            if (platform::isByteMarker(QChar::surrogateToUcs4(c, text[i + 1].unicode())))
                return false;
            ++i;
        } else if (QChar::isSurrogate(c) && !platform::isReservedLiteral(c)) {
            return false;
        }
    }
    return true;
}

// One row: the line's fields are what lies between commas; an empty field is a non-breaking
// space, and a line with nothing at all is one empty cell.
QString referenceRow(QStringView line)
{
    QString row = QStringLiteral("<TR>\r\n");
    if (line.isEmpty()) {
        row += QStringLiteral("<TD></TD>");
    } else {
        for (QStringView field : line.split(u',')) {
            if (field.isEmpty())
                row += QStringLiteral("<TD>&nbsp;</TD>");
            else
                row += QStringLiteral("<TD>") + field.toString() + QStringLiteral("</TD>");
        }
    }
    row += QStringLiteral("</TR>\r\n");
    return row;
}

// Lines end at CR LF, LF or a lone CR; what follows the last line end is a line only if it is not empty.
QString referenceTable(QByteArrayView file)
{
    const QString text = referenceText(file);
    QString table = QStringLiteral("<TABLE border=\"1\">\r\n");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        table += referenceRow(QStringView(text).sliced(start, end - start));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    table += QStringLiteral("</TABLE>");
    return table;
}

// ---- the import's conversion loop, as the import runs it across turns of the event loop

QString slicedTable(QByteArrayView all, qsizetype sliceBytes)
{
    const bool utf8 = generators::hasUtf8Bom(all);
    qsizetype position = utf8 ? 3 : 0;
    QString table = generators::kCsvTableStart;
    while (true) {
        if (position >= all.size()) {
            table += generators::kCsvTableEnd;
            return table;
        }
        const qsizetype to = generators::csvChunkEnd(all, position, sliceBytes);
        // A slice moves on, holds at least the size asked for, and ends after a line end (a CR LF
        // kept whole) or at the end of the file.
        FUZZ_CHECK(to > position && to <= all.size());
        FUZZ_CHECK(to >= qMin(all.size(), position + sliceBytes));
        FUZZ_CHECK(to == all.size() || all[to - 1] == '\n' || (all[to - 1] == '\r' && all[to] != '\n'));
        const QString text = generators::decodeCsv(all.sliced(position, to - position), utf8);
        platform::forEachLine(QStringView(text),
                              [&table](QStringView line, bool) { generators::appendCsvRow(line, table); });
        position = to;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    useCodec(data[0] & 1);
    const qsizetype slice = qsizetype(data[1]) + 1;
    const QByteArrayView file(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const QString whole = generators::csvTableText(file);
    const QString expected = referenceTable(file);
    reportDifference("whole file against the rules", expected, whole);
    FUZZ_CHECK(whole == expected);
    FUZZ_CHECK(holdsOnlyDocumentText(whole));

    for (const qsizetype bytes : {qsizetype(1), slice}) {
        const QString sliced = slicedTable(file, bytes);
        reportDifference(bytes == 1 ? "slices of 1 byte" : "slices of the chosen size", whole, sliced);
        FUZZ_CHECK(sliced == whole);
    }
    return 0;
}
