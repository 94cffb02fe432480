#pragma once
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

namespace platform {
class TextBox;
}

// The rules of the JavaScript and CSS editors that need no window.
namespace side_editors {

// The order key of a word-list entry: the code of its first character in the ANSI code page as
// a signed 16-bit number. A single byte gives its value (ASCII, half-width katakana); a
// double-byte character gives its two bytes, which are negative, so such entries come first.
qint16 wordSortKey(QStringView entry);

// Stable: entries with equal keys keep their order. Runs at once, lets no events in.
void SortWordLists(QStringList &entries);

struct WordListFile {
    bool found = false;  // false: missing or unreadable
    QStringList entries; // in file order, empty lines left out
};
WordListFile readEditorWordList(const QString &path);

// Replaces the selection by open, the selected text and close as one change; the caret ends
// after close and the focus stays where it is.
void WrapScriptSelection(platform::TextBox *editor, const QString &open, const QString &close);

// A button that inserts around or after the selection, placed in twips (on its tab page when
// the form has pages).
struct InsertButton {
    QString name;
    int page;
    QString caption;
    QString open;
    QString close;
    QString description;
    QRect twips;
};

// Command1 to Command24 of the JavaScript editor, pages 0 "構文" and 1 "イベント".
std::span<const InsertButton> scriptKeywordButtons();
// Command1 to Command4 of the CSS editor.
std::span<const InsertButton> styleButtons();

} // namespace side_editors
