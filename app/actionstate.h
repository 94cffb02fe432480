#pragma once
#include <QHash>
#include <QObject>

class QAction;
namespace documents {
class Document;
}
namespace platform {
class ActionCollection;
}

namespace app {

// Which of the frame's commands are on. Those that work on the document's text follow its
// window; Undo and Redo come on with the first change. While a long command works on the
// document, the commands that would change it or its file are off, and afterwards each comes
// back as it would be by then.
class ActionState : public QObject
{
    Q_OBJECT
public:
    ActionState(platform::ActionCollection &actions, documents::Document &document, QObject *parent);

    void setDocumentWindowOpen(bool open);
    // The text changed: there is something to undo.
    void textChanged();
    // Nothing to undo or redo (the start of the run).
    void clearUndo();

private:
    void setEnabled(QAction *action, bool enabled);
    void onBusy(bool busy);

    platform::ActionCollection &m_actions;
    QAction *m_undo;
    QAction *m_redo;
    QHash<QAction *, bool> m_held; // state to restore when the document is no longer busy
};

} // namespace app
