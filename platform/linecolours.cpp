#include "linecolours.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace platform {
namespace {

// Marks the formats of this colouring among the others of a line (byte marks, a composition).
constexpr int kColourProperty = QTextFormat::UserProperty + 0x7a3;

// A block's user state: the states at its start and end, and what its layout holds. -1 (Qt's
// own default) is nothing known.
constexpr unsigned kStateMask = (1u << LineColourer::kStateBits) - 1;
constexpr unsigned kValid = 1u << 20;      // the states are known, for the block's text
constexpr unsigned kOwnFormats = 1u << 21; // its layout holds ranges of this colouring
constexpr unsigned kCurrent = 1u << 22;    // ... worked out from its text and start state

unsigned bitsOf(const QTextBlock &block)
{
    const int s = block.userState();
    return s < 0 ? 0u : unsigned(s);
}

void setBits(QTextBlock block, unsigned bits)
{
    block.setUserState(bits == 0 ? -1 : int(bits));
}

int endState(unsigned bits) { return int(bits & kStateMask); }
int startState(unsigned bits) { return int(bits >> LineColourer::kStateBits & kStateMask); }
unsigned withStates(unsigned flags, int start, int end)
{
    return flags | (unsigned(start) & kStateMask) << LineColourer::kStateBits | (unsigned(end) & kStateMask);
}

// The walk to the lines in sight may take this long while scrolling or typing; the rest is
// done in slices of the same length, between events.
constexpr qint64 kBudgetNs = 8'000'000;
// Before a paint only the shortest walk: the paint should not wait.
constexpr qint64 kPaintBudgetNs = 1'000'000;
// The colours of lines far from sight are dropped again once this many lines hold colours, a
// slice at a time between events, so that reading through a huge file does not fill the memory.
int keepLines = 20000;
int keepAround = 4000;
constexpr qint64 kSweepSliceNs = 1'000'000;

} // namespace

QTextCharFormat LineColourer::ownFormat(QTextCharFormat format)
{
    format.setProperty(kColourProperty, true);
    return format;
}

LineColours::LineColours(QPlainTextEdit *view, std::function<bool(const QTextBlock &)> continuesLine,
                         std::function<QTextBlock()> firstShown, std::function<void(const QTextBlock &)> repaint)
    : QObject(view), m_view(view), m_continuesLine(std::move(continuesLine)), m_firstShown(std::move(firstShown)),
      m_repaint(std::move(repaint)), m_catchUp(new QTimer(this))
{
    m_catchUp->setSingleShot(true);
    m_catchUp->setInterval(0);
    connect(m_catchUp, &QTimer::timeout, this, &LineColours::catchUp);
    m_sweep = new QTimer(this);
    m_sweep->setSingleShot(true);
    m_sweep->setInterval(0);
    connect(m_sweep, &QTimer::timeout, this, &LineColours::sweep);
    QTextDocument *doc = view->document();
    connect(doc, &QTextDocument::contentsChange, this, &LineColours::onContentsChange);
    // Colours are set once the edit is through: a line's formats set during the edit would make
    // Qt lay out and paint everything in sight again, on every keystroke.
    connect(doc, &QTextDocument::contentsChanged, this, [this] { colourShown(); });
}

LineColours::~LineColours() = default;

void LineColours::setKeptLines(int lines, int around)
{
    keepLines = lines;
    keepAround = around;
}

bool LineColours::isColourFormat(const QTextCharFormat &format)
{
    return format.hasProperty(kColourProperty);
}

void LineColours::setColourer(std::shared_ptr<const LineColourer> colourer)
{
    m_colourer = std::move(colourer);
    m_statesUpTo = 0;
    m_catchUp->stop();
    // The states were the old colourer's: every block starts anew. Without a colourer the
    // colours go too; with one they stay until a block is shown again.
    QTextDocument *doc = m_view->document();
    int dirtyFrom = -1, dirtyTo = -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const unsigned bits = bitsOf(b);
        if (bits == 0)
            continue;
        if (!m_colourer && (bits & kOwnFormats)) {
            dropOwnFormats(b);
            dirtyFrom = dirtyFrom < 0 ? b.position() : dirtyFrom;
            dirtyTo = b.position() + b.length();
        }
        setBits(b, m_colourer ? bits & kOwnFormats : 0);
    }
    if (dirtyFrom >= 0)
        doc->markContentsDirty(dirtyFrom, std::min(dirtyTo, doc->characterCount()) - dirtyFrom);
    m_sweep->stop();
    m_ownCount = m_colourer ? colouredBlockCount() : 0;
    if (m_colourer)
        colourShown();
    m_view->viewport()->update();
}

void LineColours::setOwnFormats(const QTextBlock &block, const QList<QTextLayout::FormatRange> &ranges)
{
    QTextLayout *layout = block.layout();
    const QList<QTextLayout::FormatRange> old = layout->formats();
    // The others go on top: byte marks keep their own look.
    QList<QTextLayout::FormatRange> formats = ranges;
    for (const QTextLayout::FormatRange &r : old)
        if (!isColourFormat(r.format))
            formats.append(r);
    if (formats != old)
        layout->setFormats(formats);
}

void LineColours::dropOwnFormats(const QTextBlock &block)
{
    if (!(bitsOf(block) & kOwnFormats))
        return;
    QTextLayout *layout = block.layout();
    QList<QTextLayout::FormatRange> formats = layout->formats();
    const auto gone = std::remove_if(formats.begin(), formats.end(),
                                     [](const QTextLayout::FormatRange &r) { return isColourFormat(r.format); });
    if (gone != formats.end()) {
        formats.erase(gone, formats.end());
        layout->setFormats(formats);
    }
}

int LineColours::startOf(const QTextBlock &block) const
{
    const QTextBlock previous = block.previous();
    return previous.isValid() ? endState(bitsOf(previous)) : m_colourer->initialState();
}

int LineColours::work(const QTextBlock &block, int start, bool withFormats)
{
    // A row is coloured as part of its line: from the start of the row before, so that a name
    // or a word parted between the two reads as one; what goes on over more rows (a comment, a
    // string) goes on in the states.
    QString text;
    qsizetype from = 0;
    int tokenStart = start;
    const QTextBlock previous = block.previous();
    if (previous.isValid() && m_continuesLine(block)) {
        text = previous.text();
        from = text.size();
        text += block.text();
        tokenStart = startState(bitsOf(previous));
    } else {
        text = block.text();
    }
    QList<QTextLayout::FormatRange> ranges;
    const QTextBlock next = block.next();
    const bool lineGoesOn = next.isValid() && m_continuesLine(next);
    const int end = m_colourer->colour(text, from, tokenStart, lineGoesOn, ranges) & int(kStateMask);
    unsigned flags = kValid | (bitsOf(block) & kOwnFormats);
    if (withFormats) {
        QList<QTextLayout::FormatRange> own;
        own.reserve(ranges.size());
        for (QTextLayout::FormatRange r : std::as_const(ranges)) {
            const qsizetype rEnd = r.start + r.length;
            if (rEnd <= from)
                continue;
            r.start = int(std::max<qsizetype>(r.start, from) - from);
            r.length = int(rEnd - from) - r.start;
            if (!isColourFormat(r.format))
                r.format.setProperty(kColourProperty, true);
            own.append(r);
        }
        if (!own.isEmpty() || (flags & kOwnFormats))
            setOwnFormats(block, own);
        if (!own.isEmpty() && !(flags & kOwnFormats))
            ++m_ownCount;
        flags = kValid | kCurrent | (own.isEmpty() ? 0 : kOwnFormats);
    }
    setBits(block, withStates(flags, start, end));
    return end;
}

bool LineColours::reachStates(const QTextBlock &target, const QElapsedTimer &clock, qint64 budgetNs)
{
    const int targetNumber = target.blockNumber();
    if (m_statesUpTo >= targetNumber)
        return true;
    QTextBlock b = m_view->document()->findBlockByNumber(m_statesUpTo);
    int start = b.isValid() ? startOf(b) : 0;
    while (m_statesUpTo < targetNumber && b.isValid()) {
        const unsigned bits = bitsOf(b);
        const int end = (bits & kValid) && startState(bits) == start ? endState(bits) : work(b, start, false);
        start = end;
        b = b.next();
        ++m_statesUpTo;
        if ((m_statesUpTo & 63) == 0 && clock.nsecsElapsed() > budgetNs)
            return m_statesUpTo >= targetNumber;
    }
    return true;
}

int LineColours::shownBlockCount() const
{
    // Every block is one line high at least (no wrapping); a taller one only means fewer shown.
    const qreal line = std::max<qreal>(QFontMetricsF(m_view->document()->defaultFont()).height() - 1, 1);
    return int(m_view->viewport()->height() / line) + 3;
}

void LineColours::colourShown(bool beforePaint)
{
    if (!m_colourer)
        return;
    const QTextBlock first = m_firstShown();
    if (!first.isValid())
        return;
    QElapsedTimer clock;
    clock.start();
    if (!reachStates(first, clock, beforePaint ? kPaintBudgetNs : kBudgetNs)) {
        m_catchUp->start();
        return;
    }
    int start = startOf(first);
    const int firstNumber = first.blockNumber();
    const int count = shownBlockCount();
    QTextBlock b = first;
    int i = 0;
    QList<QTextBlock> coloured;
    for (; i < count && b.isValid(); ++i, b = b.next()) {
        const unsigned bits = bitsOf(b);
        const bool known = (bits & kValid) && startState(bits) == start;
        if (known && ((bits & kCurrent) || b == m_composing)) {
            start = endState(bits);
            continue;
        }
        // The input method owns the formats of the line it composes in.
        start = work(b, start, b != m_composing);
        coloured.append(b);
    }
    m_statesUpTo = std::max(m_statesUpTo, firstNumber + i);
    refresh(coloured);
    if (m_ownCount > keepLines && !m_sweep->isActive()) {
        m_sweepAt = 0;
        m_sweepKept = 0;
        m_sweep->start();
    }
}

void LineColours::sweep()
{
    QTextDocument *doc = m_view->document();
    const QTextBlock first = m_firstShown();
    const int shown = first.isValid() ? first.blockNumber() : 0;
    QElapsedTimer clock;
    clock.start();
    QTextBlock b = doc->findBlockByNumber(m_sweepAt);
    int dirtyFrom = -1, dirtyTo = -1, stripped = 0;
    const auto flush = [&] {
        if (dirtyFrom < 0)
            return;
        const QSignalBlocker quiet(doc->documentLayout());
        doc->markContentsDirty(dirtyFrom, std::min(dirtyTo, doc->characterCount()) - dirtyFrom);
        dirtyFrom = dirtyTo = -1;
    };
    for (; b.isValid(); b = b.next(), ++m_sweepAt) {
        const unsigned bits = bitsOf(b);
        const bool near = std::abs(m_sweepAt - shown) <= keepAround;
        if (near) {
            flush();
            m_sweepKept += (bits & kOwnFormats) ? 1 : 0;
        } else if (bits & kOwnFormats) {
            dropOwnFormats(b);
            setBits(b, bits & ~(kOwnFormats | kCurrent));
            dirtyFrom = dirtyFrom < 0 ? b.position() : dirtyFrom;
            dirtyTo = b.position() + b.length();
            // Short spans: Qt lays out again twice the span it is told of.
            if (++stripped % 64 == 0)
                flush();
        }
        if ((m_sweepAt & 63) == 0 && clock.nsecsElapsed() > kSweepSliceNs) {
            flush();
            m_sweep->start();
            return;
        }
    }
    flush();
    // What the sweep kept; lines coloured behind it since are counted at the next sweep.
    m_ownCount = m_sweepKept;
}

void LineColours::refresh(const QList<QTextBlock> &blocks)
{
    if (blocks.isEmpty())
        return;
    // Qt takes a line's new formats for a change of the whole line: laid out again, and without
    // this, everything in sight painted again. Only the lines coloured are.
    QTextDocument *doc = m_view->document();
    const int from = blocks.first().position();
    const int to = std::min(blocks.last().position() + blocks.last().length(), doc->characterCount());
    {
        const QSignalBlocker quiet(doc->documentLayout());
        doc->markContentsDirty(from, to - from);
    }
    for (const QTextBlock &b : blocks)
        m_repaint(b);
}

void LineColours::compositionIn(const QTextBlock &block, bool composing)
{
    if (!m_colourer || !block.isValid())
        return;
    // Qt put the composition's formats in place of the block's.
    const unsigned bits = bitsOf(block);
    const bool ownLeft = std::any_of(block.layout()->formats().cbegin(), block.layout()->formats().cend(),
                                     [](const QTextLayout::FormatRange &r) { return isColourFormat(r.format); });
    setBits(block, (bits & ~(kCurrent | kOwnFormats)) | (ownLeft ? kOwnFormats : 0));
    m_composing = composing ? block : QTextBlock();
    colourShown();
}

void LineColours::onContentsChange(int position, int removed, int added)
{
    if (!m_colourer || (removed == 0 && added == 0))
        return;
    QTextDocument *doc = m_view->document();
    const QTextBlock first = doc->findBlock(position);
    QTextBlock last = doc->findBlock(position + added);
    if (!last.isValid())
        last = doc->lastBlock();
    if (!first.isValid())
        return;
    // Only the blocks at the two ends of a change can be old ones; those between are new. Their
    // colours are made again when the edit is through.
    for (const QTextBlock &b : {first, last})
        setBits(b, bitsOf(b) & kOwnFormats);
    // The row after takes its colours from this one's text too.
    const QTextBlock after = last.next();
    if (after.isValid() && m_continuesLine(after))
        setBits(after, bitsOf(after) & ~kCurrent);
    m_statesUpTo = std::min(m_statesUpTo, first.blockNumber());
}

void LineColours::catchUp()
{
    if (!m_colourer)
        return;
    QElapsedTimer clock;
    clock.start();
    const QTextBlock first = m_firstShown();
    if (!first.isValid())
        return;
    if (reachStates(first, clock, kBudgetNs))
        colourShown();
    else
        m_catchUp->start();
}

bool LineColours::isCatchingUp() const
{
    return m_catchUp->isActive() || m_sweep->isActive();
}

int LineColours::colouredBlockCount() const
{
    int n = 0;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next())
        n += (bitsOf(b) & kOwnFormats) ? 1 : 0;
    return n;
}

} // namespace platform
