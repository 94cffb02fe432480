#pragma once
#include "side_editors/sideeditor.h"

#include <QHash>

class QPushButton;
class QTabWidget;
namespace side_editors {
struct InsertButton;
}

namespace side_editors {

// The JavaScript editor: objects and their members to double-click, keyword buttons on two
// pages with a line that tells what the button under the pointer inserts, saved as ".js".
class JSEditer : public side_editors::SideEditor
{
    Q_OBJECT
public:
    explicit JSEditer(QWidget *parent = nullptr);

    QLabel *Label4;
    QTabWidget *SSTab1;
    QLabel *Label3;
    QPushButton *Command25; // save as
    QPushButton *Command26; // close
    // Command1 to Command24, by name.
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }

    void ShowDescription(const QString &text);
    // Writes the edit box to SavePath again.
    bool SaveScriptFile() { return writeTo(SavePath()); }

    static constexpr int kInnerWidthTwips = 7575;
    static constexpr int kInnerHeightTwips = 5250;

protected:
    QList<QWidget *> flatControls() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, QPushButton *> m_buttons;
    QHash<QObject *, const side_editors::InsertButton *> m_rows;
};

} // namespace side_editors
