#pragma once
#include <QString>

namespace platform {
class TextBox;
}

namespace markup {

// Replaces the selection by open + the selected text + close as one change, leaves the caret
// after close with nothing selected, and gives the editor the focus.
void WrapSelection(platform::TextBox *editor, const QString &open, const QString &close);

// The same replacement without the focus step (the editor's own Ctrl keys).
void wrapWithoutFocus(platform::TextBox *editor, const QString &open, const QString &close);

} // namespace markup
