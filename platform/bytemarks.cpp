#include "bytemarks.h"

#include "codec.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace platform {
namespace {

// The UTF-16 form of every marker: the high surrogate of U+10FF00-U+10FFFF, then 0xDF00 + byte.
constexpr char16_t kMarkerHigh = 0xDBFF;
constexpr char16_t kMarkerLowFirst = 0xDF00;
static_assert(byteMarker(0x00) == 0x10FF00 && byteMarker(0xFF) == 0x10FFFF);

// Gives the markers a format in the layout of their line, as a syntax highlighter would, but
// without QSyntaxHighlighter's edit blocks: with the editor's undo off, each of those would
// count as a change of the text and make the document modified.
class ByteMarks : public QObject
{
    Q_OBJECT
public:
    // unmarkAll() is not left to the destructor, which also runs while the document is destroyed.
    explicit ByteMarks(QTextDocument *document) : QObject(document), m_document(document)
    {
        setObjectName(QStringLiteral("ByteMarks"));
        m_format.setBackground(QColor(0xD0, 0x10, 0x10));
        m_format.setForeground(Qt::white);
        m_format.setFontWeight(QFont::Bold);
        markAll();
        connect(document, &QTextDocument::contentsChange, this, &ByteMarks::onContentsChange);
    }

    // Takes the marks away again. Every edit keeps them on exactly the lines that hold markers,
    // so only those lines are looked at.
    void unmarkAll() { forEachMarkedLine([](QStringView) { return QList<QTextLayout::FormatRange>(); }); }

private:
    // The marker ranges of one line of text, at most a marker every two units.
    QList<QTextLayout::FormatRange> rangesIn(QStringView line) const
    {
        QList<QTextLayout::FormatRange> ranges;
        for (qsizetype i = line.indexOf(QChar(kMarkerHigh)); i >= 0; i = line.indexOf(QChar(kMarkerHigh), i + 1)) {
            if (i + 1 >= line.size() || line[i + 1].unicode() < kMarkerLowFirst)
                continue;
            // Markers side by side share one range.
            if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == int(i))
                ranges.last().length += 2;
            else
                ranges.append({int(i), 2, m_format});
            ++i;
        }
        return ranges;
    }

    // The line's own formats, without the marks, plus ranges; true when that changed anything.
    bool setRanges(const QTextBlock &block, const QList<QTextLayout::FormatRange> &ranges)
    {
        QTextLayout *layout = block.layout();
        const QList<QTextLayout::FormatRange> old = layout->formats();
        if (old.isEmpty() && ranges.isEmpty())
            return false;
        QList<QTextLayout::FormatRange> formats;
        for (const QTextLayout::FormatRange &r : old)
            if (r.format != m_format)
                formats.append(r);
        formats += ranges;
        if (formats == old)
            return false;
        layout->setFormats(formats);
        return true;
    }

    // The whole text once, on attaching.
    void markAll() { forEachMarkedLine([this](QStringView line) { return rangesIn(line); }); }

    // Gives each line that holds a marker the ranges rangesFor gives for its text: one search
    // through the raw text, no work on the other lines, and one relayout for all, done later
    // as lines are shown.
    template <typename RangesFor>
    void forEachMarkedLine(RangesFor rangesFor)
    {
        const QString raw = m_document->toRawText();
        int first = -1, end = -1;
        for (qsizetype i = raw.indexOf(QChar(kMarkerHigh)); i >= 0; i = raw.indexOf(QChar(kMarkerHigh), i)) {
            const QTextBlock block = m_document->findBlock(int(i));
            if (!block.isValid())
                break;
            const int start = block.position();
            const int length = int(std::min<qsizetype>(block.length() - 1, raw.size() - start));
            if (setRanges(block, rangesFor(QStringView(raw).sliced(start, length)))) {
                if (first < 0)
                    first = start;
                end = start + length + 1;
            }
            i = start + length + 1;
        }
        if (first >= 0)
            m_document->markContentsDirty(first, std::min(end, m_document->characterCount()) - first);
    }

    // Only the lines an edit touched: the cost of a keystroke stays that of its line.
    void onContentsChange(int position, int removed, int added)
    {
        if (removed == 0 && added == 0)
            return;
        QTextBlock block = m_document->findBlock(position);
        QTextBlock last = m_document->findBlock(position + added);
        if (!last.isValid())
            last = m_document->lastBlock();
        while (block.isValid()) {
            if (setRanges(block, rangesIn(block.text())))
                m_document->markContentsDirty(block.position(), block.length());
            if (block == last)
                break;
            block = block.next();
        }
    }

    QTextDocument *m_document;
    QTextCharFormat m_format;
};

ByteMarks *marksOf(QPlainTextEdit *editor)
{
    if (!editor || !editor->document())
        return nullptr;
    return editor->document()->findChild<ByteMarks *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void markUndecodedBytes(QPlainTextEdit *editor)
{
    if (!editor || !editor->document() || marksOf(editor))
        return;
    new ByteMarks(editor->document());
}

void clearUndecodedByteMarks(QPlainTextEdit *editor)
{
    if (ByteMarks *marks = marksOf(editor)) {
        marks->unmarkAll();
        delete marks;
    }
}

} // namespace platform

#include "bytemarks.moc"
