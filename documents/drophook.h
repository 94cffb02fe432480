#pragma once
#include <QStringList>
#include <functional>

class QWidget;

// Files dropped onto the document window reach one handler through a hook on that window.
namespace documents {

// True when it installed the hook on window; false when one is installed already.
bool InstallDropHook(QWidget *window);
// True when it removed a hook.
bool RemoveDropHook();
// The window the hook is on, or nullptr.
QWidget *hookedWindow();

// What a drop of local files does; the list holds every file of one drop.
void setDropHandler(std::function<void(const QStringList &files)> handler);

} // namespace documents
