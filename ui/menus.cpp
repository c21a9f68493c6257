/*
 * Builds the menu bar and the context menus by walking constant tables, one row per item. The
 * command id in a row becomes the action's data, and that number is the link between a chosen
 * action, CommandId and FindCommand. The File menu and the file list's context menu share one
 * table, so a change there shows in both. Popups are run through PopupMenu, where a process-wide
 * hook can take the place of the blocking call.
 */
#include "ui/menus.h"

#include <QKeySequence>

#include <span>

#include "ui/control_ids.h"

namespace qf {
namespace {

// A key written after a tab in 'text' is only displayed beside the item; 'shortcut' is what makes
// Qt react to a key.
struct CMenuItem {
    int nCommand;  // 0: a separator
    const char* text;
    bool bGrayed = false;
    bool bCheckable = false;
    const char* shortcut = nullptr;  // a key that runs the item from anywhere in the window
};

// Its null text is never read, because AddItems tests the command first.
constexpr CMenuItem kSeparator = {0, nullptr};

const CMenuItem kFileItems[] = {
    {ID_OPEN_FILE, "&Open"},           kSeparator,
    {ID_REMOVE_SELECTED_FILES, "&Remove Selected Files"}, kSeparator,
    {ID_SELECT_ALL_FILES, "&Select All Files"},
    {ID_REMOVE_ALL_FILES, "Remove &All Files"},
};
// The File menu's part that the file list's context menu leaves out: how files are
// gathered.
const CMenuItem kGatherItems[] = {
    kSeparator,
    {ID_INCLUDE_VCS, "Include &Version-Control Folders", false, true},
    kSeparator,
    {ID_EXIT, "E&xit", false, false, "Ctrl+Q"},
};
// Grayed rows start disabled. An ampersand marks the access key, so a new row should take a letter
// that its menu does not use yet.
const CMenuItem kCriteriaItems[] = {
    {ID_EDIT_CRITERION, "&Edit Criterion\tF2", true},
    {ID_REMOVE_SELECTED_CRITERIA, "&Remove Selected Criteria"},
    {ID_RESTORE_CRITERIA, "Res&tore Removed Criteria\tCtrl+Z", true}, kSeparator,
    {ID_MOVE_UP, "Move &Up", true},
    {ID_MOVE_DOWN, "Move Do&wn", true},
    kSeparator,
    {ID_SELECT_ALL_CRITERIA, "&Select All Criteria"},
    {ID_REMOVE_ALL_CRITERIA, "Remove &All Criteria"},
    kSeparator,
    {ID_KEEP_LINE_BREAKS, "Keep Each File's &Line Breaks", false, true},
    kSeparator,
    {ID_OPEN_CRITERIA, "&Open Criteria..."},
    {ID_SAVE_CRITERIA, "Sa&ve Criteria As..."},
    kSeparator,
    {ID_PREVIEW, "&Preview"},
    {ID_UNDO_LAST_RUN, "U&ndo Last Run...", true},
    {ID_UNDO_A_RUN, "Un&do a Run...", true},
};
const CMenuItem kHelpItems[] = {
    {ID_HELP_INDEX, "&Index\tF1"}, kSeparator, {ID_ABOUT, "&About..."}};

const CMenuItem kCommandListMenu[] = {
    {ID_EDIT_CRITERION, "&Edit Criterion\tF2", true},
    {ID_REMOVE_SELECTED_CRITERIA, "&Delete Selected Criteria"},
    {ID_RESTORE_CRITERIA, "Res&tore Removed Criteria\tCtrl+Z", true}, kSeparator,
    {ID_MOVE_UP, "Move &Up", true},
    {ID_MOVE_DOWN, "Move Do&wn", true},
    kSeparator,
    {ID_SELECT_ALL_CRITERIA, "&Select All Criteria"},
    {ID_REMOVE_ALL_CRITERIA, "Remove &All Criteria"},
    kSeparator,
    {ID_HELP_INDEX, "&Help\tF1"},      kSeparator,
    {ID_ABOUT, "A&bout..."},
};
// "A&bout" here: "Remove &All ..." shares the menus it is added to.
const CMenuItem kOtherMenu[] = {{ID_HELP_INDEX, "&Help\tF1"}, kSeparator, {ID_ABOUT, "A&bout..."}};

void AddItems(QMenu* menu, std::span<const CMenuItem> items) {
    for (const CMenuItem& item : items) {
        // A separator gets no data, which CommandId later reads as 0.
        if (!item.nCommand) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.nCommand);
        action->setEnabled(!item.bGrayed);
        action->setCheckable(item.bCheckable);
        if (item.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    }
}

}  // namespace

void BuildMainMenu(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddItems(file, kFileItems);
    // This table begins with a separator of its own, so none is added between the two.
    AddItems(file, kGatherItems);
    AddItems(bar->addMenu(QStringLiteral("&Criteria")), kCriteriaItems);
    AddItems(bar->addMenu(QStringLiteral("&Help")), kHelpItems);
}

QMenu* BuildContextMenu(int menuId, QWidget* parent) {
    auto* menu = new QMenu(parent);
    switch (menuId) {
        case IDR_FILE_LIST_MENU:  // the File menu's commands, then help and About
            AddItems(menu, kFileItems);
            // The shared file table ends with a command, so the dividing line has to be added
            // here.
            menu->addSeparator();
            AddItems(menu, kOtherMenu);
            break;
        case IDR_COMMAND_LIST_MENU: AddItems(menu, kCommandListMenu); break;
        // IDR_OTHER_MENU lands here, as does any id without a case of its own.
        default: AddItems(menu, kOtherMenu); break;
    }
    return menu;
}

// Accepts null, so the result of PopupMenu can be passed in directly: cancelling gives 0.
int CommandId(const QAction* action) { return action ? action->data().toInt() : 0; }

// The first search goes through child objects at every depth, which reaches the actions inside a
// menu bar's popups. The second covers actions that were added to 'menu' but belong to another
// object. Pass a real command: 0 would match an action without an id, such as a separator.
QAction* FindCommand(const QWidget* menu, int command) {
    for (QAction* action : menu->findChildren<QAction*>())
        if (CommandId(action) == command) return action;
    for (QAction* action : menu->actions())
        if (CommandId(action) == command) return action;
    return nullptr;
}

}  // namespace qf

namespace qf {
namespace {
// The hook starts empty, which tests as false, and is created on first use.
MenuPopupHook& PopupHook() {
    static MenuPopupHook hook;
    return hook;
}
}  // namespace

void SetMenuPopupHook(MenuPopupHook hook) { PopupHook() = std::move(hook); }

QAction* PopupMenu(QMenu* menu, QPoint globalPos) {
    if (PopupHook()) return PopupHook()(menu, globalPos);
    // Blocks until the menu closes.
    return menu->exec(globalPos);
}

}  // namespace qf
