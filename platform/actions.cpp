#include "actions.h"

#include <QAbstractButton>
#include <QAction>

namespace platform {

ActionCollection::ActionCollection(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Actions"));
}

QAction *ActionCollection::add(const QString &name, const QString &text, std::function<void()> command)
{
    Q_ASSERT(!m_actions.contains(name));
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    m_actions.insert(name, action);
    setCommand(name, std::move(command));
    return action;
}

QAction *ActionCollection::action(const QString &name) const
{
    return m_actions.value(name);
}

void ActionCollection::setCommand(const QString &name, std::function<void()> command)
{
    QAction *a = action(name);
    if (!a)
        return;
    QObject::disconnect(m_commands.value(name));
    a->setEnabled(bool(command));
    if (command)
        m_commands.insert(name, connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); }));
}

void ActionCollection::bind(QAbstractButton *button, const QString &name) const
{
    QAction *a = action(name);
    if (!button || !a)
        return;
    button->setEnabled(a->isEnabled());
    connect(a, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
    connect(button, &QAbstractButton::clicked, a, [a] {
        if (a->isEnabled())
            a->trigger();
    });
}

} // namespace platform
