#include "actionstate.h"

#include "documents/document.h"
#include "platform/actions.h"

#include <QAction>
#include <utility>

namespace app {

ActionState::ActionState(platform::ActionCollection &actions, documents::Document &document, QObject *parent)
    : QObject(parent), m_actions(actions), m_undo(actions.action(QStringLiteral("Undo"))),
      m_redo(actions.action(QStringLiteral("Redo")))
{
    connect(&document, &documents::Document::busyChanged, this, &ActionState::onBusy);
}

void ActionState::setDocumentWindowOpen(bool open)
{
    for (const char *name : {"SaveAttachment", "Save", "Print", "Preview"})
        if (QAction *a = m_actions.action(QLatin1String(name)))
            setEnabled(a, open);
}

void ActionState::textChanged()
{
    setEnabled(m_undo, true);
    setEnabled(m_redo, true);
}

void ActionState::clearUndo()
{
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
}

void ActionState::setEnabled(QAction *action, bool enabled)
{
    if (m_held.contains(action))
        m_held[action] = enabled;
    else
        action->setEnabled(enabled);
}

void ActionState::onBusy(bool busy)
{
    if (!busy) {
        const QHash<QAction *, bool> held = std::exchange(m_held, {});
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            it.key()->setEnabled(it.value());
        return;
    }
    for (const char *name : {"New_Create", "html_New_Create", "Open", "Recent", "SaveAttachment", "Save", "Undo",
                             "Redo", "ReadCSV", "Rakuraku_Serease", "Find"})
        if (QAction *a = m_actions.action(QLatin1String(name)); a && !m_held.contains(a)) {
            m_held.insert(a, a->isEnabled());
            a->setEnabled(false);
        }
}

} // namespace app
