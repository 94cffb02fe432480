#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class TextBox;
}
namespace tools {
class Viewer;
}

namespace tools {

// The viewer's picture dropped on the editor: the image tag goes in at the editor's selection,
// not where the mouse was let go, with the viewer's alternative text when it is asked for.
class PictureDrop : public QObject
{
    Q_OBJECT
public:
    // imageName gives the last loaded picture's name; viewer the open viewer or nullptr.
    PictureDrop(platform::TextBox *editor, std::function<QString()> imageName, std::function<Viewer *()> viewer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insertTag();

    QPointer<platform::TextBox> m_editor;
    std::function<QString()> m_imageName;
    std::function<Viewer *()> m_viewer;
};

} // namespace tools
