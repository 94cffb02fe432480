#pragma once
#include <QRect>
#include <QString>
#include <vector>

namespace markup {

// Where a tag-bar button's texts come from when it is clicked or pointed at.
enum class TagBarSource {
    Fixed,     // the row's own texts
    InputType, // the closing text holds the type typed into Combo1
    FrameSet,  // the opening text follows the rows/cols choice
    UserTag,   // the button's caption, after the selection
};

// One button of the tag bar.
struct TagBarButton {
    QString name;        // object name
    QString caption;
    QString open;        // empty for a button that inserts after the selection
    QString close;
    QString tagText;     // Label1 while the pointer is on the button
    QString description; // Label2
    int tab = 0;         // page of SSTab1, 0..3
    QRect twips;         // on the page, counted from the top of SSTab1
    TagBarSource source = TagBarSource::Fixed;
    bool hover = true;   // false: pointing at it leaves both labels as they are
};

// The 74 buttons, page by page and row by row.
const std::vector<TagBarButton> &tagBarButtons();

// Label1's text for a pair of texts: the opening text, a blank and the closing text, or the
// closing text alone when there is no opening text.
QString tagTextFor(const QString &open, const QString &close);

// What Combo1 offers, and the type it shows at first.
const QStringList &inputTypes();

// The texts of a button at this moment: the type in Combo1 and whether "rows" is chosen feed
// Command45 and Command49; a user tag's caption feeds its own button.
struct TagBarTexts {
    QString open;
    QString close;
    QString tagText;
};
TagBarTexts tagBarTexts(const TagBarButton &button, const QString &inputType, bool rows,
                        const QString &caption = QString());

} // namespace markup
