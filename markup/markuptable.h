#pragma once
#include <QString>
#include <vector>

namespace markup {

// One markup item of the menu bar: where it sits, what it is called and the two texts it inserts.
struct MenuMarkupItem {
    QString submenu;   // object name of the submenu, or empty for an item directly in the menu
    QString name;      // object name of the item
    QString caption;
    QString open;
    QString close;
    bool separatorAfter = false;
};

struct MenuMarkupSubmenu {
    QString name;
    QString caption;
};

// The items of the "Text" menu and of the "Sonyu" menu, in menu order.
const std::vector<MenuMarkupItem> &textMenuItems();
const std::vector<MenuMarkupItem> &insertMenuItems();
// Submenus of both menus, in menu order.
const std::vector<MenuMarkupSubmenu> &textSubmenus();
const std::vector<MenuMarkupSubmenu> &insertSubmenus();

} // namespace markup
