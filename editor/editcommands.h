#pragma once
#include <QString>

namespace platform {
class TextBox;
}

// The edit menu's own clipboard, selection, date and conversion commands. Each acts on the
// selection of the editor; a null editor (the document window is closed) does nothing.
namespace editor {

void cut(platform::TextBox *editor);
void copy(platform::TextBox *editor);
void paste(platform::TextBox *editor);
void deleteSelection(platform::TextBox *editor);
void selectAll(platform::TextBox *editor);
void insertDateTime(platform::TextBox *editor);

enum class Conversion { Hiragana, Katakana, HalfWidth, FullWidth, Upper, Lower };
QString convert(const QString &text, Conversion conversion);
// Replaces the selection by its converted text; the focus stays where it is.
void convertSelection(platform::TextBox *editor, Conversion conversion);

void MoveCaretToStart(platform::TextBox *editor);
void MoveCaretToEnd(platform::TextBox *editor);

} // namespace editor
