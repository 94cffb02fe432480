/*
 * Keeps a set of menu actions enabled or disabled in step with the document and its window. onBusy
 * switches the listed actions off and parks their states in m_held; while an action is parked,
 * setEnabled changes the parked state instead, and the end of the busy spell applies it.
 */
#include "actionstate.h"

#include "documents/document.h"
#include "platform/actions.h"
#include "platform/names.h"

#include <QAction>
#include <utility>

namespace app {

namespace names = platform::names;

ActionState::ActionState(platform::ActionCollection &actions, documents::Document &document, QObject *parent)
    : QObject(parent), m_actions(actions), m_undo(actions.action(names::kUndo)),
      m_redo(actions.action(names::kRedo))
{
    connect(&document, &documents::Document::busyChanged, this, &ActionState::onBusy);
}

void ActionState::setDocumentWindowOpen(bool open)
{
    for (QLatin1StringView name : {names::kSaveAttachment, names::kSave, names::kPrint, names::kPreview})
        if (QAction *a = m_actions.action(name))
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
    // If Save is on when the document turns busy and its window then closes, the parked true
    // becomes false and Save stays off afterwards.
    if (m_held.contains(action))
        m_held[action] = enabled;
    else
        action->setEnabled(enabled);
}

void ActionState::onBusy(bool busy)
{
    if (!busy) {
        // Emptied first, so that a setEnabled call made in reaction to these changes reaches the
        // action itself.
        const QHash<QAction *, bool> held = std::exchange(m_held, {});
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            it.key()->setEnabled(it.value());
        return;
    }
    for (QLatin1StringView name : {names::kNewCreate, names::kHtmlNewCreate, names::kOpen, names::kRecent,
                                   names::kSaveAttachment, names::kSave, names::kUndo, names::kRedo, names::kReadCSV,
                                   names::kRakurakuSerease, names::kFind})
        if (QAction *a = m_actions.action(name); a && !m_held.contains(a)) {
            // Recorded once per busy spell: a second busy signal would otherwise park the false
            // set here.
            m_held.insert(a, a->isEnabled());
            a->setEnabled(false);
        }
}

} // namespace app
