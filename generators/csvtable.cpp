#include "csvtable.h"

#include "platform/codec.h"
#include "platform/lines.h"

namespace generators {

void AppendCsvCells(QStringView line, QString &out)
{
    static const QString emptyCell = QStringLiteral("<TD>&nbsp;</TD>");
    qsizetype previousComma = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u',')
            continue;
        if (i == 0 || line[i - 1] == u',') {
            out += emptyCell;
        } else {
            out += QLatin1String("<TD>");
            out += line.sliced(previousComma + 1, i - previousComma - 1);
            out += QLatin1String("</TD>");
        }
        previousComma = i;
    }
    if (!line.isEmpty() && line.back() == u',') {
        out += emptyCell;
    } else {
        out += QLatin1String("<TD>");
        out += line.sliced(previousComma + 1);
        out += QLatin1String("</TD>");
    }
}

void appendCsvRow(QStringView line, QString &out)
{
    out += QLatin1String("<TR>\r\n");
    AppendCsvCells(line, out);
    out += QLatin1String("</TR>\r\n");
}

bool hasUtf8Bom(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

QString decodeCsv(QByteArrayView bytes, bool utf8)
{
    // The codec's own UTF-8, which keeps a U+FEFF wherever a slice starts. Undecodable bytes are
    // bytes of the CSV file, not of the document: they come in as characters, never as markers.
    return platform::outsideFileText(utf8 ? platform::fromUtf8(bytes) : platform::fromAnsi(bytes));
}

QString csvTableText(QByteArrayView bytes)
{
    const bool utf8 = hasUtf8Bom(bytes);
    if (utf8)
        bytes = bytes.sliced(3);
    QString out = kCsvTableStart;
    const QString text = decodeCsv(bytes, utf8);
    platform::forEachLine(QStringView(text), [&out](QStringView line, bool) { appendCsvRow(line, out); });
    out += kCsvTableEnd;
    return out;
}

qsizetype csvChunkEnd(QByteArrayView bytes, qsizetype from, qsizetype size)
{
    const qsizetype n = bytes.size();
    qsizetype i = qMin(n, from + qMax<qsizetype>(size, 1));
    // CR and LF are never the second byte of a CP932 or UTF-8 character.
    while (i < n && bytes[i - 1] != '\n' && bytes[i - 1] != '\r')
        ++i;
    if (i < n && bytes[i - 1] == '\r' && bytes[i] == '\n')
        ++i;
    return i;
}

} // namespace generators
