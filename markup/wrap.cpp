/*
 * Puts two texts round an editor's selection with a single replaceSelection call, with or without
 * moving the focus; a null editor is left alone.
 */
#include "wrap.h"

#include "platform/textbox.h"

namespace markup {

void wrapWithoutFocus(platform::TextBox *editor, const QString &open, const QString &close)
{
    if (!editor)
        return;
    editor->replaceSelection(open + editor->selText() + close);
}

void WrapSelection(platform::TextBox *editor, const QString &open, const QString &close)
{
    if (!editor)
        return;
    wrapWithoutFocus(editor, open, close);
    editor->setFocus(Qt::OtherFocusReason);
}

} // namespace markup
