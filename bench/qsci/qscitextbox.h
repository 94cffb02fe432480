#pragma once
// A prototype of the program's text box adaptor over a Scintilla widget, for measuring only.
// Offsets are in the program's text model: UTF-16 code units, a line end is CR LF and counts
// as two. The buffer keeps CR LF as it is, so a model offset is a UTF-16 index into it and no
// line end bookkeeping is needed; only UTF-16 <-> UTF-8 byte positions are converted.
#include <QString>

class QsciScintillaBase;

class QsciTextBox
{
public:
    // Puts the widget in UTF-8 with CR LF line ends, no undo collection of its own (the
    // program keeps its own history) and the UTF-16 line index that makes offsets cheap.
    explicit QsciTextBox(QsciScintillaBase *editor, bool utf16Index = true);

    QsciScintillaBase *editor() const { return m_editor; }

    QString text() const;
    void setText(const QString &text);
    int textLength() const;

    int selStart() const;
    void setSelStart(int start);
    int selLength() const;
    void setSelLength(int length);
    QString selText() const;
    void replaceSelection(const QString &text);

    int lineCount() const;

    // Model offset <-> byte position in the buffer.
    qint64 toBytePosition(int offset) const;
    int toModelOffset(qint64 position) const;
    // The same without the line index: counting from the start of the buffer.
    qint64 toBytePositionByCounting(int offset) const;
    int toModelOffsetByCounting(qint64 position) const;

    // Every line end (CR LF, lone CR, lone LF) as CR LF.
    static QString toCrLf(const QString &text);

    // The settings that keep a keystroke independent of the text's size (see README.md):
    // change notices only before an insertion or deletion, which QScintilla's accessibility
    // code does not act on; and an accessible of the widget's own in place of QScintilla's,
    // which counts characters from the start of the text on every caret move.
    static void useConstantTimeNotices(QsciScintillaBase *editor);
    static void installPlainAccessible();

private:
    QsciScintillaBase *m_editor;
    bool m_utf16Index;
};
