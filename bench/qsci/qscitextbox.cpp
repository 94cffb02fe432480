/*
 * Drives a Scintilla widget as a text box whose offsets are UTF-16 code units, while the widget's
 * buffer holds UTF-8 bytes. Text going in is first brought to CR LF and encoded; text coming out
 * is decoded from raw bytes. Selection calls convert through toBytePosition and toModelOffset,
 * which use Scintilla's per-line UTF-16 index when the constructor asked for it and otherwise
 * count from the buffer's start. The widget holds the text and selection, so nothing is cached
 * here that an edit could make stale. Two static helpers adjust change notices and accessibility
 * separately from any instance.
 */
#include "qscitextbox.h"

#include <Qsci/qsciscintillabase.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArray>

namespace {
using Sci = QsciScintillaBase;

// Returning nullptr for other classes lets Qt go on to the next factory, so the remaining widgets
// keep their usual accessibles.
QAccessibleInterface *plainAccessible(const QString &className, QObject *object)
{
    if ((className == QLatin1String("QsciScintilla") || className == QLatin1String("QsciScintillaBase")) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}
} // namespace

void QsciTextBox::useConstantTimeNotices(QsciScintillaBase *editor)
{
    // The mask replaces the earlier one whole, so listeners that wait for SC_MOD_INSERTTEXT or
    // SC_MOD_DELETETEXT hear nothing from this widget.
    editor->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                          static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
}

void QsciTextBox::installPlainAccessible()
{
    // Qt asks the factory installed last first; QScintilla installs its own with the first widget.
    static bool installed = false;
    // Only the first call installs, so it has to come after a QScintilla widget exists: earlier,
    // QScintilla's factory would be the newer one and be asked first, and a repeated call would
    // not change that.
    if (!installed)
        QAccessible::installFactory(plainAccessible);
    installed = true;
}

// The editor must not be null and must outlive this object, which keeps the bare pointer and never
// deletes it.
QsciTextBox::QsciTextBox(QsciScintillaBase *editor, bool utf16Index)
    : m_editor(editor), m_utf16Index(utf16Index)
{
    m_editor->SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    m_editor->SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    m_editor->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    if (m_utf16Index)
        m_editor->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

// Counts the missing halves first, so text already in CR LF comes back without a rebuild and other
// text needs one reservation. For "a\nb\r", n is 4 and extra is 2, giving the six units of
// "a\r\nb\r\n".
QString QsciTextBox::toCrLf(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            ++extra;
        else if (c == u'\r' && (i + 1 == n || text.at(i + 1) != u'\n'))
            ++extra;
    }
    if (extra == 0)
        return text;
    QString out;
    out.reserve(n + extra);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += u"\r\n";
            // Skips the LF of an existing pair, which would otherwise come out as a second line
            // end.
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

QString QsciTextBox::text() const
{
    const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    // One byte more than the text, for the NUL that Scintilla writes after it; the resize below
    // drops it again.
    QByteArray bytes(length + 1, Qt::Uninitialized);
    m_editor->SendScintilla(Sci::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
    bytes.resize(length);
    return QString::fromUtf8(bytes);
}

void QsciTextBox::setText(const QString &text)
{
    const QByteArray bytes = toCrLf(text).toUtf8();
    // Kept out of the widget's undo history, which input methods need on (see README.md): it
    // would hold a copy of the old and the new text.
    const long collecting = m_editor->SendScintilla(Sci::SCI_GETUNDOCOLLECTION);
    m_editor->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    // The line index is built again in one pass afterwards: kept up to date line by line while
    // the text goes in, it costs more than the insertion itself.
    if (m_utf16Index)
        m_editor->SendScintilla(Sci::SCI_RELEASELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    // SCI_SETTEXT stops at a NUL; appending takes a length, so a NUL in the text stays.
    m_editor->SendScintilla(Sci::SCI_CLEARALL);
    // The size is in UTF-8 bytes, not in the QString's code units.
    m_editor->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    if (m_utf16Index)
        m_editor->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    // Steps recorded before this call refer to positions in the old text, and the replacement
    // itself was not recorded, so they must not be replayed.
    m_editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_editor->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collecting));
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
}

int QsciTextBox::lineCount() const
{
    return int(m_editor->SendScintilla(Sci::SCI_GETLINECOUNT));
}

int QsciTextBox::textLength() const
{
    const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    return toModelOffset(length);
}

qint64 QsciTextBox::toBytePosition(int offset) const
{
    if (offset <= 0)
        return 0;
    if (!m_utf16Index)
        return toBytePositionByCounting(offset);
    const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                                              long(Sci::SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineOffset = m_editor->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                                    long(Sci::SC_LINECHARACTERINDEX_UTF16));
    const long lineEnd = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long within = offset - lineOffset;
    if (within <= 0)
        return lineStart;
    // Since within is above zero here, a real answer cannot be 0, which leaves 0 free to mean past
    // the end.
    long position = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), within);
    // Past the end of the buffer the message answers 0; between CR and LF, or past the end of
    // the line, the model stays at the line's end.
    if (position == 0 || position > lineEnd)
        position = lineEnd;
    return position;
}

// The reverse route: the units before the line come from the index, and those from the line's
// start to position are counted. In "é\r\nab", byte 5 gives 3 + 1 = 4.
int QsciTextBox::toModelOffset(qint64 position) const
{
    if (position <= 0)
        return 0;
    if (!m_utf16Index)
        return toModelOffsetByCounting(position);
    const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineOffset = m_editor->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                                    long(Sci::SC_LINECHARACTERINDEX_UTF16));
    return int(lineOffset + m_editor->SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), long(position)));
}

qint64 QsciTextBox::toBytePositionByCounting(int offset) const
{
    if (offset <= 0)
        return 0;
    // Walks from byte 0, so the cost grows with the offset; an offset past the end becomes the
    // buffer's length.
    long position = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, 0UL, long(offset));
    if (position == 0)
        position = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineEnd = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return qMin(position, lineEnd);
}

int QsciTextBox::toModelOffsetByCounting(qint64 position) const
{
    return int(m_editor->SendScintilla(Sci::SCI_COUNTCODEUNITS, 0UL, long(position)));
}

int QsciTextBox::selStart() const
{
    return toModelOffset(m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
}

// Both ends are converted before subtracting, because a byte difference is not a length in the
// model: a selected "é" is two bytes but one unit.
int QsciTextBox::selLength() const
{
    const long start = m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = m_editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    return toModelOffset(end) - toModelOffset(start);
}

void QsciTextBox::setSelStart(int start)
{
    m_editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(toBytePosition(start)));
    m_editor->SendScintilla(Sci::SCI_SCROLLCARET);
}

void QsciTextBox::setSelLength(int length)
{
    const long anchor = m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    // The length is added in model units and only then turned into bytes. Zero or a negative
    // length collapses the selection to its start, and a length past the text stops at its end.
    const long end = length > 0 ? long(toBytePosition(toModelOffset(anchor) + length)) : anchor;
    m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), end);
}

QString QsciTextBox::selText() const
{
    const long start = m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = m_editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    QByteArray bytes(end - start + 1, Qt::Uninitialized);
    m_editor->SendScintilla(Sci::SCI_GETSELTEXT, 0UL, bytes.data());
    bytes.resize(end - start);
    return QString::fromUtf8(bytes);
}

void QsciTextBox::replaceSelection(const QString &text)
{
    const QByteArray bytes = toCrLf(text).toUtf8();
    // Through the target, which takes a length: SCI_REPLACESEL would stop at a NUL.
    m_editor->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
    m_editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    // After the replacement the target spans the new text, so its end puts the caret just behind
    // what was inserted, whatever its byte length.
    const long end = m_editor->SendScintilla(Sci::SCI_GETTARGETEND);
    m_editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(end));
    m_editor->SendScintilla(Sci::SCI_SCROLLCARET);
}
