#pragma once
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

namespace platform {

// The program's multi-line text box over a QPlainTextEdit (no wrapping).
// Every offset and length here is in the text model of a Windows edit control:
// a line end is CR LF and counts as two characters.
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

    // The change this text box is making, while the document reports it: at document position
    // position, removed characters went and inserted came (line ends as '\n'). nullptr for a
    // change made past the text box.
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void onContentsChange(int position, int removed, int added);
    void holdSelection();
    QTextCursor releaseSelection();

    // The selection a composition began over: it stays in the text until the commit replaces it.
    QTextCursor m_heldSelection;
    int m_compositionRevisions = 0;
    // A whole-text assignment is being made: its change leaves the caret at the start.
    bool m_assigning = false;
    QString m_assignedText;
    const Edit *m_edit = nullptr;
    int m_assignedRevision = -1;
    int m_joinDepth = 0;
    quint64 m_joinSerial = 0;
};

} // namespace platform
