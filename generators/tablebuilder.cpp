#include "tablebuilder.h"

#include <cmath>
#include <limits>

namespace generators {
namespace {

// The digit value of an ASCII or full-width digit, -1 for anything else.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'０' && u <= u'９')
        return u - u'０';
    return -1;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

bool isMinus(QChar c) { return c == u'-' || c == u'－'; }
bool isPlus(QChar c) { return c == u'+' || c == u'＋'; }
bool isPoint(QChar c) { return c == u'.' || c == u'．'; }

} // namespace

double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (isMinus(text[i]) || isPlus(text[i]))) {
        negative = isMinus(text[i]);
        ++i;
    }
    // Digits are gathered as ASCII and converted once, so that long fractions round as usual.
    QByteArray number;
    bool anyDigit = false;
    while (i < n && digitValue(text[i]) >= 0) {
        number += char('0' + digitValue(text[i++]));
        anyDigit = true;
    }
    if (i < n && isPoint(text[i])) {
        qsizetype j = i + 1;
        QByteArray fraction;
        while (j < n && digitValue(text[j]) >= 0)
            fraction += char('0' + digitValue(text[j++]));
        if (!fraction.isEmpty() || anyDigit) {
            number += '.' + fraction;
            anyDigit = anyDigit || !fraction.isEmpty();
            i = j;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'ｅ' || text[i] == u'Ｅ')) {
        qsizetype j = i + 1;
        QByteArray exponent = "e";
        if (j < n && (isMinus(text[j]) || isPlus(text[j])))
            exponent += isMinus(text[j++]) ? '-' : '+';
        bool expDigits = false;
        while (j < n && digitValue(text[j]) >= 0) {
            exponent += char('0' + digitValue(text[j++]));
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok) // out of range: the exponent was too large or too small
        value = number.contains("e-") ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

qint64 loopCount(double value)
{
    if (!(value >= 1.0))
        return 0;
    // Counts beyond what a table may hold are only compared, never looped over.
    if (value >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    return qint64(std::floor(value));
}

std::optional<QString> tableInputError(const TableInput &input)
{
    if (input.rows.isEmpty())
        return QStringLiteral("縦の数が書かれていません");
    if (input.columns.isEmpty())
        return QStringLiteral("横の数が書かれていません");
    if (input.border.isEmpty())
        return QStringLiteral("線の太さが書かれていません");
    const qint64 rows = loopCount(leadingNumber(input.rows));
    const qint64 columns = loopCount(leadingNumber(input.columns));
    // Columns are written only inside rows: with no row, any number of them makes no cell.
    // Rows are written even without columns, so their count holds alone.
    if (rows > kMaxTableCells ||
        (rows > 0 && columns > 0 && (columns > kMaxTableCells || rows > kMaxTableCells / columns)))
        return QStringLiteral("テーブルが大きすぎます。縦の数と横の数はそれぞれ1000000まで、"
                              "セルの数（縦×横）は1000000までにしてください");
    return std::nullopt;
}

QString tableOpeningTag(const TableInput &input)
{
    QString tag = QStringLiteral("<TABLE BORDER=\"") + input.border + QStringLiteral("\"  BORDERCOLOR=\"") + input.color;
    const bool height = !input.height.isEmpty();
    const bool width = !input.width.isEmpty();
    if (!height && !width)
        tag += QStringLiteral("\" > ");
    else if (height && !width)
        tag += QStringLiteral("\"  HEIGHT=\"") + input.height + QStringLiteral("\"> ");
    else if (!height)
        tag += QStringLiteral("\" WIDTH=\"") + input.width + QStringLiteral("\"> ");
    else
        tag += QStringLiteral("\" HEIGHT=\"") + input.height + QStringLiteral("\" WIDTH=\"") + input.width +
               QStringLiteral("\"> ");
    return tag;
}

void appendTableText(QString &text, const TableInput &input)
{
    const qint64 rows = loopCount(leadingNumber(input.rows));
    const qint64 columns = loopCount(leadingNumber(input.columns));
    static const QString rowStart = QStringLiteral("\r\n<TR>");
    static const QString cell = QStringLiteral("\r\n<TD> </TD>");
    static const QString rowEnd = QStringLiteral("\r\n</TR>");
    static const QString tableEnd = QStringLiteral("\r\n</TABLE>");
    // Every row is the same: it is made once and copied, a large table being millions of cells.
    QString row;
    row.reserve(qsizetype(rowStart.size() + rowEnd.size() + columns * cell.size()));
    row += rowStart;
    for (qint64 c = 0; c < columns; ++c)
        row += cell;
    row += rowEnd;
    const QString tag = tableOpeningTag(input);
    text.reserve(text.size() + tag.size() + qsizetype(rows) * row.size() + tableEnd.size());
    text += tag;
    for (qint64 r = 0; r < rows; ++r)
        text += row;
    text += tableEnd;
}

QString tableText(const TableInput &input)
{
    QString text;
    appendTableText(text, input);
    return text;
}

} // namespace generators
