#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace generators {

inline const QString kCsvTableStart = QStringLiteral("<TABLE border=\"1\">\r\n");
inline const QString kCsvTableEnd = QStringLiteral("</TABLE>");

// The cells of one line appended to out: a field at each comma, no quoting rules; an empty
// field as "<TD>&nbsp;</TD>", an empty line as "<TD></TD>".
void AppendCsvCells(QStringView line, QString &out);

// One row: "<TR>", CR LF, the cells, "</TR>", CR LF.
void appendCsvRow(QStringView line, QString &out);

// A file that begins with the UTF-8 byte-order mark is UTF-8; any other is in the code page.
bool hasUtf8Bom(QByteArrayView bytes);
// bytes (without the mark) as text; they must not be cut inside a character. Every U+FEFF in
// them is a character, so a file read slice by slice reads as the whole; a byte that does not
// decode comes in as the character U+10FF00 + byte, not as a byte of the document.
QString decodeCsv(QByteArrayView bytes, bool utf8);

// The whole table for a file's bytes, as the import writes it.
QString csvTableText(QByteArrayView bytes);

// Where a piece of bytes that starts at from and holds about size bytes ends: after the next
// line end (CR LF kept together), or at the end. Cutting there keeps every character and line whole.
qsizetype csvChunkEnd(QByteArrayView bytes, qsizetype from, qsizetype size);

} // namespace generators
