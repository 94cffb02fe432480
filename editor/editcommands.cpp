/*
 * Works on the text box through a few primitives: reading the selected text, replacing it, and
 * moving the selection's start and length. Cutting is copying followed by replacing with nothing,
 * and convertSelection passes the selected text through convert, which leaves kana and width
 * changes to the conversion functions and case changes to Qt. The clipboard commands, deletion and
 * select-all hand the focus back to the editor.
 */
#include "editcommands.h"

#include "editor/conversions.h"
#include "markup/wrap.h"
#include "platform/seams.h"
#include "platform/textbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace editor {

void copy(platform::TextBox *editor)
{
    if (!editor)
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    // With nothing selected the clipboard ends up empty: what it held before is gone.
    const QString selected = editor->selText();
    if (!selected.isEmpty())
        clipboard->setMimeData(platform::TextBox::mimeDataFor(selected));
    editor->setFocus(Qt::OtherFocusReason);
}

void cut(platform::TextBox *editor)
{
    if (!editor)
        return;
    // Must come first, since copy reads the selection that the next step removes. It also sets the
    // focus, and with nothing selected it still empties the clipboard.
    copy(editor);
    editor->replaceSelection(QString());
}

void paste(platform::TextBox *editor)
{
    if (!editor)
        return;
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // A clipboard without text, such as an image, leaves the document alone; only the focus moves.
    if (mime && mime->hasText()) {
        // The selection is kept; the pasted text follows it.
        editor->replaceSelection(editor->selText() + platform::TextBox::textFromMimeData(mime));
    }
    editor->setFocus(Qt::OtherFocusReason);
}

void deleteSelection(platform::TextBox *editor)
{
    if (!editor)
        return;
    editor->replaceSelection(QString());
    editor->setFocus(Qt::OtherFocusReason);
}

void selectAll(platform::TextBox *editor)
{
    if (!editor)
        return;
    editor->setSelStart(0);
    editor->setSelLength(editor->textLength());
    editor->setFocus(Qt::OtherFocusReason);
}

void insertDateTime(platform::TextBox *editor)
{
    markup::WrapSelection(editor, QString(), platform::dateTimeText(platform::now()));
}

QString convert(const QString &text, Conversion conversion)
{
    switch (conversion) {
    case Conversion::Hiragana: return toHiragana(text);
    case Conversion::Katakana: return toKatakana(text);
    case Conversion::HalfWidth: return toHalfWidth(text);
    case Conversion::FullWidth: return toFullWidth(text);
    case Conversion::Upper: return text.toUpper();
    case Conversion::Lower: return text.toLower();
    }
    // Reached only by a value outside the enumeration; the text then comes back unchanged.
    return text;
}

void convertSelection(platform::TextBox *editor, Conversion conversion)
{
    if (!editor)
        return;
    const QString selected = editor->selText();
    // Nothing selected means no replacement, so the text box sees no edit.
    if (selected.isEmpty())
        return;
    editor->replaceSelection(convert(selected, conversion));
}

void MoveCaretToStart(platform::TextBox *editor)
{
    if (editor)
        editor->setSelStart(0);
}

void MoveCaretToEnd(platform::TextBox *editor)
{
    if (editor)
        editor->setSelStart(editor->textLength());
}

} // namespace editor
