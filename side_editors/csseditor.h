#pragma once
#include "side_editors/sideeditor.h"

class QFrame;
class QPushButton;

namespace side_editors {

// The CSS editor: selectors and properties to double-click, a style block and three words to
// insert, saved as ".css".
class CSSEditer : public side_editors::SideEditor
{
    Q_OBJECT
public:
    explicit CSSEditer(QWidget *parent = nullptr);

    QFrame *Frame1;
    QPushButton *Command1; // the style block
    QPushButton *Command2; // "id"
    QPushButton *Command3; // "class"
    QPushButton *Command4; // "name"
    QPushButton *Command5; // close
    QPushButton *Command6; // save as

    // Writes the edit box to SavePath again.
    bool SaveStyleFile() { return writeTo(SavePath()); }

    static constexpr int kInnerWidthTwips = 4830;
    static constexpr int kInnerHeightTwips = 5700;

protected:
    QList<QWidget *> flatControls() const override;
};

} // namespace side_editors
