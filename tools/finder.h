#pragma once
#include "tools/textsearch.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class TextBox;
}

namespace tools {

// The find and replace window over the editor of the document window.
class Finder : public QWidget
{
    Q_OBJECT
public:
    // editor gives the document window's editor, nullptr while it is closed.
    explicit Finder(std::function<platform::TextBox *()> editor, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Text1;     // the search text
    QPushButton *Command1; // find next
    QCheckBox *Check1;    // from the top
    QCheckBox *Check3;    // show the replace row
    QPushButton *Command2; // close
    QCheckBox *Check2;    // match case
    QLabel *Label2;
    QLineEdit *Text2;     // the replacement
    QPushButton *Command3; // replace one
    QPushButton *Command4; // replace all

    // True when the last replace step found no further occurrence.
    bool ReplaceFinished = false;

    static constexpr int kInnerWidthTwips = 6375;
    static constexpr int kInnerHeightTwips = 1320;
    // Outer heights without and with the replace row.
    static constexpr int kShortHeightTwips = 1695;
    static constexpr int kTallHeightTwips = 2620;

    void findNext();
    void replaceOne();
    void replaceAll();

private:
    void searchTextChanged();
    void showReplaceRow(bool show);
    void closeWindow();
    std::function<platform::TextBox *()> m_editor;
};

} // namespace tools
