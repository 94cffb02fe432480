#pragma once
#include <QString>
#include <QStringList>

namespace app {

// Qt draws some texts itself: the buttons of message boxes, the file and print dialogs, the
// context menus of text fields. The interface is Japanese whatever the system's locale, so
// these come from Qt's Japanese catalogues too. Installs each catalogue of the modules the
// program uses that the folder holds, and returns the files it loaded; one that is missing or
// unreadable is passed over (Qt's texts then stay English).
QStringList installQtTranslations(const QString &folder);
// The same, from the folder Qt's own translations are installed in.
QStringList installQtTranslations();

} // namespace app
