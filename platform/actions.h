#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;

namespace platform {

// Every command of the program once, by its object name. Menus, the toolbar and the buttons of
// the tool windows show these same actions, so enabling one shows on every control that uses it.
class ActionCollection : public QObject
{
    Q_OBJECT
public:
    explicit ActionCollection(QObject *parent = nullptr);

    // A name given twice to add, or one that setCommand or bind does not know, is a fault of
    // the program: fatal while checking (debug builds and the tests), a warning otherwise.
    static void setChecking(bool on);

    // A command without a function stays disabled (its window does not exist yet).
    QAction *add(const QString &name, const QString &text, std::function<void()> command = {});
    // nullptr for a name that is not in the collection.
    QAction *action(const QString &name) const;
    // Gives a command to an action that had none, and enables it.
    void setCommand(const QString &name, std::function<void()> command);

    // The button runs the named action when clicked and follows its enabled state.
    void bind(QAbstractButton *button, const QString &name) const;

private:
    static void fault(const char *what, const QString &name);

    QHash<QString, QAction *> m_actions;
    QHash<QString, QMetaObject::Connection> m_commands;
};

} // namespace platform
