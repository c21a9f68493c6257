#pragma once
// The menu bar and the three context menus, built from tables. Every action carries
// its command id as its data.

#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace qf {

// Builds the menu bar's popups into 'bar'.
void BuildMainMenu(QMenuBar* bar);
// Builds one of the context menus (IDR_FILE_LIST_MENU, IDR_COMMAND_LIST_MENU,
// IDR_OTHER_MENU); the caller owns the menu.
QMenu* BuildContextMenu(int menuId, QWidget* parent);

// The command id an action carries; 0 for a separator.
int CommandId(const QAction* action);
// The action in 'menu' (and its popups) that carries 'command', or null.
QAction* FindCommand(const QWidget* menu, int command);

}  // namespace qf

namespace qf {

// Shows a popup menu at a screen point and returns the chosen action (null when none
// was chosen). A test installs a hook that receives the menu instead.
QAction* PopupMenu(QMenu* menu, QPoint globalPos);
using MenuPopupHook = std::function<QAction*(QMenu* menu, QPoint globalPos)>;
void SetMenuPopupHook(MenuPopupHook hook);

}  // namespace qf
