#include "textbox.h"
#include "lines.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// QTextDocument takes every U+2029 for a line end. The character itself is held as this
// noncharacter, which Unicode keeps for a program's internal use, and given back as U+2029.
constexpr QChar kParagraphSeparatorStandIn(0xFDD2);

// Text as the document holds it: line ends as '\n', U+2029 as its stand-in. Made in place (a
// line end only ever gets shorter), so a large loaded text needs no copy; a text shared with
// another is copied only when something in it changes.
void makeDocumentText(QString &text)
{
    const qsizetype n = text.size();
    const qsizetype first = [&] {
        for (qsizetype i = 0; i < n; ++i)
            if (text.at(i) == u'\r' || text.at(i) == QChar::ParagraphSeparator)
                return i;
        return n;
    }();
    if (first == n)
        return;
    QChar *d = text.data();
    qsizetype out = first;
    for (qsizetype i = first; i < n; ++i) {
        const QChar c = d[i];
        if (c == u'\r') {
            d[out++] = u'\n';
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
        } else {
            d[out++] = c == QChar::ParagraphSeparator ? kParagraphSeparatorStandIn : c;
        }
    }
    text.truncate(out);
}

QString toDocumentText(const QString &text)
{
    QString held = text;
    makeDocumentText(held);
    return held;
}

// The document's raw characters (block separators are U+2029) as the text model has them.
QString fromDocumentText(const QString &raw)
{
    // One pass over the runs between line ends: QString::replace by a longer text moves the rest
    // of the string again for every thousand line ends, seconds on a large document.
    const qsizetype lineEnds = raw.count(QChar::ParagraphSeparator);
    QString text;
    if (lineEnds == 0) {
        text = raw;
    } else {
        text.resize(raw.size() + lineEnds);
        QChar *out = text.data();
        const QStringView in(raw);
        for (qsizetype from = 0;;) {
            const qsizetype at = in.indexOf(QChar::ParagraphSeparator, from);
            const qsizetype end = at < 0 ? in.size() : at;
            out = std::copy(in.begin() + from, in.begin() + end, out);
            if (at < 0)
                break;
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
            from = at + 1;
        }
    }
    if (text.contains(kParagraphSeparatorStandIn))
        text.replace(kParagraphSeparatorStandIn, QChar::ParagraphSeparator);
    return text;
}

// A line longer than this is shown in rows of about kRow characters: a keystroke lays out one row.
constexpr qsizetype kLongLine = 8192;
constexpr qsizetype kRow = 2048;
// A row that edits made longer than this is parted again.
constexpr qsizetype kLongRow = 2 * kLongLine;
// How far back from a row's full length a break looks for the end of a tag or a blank.
constexpr qsizetype kNiceBreak = 256;

// Marks the character format of a display break, so that it goes wherever its character goes.
constexpr int kBreakProperty = QTextFormat::UserProperty + 0x7a1;

QTextCharFormat breakFormat()
{
    QTextCharFormat format;
    format.setProperty(kBreakProperty, true);
    return format;
}

// Where display breaks go in text (document form) put in after rowBefore characters of a row:
// offsets in text of the characters each break comes before.
std::vector<qsizetype> breakPoints(QStringView text, qsizetype rowBefore)
{
    std::vector<qsizetype> points;
    const qsizetype n = text.size();
    if (rowBefore + n <= kLongLine)
        return points;
    for (qsizetype from = 0; from < n;) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = n;
        qsizetype row = from == 0 ? rowBefore : 0;
        if (row + (end - from) > kLongLine) {
            qsizetype at = from;
            while (row + (end - at) > kRow) {
                qsizetype cut = std::max(at + (row == 0 ? 1 : 0), at + kRow - row);
                // After a tag's end or a blank when there is one near, which reads better.
                for (const QChar nice : {QChar(u'>'), QChar(u' ')}) {
                    const qsizetype lookFrom = std::max(at + 1, cut - kNiceBreak);
                    const qsizetype found = text.sliced(lookFrom, cut - lookFrom).lastIndexOf(nice);
                    if (found >= 0) {
                        cut = lookFrom + found + 1;
                        break;
                    }
                }
                if (cut < end && text[cut].isLowSurrogate())
                    cut = cut - 1 > at ? cut - 1 : cut + 1;
                if (cut >= end)
                    break;
                points.push_back(cut);
                at = cut;
                row = 0;
            }
        }
        from = end + 1;
    }
    return points;
}

} // namespace

TextBox::TextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The program keeps its own undo history; the control's own would copy every edit again.
    setUndoRedoEnabled(false);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(9.75);
    setFont(font);
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
}

void TextBox::onContentsChange(int position, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;
    const int oldPlainLength = m_plainLength;
    updateBreaks(position, removed, added);
    const QTextDocument *doc = document();
    m_plainLength = plainLength();
    // Qt may report a range past the end of the text.
    const int end = std::min(position + added, doc->characterCount() - 1);
    if (!m_breaks.empty()) {
        // Positions of an earlier change move with this one; those it removed come to its start.
        const auto moved = [&](int p) { return p >= position + removed ? p + added - removed : std::min(p, position); };
        m_changedFrom = m_changedFrom < 0 ? position : std::min(moved(m_changedFrom), position);
        m_changedTo = m_changedTo < 0 ? end : std::max(moved(m_changedTo), end);
    }
    const int plainFrom = toPlainPosition(std::min(position, end));
    const int plainAdded = toPlainPosition(end) - plainFrom;
    const int plainRemoved = oldPlainLength - m_plainLength + plainAdded;
    // Another edit during a composition: the held selection may no longer be what was selected.
    releaseSelection();
    if (!m_assigning) {
        m_assignedText = QString();
        m_assignedRevision = -1;
    }
    // Only the rows changed: the text did not.
    if (plainRemoved == 0 && plainAdded == 0 && oldPlainLength == m_plainLength)
        return;
    emit plainChange(plainFrom, std::max(plainRemoved, 0), std::max(plainAdded, 0));
    emit changed();
}

void TextBox::updateBreaks(int position, int removed, int added)
{
    const QTextDocument *doc = document();
    if (m_breaks.empty() && !m_insertion) {
        // Only this text box makes breaks; a document without any needs no look.
        return;
    }
    const auto first = std::lower_bound(m_breaks.begin(), m_breaks.end(), position);
    const auto last = std::lower_bound(first, m_breaks.end(), position + removed);
    const auto kept = m_breaks.erase(first, last);
    for (auto it = kept; it != m_breaks.end(); ++it)
        *it += added - removed;
    // The breaks in the new range: those this text box put in, and any the range holds besides
    // (Qt may report more than changed), found by their format.
    std::vector<int> found;
    const int end = std::min(position + added, doc->characterCount() - 1);
    auto look = [&](int from, int to) {
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
            if (b.position() - 1 >= from && b.position() - 1 < to && b.charFormat().hasProperty(kBreakProperty))
                found.push_back(b.position() - 1);
    };
    if (m_insertion && m_insertion->from >= position && m_insertion->from + m_insertion->length <= end) {
        look(position, m_insertion->from);
        found.insert(found.end(), m_insertion->breaks.begin(), m_insertion->breaks.end());
        look(m_insertion->from + m_insertion->length, end);
    } else {
        look(position, end);
    }
    const auto at = std::lower_bound(m_breaks.begin(), m_breaks.end(), position);
    m_breaks.insert(at, found.begin(), found.end());
}

bool TextBox::isBreakAt(int position) const
{
    return std::binary_search(m_breaks.begin(), m_breaks.end(), position);
}

int TextBox::breaksBefore(int position) const
{
    return int(std::lower_bound(m_breaks.begin(), m_breaks.end(), position) - m_breaks.begin());
}

bool TextBox::continuesLine(const QTextBlock &block) const
{
    return block.isValid() && block.position() > 0 && isBreakAt(block.position() - 1);
}

bool TextBox::isBreakFormat(const QTextCharFormat &format)
{
    return format.hasProperty(kBreakProperty);
}

int TextBox::plainLength() const
{
    return document()->characterCount() - 1 - int(m_breaks.size());
}

int TextBox::toPlainPosition(int position) const
{
    return position - breaksBefore(position);
}

int TextBox::fromPlainPosition(int plain, bool afterBreaks) const
{
    // The plain position a break sits at is its document position less the breaks before it,
    // which never decreases along the list.
    qsizetype lo = 0, hi = qsizetype(m_breaks.size());
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int sitsAt = m_breaks[size_t(mid)] - int(mid);
        if (afterBreaks ? sitsAt <= plain : sitsAt < plain)
            lo = mid + 1;
        else
            hi = mid;
    }
    return plain + int(lo);
}

QString TextBox::plainRange(int position, int length) const
{
    if (length <= 0)
        return QString();
    QString text = rawWithoutBreaks(fromPlainPosition(position, true), fromPlainPosition(position + length));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString TextBox::rawWithoutBreaks(int from, int to) const
{
    if (to <= from)
        return QString();
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString raw = cursor.selectedText();
    const auto first = std::lower_bound(m_breaks.begin(), m_breaks.end(), from);
    const auto last = std::lower_bound(first, m_breaks.end(), to);
    if (first == last)
        return raw;
    QString kept;
    kept.reserve(raw.size());
    int at = from;
    for (auto it = first; it != last; ++it) {
        kept.append(QStringView(raw).sliced(at - from, *it - at));
        at = *it + 1;
    }
    kept.append(QStringView(raw).sliced(at - from));
    return kept;
}

void TextBox::replacePlain(int position, int length, const QString &text)
{
    const int plainEnd = plainLength();
    position = std::clamp(position, 0, plainEnd);
    length = std::clamp(length, 0, plainEnd - position);
    QTextCursor cursor(document());
    cursor.setPosition(fromPlainPosition(position, length > 0));
    cursor.setPosition(fromPlainPosition(position + length), QTextCursor::KeepAnchor);
    {
        const Edit edit{position, length, text};
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        insertWithBreaks(cursor, text);
    }
    splitLongRows();
}

void TextBox::insertWithBreaks(QTextCursor &cursor, const QString &text)
{
    const int from = cursor.selectionStart();
    const QTextBlock block = document()->findBlock(from);
    const std::vector<qsizetype> points = breakPoints(text, from - block.position());
    Insertion insertion;
    insertion.from = from;
    insertion.length = int(text.size() + qsizetype(points.size()));
    const QScopedValueRollback<const Insertion *> inserting(m_insertion, &insertion);
    const QTextCharFormat plain;
    cursor.beginEditBlock();
    if (points.empty()) {
        cursor.insertText(text, plain);
    } else {
        cursor.removeSelectedText();
        const QTextCharFormat soft = breakFormat();
        qsizetype at = 0;
        for (const qsizetype point : points) {
            if (point > at)
                cursor.insertText(text.sliced(at, point - at), plain);
            insertion.breaks.push_back(cursor.position());
            cursor.insertBlock(cursor.blockFormat(), soft);
            at = point;
        }
        if (at < text.size())
            cursor.insertText(text.sliced(at), plain);
    }
    cursor.endEditBlock();
    // What went in is in rows already; only the rows at its two ends may have grown long.
    m_changedFrom = m_changedTo = -1;
    if (!m_breaks.empty()) {
        splitRowsBetween(cursor.position(), cursor.position());
        splitRowsBetween(from, from);
    }
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_breaks.empty()) {
        const bool lineEnd = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                             && !(event->modifiers() & ~Qt::KeypadModifier);
        if (lineEnd && textCursor().hasSelection() && !isReadOnly()) {
            // Qt would give the new line end the format at the caret, a break's beside an empty
            // row; the text box's own insertion gives it none.
            replaceSelection(QStringLiteral("\r\n"));
            event->accept();
            return;
        }
        stepOverBreaks(event);
        typeWithoutBreakFormat();
    }
    QPlainTextEdit::keyPressEvent(event);
    splitLongRows();
}

void TextBox::splitLongRows()
{
    if (m_changedFrom < 0)
        return;
    const int from = m_changedFrom, to = m_changedTo;
    m_changedFrom = m_changedTo = -1;
    splitRowsBetween(from, to);
}

void TextBox::splitRowsBetween(int from, int to)
{
    QTextDocument *doc = document();
    const int last = doc->characterCount() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    std::vector<std::pair<int, std::vector<qsizetype>>> rows;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        if (b.length() - 1 > kLongRow)
            rows.emplace_back(b.position(), breakPoints(b.text(), 0));
    if (rows.empty())
        return;
    const int revision = doc->revision();
    const QTextCharFormat soft = breakFormat();
    // From the last row back, so that the positions of the rows before stay as they were.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const auto &[start, points] = *row;
        if (points.empty())
            continue;
        Insertion insertion;
        insertion.from = start + int(points.front());
        insertion.length = int(points.back() - points.front()) + int(points.size());
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        for (size_t i = 0; i < points.size(); ++i) {
            const int at = start + int(points[i]) + int(i);
            insertion.breaks.push_back(at);
            cursor.setPosition(at);
            cursor.insertBlock(cursor.blockFormat(), soft);
        }
        const QScopedValueRollback<const Insertion *> inserting(m_insertion, &insertion);
        cursor.endEditBlock();
    }
    m_changedFrom = m_changedTo = -1;
    m_quietRevisions += doc->revision() - revision;
}

void TextBox::typeWithoutBreakFormat()
{
    // Typed text takes the format of the character before it, in an empty row a break's: a typed
    // line end would then be a break too.
    if (!m_breaks.empty() && !textCursor().hasSelection() && textCursor().charFormat().hasProperty(kBreakProperty))
        setCurrentCharFormat(QTextCharFormat());
}

void TextBox::stepOverBreaks(QKeyEvent *event)
{
    using K = QKeySequence;
    const bool plainBackspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool selects = event->matches(K::SelectPreviousChar) || event->matches(K::SelectNextChar)
                         || event->matches(K::SelectPreviousWord) || event->matches(K::SelectNextWord);
    const bool back = plainBackspace || event->matches(K::MoveToPreviousChar) || event->matches(K::SelectPreviousChar)
                      || event->matches(K::MoveToPreviousWord) || event->matches(K::SelectPreviousWord)
                      || event->matches(K::DeleteStartOfWord);
    const bool forward = event->matches(K::Delete) || event->matches(K::MoveToNextChar) || event->matches(K::SelectNextChar)
                         || event->matches(K::MoveToNextWord) || event->matches(K::SelectNextWord)
                         || event->matches(K::DeleteEndOfWord);
    if (!back && !forward)
        return;
    QTextCursor c = textCursor();
    // A selection is deleted or left whole; only a caret, or a selection being extended, moves.
    if (c.hasSelection() && !selects)
        return;
    // Between two rows the caret has two places but the text one: the key goes on to the
    // character beyond, as it does in a line without breaks.
    int p = c.position();
    if (back)
        while (p > 0 && isBreakAt(p - 1))
            --p;
    else
        while (isBreakAt(p))
            ++p;
    if (p == c.position())
        return;
    c.setPosition(p, selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(c);
}

void TextBox::resizeEvent(QResizeEvent *event)
{
    if (lineWrapMode() != QPlainTextEdit::NoWrap) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    // Qt lays the document out again for every new width, making a layout object for each line
    // as it goes: hundreds of megabytes and a pass over every line for a large file. Without
    // wrapping no line depends on the width, so only the scroll bars are brought up to date.
    QAbstractScrollArea::resizeEvent(event);
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

bool TextBox::isComposing() const
{
    const QTextLayout *layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

int TextBox::editRevision() const
{
    return document()->revision() - m_quietRevisions;
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    typeWithoutBreakFormat();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The committed text is the one change; it replaces what was selected when the
        // composition began, as a typed character does.
        const QTextCursor held = releaseSelection();
        if (held.hasSelection())
            setTextCursor(held);
        QPlainTextEdit::inputMethodEvent(event);
        splitLongRows();
        return;
    }
    // Qt deletes the selection as a composition begins; here it stays until the commit.
    if ((!event->preeditString().isEmpty() || isComposing()) && textCursor().hasSelection())
        holdSelection();
    // Qt reports every preedit as a change of its line and, its own undo being off, marks the
    // document modified. The text is what it was: nobody is told, and the flag is put back.
    QTextDocument *doc = document();
    const bool wasModified = doc->isModified();
    const int revision = doc->revision();
    {
        const QSignalBlocker quiet(doc);
        QPlainTextEdit::inputMethodEvent(event);
        doc->setModified(wasModified);
    }
    m_quietRevisions += doc->revision() - revision;
    if (!isComposing()) {
        // Cancelled: the selection is back.
        const QTextCursor held = releaseSelection();
        if (!held.isNull())
            setTextCursor(held);
    }
}

void TextBox::holdSelection()
{
    releaseSelection();
    m_heldSelection = textCursor();
    // Still shown as selected, so that the user sees what the commit will replace.
    QTextEdit::ExtraSelection shown;
    shown.cursor = m_heldSelection;
    shown.format.setBackground(palette().brush(QPalette::Highlight));
    shown.format.setForeground(palette().brush(QPalette::HighlightedText));
    setExtraSelections(extraSelections() << shown);
    // The composition shows after it: the highlight counts positions without the preedit.
    QTextCursor caret(document());
    caret.setPosition(m_heldSelection.selectionEnd());
    setTextCursor(caret);
}

QTextCursor TextBox::releaseSelection()
{
    QTextCursor held = std::exchange(m_heldSelection, QTextCursor());
    if (held.isNull())
        return held;
    QList<QTextEdit::ExtraSelection> extras = extraSelections();
    extras.removeIf([&held](const QTextEdit::ExtraSelection &e) {
        return e.cursor == held && e.cursor.anchor() == held.anchor();
    });
    setExtraSelections(extras);
    return held;
}

QMimeData *TextBox::createMimeDataFromSelection() const
{
    // A drag carries what Copy would: the exact characters, line ends as CR LF.
    auto *mime = new QMimeData;
    mime->setText(selText());
    return mime;
}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    // Dropped text goes in as pasted text does, characters and line ends as the text model has them.
    if (source && source->hasText() && !isReadOnly()) {
        replaceSelection(source->text());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

QString TextBox::normalizeLineEnds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    return platform::normalizeLineEnds(text, u"\n");
}

QString TextBox::text() const
{
    // The raw text: toPlainText() turns no-break spaces into blanks and U+2028 into line ends.
    if (m_breaks.empty())
        return fromDocumentText(document()->toRawText());
    return fromDocumentText(rawWithoutBreaks(0, document()->characterCount() - 1));
}

void TextBox::setText(const QString &text)
{
    setText(QString(text));
}

void TextBox::setText(QString &&text)
{
    makeDocumentText(text);
    m_assignedText = std::move(text);
    {
        // While the change is reported the selection reads as the one the assignment leaves.
        const QScopedValueRollback<bool> assigning(m_assigning, true);
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        const Edit edit{0, plainLength(), m_assignedText};
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        insertWithBreaks(cursor, m_assignedText);
    }
    m_assignedRevision = editRevision();
    // The caret goes to the start, as after a Windows text assignment.
    setTextCursor(QTextCursor(document()));
}

QString TextBox::assignedText() const
{
    return m_assigning || editRevision() == m_assignedRevision ? m_assignedText : QString();
}

int TextBox::textLength() const
{
    const QTextDocument *doc = document();
    const int breaks = int(m_breaks.size());
    return doc->characterCount() - 1 - breaks + doc->blockCount() - 1 - breaks;
}

int TextBox::toModelOffset(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const int blocksBefore = block.isValid() ? block.blockNumber() : document()->blockCount() - 1;
    // A break is neither a character nor a line end.
    return position + blocksBefore - 2 * breaksBefore(position);
}

int TextBox::toDocumentPosition(int offset) const
{
    const QTextDocument *doc = document();
    if (offset <= 0)
        return 0;
    auto modelStart = [&](const QTextBlock &b) { return b.position() + b.blockNumber() - 2 * breaksBefore(b.position()); };
    // The block whose model start is the last one not after the offset.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (modelStart(doc->findBlockByNumber(mid)) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    const int inBlock = offset - modelStart(block);
    const int blockTextLength = block.length() - 1;
    // An offset between CR and LF, or past the end of the line, stays at the line's end.
    return block.position() + qMin(inBlock, blockTextLength);
}

int TextBox::selStart() const
{
    if (m_assigning)
        return 0;
    return toModelOffset(textCursor().selectionStart());
}

int TextBox::selLength() const
{
    if (m_assigning)
        return 0;
    const QTextCursor c = textCursor();
    return toModelOffset(c.selectionEnd()) - toModelOffset(c.selectionStart());
}

void TextBox::setSelStart(int start)
{
    QTextCursor c = textCursor();
    c.setPosition(toDocumentPosition(start));
    setTextCursor(c);
    ensureCursorVisible();
}

void TextBox::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int anchor = c.selectionStart();
    const int anchorOffset = toModelOffset(anchor);
    c.setPosition(anchor);
    if (length > 0)
        c.setPosition(toDocumentPosition(anchorOffset + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString TextBox::selText() const
{
    if (m_assigning)
        return QString();
    const QTextCursor c = textCursor();
    return fromDocumentText(rawWithoutBreaks(c.selectionStart(), c.selectionEnd()));
}

void TextBox::replaceSelection(const QString &text)
{
    QTextCursor c = textCursor();
    if (!c.hasSelection() && text.isEmpty())
        return;
    const int from = toPlainPosition(c.selectionStart());
    const Edit edit{from, toPlainPosition(c.selectionEnd()) - from, toDocumentText(text)};
    {
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        insertWithBreaks(c, edit.inserted);
    }
    splitLongRows();
    setTextCursor(c);
    ensureCursorVisible();
}

void TextBox::beginJoinedChange()
{
    if (m_joinDepth++ == 0)
        ++m_joinSerial;
}

void TextBox::endJoinedChange()
{
    if (m_joinDepth > 0)
        --m_joinDepth;
}

int TextBox::lineCount() const
{
    return document()->blockCount() - int(m_breaks.size());
}

void TextBox::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TextBox::setForeColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor TextBox::backColor() const { return palette().color(QPalette::Base); }
QColor TextBox::foreColor() const { return palette().color(QPalette::Text); }

} // namespace platform
