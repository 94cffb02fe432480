#include "printing.h"

#include "platform/lines.h"
#include "platform/seams.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace documents {
namespace {

// Where the text goes, in twips from the edges of the printable area.
constexpr qreal kLeftTwips = 720;
constexpr qreal kTopTwips = 1440;
constexpr qreal kRightTwips = 720;
constexpr qreal kBottomTwips = 720;
constexpr qreal kTwipsPerInch = 1440;
constexpr qreal kFontPoints = 15;
constexpr int kTabColumns = 8;

QString noPrinterText() { return QStringLiteral("印刷できません。プリンタが見つかりません。"); }
QString printerErrorText() { return QStringLiteral("印刷できません。プリンタでエラーが起きました。"); }

qreal twipsToDevice(qreal twips, int dpi) { return twips * dpi / kTwipsPerInch; }

// Blanks a line may be broken after; the no-break spaces are meant to hold words together.
bool isBlank(QStringView cluster)
{
    if (cluster.isEmpty())
        return false;
    const QChar c = cluster.front();
    if (c == QChar(0x00A0) || c == QChar(0x2007) || c == QChar(0x202F))
        return false;
    return c.isSpace();
}

// Advances across a line cluster by cluster. Summing the clusters keeps long lines linear
// in time; the right margin absorbs the little kerning this leaves out.
class LineMeasure
{
public:
    explicit LineMeasure(const QFontMetricsF &metrics) : m_metrics(metrics)
    {
        m_tabStop = kTabColumns * metrics.horizontalAdvance(QLatin1Char(' '));
        if (!(m_tabStop > 0))
            m_tabStop = kTabColumns * metrics.averageCharWidth();
        if (!(m_tabStop > 0))
            m_tabStop = 1;
    }

    // The position after cluster when it starts at x.
    qreal after(qreal x, QStringView cluster)
    {
        if (cluster.size() == 1 && cluster.front() == QLatin1Char('\t')) // a stop a hair away counts as reached
            return (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop;
        return x + advance(cluster);
    }

private:
    qreal advance(QStringView cluster)
    {
        const QString key = cluster.toString();
        auto it = m_cache.constFind(key);
        if (it == m_cache.constEnd())
            it = m_cache.insert(key, m_metrics.horizontalAdvance(key));
        return *it;
    }

    const QFontMetricsF &m_metrics;
    qreal m_tabStop = 1;
    QHash<QString, qreal> m_cache;
};

// Offsets of the character boundaries of line, both ends included; a surrogate pair or
// a letter with its marks stays whole.
QList<qsizetype> clusterBounds(QStringView line)
{
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line.data(), line.size());
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        bounds << next;
    if (bounds.constLast() != line.size())
        bounds << line.size();
    return bounds;
}

void wrapLine(QStringView line, LineMeasure &measure, qreal width, QStringList &out)
{
    const QList<qsizetype> bounds = clusterBounds(line);
    const qsizetype count = bounds.size() - 1;
    auto cluster = [&](qsizetype k) { return line.sliced(bounds[k], bounds[k + 1] - bounds[k]); };
    auto piece = [&](qsizetype from, qsizetype to) {
        return line.sliced(bounds[from], bounds[to] - bounds[from]).toString();
    };

    qsizetype start = 0;     // first cluster of the output line being filled
    qsizetype blankEnd = -1; // the cluster after its last blank
    qreal x = 0;
    qsizetype k = 0;
    while (k < count) {
        const qreal next = measure.after(x, cluster(k));
        if (next > width && k > start) {
            qsizetype cut;
            if (isBlank(cluster(k)))
                cut = k + 1; // a blank may hang past the edge; it shows nothing
            else if (blankEnd > start)
                cut = blankEnd;
            else
                cut = k;
            out << piece(start, cut);
            start = cut;
            blankEnd = -1;
            x = 0;
            if (cut > k) {
                k = cut;
                continue;
            }
            // What moved down is measured again from the new line's start; no blank lies
            // in it, so each cluster is measured at most twice.
            for (qsizetype m = cut; m < k; ++m)
                x = measure.after(x, cluster(m));
            continue;
        }
        x = next;
        if (isBlank(cluster(k)))
            blankEnd = k + 1;
        ++k;
    }
    out << piece(start, count);
}

} // namespace

QStringList wrapLines(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    LineMeasure measure(metrics);
    QStringList out;
    // A final line end adds no empty line.
    platform::forEachLine(text, [&](QStringView line, bool) { wrapLine(line, measure, width, out); });
    return out;
}

bool printPlainText(QPrinter &printer, const QString &text, QString *error)
{
    auto fail = [error] {
        if (error)
            *error = printerErrorText();
        return false;
    };

    QPainter painter;
    if (!painter.begin(&printer))
        return fail();

    QFont font = painter.font();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), font.family()});
    font.setPointSizeF(kFontPoints);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);

    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    // The painter's origin is the top-left of this area (the paper's corner with fullPage on).
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const qreal left = twipsToDevice(kLeftTwips, dpiX);
    const qreal top = twipsToDevice(kTopTwips, dpiY);
    const qreal width = area.width() - twipsToDevice(kLeftTwips + kRightTwips, dpiX);
    const qreal bottom = area.height() - twipsToDevice(kBottomTwips, dpiY);

    LineMeasure measure(metrics);
    qreal y = top;
    for (const QString &line : wrapLines(text, metrics, width)) {
        if (y > top && y + metrics.height() > bottom) {
            if (!printer.newPage()) {
                painter.end();
                return fail();
            }
            y = top;
        }
        // Tabs are not drawn; the text between them goes to the positions measured for wrapping.
        const QList<qsizetype> bounds = clusterBounds(line);
        qreal x = 0;
        qreal runX = 0;
        qsizetype runStart = 0;
        const qreal baseline = y + metrics.ascent();
        auto flush = [&](qsizetype end) {
            if (end > runStart)
                painter.drawText(QPointF(left + runX, baseline), line.mid(runStart, end - runStart));
        };
        for (qsizetype k = 0; k + 1 < bounds.size(); ++k) {
            const QStringView c = QStringView(line).sliced(bounds[k], bounds[k + 1] - bounds[k]);
            x = measure.after(x, c);
            if (c.size() == 1 && c.front() == QLatin1Char('\t')) {
                flush(bounds[k]);
                runStart = bounds[k + 1];
                runX = x;
            }
        }
        flush(line.size());
        y += metrics.lineSpacing();
    }

    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail();
    return true;
}

PrintService::PrintService() = default;
PrintService::~PrintService() = default;

QPrinter *PrintService::printer()
{
    // Not kept when missing: a printer installed later is found by the next use.
    if (!m_printer)
        m_printer = platform::createPrinter();
    return m_printer.get();
}

void PrintService::Print(QWidget *parent, const QString &editorText)
{
    QPrinter *target = printer();
    if (!target) {
        platform::messageBox(parent, noPrinterText(), platform::MsgIcon::Warning);
        return;
    }
    QString error;
    if (!printPlainText(*target, editorText + QStringLiteral("\r\n"), &error))
        platform::messageBox(parent, error, platform::MsgIcon::Warning);
}

void PrintService::PrinterSetup(QWidget *parent)
{
    QPrinter *target = printer();
    if (!target) {
        platform::messageBox(parent, noPrinterText(), platform::MsgIcon::Warning);
        return;
    }
    platform::printDialog(parent, target);
}

} // namespace documents
