#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace markup {

// What a control of the palette is and does.
enum class PaletteKind {
    Frame,         // a frame without caption that holds window buttons
    WindowButton,  // shows another window through the named action
    PictureButton, // wraps the selection; shows a picture
    TextButton,    // wraps the selection; shows its caption in bold
    List,          // drop-down list; the chosen entry is inserted
    Switch,        // check box driving one of the editor's flags
    LineCount      // label the frame writes the document's line count to
};

// The editor flag a check box of the palette drives.
enum class PaletteFlag { None, AddBrOnEnter, AddNbspOnSpace };

// One control of the palette, in creation order (later rows lie above earlier ones).
struct PaletteControl {
    QString name;
    PaletteKind kind;
    QString container; // the frame it sits in, or empty for the window itself
    int left, top, width, height; // twips, inside its container
    QString caption;   // caption, or a list's first text
    QString toolTip;
    QString picture;   // resource path of a picture button
    // The texts around the selection; in a list's texts %1 stands for the chosen entry.
    QString open, close;
    QString action;    // the command a window button runs
    PaletteFlag flag = PaletteFlag::None;
};

const std::vector<PaletteControl> &paletteControls();

// The opening and closing texts a list inserts for one of its entries.
std::pair<QString, QString> listMarkup(const PaletteControl &list, const QString &entry);

} // namespace markup
