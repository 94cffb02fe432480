/*
 * Keeps one QAction for each name and ties it to the function it runs and the buttons that show
 * it. One hash finds the action, the other the connection to its present command, so that a
 * command can be replaced.
 */
#include "actions.h"

#include <QAbstractButton>
#include <QAction>

namespace platform {
namespace {
#ifdef NDEBUG
bool g_checking = false;
#else
bool g_checking = true;
#endif
} // namespace

void ActionCollection::setChecking(bool on)
{
    g_checking = on;
}

void ActionCollection::fault(const char *what, const QString &name)
{
    // qFatal ends the program; with checking off the call returns, so callers must leave by
    // themselves.
    if (g_checking)
        qFatal("actions: %s \"%s\"", what, qPrintable(name));
    qWarning("actions: %s \"%s\"", what, qPrintable(name));
}

ActionCollection::ActionCollection(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Actions"));
}

QAction *ActionCollection::add(const QString &name, const QString &text, std::function<void()> command)
{
    if (QAction *made = m_actions.value(name)) {
        fault("made twice", name);
        return made;
    }
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    m_actions.insert(name, action);
    // Must follow the insert, because setCommand looks the action up by name.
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
        return fault("no such action to give a command", name);
    // Drops the former command, or one trigger would run both. A default or already cut connection
    // does no harm here.
    QObject::disconnect(m_commands.value(name));
    a->setEnabled(bool(command));
    if (command)
        m_commands.insert(name, connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); }));
}

void ActionCollection::bind(QAbstractButton *button, const QString &name) const
{
    QAction *a = action(name);
    if (!a)
        return fault("no such action to bind", name);
    if (!button)
        return;
    // enabledChanged reports only later changes, so the present state is copied first.
    button->setEnabled(a->isEnabled());
    connect(a, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
    connect(button, &QAbstractButton::clicked, a, [a] {
        if (a->isEnabled())
            a->trigger();
    });
}

} // namespace platform
