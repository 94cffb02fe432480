#pragma once
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <vector>

namespace platform {

// The program's multi-line text box over a QPlainTextEdit (no wrapping).
// Every offset and length here is in the text model of a Windows edit control:
// a line end is CR LF and counts as two characters.
//
// Qt lays a whole line out again on every change in it, seconds for a line of megabytes (minified
// HTML). A line that long is therefore shown in rows of a few thousand characters: the document
// holds a block separator between the rows, a display break, which is not in the text. Three
// kinds of position follow: document positions (Qt's, breaks and line ends one each), plain
// positions (the text without breaks, a line end one) and model offsets (CR LF two).
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

    QString text() const;
    // Replaces the whole text as one change; CR LF, LF and a lone CR all become line ends. The
    // caret goes to the start, and reads so already while the change is reported.
    void setText(const QString &text);
    // The same, converting the text in place when nothing else shares it.
    void setText(QString &&text);
    // The last whole-text assignment as the document holds it (line ends as '\n'), while that
    // assignment is being made and until the next change; empty otherwise. An undo history
    // shares it rather than reading the document back.
    QString assignedText() const;

    // The change this text box is making, while it reports it: at plain position position,
    // removed characters went and inserted came (line ends as '\n'). nullptr for a change made
    // past the text box.
    struct Edit {
        int position = 0;
        int removed = 0;
        QString inserted;
    };
    const Edit *editInProgress() const { return m_edit; }
    int textLength() const;

    int selStart() const;
    // Also empties the selection and scrolls the caret into view; beyond the end means the end.
    void setSelStart(int start);
    int selLength() const;
    // Extends the selection from its start; clamped to the end of the text.
    void setSelLength(int length);
    QString selText() const;
    // Replaces the selection by text as exactly one change; the caret ends after it.
    void replaceSelection(const QString &text);

    // Lines of the text area: line ends plus one, 1 for an empty text.
    int lineCount() const;

    void setBackColor(const QColor &color);
    void setForeColor(const QColor &color);
    QColor backColor() const;
    QColor foreColor() const;

    // Model offset <-> position in the QTextDocument (where a line end is one character).
    int toDocumentPosition(int modelOffset) const;
    int toModelOffset(int documentPosition) const;

    // The text without display breaks as the document holds it: a line end is '\n', U+2029 its
    // stand-in. The undo history keeps and compares this.
    int plainLength() const;
    QString plainRange(int position, int length) const;
    // Replaces length characters at plain position by text (in that form) as one change, without
    // moving the caret; long lines get display breaks as a text set or pasted does.
    void replacePlain(int position, int length, const QString &text);
    int toPlainPosition(int documentPosition) const;
    // A plain position between two rows of one line is either at the end of the upper row or, with
    // afterBreaks, at the start of the lower.
    int fromPlainPosition(int plainPosition, bool afterBreaks = false) const;
    // Document positions of the display breaks, in order.
    const std::vector<int> &displayBreaks() const { return m_breaks; }
    // The block goes on with the line of the block before it.
    bool continuesLine(const QTextBlock &block) const;
    // A block separator of this character format is a display break.
    static bool isBreakFormat(const QTextCharFormat &format);

    static QString normalizeLineEnds(const QString &text);

    // An input method's composition (preedit) is showing; it is not part of the text.
    bool isComposing() const;
    // The document's revision without the steps a composition took: it moves only when the
    // text may have changed.
    int editRevision() const;

    // Changes made between these calls are one change for the undo history: a command that
    // puts a large text in over several turns of the event loop. Calls nest.
    void beginJoinedChange();
    void endJoinedChange();
    // Non-zero while joined, and the same for every change of one joined run.
    quint64 joinedChange() const { return m_joinDepth > 0 ? m_joinSerial : 0; }

signals:
    // Every change of the text, typed or made by a command; never for a composition.
    void changed();
    // The same change in plain positions: at position, removed characters went and added came.
    void plainChange(int position, int removed, int added);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void onContentsChange(int position, int removed, int added);
    void updateBreaks(int position, int removed, int added);
    // Replaces the cursor's selection by text in the document's form, breaking long lines.
    void insertWithBreaks(QTextCursor &cursor, const QString &text);
    bool isBreakAt(int documentPosition) const;
    // The document's raw characters between two positions (line ends U+2029), without breaks.
    QString rawWithoutBreaks(int from, int to) const;
    // Breaks before a document position.
    int breaksBefore(int documentPosition) const;
    // Moves the caret past the breaks a key would otherwise stop at, before the key is handled.
    void stepOverBreaks(QKeyEvent *event);
    void typeWithoutBreakFormat();
    // Shows a row that edits made far longer than a row in rows again: where text was deleted
    // across breaks, two rows became one.
    void splitLongRows();
    void splitRowsBetween(int from, int to);
    void holdSelection();
    QTextCursor releaseSelection();

    // The selection a composition began over: it stays in the text until the commit replaces it.
    QTextCursor m_heldSelection;
    // Revisions that did not change the text: a composition's steps, rows split.
    int m_quietRevisions = 0;
    // A whole-text assignment is being made: its change leaves the caret at the start.
    bool m_assigning = false;
    QString m_assignedText;
    const Edit *m_edit = nullptr;
    int m_assignedRevision = -1;
    int m_joinDepth = 0;
    quint64 m_joinSerial = 0;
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
};

} // namespace platform
