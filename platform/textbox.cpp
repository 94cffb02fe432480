#include "textbox.h"
#include "lines.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QInputMethodEvent>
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

void TextBox::onContentsChange(int, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;
    // Another edit during a composition: the held selection may no longer be what was selected.
    releaseSelection();
    if (!m_assigning) {
        m_assignedText = QString();
        m_assignedRevision = -1;
    }
    emit changed();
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
    return document()->revision() - m_compositionRevisions;
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The committed text is the one change; it replaces what was selected when the
        // composition began, as a typed character does.
        const QTextCursor held = releaseSelection();
        if (held.hasSelection())
            setTextCursor(held);
        QPlainTextEdit::inputMethodEvent(event);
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
    m_compositionRevisions += doc->revision() - revision;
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
    return fromDocumentText(document()->toRawText());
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
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        const Edit edit{0, cursor.selectionEnd(), m_assignedText};
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        cursor.insertText(m_assignedText);
        cursor.endEditBlock();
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
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

int TextBox::toModelOffset(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return position + (block.isValid() ? block.blockNumber() : document()->blockCount() - 1);
}

int TextBox::toDocumentPosition(int offset) const
{
    const QTextDocument *doc = document();
    if (offset <= 0)
        return 0;
    // The block whose model start is the last one not after the offset.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (b.position() + mid <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    const int inBlock = offset - lo - block.position();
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
    return fromDocumentText(textCursor().selectedText());
}

void TextBox::replaceSelection(const QString &text)
{
    QTextCursor c = textCursor();
    if (!c.hasSelection() && text.isEmpty())
        return;
    const Edit edit{c.selectionStart(), c.selectionEnd() - c.selectionStart(), toDocumentText(text)};
    {
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        c.beginEditBlock();
        c.insertText(edit.inserted);
        c.endEditBlock();
    }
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
    return document()->blockCount();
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
