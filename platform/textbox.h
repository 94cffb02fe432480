#pragma once
#include <QPlainTextEdit>
#include <QString>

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
    // Replaces the whole text as one change; CR LF, LF and a lone CR all become line ends.
    void setText(const QString &text);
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

signals:
    // Every change of the text, typed or made by a command.
    void changed();

private:
    void onContentsChange(int position, int removed, int added);
};

} // namespace platform
