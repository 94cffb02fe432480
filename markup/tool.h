#pragma once
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
namespace platform {
class ActionCollection;
class TextBox;
}

namespace markup {

// A switch the palette shows and sets; its value lives with its owner.
struct ToolFlag {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// What the palette works on; the frame provides it.
struct ToolLinks {
    // The document's editor, nullptr while its window is closed.
    std::function<platform::TextBox *()> editor;
    // The flags the check boxes drive; they outlive the palette, which shows them when made anew.
    ToolFlag addBrOnEnter;
    ToolFlag addNbspOnSpace;
    // The commands the window buttons run.
    const platform::ActionCollection *actions = nullptr;
};

// The tool palette at the left of the frame, built from the palette table.
class Tool : public QWidget
{
    Q_OBJECT
public:
    explicit Tool(ToolLinks links, QWidget *parent = nullptr);

    QComboBox *Combo1; // face marks
    QComboBox *Combo4; // colours
    QComboBox *Combo2; // font names
    QCheckBox *Check1; // "<BR>" on Enter
    QCheckBox *Check2; // "&nbsp;" on Space
    QLabel *Label1;    // line count of the document

    static constexpr int kDesignWidthTwips = 1995;
    static constexpr int kDesignHeightTwips = 6120;

private:
    void wrap(const QString &open, const QString &close) const;

    ToolLinks m_links;
};

} // namespace markup
