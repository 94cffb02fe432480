/*
 * Turns a picture dragged from the viewer onto the editor into an image tag. An event filter
 * catches the drag and drop events that carry the viewer's own format, and on the drop the tag
 * replaces the editor's selection. Other drags pass through to the editor.
 */
#include "picturedrop.h"

#include "platform/textbox.h"
#include "tools/viewer.h"
#include "tools/viewerrules.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace tools {

// The editor is also the QObject parent, so this filter is destroyed along with it.
PictureDrop::PictureDrop(platform::TextBox *editor, std::function<QString()> imageName, std::function<Viewer *()> viewer)
    : QObject(editor), m_editor(editor), m_imageName(std::move(imageName)), m_viewer(std::move(viewer))
{
    editor->setAcceptDrops(true);
    editor->viewport()->setAcceptDrops(true);
    // Ahead of the editor's own drop handling, which would move the caret to the drop point.
    editor->viewport()->installEventFilter(this);
    editor->installEventFilter(this);
}

bool PictureDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three
        // cases.
        auto *e = static_cast<QDropEvent *>(event);
        if (!e->mimeData() || !e->mimeData()->hasFormat(Viewer::kPictureMimeType))
            break;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (event->type() == QEvent::Drop)
            insertTag();
        // Returning true keeps the event from the editor, which would otherwise handle the drop as
        // well.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PictureDrop::insertTag()
{
    if (!m_editor)
        return;
    // Without a viewer the tag is built with no alt text requested.
    Viewer *viewer = m_viewer ? m_viewer() : nullptr;
    const bool withAlt = viewer && viewer->Check1->isChecked();
    const QString alt = viewer ? viewer->Text1->text() : QString();
    m_editor->replaceSelection(
        tools::imageTagInsertion(m_editor->selText(), m_imageName ? m_imageName() : QString(), withAlt, alt));
}

} // namespace tools
