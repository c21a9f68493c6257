// The main dialog's routing: commands, buttons, keys, context menus and the menu
// bar's states.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "engine/kept_runs.h"
#include "platform/paths.h"
#include "ui/control_ids.h"
#include "ui/criteria_list_file.h"
#include "ui/dialog_template.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/shell_open.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

// One table serves two ways in: WireCommands connects buttons to their handlers, and OnCommand
// looks up ids from menus and keys. The lambdas capture nothing, which is what lets them convert
// to plain function pointers.
struct CRoute {
    int nId;
    void (*handler)(CQuillforgeDlg&);
};

// Every command and button, and what it runs.
const CRoute kRoutes[] = {
    {IDC_ADD_FILES, [](CQuillforgeDlg& d) { d.OnAddFiles(); }},
    {IDC_GO, [](CQuillforgeDlg& d) { d.OnGo(); }},
    {ID_PREVIEW, [](CQuillforgeDlg& d) { d.OnPreview(); }},
    {IDC_CANCEL_JOB, [](CQuillforgeDlg& d) { d.OnCancelJob(); }},
    {IDC_ADD_CRITERION, [](CQuillforgeDlg& d) { d.Criteria().AddCriterion(); }},
    {IDC_UP, [](CQuillforgeDlg& d) { d.Criteria().MoveCriterionUp(); }},
    {IDC_DOWN, [](CQuillforgeDlg& d) { d.Criteria().MoveCriterionDown(); }},
    {ID_OPEN_FILE, [](CQuillforgeDlg& d) { d.Files().OpenSelectedFile(); }},
    {ID_REMOVE_SELECTED_FILES,
     [](CQuillforgeDlg& d) {
         d.Files().RemoveSelectedFiles();
         d.ShowFileCount();
     }},
    {ID_SELECT_ALL_FILES, [](CQuillforgeDlg& d) { d.Files().SelectAllFiles(); }},
    {ID_REMOVE_ALL_FILES,
     [](CQuillforgeDlg& d) {
         d.Files().RemoveAllFiles();
         d.ForgetGatheredFolders();
         d.StatusBar()->SetText(0, QStringLiteral("0 files selected for editing"));
     }},
    {ID_REMOVE_SELECTED_CRITERIA, [](CQuillforgeDlg& d) { d.Criteria().RemoveSelectedCriteria(); }},
    {ID_MOVE_UP, [](CQuillforgeDlg& d) { d.Criteria().MoveCriterionUp(); }},
    {ID_MOVE_DOWN, [](CQuillforgeDlg& d) { d.Criteria().MoveCriterionDown(); }},
    {ID_SELECT_ALL_CRITERIA, [](CQuillforgeDlg& d) { d.Criteria().SelectAllCriteria(); }},
    {ID_REMOVE_ALL_CRITERIA, [](CQuillforgeDlg& d) { d.Criteria().RemoveAllCriteria(); }},
    {ID_OPEN_CRITERIA, [](CQuillforgeDlg& d) { OpenCriteriaList(&d, d.Criteria()); }},
    {ID_SAVE_CRITERIA, [](CQuillforgeDlg& d) { SaveCriteriaListAs(&d, d.Criteria()); }},
    {ID_KEEP_LINE_BREAKS, [](CQuillforgeDlg& d) { d.OnKeepLineBreaks(); }},  // from elsewhere
    {ID_INCLUDE_VCS, [](CQuillforgeDlg& d) { d.OnIncludeVcs(); }},            // from elsewhere
    {ID_UNDO_LAST_RUN, [](CQuillforgeDlg& d) { d.OnUndoLastRun(); }},
    {ID_UNDO_A_RUN, [](CQuillforgeDlg& d) { d.OnUndoARun(); }},
    {ID_EXIT, [](CQuillforgeDlg& d) { d.OnExit(); }},
    {ID_EDIT_CRITERION, [](CQuillforgeDlg& d) { d.OnEditCriterion(); }},
    {ID_RESTORE_CRITERIA, [](CQuillforgeDlg& d) { d.Criteria().RestoreRemovedCriteria(); }},
    {ID_HELP_INDEX, [](CQuillforgeDlg& d) { d.OnHelp(); }},
    {ID_ABOUT,
     [](CQuillforgeDlg& d) {
         // m_runAbout may be unset; the command then does nothing.
         if (d.m_runAbout) d.m_runAbout(&d);
     }},
};

// Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The list (1002 or 1019) that 'widget' is, or lies inside; 0 for anything else.
int ListAround(const QObject* widget) {
    // A context-menu event can arrive at a list's viewport or header, which are children of the
    // list, so the search climbs the parents until it meets one of the two ids.
    for (const QObject* w = widget; w; w = w->parent()) {
        const int id = ControlId(qobject_cast<const QWidget*>(w));
        if (id == IDC_FILE_LIST || id == IDC_COMMAND_LIST) return id;
    }
    return 0;
}

}  // namespace

void CQuillforgeDlg::WireCommands() {
    for (const CRoute& route : kRoutes) {
        // A route for which no push button is found gets no connection here and is reached through
        // OnCommand. The lambda copies the route, which is just an id and a pointer.
        if (auto* button = Control<QPushButton>(m_client, route.nId)) {
            connect(button, &QPushButton::clicked, this, [this, route] { route.handler(*this); });
        }
    }
    connect(m_menuBar, &QMenuBar::triggered, this, [this](QAction* action) {
        // A check item has already toggled itself when triggered arrives. Passing it on would run
        // its handler, which toggles it a second time and so undoes the choice.
        if (!action->isCheckable()) OnCommand(CommandId(action));
    });
    // toggled is emitted for a click and for toggle() called from code, so the member follows the
    // check either way.
    connect(FindCommand(m_menuBar, ID_KEEP_LINE_BREAKS), &QAction::toggled, this,
            [this](bool checked) { m_bKeepLineBreaks = checked ? 1 : 0; });
    connect(FindCommand(m_menuBar, ID_INCLUDE_VCS), &QAction::toggled, this,
            [this](bool checked) { m_bIncludeVcs = checked ? 1 : 0; });
    // The states are worked out as a menu is about to open, so changes of selection need not
    // update them.
    for (QMenu* popup : m_menuBar->findChildren<QMenu*>())
        connect(popup, &QMenu::aboutToShow, this, [this] { UpdateMenuBarStates(); });

    // activated comes only from the user's own choice; code that sets the index has to call
    // UpdateCriterionLayout itself, as EditSelectedCriterion does.
    connect(m_kind, &QComboBox::activated, this, [this](int index) { m_criteria->UpdateCriterionLayout(index); });
    connect(m_fileList, &QListView::doubleClicked, this, [this] { m_files.OpenSelectedFile(); });
    connect(m_commandList, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditCriterion(); });
    connect(m_useExplorer, &QCheckBox::clicked, this, [this] { OnUseExplorer(); });
    // The context object is m_dirTree, not the dialog. Qt drops the connection when m_dirTree is
    // destroyed, so a change of the current item after that, as while the tree widget is torn
    // down, calls nothing.
    connect(m_folderTree, &QTreeWidget::currentItemChanged, &m_dirTree,
            [this](QTreeWidgetItem* current) { OnTreeSelChanged(current); });

    // Keys and context-menu requests of every control pass the dialog first. Only the
    // dialog's own controls and their parts: a combo box's pop-up list is a window of
    // its own, where Enter picks an item and nothing else.
    for (QWidget* child : m_client->findChildren<QWidget*>())
        if (child->window() == this) child->installEventFilter(this);
}

// Takes the first route with the id, so a second entry for the same id would not run from here. An
// id without a route is ignored.
void CQuillforgeDlg::OnCommand(int command) {
    for (const CRoute& route : kRoutes) {
        if (route.nId == command) {
            route.handler(*this);
            return;
        }
    }
}

// Enter never ends the dialog: it acts by the control that has the focus.
void CQuillforgeDlg::OnOK() {
    // With no focused widget, or with the focus on a control not named below, Enter does nothing.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    const int id = ControlId(focus);
    // An editable combo box keeps the focus in its line edit, a child widget, so the parent's id
    // is needed to recognize the box.
    const int parentId = ControlId(focus->parentWidget());
    if (id == IDC_FILTER || id == IDC_FOLDER || parentId == IDC_FILTER || parentId == IDC_FOLDER ||
        id == IDC_SUBDIRECTORIES || id == IDC_USE_EXPLORER) {
        OnAddFiles();
    } else if (id == IDC_FILE_LIST) {
        m_files.OpenSelectedFile();
    } else if (id == IDC_COMMAND_LIST) {
        OnEditCriterion();
    } else if (id == IDC_KIND || id == IDC_THIS || id == IDC_WITH) {
        m_criteria->AddCriterion();
    }
}

void CQuillforgeDlg::OnCancel() { OnClose(false); }

// Escape in a criterion edit that holds text clears nothing and closes nothing; it ends
// the editing of a criterion, if one is loaded.
static bool IsEscapeKeptByEdits(QWidget* focus, CCriteriaEditor* criteria) {
    const int id = ControlId(focus);
    // One text is enough: with the focus in an empty "with" and text in "this", Escape is still
    // held back. The texts stay, so pressing it again has the same result; with both edits empty
    // the key goes on to reject().
    if (!criteria || (id != IDC_THIS && id != IDC_WITH) || !criteria->HasTypedText()) return false;
    criteria->StopEditing();
    return true;
}

// QDialog calls this for Escape. Without the override the base class would close the dialog itself
// and bypass OnClose.
void CQuillforgeDlg::reject() { OnCancel(); }

void CQuillforgeDlg::closeEvent(QCloseEvent* event) {
    event->ignore();  // OnClose ends the dialog itself when it may
    OnClose(true);
}

// "help.htm" from the current folder, else the one installed with the program; when
// there is none, the message names every place looked in.
void CQuillforgeDlg::OnHelp() {
    const QString appDir = QCoreApplication::applicationDirPath();
    // The order is the order of preference. With the program in /usr/bin the last entry means
    // /usr/share/quillforge/help.htm.
    const QString candidates[] = {
        QDir::current().filePath(QStringLiteral("help.htm")),
        appDir + QStringLiteral("/help.htm"),
        appDir + QStringLiteral("/../share/quillforge/help.htm"),
    };
    QString tried;
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        // isFile() is false for a folder of that name, so the search goes on to the next place.
        if (file.isFile()) {
            OpenDocumentOrSay(this, FromQt(file.absoluteFilePath()));
            return;
        }
        // cleanPath resolves the "..", so the message shows a path that can be read and looked up
        // directly.
        tried += QStringLiteral("\n") + QDir::cleanPath(file.absoluteFilePath());
    }
    ShowErrorMessage(this, QStringLiteral("The help document help.htm was not found. Looked for:") + tried);
}

// Gets the keys that neither eventFilter nor the focused control used up, and those sent to the
// dialog itself, on which WireCommands installs no filter. Enter and F1 are therefore handled in
// both places.
void CQuillforgeDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        OnOK();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    // Has to come before the base class, which turns Escape into reject().
    if (event->key() == Qt::Key_Escape && IsEscapeKeptByEdits(QApplication::focusWidget(), m_criteria.get()))
        return;
    QDialog::keyPressEvent(event);  // Escape: reject(), which is OnCancel()
}

bool CQuillforgeDlg::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Repeats the test made when the filter was installed, since a widget may have come to belong
    // to another window in the meantime.
    if (!widget || widget->window() != this) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            // Comes before OnOK, which has no case for buttons, so the key would be used up with
            // no effect.
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                button->click();  // Enter presses a focused button
                return true;
            }
            // Plain Enter in an edit adds the criterion, so Ctrl+Enter is the way to type a line
            // break. The control's own handling does not run, hence the direct insertion.
            if (qobject_cast<QPlainTextEdit*>(watched) && (key->modifiers() & Qt::ControlModifier)) {
                static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            OnOK();
            return true;
        }
        // Key events go to the list that has the focus, so comparing with the list itself is
        // enough here; context-menu events need ListAround.
        if (key->key() == Qt::Key_Delete && watched == m_fileList) {
            // Goes through the route because that also calls ShowFileCount after the removal.
            OnCommand(ID_REMOVE_SELECTED_FILES);
            return true;
        }
        if (key->key() == Qt::Key_Delete && watched == m_commandList) {
            m_criteria->RemoveSelectedCriteria();
            return true;
        }
        if (key->key() == Qt::Key_F2 && watched == m_commandList) {
            OnEditCriterion();
            return true;
        }
        // Acts only with the focus in the command list; in the edits the undo key passes on and
        // keeps its meaning for the typed text.
        if (key->matches(QKeySequence::Undo) && watched == m_commandList) {
            m_criteria->RestoreRemovedCriteria();
            return true;
        }
        if (key->key() == Qt::Key_F1) {
            OnHelp();
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu && ListAround(watched)) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        // The target is the list itself even when the event came to a child of it, because
        // OnContextMenu picks the menu by comparing with the two lists.
        OnContextMenu(ListAround(watched) == IDC_FILE_LIST ? m_fileList
                                                            : static_cast<QWidget*>(m_commandList),
                      request->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                       : request->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Requests that no control took (the background, labels, buttons, the folder tree,
// the status bar) reach the dialog.
void CQuillforgeDlg::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenu(this, event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                        : event->globalPos());
}

void CQuillforgeDlg::OnContextMenu(QWidget* target, QPoint globalPos) {
    // The point (-1, -1) stands for a request from the keyboard, which has no click position; the
    // menu then opens at the mouse pointer.
    if (globalPos == QPoint(-1, -1)) globalPos = QCursor::pos();
    int menuId = IDR_OTHER_MENU;
    if (target == m_fileList) menuId = IDR_FILE_LIST_MENU;
    else if (target == m_commandList) menuId = IDR_COMMAND_LIST_MENU;

    // Built anew for each request and deleted on return, so the states set below never have to be
    // set back.
    std::unique_ptr<QMenu> menu(BuildContextMenu(menuId, this));
    if (menuId == IDR_FILE_LIST_MENU) {
        menu->setDefaultAction(FindCommand(menu.get(), ID_OPEN_FILE));
        FindCommand(menu.get(), ID_REMOVE_SELECTED_FILES)->setEnabled(m_files.HasSelection());
    } else if (menuId == IDR_COMMAND_LIST_MENU) {
        menu->setDefaultAction(FindCommand(menu.get(), ID_EDIT_CRITERION));
        const int selected = m_criteria->SelectedCount();
        FindCommand(menu.get(), ID_EDIT_CRITERION)->setEnabled(selected > 0);
        FindCommand(menu.get(), ID_RESTORE_CRITERIA)->setEnabled(m_criteria->CanRestore());
        // The two moves are only switched on here. With no row or several rows selected they keep
        // the state BuildContextMenu gave them.
        if (selected == 1) {
            FindCommand(menu.get(), ID_MOVE_UP)->setEnabled(true);
            FindCommand(menu.get(), ID_MOVE_DOWN)->setEnabled(true);
        }
        FindCommand(menu.get(), ID_REMOVE_SELECTED_CRITERIA)->setEnabled(selected > 0);
    }
    // A null result runs nothing; a chosen item goes through the same table as the menu bar's
    // commands.
    if (QAction* chosen = PopupMenu(menu.get(), globalPos)) OnCommand(CommandId(chosen));
}

// The check items toggle themselves when they are chosen, and their members follow
// their checks (WireCommands); the command from anywhere else toggles the item.
void CQuillforgeDlg::OnKeepLineBreaks() { FindCommand(m_menuBar, ID_KEEP_LINE_BREAKS)->toggle(); }
void CQuillforgeDlg::OnIncludeVcs() { FindCommand(m_menuBar, ID_INCLUDE_VCS)->toggle(); }

void CQuillforgeDlg::UpdateMenuBarStates() {
    // m_criteria is tested here and at the restore item, so that a menu can open while there is no
    // criteria editor.
    const int selected = m_criteria ? m_criteria->SelectedCount() : 0;
    FindCommand(m_menuBar, ID_REMOVE_SELECTED_FILES)->setEnabled(m_files.HasSelection());
    // MoveFirstSelected moves just the first selected row, so the moves are offered only when
    // exactly one is selected.
    FindCommand(m_menuBar, ID_MOVE_UP)->setEnabled(selected == 1);
    FindCommand(m_menuBar, ID_MOVE_DOWN)->setEnabled(selected == 1);
    FindCommand(m_menuBar, ID_REMOVE_SELECTED_CRITERIA)->setEnabled(selected > 0);
    FindCommand(m_menuBar, ID_EDIT_CRITERION)->setEnabled(selected > 0);
    FindCommand(m_menuBar, ID_RESTORE_CRITERIA)->setEnabled(m_criteria && m_criteria->CanRestore());
    FindCommand(m_menuBar, ID_PREVIEW)->setEnabled(!JobRunning());
    // The && stops at the first false, so the kept runs are not listed while a job runs. Otherwise
    // they are listed afresh each time a menu opens, and both undo commands share the answer.
    const bool undoable = !JobRunning() && !ListKeptRuns(StateFolder(), false).empty();
    FindCommand(m_menuBar, ID_UNDO_LAST_RUN)->setEnabled(undoable);
    FindCommand(m_menuBar, ID_UNDO_A_RUN)->setEnabled(undoable);
}

}  // namespace qf
