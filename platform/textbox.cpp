#include "textbox.h"
#include "lines.h"

#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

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
    emit changed();
}

QString TextBox::normalizeLineEnds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    return platform::normalizeLineEnds(text, u"\n");
}

QString TextBox::text() const
{
    QString plain = document()->toPlainText();
    plain.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return plain;
}

void TextBox::setText(const QString &text)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(normalizeLineEnds(text));
    cursor.endEditBlock();
    // The caret goes to the start, as after a Windows text assignment.
    setTextCursor(QTextCursor(document()));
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
    return toModelOffset(textCursor().selectionStart());
}

int TextBox::selLength() const
{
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
    QString s = textCursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    s.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return s;
}

void TextBox::replaceSelection(const QString &text)
{
    QTextCursor c = textCursor();
    if (!c.hasSelection() && text.isEmpty())
        return;
    c.beginEditBlock();
    c.insertText(normalizeLineEnds(text));
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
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
