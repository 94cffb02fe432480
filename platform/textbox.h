#pragma once
#include "codec.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <QWidget>
#include <compare>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QDropEvent;
class QKeyEvent;
class QInputMethodEvent;
class QTextCharFormat;
class QTextCursor;
class QTextBlock;
class QTimer;

namespace platform {

class TextView;
class LineColourer;
class LineColours;
class PackedText;

// A position in the text as the undo history keeps it: a line end is one character ('\n').
// Its own type, so that it cannot be taken for a model offset (where CR LF counts two).
class PlainPosition
{
public:
    constexpr PlainPosition() = default;
    constexpr explicit PlainPosition(int value) : m_value(value) {}
    constexpr int value() const { return m_value; }
    constexpr auto operator<=>(const PlainPosition &) const = default;
    constexpr PlainPosition operator+(int n) const { return PlainPosition(m_value + n); }
    constexpr int operator-(PlainPosition other) const { return m_value - other.m_value; }

private:
    int m_value = 0;
};

// The program's multi-line text box (no wrapping). Every offset and length of its interface is in
// the text model of a Windows edit control: a line end is CR LF and counts as two characters.
// Lines are numbered from 0.
//
// Qt lays a whole line out again on every change in it, seconds for a line of megabytes (minified
// HTML). A line longer than 8,192 characters is therefore shown in rows of about 1,024; the rows,
// the Qt document that holds them and the characters it uses inside itself never leave this
// class: the text, its lines and every offset read a long line as one line.
class TextBox : public QWidget
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);
    ~TextBox() override;

    QString text() const;
    // Replaces the whole text as one change; CR LF, LF and a lone CR all become line ends. The
    // caret goes to the start, and reads so already while the change is reported.
    void setText(const QString &text);
    // The same, converting the text in place when nothing else shares it.
    void setText(QString &&text);
    int textLength() const;
    bool isEmpty() const;

    int selStart() const;
    // Also empties the selection and scrolls the caret into view; beyond the end means the end.
    void setSelStart(int start);
    int selLength() const;
    // Extends the selection from its start; clamped to the end of the text.
    void setSelLength(int length);
    QString selText() const;
    // Replaces the selection by text as exactly one change; the caret ends after it.
    void replaceSelection(const QString &text);
    void ensureCaretVisible();

    // Lines: line ends plus one, 1 for an empty text.
    int lineCount() const;
    // A line's text without its line end; empty beyond the last line.
    QString lineText(int line) const;
    // The offset where a line starts; the end of the text beyond the last line.
    int lineStart(int line) const;
    struct LineColumn {
        int line = 0;
        int column = 0; // characters (UTF-16 units) from the line's start
    };
    // The line an offset is in; an offset between CR and LF or past a line's end is at its end.
    LineColumn lineColumn(int offset) const;
    int offsetOf(int line, int column) const;
    // Calls visit(line, startOffset, text) for the line holding offset and each line after it,
    // until visit returns false.
    void forEachLine(int fromOffset, const std::function<bool(int, int, QStringView)> &visit) const;

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool isModified() const;
    void setModified(bool modified);

    void setBackColor(const QColor &color);
    void setForeColor(const QColor &color);
    QColor backColor() const;
    QColor foreColor() const;

    // Colours the lines as they are shown, or with nullptr stops and takes the colours away.
    void setLineColourer(std::shared_ptr<const LineColourer> colourer);
    const LineColourer *lineColourer() const;

    // Shows the bytes the code page could not decode (byte marks) as boxes, or stops.
    void markUndecodedBytes();
    void clearUndecodedByteMarks();

    // watcher->eventFilter(this text box, event) sees every key before the text box acts on it,
    // the last added first, and takes it by returning true, as an event filter would.
    void addKeyWatcher(QObject *watcher);
    void removeKeyWatcher(QObject *watcher);

    // The area the text is drawn in, for drops onto it.
    QWidget *viewport() const;

    // What Copy and a drag give: the characters as other programs know them, and the exact text
    // for a paste into this program.
    static QMimeData *mimeDataFor(const QString &text);
    // What a paste or a drop puts in: a copy made here as it was, anything else through the
    // filter for text from outside.
    static QString textFromMimeData(const QMimeData *source);

    // An input method's composition (preedit) is showing; it is not part of the text.
    bool isComposing() const;
    // The revision of the text: it moves only when the text may have changed.
    int editRevision() const;

    // Changes made between these calls are one change for the undo history: a command that
    // puts a large text in over several turns of the event loop. Calls nest.
    void beginJoinedChange();
    void endJoinedChange();
    // Non-zero while joined, and the same for every change of one joined run.
    quint64 joinedChange() const { return m_joinDepth > 0 ? m_joinSerial : 0; }

    // ---- For the undo history: the text in its own form, a line end '\n' (one character).
    int plainLength() const;
    QString plainRange(PlainPosition position, int length) const;
    // Replaces length characters at position by text (in that form) as one change, without
    // moving the caret.
    void replacePlain(PlainPosition position, int length, const QString &text);
    // The change this text box is making, while it reports it: at position, removed characters
    // went and inserted came (in the plain form). nullptr for a change made past the text box.
    struct Edit {
        PlainPosition position;
        int removed = 0;
        QString inserted;
        bool assignment = false; // a whole text set anew, a change even when it is the same text
        // An assignment put in over several turns (finishAssignment): the whole new text, packed;
        // inserted is empty then.
        std::shared_ptr<const PackedText> packed;
    };
    const Edit *editInProgress() const { return m_edit; }
    // The line a plain position is in (a position just past a line end starts the next line).
    int plainLine(PlainPosition position) const;
    // The last whole-text assignment in the plain form, while that assignment is being made and
    // until the next change; empty otherwise. An undo history shares it rather than reading the
    // text back.
    QString assignedText() const;
    // The same for a text assigned in pieces (finishAssignment), which is held only packed.
    std::shared_ptr<const PackedText> assignedPacked() const;
    // The undo history has what assignedText or assignedPacked gave: the text box lets go of it.
    void releaseAssignedText();

    // ---- A whole text put in over several turns of the event loop (a large file).
    // beginAssignment takes the text out; appendAssigned puts a piece in at the end (the plain
    // form: line ends '\n', as toPlainForm makes it); finishAssignment makes what went in the
    // text as one assignment, reported as setText reports it, the caret at the start, with
    // packed the same text for the undo history. cancelAssignment brings back the text, the
    // selection and the modified flag there were before, and the edit revision too: for
    // everyone watching, nothing happened. Meanwhile the text box is read-only and reports no
    // change.
    void beginAssignment();
    void appendAssigned(const QString &piece);
    // The scroll bar and the view catch up with the pieces put in so far.
    void showPieces();
    void finishAssignment(std::shared_ptr<const PackedText> packed);
    void cancelAssignment();
    bool isAssigningInPieces() const { return m_pieces != nullptr; }
    // A text in the form the text box holds it (line ends '\n'), converted in place.
    static void toPlainForm(QString &text);

    // ---- Around the caret, for showing what belongs to the text under it.
    // A stretch of the text in model offsets.
    struct Span {
        int start = 0;
        int length = 0;
        bool operator==(const Span &) const = default;
    };
    // The text from up to before characters before offset to up to after characters after it
    // (line ends CR LF), and the model offset it starts at: a copy of that stretch only.
    struct Window {
        int start = 0;
        QString text;
    };
    Window textAround(int offset, int before, int after) const;
    // Shows these stretches with a light background of the editor's colours (the tag under the
    // caret and its partner), in place of those shown before. None show while an input method
    // composes.
    void setMarkedSpans(const QList<Span> &spans);
    // What is shown, read back from the view.
    QList<Span> markedSpans() const;
    // The background of a marked stretch, for the current colours.
    QColor markColor() const;
    // Puts text in at the caret as one change; the caret stays before it.
    void insertAfterCaret(const QString &text);

    // ---- For the text box's own tests and checks.
    // Offsets at which a long line goes on in a new row.
    QList<int> rowStarts() const;
    // Empty when the rows, the breaks known and the document agree; else what is wrong.
    QString rowsProblem() const;
    // Checks the rows after every change (always on in debug builds; the tests turn it on).
    static void setCheckingRows(bool on);
    // The colours a line is shown in now, in its columns, its rows as one; nothing for a line
    // not shown since it changed.
    QList<QTextLayout::FormatRange> lineColours(int line) const;
    // Rows that hold colours, and whether colouring is still catching up in the background.
    int colouredRowCount() const;
    bool isColouringBehind() const;
    // A block separator of this character format parts a line into rows.
    static bool isBreakFormat(const QTextCharFormat &format);

signals:
    // Every change of the text, typed or made by a command; never for a composition.
    void changed();
    // The same change in plain positions: at position, removed characters went and added came.
    void plainChange(platform::PlainPosition position, int removed, int added);
    void modificationChanged(bool modified);
    // The caret moved, or an input method's composition began or ended.
    void caretMoved();
    // Text typed on the keyboard or committed by an input method went in at the caret (not a
    // paste, a drop or a command).
    void typed(const QString &text);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TextView;
    // Positions in the Qt document: a break and a line end are one character each.
    struct DocPosition {
        int value = 0;
        constexpr explicit DocPosition(int v = 0) : value(v) {}
        constexpr auto operator<=>(const DocPosition &) const = default;
    };

    void onContentsChange(int position, int removed, int added);
    void updateBreaks(int position, int removed, int added);
    // Replaces the cursor's selection by text in the plain form, breaking long lines.
    void insertWithBreaks(QTextCursor &cursor, const QString &text);
    bool isBreakAt(DocPosition position) const;
    int breaksBefore(DocPosition position) const;
    PlainPosition toPlain(DocPosition position) const;
    // A plain position between two rows of one line is either at the end of the upper row or, with
    // afterBreaks, at the start of the lower.
    DocPosition fromPlain(PlainPosition position, bool afterBreaks = false) const;
    DocPosition toDocument(int modelOffset) const;
    int toModel(DocPosition position) const;
    // The document's raw characters between two positions (line ends U+2029), without breaks.
    QString rawWithoutBreaks(DocPosition from, DocPosition to) const;
    // The first block of the line the block belongs to, and the block after the line's last.
    bool continuesLine(int blockNumber) const;
    bool continuesLine(const QTextBlock &block) const;
    QString wholeLineText(int firstBlock, int *nextBlock) const;

    // What the view does, through the text box.
    void viewKeyPress(QKeyEvent *event);
    void viewInputMethod(QInputMethodEvent *event);
    QMimeData *viewMimeData() const;
    void viewInsertMimeData(const QMimeData *source);
    // A text dropped on the view: true when handled here.
    bool viewDrop(QDropEvent *event);
    void viewDoubleClicked();
    // A key that acts on a whole line or word across rows; true when done here.
    bool lineOrWordKey(QKeyEvent *event);
    // Moves the caret past the breaks a key would otherwise stop at, before the key is handled.
    void stepOverBreaks(QKeyEvent *event);
    void typeWithoutBreakFormat();
    // Parts the rows edits made longer than a long line; typing leaves the caret's row until
    // typing pauses or the caret leaves it.
    void splitLongRows();
    void splitLongRowsAfterTyping();
    void splitRowsBetween(DocPosition from, DocPosition to);
    // An emptied text keeps no row: its breaks go, quietly.
    void dropRowsOfNothing();
    // After a key or an input method event: tells of the text it put in.
    void tellTyped(int revisionBefore, const QString &text);
    void showMarks();
    void holdSelection();
    QTextCursor releaseSelection();
    void checkRows() const;

    TextView *m_view = nullptr;
    // Made on the first colourer; the view owns it.
    LineColours *m_colours = nullptr;
    QTimer *m_splitTimer = nullptr;
    // The selection a composition began over: it stays in the text until the commit replaces it.
    std::unique_ptr<QTextCursor> m_heldSelection;
    // Revisions that did not change the text: a composition's steps, rows split.
    int m_quietRevisions = 0;
    // A whole-text assignment is being made: its change leaves the caret at the start.
    bool m_assigning = false;
    QString m_assignedText;
    std::shared_ptr<const PackedText> m_assignedPacked;
    // While a text goes in over several turns: what to bring back when it is cancelled.
    struct PieceAssignment;
    std::unique_ptr<PieceAssignment> m_pieces;
    const Edit *m_edit = nullptr;
    int m_assignedRevision = -1;
    int m_joinDepth = 0;
    quint64 m_joinSerial = 0;
    // Document positions of the breaks, in order.
    std::vector<int> m_breaks;
    int m_plainLength = 0;
    // While this text box inserts a text with breaks: the span it puts in and the breaks in it.
    struct Insertion {
        int from = 0;
        int length = 0;
        std::vector<int> breaks;
    };
    const Insertion *m_insertion = nullptr;
    // Document range of the text changed since the rows were last looked at; -1 for none.
    int m_changedFrom = -1;
    int m_changedTo = -1;
    // The block the caret was in when typing last left rows to part.
    int m_typingBlock = -1;
    // The changes of one edit go out as one report, when the outermost of these ends.
    class OneReport
    {
    public:
        explicit OneReport(TextBox *box);
        ~OneReport();
        OneReport(const OneReport &) = delete;
        OneReport &operator=(const OneReport &) = delete;

    private:
        TextBox *m_box;
    };
    struct Report {
        bool pending = false;
        int from = 0;  // plain positions of the text as it is now
        int end = 0;
        int delta = 0; // characters added less removed
    };
    int m_reportDepth = 0;
    Report m_report;
    bool m_parting = false;
    QList<QPointer<QObject>> m_keyWatchers;
    // A key sent to the text box itself is passed to the view.
    bool m_direct = false;
    // The key event the view has, until it takes it: if not, Qt passes it on up to the text box.
    const QEvent *m_viewEvent = nullptr;
    // The stretches asked to be marked, in model offsets.
    QList<Span> m_markSpans;
};

} // namespace platform
