#include "textbox.h"
#include "bytemarks.h"
#include "linecolours.h"
#include "codec.h"
#include "packedtext.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QDateTime>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Characters QTextDocument takes for block separators (U+2029, and its frame marks U+FDD0 and
// U+FDD1) are held in it as unpaired low surrogates, which no text has: the range U+DC00-U+DCFF
// unpaired is this text box's own and never leaves it.
constexpr char16_t kParagraphStandIn = 0xDC00;
constexpr char16_t kFrameStartStandIn = 0xDC01;
constexpr char16_t kFrameEndStandIn = 0xDC02;
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;
constexpr char16_t kReplacement = 0xFFFD;

constexpr bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool isOwnRange(char16_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

bool checkingRows =
#ifdef NDEBUG
    false;
#else
    true;
#endif

// Whether the text needs any change to be held by the document: a CR, a character Qt takes for a
// block separator, or an unpaired surrogate that could pair with a stand-in or be taken for one.
qsizetype firstToConvert(const char16_t *d, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < QChar::ParagraphSeparator) {
            if (c == u'\r')
                return i;
            continue;
        }
        if (c == QChar::ParagraphSeparator || c == kFrameStart || c == kFrameEnd)
            return i;
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (isHigh(c)) {
            if (i + 1 < n && isLow(d[i + 1])) {
                ++i;
                continue;
            }
            return i;
        }
        if (isOwnRange(c))
            return i;
    }
    return n;
}

// Text as the document holds it: line ends as '\n', the separator characters as their stand-ins,
// an unpaired high surrogate or an unpaired unit of the own range as U+FFFD. Made in place (a
// line end only ever gets shorter), so a large loaded text needs no copy; a text shared with
// another is copied only when something in it changes.
void makeDocumentText(QString &text)
{
    const qsizetype n = text.size();
    const qsizetype first = firstToConvert(reinterpret_cast<const char16_t *>(text.constData()), n);
    if (first == n)
        return;
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    qsizetype out = first;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = d[i];
        if (c == u'\r') {
            d[out++] = u'\n';
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
        } else if (c == QChar::ParagraphSeparator) {
            d[out++] = kParagraphStandIn;
        } else if (c == kFrameStart) {
            d[out++] = kFrameStartStandIn;
        } else if (c == kFrameEnd) {
            d[out++] = kFrameEndStandIn;
        } else if (c < 0xD800 || c > 0xDFFF) {
            d[out++] = c;
        } else if (isHigh(c)) {
            if (i + 1 < n && isLow(d[i + 1])) {
                d[out++] = c;
                d[out++] = d[++i];
            } else {
                d[out++] = kReplacement;
            }
        } else {
            d[out++] = isOwnRange(c) ? kReplacement : c;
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

// The character a stand-in holds, or 0 for a unit that is not one.
char16_t standInFor(const char16_t *d, qsizetype i)
{
    const char16_t c = d[i];
    if (c < kParagraphStandIn || c > kFrameEndStandIn || (i > 0 && isHigh(d[i - 1])))
        return 0;
    return c == kParagraphStandIn ? char16_t(QChar::ParagraphSeparator) : c == kFrameStartStandIn ? kFrameStart : kFrameEnd;
}

// The document's raw characters (block separators are U+2029) as the text model has them: one
// pass over the runs between the characters that change.
QString fromDocumentText(const QString &raw, bool crlf = true)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(raw.constData());
    const qsizetype n = raw.size();
    qsizetype separators = 0;
    bool standIns = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == QChar::ParagraphSeparator)
            ++separators;
        else if (c >= kParagraphStandIn && c <= kFrameEndStandIn)
            standIns = true;
    }
    if (!standIns && (separators == 0 || !crlf)) {
        if (separators == 0)
            return raw;
        QString text = raw;
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }
    QString text(n + (crlf ? separators : 0), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        char16_t held = 0;
        if (c != QChar::ParagraphSeparator && !(held = standInFor(in, i)))
            continue;
        out = std::copy(in + from, in + i, out);
        if (held) {
            *out++ = held;
        } else if (crlf) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = u'\n';
        }
        from = i + 1;
    }
    out = std::copy(in + from, in + n, out);
    text.truncate(out - reinterpret_cast<char16_t *>(text.data()));
    return text;
}

// A line longer than this is shown in rows of about kRow characters: a keystroke lays out one row.
constexpr qsizetype kLongLine = 8192;
constexpr qsizetype kRow = 1024;
// How far back from a row's full length a break looks for the end of a tag or a blank.
constexpr qsizetype kNiceBreak = 256;
// Typing in a row that grew too long parts it when typing pauses this long.
constexpr int kTypingPauseMs = 700;

// Marks the character format of a display break, so that it goes wherever its character goes.
constexpr int kBreakProperty = QTextFormat::UserProperty + 0x7a1;

QTextCharFormat breakFormat()
{
    QTextCharFormat format;
    format.setProperty(kBreakProperty, true);
    return format;
}

// Where display breaks go in text (document form) put in after rowBefore characters of a row:
// offsets in text of the characters each break comes before. A break may come before the first
// character when the row before is a full row already.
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
                // A row never ends empty: with nothing of it before, at least one character.
                qsizetype cut = std::max(at + (row == 0 ? 1 : 0), at + kRow - row);
                // After a tag's end or a blank when there is one near, which reads better.
                const qsizetype lookFrom = std::max(at + 1, cut - kNiceBreak);
                if (cut > lookFrom) {
                    for (const QChar nice : {QChar(u'>'), QChar(u' ')}) {
                        const qsizetype found = text.sliced(lookFrom, cut - lookFrom).lastIndexOf(nice);
                        if (found >= 0) {
                            cut = lookFrom + found + 1;
                            break;
                        }
                    }
                }
                if (cut < end && cut > 0 && text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate())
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

bool isKeyEvent(const QEvent *event)
{
    const QEvent::Type t = event->type();
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
}

} // namespace

// The Qt widget the text box shows its text in; what it does goes through the text box.
class TextView final : public QPlainTextEdit
{
public:
    explicit TextView(TextBox *box) : QPlainTextEdit(box), m_box(box) {}

    void baseKeyPress(QKeyEvent *event) { QPlainTextEdit::keyPressEvent(event); }
    QTextBlock topBlock() const { return firstVisibleBlock(); }
    void repaintBlock(const QTextBlock &block)
    {
        const QRectF r = blockBoundingGeometry(block).translated(contentOffset());
        if (r.bottom() >= 0 && r.top() <= viewport()->height())
            viewport()->update(QRect(0, int(r.top()), viewport()->width(), int(std::ceil(r.height())) + 1));
    }
    void baseInputMethod(QInputMethodEvent *event) { QPlainTextEdit::inputMethodEvent(event); }
    void baseInsertFromMimeData(const QMimeData *source) { QPlainTextEdit::insertFromMimeData(source); }

protected:
    bool event(QEvent *event) override
    {
        const bool key = isKeyEvent(event);
        const bool handled = QPlainTextEdit::event(event);
        // Taken here: it goes no further up, so the text box will not see it come back.
        if (key && handled && event->isAccepted() && m_box->m_viewEvent == event)
            m_box->m_viewEvent = nullptr;
        return handled;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int revision = m_box->editRevision();
        m_box->viewKeyPress(event);
        m_box->tellTyped(revision, event->text());
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const int revision = m_box->editRevision();
        m_box->viewInputMethod(event);
        m_box->tellTyped(revision, event->commitString());
    }
    QMimeData *createMimeDataFromSelection() const override { return m_box->viewMimeData(); }
    void insertFromMimeData(const QMimeData *source) override { m_box->viewInsertMimeData(source); }
    void dropEvent(QDropEvent *event) override
    {
        if (!m_box->viewDrop(event))
            QPlainTextEdit::dropEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        m_box->viewDoubleClicked();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        if (dy != 0 && m_box->m_colours)
            m_box->m_colours->colourShown();
    }
    void paintEvent(QPaintEvent *event) override
    {
        // Scrolling and edits colour what comes into sight; this is for the rest (a resize).
        if (m_box->m_colours)
            m_box->m_colours->colourShown(true);
        QPlainTextEdit::paintEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        if (lineWrapMode() != QPlainTextEdit::NoWrap) {
            QPlainTextEdit::resizeEvent(event);
            return;
        }
        // Qt lays the document out again for every new width, making a layout object for each
        // line as it goes: hundreds of megabytes and a pass over every line for a large file.
        // Without wrapping no line depends on the width, so only the scroll bars are brought up
        // to date.
        QAbstractScrollArea::resizeEvent(event);
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }

private:
    TextBox *m_box;
};

TextBox::TextBox(QWidget *parent) : QWidget(parent), m_view(new TextView(this)), m_splitTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The program keeps its own undo history; the control's own would copy every edit again.
    m_view->setUndoRedoEnabled(false);
    // The text box's own menu, or the actions a window gives it.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(m_view->focusPolicy());
    setFocusProxy(m_view);
    m_view->installEventFilter(this);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(9.75);
    setFont(font);
    QTextDocument *doc = m_view->document();
    connect(doc, &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
    connect(doc, &QTextDocument::modificationChanged, this, [this](bool modified) {
        // A text going in over several turns is not the text yet.
        if (!m_pieces)
            emit modificationChanged(modified);
    });
    m_splitTimer->setSingleShot(true);
    m_splitTimer->setInterval(kTypingPauseMs);
    connect(m_splitTimer, &QTimer::timeout, this, &TextBox::splitLongRows);
    // Typing left its row long: it is parted once the caret is in another row.
    connect(m_view, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (m_splitTimer->isActive() && m_view->textCursor().blockNumber() != m_typingBlock)
            splitLongRows();
    });
    connect(m_view, &QPlainTextEdit::cursorPositionChanged, this, &TextBox::caretMoved);
}

struct TextBox::PieceAssignment {
    QString before; // the plain form
    int selStart = 0;
    int selLength = 0;
    bool modified = false;
    bool readOnly = false;
    int plainLength = 0;
    int revision = 0; // editRevision() when it began
    QString assignedText;
    std::shared_ptr<const PackedText> assignedPacked;
    int assignedRevision = -1;
};

TextBox::~TextBox() = default;

void TextBox::setCheckingRows(bool on)
{
    checkingRows = on;
}

// ---- Events: keys reach the view after the text box's own event filters

bool TextBox::event(QEvent *event)
{
    if (isKeyEvent(event)) {
        if (event == m_viewEvent) {
            // Not taken by the view: on to the window, as from any widget.
            m_viewEvent = nullptr;
            event->ignore();
            return false;
        }
        if (m_direct)
            return false;
        // Sent to the text box itself: the view has it, as it would have it from the keyboard.
        {
            const QScopedValueRollback<bool> direct(m_direct, true);
            QCoreApplication::sendEvent(m_view, event);
        }
        m_viewEvent = nullptr;
        event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
        return QCoreApplication::sendEvent(m_view, event);
    default:
        return QWidget::event(event);
    }
}

bool TextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view || !isKeyEvent(event))
        return QWidget::eventFilter(watched, event);
    m_viewEvent = event;
    const QList<QPointer<QObject>> watchers = m_keyWatchers;
    for (auto it = watchers.rbegin(); it != watchers.rend(); ++it) {
        if (*it && (*it)->eventFilter(this, event)) {
            // Taken; what is not accepted Qt passes on up, past the text box.
            if (event->isAccepted())
                m_viewEvent = nullptr;
            return true;
        }
    }
    return false;
}

void TextBox::addKeyWatcher(QObject *watcher)
{
    removeKeyWatcher(watcher);
    m_keyWatchers.append(watcher);
}

void TextBox::removeKeyWatcher(QObject *watcher)
{
    m_keyWatchers.removeIf([watcher](const QPointer<QObject> &w) { return !w || w == watcher; });
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(m_view->createStandardContextMenu(m_view->viewport()->mapFromGlobal(event->globalPos())));
    menu->exec(event->globalPos());
}

// ---- Rows

void TextBox::onContentsChange(int position, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;
    const int oldPlainLength = m_plainLength;
    updateBreaks(position, removed, added);
    const QTextDocument *doc = m_view->document();
    m_plainLength = plainLength();
    // Qt may report a range past the end of the text.
    const int end = std::min(position + added, doc->characterCount() - 1);
    // Positions of an earlier change move with this one; those it removed come to its start.
    const auto moved = [&](int p) { return p >= position + removed ? p + added - removed : std::min(p, position); };
    if (m_changedFrom >= 0) {
        m_changedFrom = moved(m_changedFrom);
        m_changedTo = moved(m_changedTo);
    }
    // What this text box inserts with breaks is in rows already; its ends are looked at after.
    if (!m_insertion) {
        m_changedFrom = m_changedFrom < 0 ? position : std::min(m_changedFrom, position);
        m_changedTo = m_changedTo < 0 ? end : std::max(m_changedTo, end);
    }
    const PlainPosition plainFrom = toPlain(DocPosition(std::min(position, end)));
    const int plainAdded = toPlain(DocPosition(end)) - plainFrom;
    const int plainRemoved = oldPlainLength - m_plainLength + plainAdded;
    // Another edit during a composition: the held selection may no longer be what was selected.
    releaseSelection();
    if (!m_assigning) {
        m_assignedText = QString();
        m_assignedPacked.reset();
        m_assignedRevision = -1;
    }
    // Only the rows changed, or a text going in over several turns: nothing to tell yet.
    if (m_pieces || m_parting || (plainRemoved == 0 && plainAdded == 0 && oldPlainLength == m_plainLength))
        return;
    const int at = plainFrom.value(), gone = std::max(plainRemoved, 0), came = std::max(plainAdded, 0);
    if (m_reportDepth == 0) {
        emit plainChange(plainFrom, gone, came);
        emit changed();
        return;
    }
    // Qt may report one edit in several pieces (a line end and then its block's format): they go
    // out as one change when the edit is done. The span covers them all, in today's positions.
    if (!m_report.pending) {
        m_report = {true, at, at + came, came - gone};
    } else {
        const int end = m_report.end >= at + gone ? m_report.end + came - gone : std::max(m_report.end, at + came);
        m_report.from = std::min(m_report.from, at);
        m_report.end = std::max(end, at + came);
        m_report.delta += came - gone;
    }
}

TextBox::OneReport::OneReport(TextBox *box) : m_box(box)
{
    ++m_box->m_reportDepth;
}

TextBox::OneReport::~OneReport()
{
    if (--m_box->m_reportDepth > 0 || !m_box->m_report.pending)
        return;
    const Report r = std::exchange(m_box->m_report, Report{});
    const int added = r.end - r.from;
    emit m_box->plainChange(PlainPosition(r.from), std::max(added - r.delta, 0), added);
    emit m_box->changed();
}

void TextBox::updateBreaks(int position, int removed, int added)
{
    const QTextDocument *doc = m_view->document();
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

bool TextBox::isBreakAt(DocPosition position) const
{
    return std::binary_search(m_breaks.begin(), m_breaks.end(), position.value);
}

int TextBox::breaksBefore(DocPosition position) const
{
    return int(std::lower_bound(m_breaks.begin(), m_breaks.end(), position.value) - m_breaks.begin());
}

bool TextBox::continuesLine(const QTextBlock &block) const
{
    return !m_breaks.empty() && block.isValid() && isBreakAt(DocPosition(block.position() - 1));
}

bool TextBox::continuesLine(int blockNumber) const
{
    if (blockNumber <= 0 || m_breaks.empty())
        return false;
    return continuesLine(m_view->document()->findBlockByNumber(blockNumber));
}

bool TextBox::isBreakFormat(const QTextCharFormat &format)
{
    return format.hasProperty(kBreakProperty);
}

int TextBox::plainLength() const
{
    return m_view->document()->characterCount() - 1 - int(m_breaks.size());
}

PlainPosition TextBox::toPlain(DocPosition position) const
{
    return PlainPosition(position.value - breaksBefore(position));
}

TextBox::DocPosition TextBox::fromPlain(PlainPosition plain, bool afterBreaks) const
{
    // The plain position a break sits at is its document position less the breaks before it,
    // which never decreases along the list.
    qsizetype lo = 0, hi = qsizetype(m_breaks.size());
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int sitsAt = m_breaks[size_t(mid)] - int(mid);
        if (afterBreaks ? sitsAt <= plain.value() : sitsAt < plain.value())
            lo = mid + 1;
        else
            hi = mid;
    }
    return DocPosition(plain.value() + int(lo));
}

QString TextBox::plainRange(PlainPosition position, int length) const
{
    if (length <= 0)
        return QString();
    QString text = rawWithoutBreaks(fromPlain(position, true), fromPlain(position + length));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString TextBox::rawWithoutBreaks(DocPosition from, DocPosition to) const
{
    if (to <= from)
        return QString();
    QTextCursor cursor(m_view->document());
    cursor.setPosition(from.value);
    cursor.setPosition(to.value, QTextCursor::KeepAnchor);
    QString raw = cursor.selectedText();
    const auto first = std::lower_bound(m_breaks.begin(), m_breaks.end(), from.value);
    const auto last = std::lower_bound(first, m_breaks.end(), to.value);
    if (first == last)
        return raw;
    QString kept;
    kept.reserve(raw.size());
    int at = from.value;
    for (auto it = first; it != last; ++it) {
        kept.append(QStringView(raw).sliced(at - from.value, *it - at));
        at = *it + 1;
    }
    kept.append(QStringView(raw).sliced(at - from.value));
    return kept;
}

void TextBox::replacePlain(PlainPosition position, int length, const QString &text)
{
    const int plainEnd = plainLength();
    position = PlainPosition(std::clamp(position.value(), 0, plainEnd));
    length = std::clamp(length, 0, plainEnd - position.value());
    QTextCursor cursor(m_view->document());
    // What is replaced takes the breaks at its end along: none is left behind after the text.
    cursor.setPosition(fromPlain(position, length > 0).value);
    cursor.setPosition(fromPlain(position + length, length > 0).value, QTextCursor::KeepAnchor);
    const Edit edit{position, length, text, false, nullptr};
    const QScopedValueRollback<const Edit *> making(m_edit, &edit);
    const OneReport report(this);
    insertWithBreaks(cursor, text);
    splitLongRows();
}

void TextBox::insertWithBreaks(QTextCursor &cursor, const QString &text)
{
    QTextDocument *doc = m_view->document();
    const int from = cursor.selectionStart();
    const QTextBlock block = doc->findBlock(from);
    const std::vector<qsizetype> points = breakPoints(text, from - block.position());
    Insertion insertion;
    insertion.from = from;
    insertion.length = int(text.size() + qsizetype(points.size()));
    {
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
    }
    // What went in is in rows already; only the rows at its two ends may have grown long.
    splitRowsBetween(DocPosition(cursor.position()), DocPosition(cursor.position()));
    splitRowsBetween(DocPosition(from), DocPosition(from));
    checkRows();
}

void TextBox::dropRowsOfNothing()
{
    if (m_breaks.empty() || plainLength() > 0)
        return;
    QTextDocument *doc = m_view->document();
    const int revision = doc->revision();
    {
        const QScopedValueRollback<bool> parting(m_parting, true);
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
    }
    m_changedFrom = m_changedTo = -1;
    m_quietRevisions += doc->revision() - revision;
    if (m_colours)
        m_colours->compositionIn(m_view->textCursor().block(), isComposing());
}

void TextBox::splitLongRows()
{
    m_splitTimer->stop();
    m_typingBlock = -1;
    dropRowsOfNothing();
    if (m_changedFrom < 0)
        return;
    const int from = m_changedFrom, to = m_changedTo;
    m_changedFrom = m_changedTo = -1;
    splitRowsBetween(DocPosition(from), DocPosition(to));
    checkRows();
}

void TextBox::splitLongRowsAfterTyping()
{
    dropRowsOfNothing();
    if (m_changedFrom < 0)
        return;
    // The caret's row is left as it is while it is typed in, so that it does not jump.
    const QTextDocument *doc = m_view->document();
    const int caretBlock = m_view->textCursor().blockNumber();
    const int from = std::clamp(m_changedFrom, 0, doc->characterCount() - 1);
    const int to = std::clamp(m_changedTo, from, doc->characterCount() - 1);
    bool caretRowLong = false, otherLong = false;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        if (b.length() - 1 > kLongLine)
            (b.blockNumber() == caretBlock ? caretRowLong : otherLong) = true;
    }
    if (!caretRowLong) {
        if (otherLong)
            splitLongRows();
        else
            m_changedFrom = m_changedTo = -1;
        checkRows();
        return;
    }
    m_typingBlock = caretBlock;
    m_splitTimer->start();
    checkRows();
}

void TextBox::splitRowsBetween(DocPosition fromPosition, DocPosition toPosition)
{
    QTextDocument *doc = m_view->document();
    const int last = doc->characterCount() - 1;
    const int from = std::clamp(fromPosition.value, 0, last);
    const int to = std::clamp(toPosition.value, from, last);
    std::vector<std::pair<int, std::vector<qsizetype>>> rows;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        if (b.length() - 1 > kLongLine)
            rows.emplace_back(b.position(), breakPoints(b.text(), 0));
    if (rows.empty())
        return;
    const int revision = doc->revision();
    const QTextCharFormat soft = breakFormat();
    // Rows parted are no change of the text.
    const QScopedValueRollback<bool> parting(m_parting, true);
    // The caret stays where it was in the text, on whichever side of a new break.
    const PlainPosition caret = toPlain(DocPosition(m_view->textCursor().position()));
    const PlainPosition anchor = toPlain(DocPosition(m_view->textCursor().anchor()));
    // From the last row back, so that the positions of the rows before stay as they were.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const auto &[start, points] = *row;
        if (points.empty())
            continue;
        Insertion insertion;
        insertion.from = start + int(points.front());
        insertion.length = int(points.back() - points.front()) + int(points.size());
        QTextCursor cursor(doc);
        const QScopedValueRollback<const Insertion *> inserting(m_insertion, &insertion);
        cursor.beginEditBlock();
        for (size_t i = 0; i < points.size(); ++i) {
            const int at = start + int(points[i]) + int(i);
            insertion.breaks.push_back(at);
            cursor.setPosition(at);
            cursor.insertBlock(cursor.blockFormat(), soft);
        }
        cursor.endEditBlock();
    }
    m_quietRevisions += doc->revision() - revision;
    if (m_colours)
        m_colours->compositionIn(m_view->textCursor().block(), isComposing());
    QTextCursor c = m_view->textCursor();
    if (toPlain(DocPosition(c.position())) != caret || toPlain(DocPosition(c.anchor())) != anchor) {
        c.setPosition(fromPlain(anchor).value);
        c.setPosition(fromPlain(caret).value, QTextCursor::KeepAnchor);
        const QSignalBlocker quiet(m_view);
        m_view->setTextCursor(c);
    }
}

QString TextBox::rowsProblem() const
{
    const QTextDocument *doc = m_view->document();
    size_t known = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const bool marked = b.position() > 0 && b.charFormat().hasProperty(kBreakProperty);
        const bool listed = b.position() > 0 && isBreakAt(DocPosition(b.position() - 1));
        if (marked != listed)
            return QStringLiteral("block %1: its format says break %2, the list %3").arg(b.blockNumber()).arg(marked).arg(listed);
        if (marked) {
            ++known;
            const QString before = b.previous().text();
            if (!b.text().isEmpty() && b.text().front().isLowSurrogate() && !before.isEmpty() && before.back().isHighSurrogate())
                return QStringLiteral("block %1 parts a surrogate pair").arg(b.blockNumber());
        }
    }
    if (known != m_breaks.size())
        return QStringLiteral("%1 breaks in the document, %2 known").arg(known).arg(m_breaks.size());
    if (!std::is_sorted(m_breaks.begin(), m_breaks.end()))
        return QStringLiteral("the breaks are out of order");
    if (m_plainLength != plainLength())
        return QStringLiteral("plain length %1 kept, %2 now").arg(m_plainLength).arg(plainLength());
    return QString();
}

void TextBox::checkRows() const
{
    if (!checkingRows)
        return;
    // A look at every block: only where it stays cheap.
    if (m_view->document()->blockCount() > 50000)
        return;
    const QString problem = rowsProblem();
    if (!problem.isEmpty())
        qFatal("TextBox rows: %s", qPrintable(problem));
}

QList<int> TextBox::rowStarts() const
{
    QList<int> starts;
    starts.reserve(qsizetype(m_breaks.size()));
    for (const int at : m_breaks)
        starts.append(toModel(DocPosition(at + 1)));
    return starts;
}

// ---- Keys, input method, clipboard

void TextBox::viewKeyPress(QKeyEvent *event)
{
    const OneReport report(this);
    if (!m_breaks.empty()) {
        const bool lineEnd = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                             && !(event->modifiers() & ~Qt::KeypadModifier);
        if (lineEnd && m_view->textCursor().hasSelection() && !isReadOnly()) {
            // Qt would give the new line end the format at the caret, a break's beside an empty
            // row; the text box's own insertion gives it none.
            replaceSelection(QStringLiteral("\r\n"));
            event->accept();
            return;
        }
        if (lineOrWordKey(event)) {
            event->accept();
            splitLongRowsAfterTyping();
            return;
        }
        stepOverBreaks(event);
        typeWithoutBreakFormat();
    }
    m_view->baseKeyPress(event);
    splitLongRowsAfterTyping();
}

namespace {

// What a word key asks for, as a move of a QTextCursor.
struct WordKey {
    QTextCursor::MoveOperation move = QTextCursor::NoMove;
    bool select = false;
    bool remove = false;
};

WordKey wordKeyOf(QKeyEvent *event)
{
    using K = QKeySequence;
    if (event->matches(K::MoveToPreviousWord))
        return {QTextCursor::PreviousWord, false, false};
    if (event->matches(K::MoveToNextWord))
        return {QTextCursor::NextWord, false, false};
    if (event->matches(K::SelectPreviousWord))
        return {QTextCursor::PreviousWord, true, false};
    if (event->matches(K::SelectNextWord))
        return {QTextCursor::NextWord, true, false};
    if (event->matches(K::DeleteStartOfWord))
        return {QTextCursor::PreviousWord, true, true};
    if (event->matches(K::DeleteEndOfWord))
        return {QTextCursor::EndOfWord, true, true};
    return {};
}

// Qt's own word rules over a line as one: apply acts on a cursor at at in a document of a window
// of the line around it, made larger until what it reaches ends inside the window. The cursor's
// anchor and position, in the line.
std::pair<int, int> overLine(const QString &line, int at, const std::function<void(QTextCursor &)> &apply)
{
    for (int window = 4096;; window *= 2) {
        const int from = std::max(0, at - window);
        const int to = int(std::min<qsizetype>(line.size(), at + window));
        QTextDocument piece;
        QTextCursor pc(&piece);
        pc.insertText(line.mid(from, to - from));
        pc.setPosition(at - from);
        apply(pc);
        const int low = std::min(pc.anchor(), pc.position()), high = std::max(pc.anchor(), pc.position());
        const bool whole = from == 0 && to == line.size();
        const bool atEdge = (low == 0 && from > 0) || (high == to - from && to < line.size());
        if (whole || !atEdge)
            return {from + pc.anchor(), from + pc.position()};
    }
}

} // namespace

QString TextBox::wholeLineText(int firstBlock, int *nextBlock) const
{
    const QTextDocument *doc = m_view->document();
    QTextBlock b = doc->findBlockByNumber(firstBlock);
    QString line = b.text();
    for (b = b.next(); b.isValid() && isBreakAt(DocPosition(b.position() - 1)); b = b.next())
        line += b.text();
    if (nextBlock)
        *nextBlock = b.isValid() ? b.blockNumber() : doc->blockCount();
    return line;
}

bool TextBox::lineOrWordKey(QKeyEvent *event)
{
    using K = QKeySequence;
    QTextCursor c = m_view->textCursor();
    const QTextBlock block = c.block();
    const bool home = event->matches(K::MoveToStartOfLine) || event->matches(K::SelectStartOfLine);
    const bool end = event->matches(K::MoveToEndOfLine) || event->matches(K::SelectEndOfLine);
    if (home || end) {
        const auto mode = event->matches(K::SelectStartOfLine) || event->matches(K::SelectEndOfLine)
                              ? QTextCursor::KeepAnchor
                              : QTextCursor::MoveAnchor;
        // A second press goes on from the row's start or end to the line's.
        if (home && c.position() == block.position() && continuesLine(block.blockNumber())) {
            QTextBlock first = block;
            while (continuesLine(first.blockNumber()))
                first = first.previous();
            c.setPosition(first.position(), mode);
        } else if (end && c.position() == block.position() + block.length() - 1 && continuesLine(block.blockNumber() + 1)) {
            QTextBlock lastRow = block.next();
            while (continuesLine(lastRow.blockNumber() + 1))
                lastRow = lastRow.next();
            c.setPosition(lastRow.position() + lastRow.length() - 1, mode);
        } else {
            return false;
        }
        m_view->setTextCursor(c);
        m_view->ensureCursorVisible();
        return true;
    }
    const WordKey word = wordKeyOf(event);
    if (word.move == QTextCursor::NoMove || (word.remove && (c.hasSelection() || isReadOnly())))
        return false;
    // Only a line in rows needs it: the word may go on past a break.
    QTextBlock first = block;
    while (continuesLine(first.blockNumber()))
        first = first.previous();
    if (first == block && !continuesLine(block.blockNumber() + 1))
        return false;
    const PlainPosition lineStart = toPlain(DocPosition(first.position()));
    int next = 0;
    const QString line = wholeLineText(first.blockNumber(), &next);
    const PlainPosition at = toPlain(DocPosition(c.position()));
    const int inLine = at - lineStart;
    const int target = overLine(line, inLine, [&](QTextCursor &pc) { pc.movePosition(word.move); }).second;
    const DocPosition targetPosition = fromPlain(lineStart + target, target < inLine);
    if (word.remove) {
        QTextCursor cut = c;
        cut.setPosition(targetPosition.value, QTextCursor::KeepAnchor);
        if (cut.hasSelection()) {
            typeWithoutBreakFormat();
            cut.removeSelectedText();
            m_view->setTextCursor(cut);
        }
    } else {
        c.setPosition(targetPosition.value, word.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        m_view->setTextCursor(c);
    }
    m_view->ensureCursorVisible();
    return true;
}

void TextBox::viewDoubleClicked()
{
    QTextCursor c = m_view->textCursor();
    if (!c.hasSelection() || m_breaks.empty())
        return;
    QTextBlock first = c.block();
    if (first.position() > c.selectionStart())
        first = m_view->document()->findBlock(c.selectionStart());
    while (continuesLine(first.blockNumber()))
        first = first.previous();
    int next = 0;
    const QString line = wholeLineText(first.blockNumber(), &next);
    if (next == first.blockNumber() + 1)
        return;
    const PlainPosition lineStart = toPlain(DocPosition(first.position()));
    const int inLine = toPlain(DocPosition(c.selectionStart())) - lineStart;
    // The word as Qt would select it in the line shown as one row.
    const auto [start, end] = overLine(line, inLine, [](QTextCursor &pc) { pc.select(QTextCursor::WordUnderCursor); });
    if (start == end)
        return;
    c.setPosition(fromPlain(lineStart + start, true).value);
    c.setPosition(fromPlain(lineStart + end).value, QTextCursor::KeepAnchor);
    m_view->setTextCursor(c);
}

void TextBox::typeWithoutBreakFormat()
{
    // Typed text takes the format of the character before it, in an empty row a break's: a typed
    // line end would then be a break too.
    if (!m_breaks.empty() && !m_view->textCursor().hasSelection()
        && m_view->textCursor().charFormat().hasProperty(kBreakProperty))
        m_view->setCurrentCharFormat(QTextCharFormat());
}

void TextBox::stepOverBreaks(QKeyEvent *event)
{
    using K = QKeySequence;
    const bool plainBackspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool selects = event->matches(K::SelectPreviousChar) || event->matches(K::SelectNextChar);
    const bool back = plainBackspace || event->matches(K::MoveToPreviousChar) || event->matches(K::SelectPreviousChar);
    const bool forward = event->matches(K::Delete) || event->matches(K::MoveToNextChar) || event->matches(K::SelectNextChar);
    if (!back && !forward)
        return;
    QTextCursor c = m_view->textCursor();
    // A selection is deleted or left whole; only a caret, or a selection being extended, moves.
    if (c.hasSelection() && !selects)
        return;
    // Between two rows the caret has two places but the text one: the key goes on to the
    // character beyond, as it does in a line without breaks.
    int p = c.position();
    if (back)
        while (p > 0 && isBreakAt(DocPosition(p - 1)))
            --p;
    else
        while (isBreakAt(DocPosition(p)))
            ++p;
    if (p == c.position())
        return;
    c.setPosition(p, selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_view->setTextCursor(c);
}

bool TextBox::isComposing() const
{
    const QTextLayout *layout = m_view->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

int TextBox::editRevision() const
{
    return m_view->document()->revision() - m_quietRevisions;
}

void TextBox::viewInputMethod(QInputMethodEvent *event)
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
            m_view->setTextCursor(held);
        const OneReport report(this);
        const QString admitted = outsideText(event->commitString());
        if (admitted != event->commitString()) {
            QInputMethodEvent filtered(event->preeditString(), event->attributes());
            filtered.setCommitString(admitted, event->replacementStart(), event->replacementLength());
            m_view->baseInputMethod(&filtered);
        } else {
            m_view->baseInputMethod(event);
        }
        if (m_colours)
            m_colours->compositionIn(m_view->textCursor().block(), isComposing());
        splitLongRowsAfterTyping();
        return;
    }
    // Qt deletes the selection as a composition begins; here it stays until the commit.
    if ((!event->preeditString().isEmpty() || isComposing()) && m_view->textCursor().hasSelection())
        holdSelection();
    // Qt reports every preedit as a change of its line and, its own undo being off, marks the
    // document modified. The text is what it was: nobody is told, and the flag is put back.
    QTextDocument *doc = m_view->document();
    const bool wasModified = doc->isModified();
    const int revision = doc->revision();
    {
        const QSignalBlocker quiet(doc);
        m_view->baseInputMethod(event);
        doc->setModified(wasModified);
    }
    m_quietRevisions += doc->revision() - revision;
    if (m_colours)
        m_colours->compositionIn(m_view->textCursor().block(), isComposing());
    if (!isComposing()) {
        // Cancelled: the selection is back.
        const QTextCursor held = releaseSelection();
        if (!held.isNull())
            m_view->setTextCursor(held);
    }
    // Marks give way to a composition and come back after it.
    showMarks();
    emit caretMoved();
}

void TextBox::holdSelection()
{
    releaseSelection();
    m_heldSelection = std::make_unique<QTextCursor>(m_view->textCursor());
    // Still shown as selected, so that the user sees what the commit will replace.
    QTextEdit::ExtraSelection shown;
    shown.cursor = *m_heldSelection;
    shown.format.setBackground(m_view->palette().brush(QPalette::Highlight));
    shown.format.setForeground(m_view->palette().brush(QPalette::HighlightedText));
    m_view->setExtraSelections(m_view->extraSelections() << shown);
    // The composition shows after it: the highlight counts positions without the preedit.
    QTextCursor caret(m_view->document());
    caret.setPosition(m_heldSelection->selectionEnd());
    m_view->setTextCursor(caret);
}

QTextCursor TextBox::releaseSelection()
{
    if (!m_heldSelection)
        return QTextCursor();
    const QTextCursor held = *std::exchange(m_heldSelection, nullptr);
    QList<QTextEdit::ExtraSelection> extras = m_view->extraSelections();
    extras.removeIf([&held](const QTextEdit::ExtraSelection &e) {
        return e.cursor == held && e.cursor.anchor() == held.anchor();
    });
    m_view->setExtraSelections(extras);
    return held;
}

namespace {

// The exact text of a copy, for a paste into this program: what another program is given has
// the characters as they are outside.
const QString kExactMime = QStringLiteral("application/x-tagloom-text");

// Tells this process's copies from another's.
QByteArray processToken()
{
    static const QByteArray token = QByteArray::number(QCoreApplication::applicationPid()) + '-'
                                    + QByteArray::number(quintptr(&kExactMime), 16) + '-'
                                    + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    return token;
}

} // namespace

QMimeData *TextBox::mimeDataFor(const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(textForOutside(text));
    QByteArray exact = processToken() + '\n';
    exact.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    mime->setData(kExactMime, exact);
    return mime;
}

QString TextBox::textFromMimeData(const QMimeData *source)
{
    if (!source)
        return QString();
    const QByteArray exact = source->data(kExactMime);
    const QByteArray token = processToken() + '\n';
    if (exact.startsWith(token) && (exact.size() - token.size()) % qsizetype(sizeof(QChar)) == 0) {
        // A copy made here: byte marks are bytes of this program's document.
        return QString(reinterpret_cast<const QChar *>(exact.constData() + token.size()),
                       (exact.size() - token.size()) / qsizetype(sizeof(QChar)));
    }
    return outsideText(source->text());
}

QMimeData *TextBox::viewMimeData() const
{
    // A drag carries what Copy would: the exact characters, line ends as CR LF.
    return mimeDataFor(selText());
}

void TextBox::viewInsertMimeData(const QMimeData *source)
{
    // Dropped or pasted text goes in as the text model has it, through the filter for text from
    // outside.
    if (source && source->hasText() && !isReadOnly()) {
        replaceSelection(textFromMimeData(source));
        return;
    }
    m_view->baseInsertFromMimeData(source);
}

bool TextBox::viewDrop(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasText() || isReadOnly())
        return false;
    const QTextCursor at = m_view->cursorForPosition(event->position().toPoint());
    const QTextCursor selection = m_view->textCursor();
    const bool fromHere = event->source() == m_view || event->source() == m_view->viewport();
    const bool move = fromHere && event->dropAction() == Qt::MoveAction && selection.hasSelection();
    if (fromHere && at.position() > selection.selectionStart() && at.position() < selection.selectionEnd()) {
        // Dropped onto itself.
        event->ignore();
        return true;
    }
    const QString text = textFromMimeData(mime);
    int dropAt = toModel(DocPosition(at.position()));
    // A move is one change: the text leaves its place and arrives at the other.
    if (move) {
        beginJoinedChange();
        const int from = selStart(), length = selLength();
        replaceSelection(QString());
        if (dropAt >= from + length)
            dropAt -= length;
    }
    setSelStart(dropAt);
    replaceSelection(text);
    if (move)
        endJoinedChange();
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    m_view->setFocus(Qt::MouseFocusReason);
    return true;
}

// ---- Marks and the text around the caret

namespace {

// Tells the marks among the view's extra selections from the held selection.
constexpr int kMarkProperty = QTextFormat::UserProperty + 0x7a2;

QColor blend(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

} // namespace

void TextBox::tellTyped(int revisionBefore, const QString &text)
{
    if (text.isEmpty() || editRevision() == revisionBefore || isComposing())
        return;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return;
    emit typed(text);
}

TextBox::Window TextBox::textAround(int offset, int before, int after) const
{
    const int length = textLength();
    offset = std::clamp(offset, 0, length);
    // Whole characters of the model at both ends: a start between CR and LF goes back to the CR.
    const DocPosition from = toDocument(std::max(0, offset - std::max(before, 0)));
    const DocPosition to = toDocument(std::min(length, offset + std::max(after, 0)));
    Window window;
    window.start = toModel(from);
    window.text = fromDocumentText(rawWithoutBreaks(from, to));
    return window;
}

QColor TextBox::markColor() const
{
    // A shade of the selection colour over the editor's background: light on a light editor,
    // a little lighter on a dark one, the text readable on both.
    const QPalette p = m_view->palette();
    return blend(blend(p.color(QPalette::Base), p.color(QPalette::Highlight), 0.22), p.color(QPalette::Text), 0.08);
}

void TextBox::setMarkedSpans(const QList<Span> &wanted)
{
    QList<Span> spans = wanted;
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    // The same marks where they are shown already: nothing to draw again.
    if (spans == m_markSpans && (spans.isEmpty() || isComposing() || markedSpans() == spans))
        return;
    m_markSpans = std::move(spans);
    showMarks();
}

void TextBox::showMarks()
{
    QList<QTextEdit::ExtraSelection> extras = m_view->extraSelections();
    const qsizetype before = extras.size();
    extras.removeIf([](const QTextEdit::ExtraSelection &e) { return e.format.hasProperty(kMarkProperty); });
    if (before == extras.size() && (m_markSpans.isEmpty() || isComposing()))
        return;
    if (!isComposing()) {
        const QColor color = markColor();
        const int length = textLength();
        for (const Span &span : std::as_const(m_markSpans)) {
            const int start = std::clamp(span.start, 0, length);
            const int end = std::clamp(span.start + span.length, start, length);
            if (end == start)
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_view->document());
            mark.cursor.setPosition(toDocument(start).value);
            mark.cursor.setPosition(toDocument(end).value, QTextCursor::KeepAnchor);
            mark.format.setBackground(color);
            mark.format.setProperty(kMarkProperty, true);
            // Under the held selection, which shows what a commit will replace.
            extras.prepend(mark);
        }
    }
    m_view->setExtraSelections(extras);
}

QList<TextBox::Span> TextBox::markedSpans() const
{
    QList<Span> spans;
    const QList<QTextEdit::ExtraSelection> extras = m_view->extraSelections();
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        if (!it->format.hasProperty(kMarkProperty))
            continue;
        const int start = toModel(DocPosition(it->cursor.selectionStart()));
        spans.append({start, toModel(DocPosition(it->cursor.selectionEnd())) - start});
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    return spans;
}

void TextBox::insertAfterCaret(const QString &text)
{
    if (text.isEmpty() || isReadOnly())
        return;
    QTextCursor c = m_view->textCursor();
    c.clearSelection();
    const PlainPosition at = toPlain(DocPosition(c.position()));
    const Edit edit{at, 0, toDocumentText(text), false, nullptr};
    {
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        const OneReport report(this);
        insertWithBreaks(c, edit.inserted);
        splitLongRows();
        // Back before the text, already while the change is reported.
        QTextCursor caret(m_view->document());
        caret.setPosition(fromPlain(at).value);
        m_view->setTextCursor(caret);
    }
    m_view->ensureCursorVisible();
}

// ---- The text model

QString TextBox::text() const
{
    // The raw text: toPlainText() turns no-break spaces into blanks and U+2028 into line ends.
    if (m_breaks.empty())
        return fromDocumentText(m_view->document()->toRawText());
    return fromDocumentText(rawWithoutBreaks(DocPosition(0), DocPosition(m_view->document()->characterCount() - 1)));
}

void TextBox::setText(const QString &text)
{
    setText(QString(text));
}

void TextBox::setText(QString &&text)
{
    m_splitTimer->stop();
    m_changedFrom = m_changedTo = -1;
    makeDocumentText(text);
    m_assignedText = std::move(text);
    // What an earlier assignment in pieces left is not this text.
    m_assignedPacked.reset();
    {
        // While the change is reported the selection reads as the one the assignment leaves.
        const QScopedValueRollback<bool> assigning(m_assigning, true);
        QTextCursor cursor(m_view->document());
        cursor.select(QTextCursor::Document);
        const Edit edit{PlainPosition(0), plainLength(), m_assignedText, true, nullptr};
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        const OneReport report(this);
        insertWithBreaks(cursor, m_assignedText);
    }
    m_changedFrom = m_changedTo = -1;
    m_assignedRevision = editRevision();
    // The caret goes to the start, as after a Windows text assignment.
    m_view->setTextCursor(QTextCursor(m_view->document()));
}

QString TextBox::assignedText() const
{
    return m_assigning || editRevision() == m_assignedRevision ? m_assignedText : QString();
}

std::shared_ptr<const PackedText> TextBox::assignedPacked() const
{
    return m_assigning || editRevision() == m_assignedRevision ? m_assignedPacked : nullptr;
}

void TextBox::releaseAssignedText()
{
    m_assignedText = QString();
    m_assignedPacked.reset();
}

void TextBox::toPlainForm(QString &text)
{
    makeDocumentText(text);
}

void TextBox::beginAssignment()
{
    if (m_pieces)
        return;
    m_splitTimer->stop();
    releaseSelection();
    auto p = std::make_unique<PieceAssignment>();
    p->plainLength = plainLength();
    p->before = plainRange(PlainPosition(0), p->plainLength);
    p->selStart = selStart();
    p->selLength = selLength();
    p->modified = isModified();
    p->readOnly = isReadOnly();
    p->revision = editRevision();
    p->assignedText = m_assignedText;
    p->assignedPacked = m_assignedPacked;
    p->assignedRevision = m_assignedRevision;
    m_pieces = std::move(p);
    m_view->setReadOnly(true);
    QTextCursor all(m_view->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    dropRowsOfNothing();
    m_changedFrom = m_changedTo = -1;
}

void TextBox::appendAssigned(const QString &piece)
{
    if (!m_pieces || piece.isEmpty())
        return;
    QTextCursor end(m_view->document());
    end.movePosition(QTextCursor::End);
    {
        // The view would lay out the last screenful again for its scroll bar after every piece;
        // showPieces() tells it once in a while.
        const QSignalBlocker quiet(m_view->document()->documentLayout());
        insertWithBreaks(end, piece);
    }
    m_changedFrom = m_changedTo = -1;
    // The caret stays at the start, where the text will be shown from.
    if (m_view->textCursor().position() != 0 || m_view->textCursor().hasSelection())
        m_view->setTextCursor(QTextCursor(m_view->document()));
}

void TextBox::showPieces()
{
    QAbstractTextDocumentLayout *layout = m_view->document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    m_view->viewport()->update();
}

void TextBox::finishAssignment(std::shared_ptr<const PackedText> packed)
{
    if (!m_pieces)
        return;
    showPieces();
    const std::unique_ptr<PieceAssignment> p = std::move(m_pieces);
    m_view->setReadOnly(p->readOnly);
    m_changedFrom = m_changedTo = -1;
    m_assignedText = QString();
    m_assignedPacked = std::move(packed);
    {
        const QScopedValueRollback<bool> assigning(m_assigning, true);
        const Edit edit{PlainPosition(0), p->plainLength, QString(), true, m_assignedPacked};
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        emit plainChange(PlainPosition(0), p->plainLength, plainLength());
        emit changed();
    }
    m_assignedRevision = editRevision();
    m_view->setTextCursor(QTextCursor(m_view->document()));
    if (isModified() != p->modified)
        emit modificationChanged(isModified());
}

void TextBox::cancelAssignment()
{
    if (!m_pieces)
        return;
    {
        QTextCursor all(m_view->document());
        all.select(QTextCursor::Document);
        insertWithBreaks(all, m_pieces->before);
        dropRowsOfNothing();
        m_changedFrom = m_changedTo = -1;
    }
    const std::unique_ptr<PieceAssignment> p = std::move(m_pieces);
    // Every revision since the start went and came back: for whoever counts them, nothing did.
    m_quietRevisions = m_view->document()->revision() - p->revision;
    m_assignedText = p->assignedText;
    m_assignedPacked = p->assignedPacked;
    m_assignedRevision = p->assignedRevision;
    m_view->setReadOnly(p->readOnly);
    m_view->document()->setModified(p->modified);
    setSelStart(p->selStart);
    setSelLength(p->selLength);
}

int TextBox::textLength() const
{
    const QTextDocument *doc = m_view->document();
    const int breaks = int(m_breaks.size());
    return doc->characterCount() - 1 - breaks + doc->blockCount() - 1 - breaks;
}

bool TextBox::isEmpty() const
{
    return plainLength() == 0;
}

int TextBox::toModel(DocPosition position) const
{
    const QTextBlock block = m_view->document()->findBlock(position.value);
    const int blocksBefore = block.isValid() ? block.blockNumber() : m_view->document()->blockCount() - 1;
    // A break is neither a character nor a line end.
    return position.value + blocksBefore - 2 * breaksBefore(position);
}

TextBox::DocPosition TextBox::toDocument(int offset) const
{
    const QTextDocument *doc = m_view->document();
    if (offset <= 0)
        return DocPosition(0);
    auto modelStart = [&](const QTextBlock &b) {
        return b.position() + b.blockNumber() - 2 * breaksBefore(DocPosition(b.position()));
    };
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
    return DocPosition(block.position() + qMin(inBlock, blockTextLength));
}

int TextBox::selStart() const
{
    if (m_assigning)
        return 0;
    return toModel(DocPosition(m_view->textCursor().selectionStart()));
}

int TextBox::selLength() const
{
    if (m_assigning)
        return 0;
    const QTextCursor c = m_view->textCursor();
    return toModel(DocPosition(c.selectionEnd())) - toModel(DocPosition(c.selectionStart()));
}

void TextBox::setSelStart(int start)
{
    QTextCursor c = m_view->textCursor();
    c.setPosition(toDocument(start).value);
    m_view->setTextCursor(c);
    m_view->ensureCursorVisible();
}

void TextBox::setSelLength(int length)
{
    QTextCursor c = m_view->textCursor();
    const int anchor = c.selectionStart();
    const int anchorOffset = toModel(DocPosition(anchor));
    c.setPosition(anchor);
    if (length > 0)
        c.setPosition(toDocument(anchorOffset + length).value, QTextCursor::KeepAnchor);
    m_view->setTextCursor(c);
}

QString TextBox::selText() const
{
    if (m_assigning)
        return QString();
    const QTextCursor c = m_view->textCursor();
    return fromDocumentText(rawWithoutBreaks(DocPosition(c.selectionStart()), DocPosition(c.selectionEnd())));
}

void TextBox::replaceSelection(const QString &text)
{
    QTextCursor c = m_view->textCursor();
    if (!c.hasSelection() && text.isEmpty())
        return;
    const PlainPosition from = toPlain(DocPosition(c.selectionStart()));
    const Edit edit{from, toPlain(DocPosition(c.selectionEnd())) - from, toDocumentText(text), false, nullptr};
    {
        const QScopedValueRollback<const Edit *> making(m_edit, &edit);
        const OneReport report(this);
        insertWithBreaks(c, edit.inserted);
        splitLongRows();
    }
    m_view->setTextCursor(c);
    m_view->ensureCursorVisible();
}

void TextBox::ensureCaretVisible()
{
    m_view->ensureCursorVisible();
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
    return m_view->document()->blockCount() - int(m_breaks.size());
}

int TextBox::lineStart(int line) const
{
    if (line <= 0)
        return 0;
    if (line >= lineCount())
        return textLength();
    const QTextDocument *doc = m_view->document();
    if (m_breaks.empty())
        return toModel(DocPosition(doc->findBlockByNumber(line).position()));
    // The line's first block: the block numbers of first blocks are those of lines plus the
    // breaks before them.
    int lo = line, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (b.blockNumber() - breaksBefore(DocPosition(b.position())) < line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return toModel(DocPosition(doc->findBlockByNumber(lo).position()));
}

QString TextBox::lineText(int line) const
{
    if (line < 0 || line >= lineCount())
        return QString();
    const DocPosition start = toDocument(lineStart(line));
    const int first = m_view->document()->findBlock(start.value).blockNumber();
    return fromDocumentText(wholeLineText(first, nullptr), false);
}

int TextBox::plainLine(PlainPosition position) const
{
    const QTextBlock block = m_view->document()->findBlock(fromPlain(position).value);
    return block.blockNumber() - breaksBefore(DocPosition(block.position()));
}

TextBox::LineColumn TextBox::lineColumn(int offset) const
{
    const DocPosition at = toDocument(offset);
    const QTextBlock block = m_view->document()->findBlock(at.value);
    LineColumn lc;
    lc.line = block.blockNumber() - breaksBefore(DocPosition(block.position()));
    lc.column = toModel(at) - lineStart(lc.line);
    return lc;
}

int TextBox::offsetOf(int line, int column) const
{
    if (line < 0)
        return 0;
    if (line >= lineCount())
        return textLength();
    const int start = lineStart(line);
    const int length = (line + 1 < lineCount() ? lineStart(line + 1) - 2 : textLength()) - start;
    return start + std::clamp(column, 0, length);
}

void TextBox::forEachLine(int fromOffset, const std::function<bool(int, int, QStringView)> &visit) const
{
    const QTextDocument *doc = m_view->document();
    QTextBlock block = doc->findBlock(toDocument(std::max(fromOffset, 0)).value);
    while (continuesLine(block.blockNumber()))
        block = block.previous();
    int line = block.blockNumber() - breaksBefore(DocPosition(block.position()));
    while (block.isValid()) {
        const int start = toModel(DocPosition(block.position()));
        int next = 0;
        const QString text = fromDocumentText(wholeLineText(block.blockNumber(), &next), false);
        if (!visit(line, start, text))
            return;
        ++line;
        block = doc->findBlockByNumber(next);
    }
}

bool TextBox::isReadOnly() const
{
    return m_view->isReadOnly();
}

void TextBox::setReadOnly(bool readOnly)
{
    m_view->setReadOnly(readOnly);
}

bool TextBox::isModified() const
{
    return m_view->document()->isModified();
}

void TextBox::setModified(bool modified)
{
    m_view->document()->setModified(modified);
}

void TextBox::setLineColourer(std::shared_ptr<const LineColourer> colourer)
{
    if (!m_colours && !colourer)
        return;
    if (!m_colours)
        m_colours = new LineColours(
            m_view, [this](const QTextBlock &block) { return continuesLine(block); },
            [this] { return m_view->topBlock(); }, [this](const QTextBlock &block) { m_view->repaintBlock(block); });
    m_colours->setColourer(std::move(colourer));
}

const LineColourer *TextBox::lineColourer() const
{
    return m_colours ? m_colours->colourer() : nullptr;
}

QList<QTextLayout::FormatRange> TextBox::lineColours(int line) const
{
    QList<QTextLayout::FormatRange> out;
    if (line < 0 || line >= lineCount())
        return out;
    QTextBlock block = m_view->document()->findBlock(toDocument(lineStart(line)).value);
    int column = 0;
    for (bool first = true; block.isValid() && (first || continuesLine(block)); first = false, block = block.next()) {
        if (const QTextLayout *layout = block.layout()) {
            for (QTextLayout::FormatRange r : layout->formats()) {
                if (!LineColours::isColourFormat(r.format))
                    continue;
                r.start += column;
                // A range the row before ended with goes on in this row.
                if (!out.isEmpty() && out.last().start + out.last().length == r.start && out.last().format == r.format)
                    out.last().length += r.length;
                else
                    out.append(r);
            }
        }
        column += block.length() - 1;
    }
    return out;
}

int TextBox::colouredRowCount() const
{
    return m_colours ? m_colours->colouredBlockCount() : 0;
}

bool TextBox::isColouringBehind() const
{
    return m_colours && m_colours->isCatchingUp();
}

void TextBox::markUndecodedBytes()
{
    platform::markUndecodedBytes(m_view);
}

void TextBox::clearUndecodedByteMarks()
{
    platform::clearUndecodedByteMarks(m_view);
}

QWidget *TextBox::viewport() const
{
    return m_view->viewport();
}

void TextBox::setBackColor(const QColor &color)
{
    QPalette p = m_view->palette();
    p.setColor(QPalette::Base, color);
    m_view->setPalette(p);
    showMarks(); // in the new colours
}

void TextBox::setForeColor(const QColor &color)
{
    QPalette p = m_view->palette();
    p.setColor(QPalette::Text, color);
    m_view->setPalette(p);
    showMarks(); // in the new colours
}

QColor TextBox::backColor() const { return m_view->palette().color(QPalette::Base); }
QColor TextBox::foreColor() const { return m_view->palette().color(QPalette::Text); }

} // namespace platform
