#pragma once
#include <QString>
#include <optional>

namespace generators {

// The number at the start of text as the table page reads it: leading blanks skipped, an
// optional sign, digits with an optional fraction and exponent; full-width digits count as
// digits. 0 when the text does not begin with a number.
double leadingNumber(const QString &text);

// How many times a loop "for n = 1 while n <= value" runs.
qint64 loopCount(double value);

// The biggest table the builder writes: more would make a text the editor cannot hold.
constexpr qint64 kMaxTableCells = 1000000;

// The six inputs of the table page, as typed.
struct TableInput {
    QString rows;    // Text1
    QString columns; // Text2
    QString border;  // Text3
    QString color;   // Text4
    QString height;  // Text5
    QString width;   // Text6
};

// The first reason the input cannot be built, as the message box says it; nothing when it can.
std::optional<QString> tableInputError(const TableInput &input);
// Title of those messages.
inline const QString kTableErrorTitle = QStringLiteral("記述エラー");

// "<TABLE ...> " with the blanks of its four shapes.
QString tableOpeningTag(const TableInput &input);

// Everything the table inserts after the selected text: the tag, the rows and "</TABLE>".
// The input must have passed tableInputError.
QString tableText(const TableInput &input);
// The same after what text holds already, with no copy of either.
void appendTableText(QString &text, const TableInput &input);

} // namespace generators
