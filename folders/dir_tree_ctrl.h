#pragma once
// CDirTreeCtrl: the folder tree. It drives a tree widget built elsewhere (the main
// dialog's control 1007): one root item per root of the system, named and holding its
// whole path ("/" on Linux; "C:/", "D:/", ... on Windows), and below it one item per
// folder, named by the last component of its path. Files are never shown; hidden
// folders are.
//
// A folder's subfolders are read only when its item is expanded, and read again on
// every expansion, so the tree shows the disk as it is at that moment. Until then an
// item whose folder had a subfolder when the item was inserted holds one placeholder
// child (empty text, no path), which gives it its expand button; collapsing an item
// folds it back to that placeholder. Siblings are ordered by
// CSortStringArray::SortNoCase.
//
// Every item carries its full path as raw bytes (item data) and shows its name decoded
// from the locale's character set, so a name that is not valid there still gives its
// exact path. Item paths join with "/" and never double it.
//
// Everything here runs on the thread that owns the tree widget.

#include <QObject>
#include <QTreeWidget>

#include <string>
#include <string_view>

#include "folders/folder_icons.h"

namespace qf {

class CDirTreeCtrl : public QObject {
public:
    // Takes over 'tree': its look, its pictures and its expand and collapse signals.
    // False when 'tree' is null or a tree is attached already.
    bool Attach(QTreeWidget* tree);
    bool IsAttached() const { return m_tree != nullptr; }
    QTreeWidget* Tree() const { return m_tree; }

    // Empties the tree and inserts the root items, each with a placeholder when the
    // root has subfolders. False, with the tree left empty and m_strLastError set, when
    // the pictures or no root folder can be had.
    bool ShowDrives();
    // Gives the tree its drive and folder pictures; false (and m_strLastError) when
    // there are none.
    bool AttachImageList();
    void DeleteAllItems();
    // Inserts the item of the folder at 'path' as the last child of 'parent' (null for
    // a root item, whose text is its whole path). Null, with m_strLastError set, when
    // no folder can be found at the path.
    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, const std::string& path);
    // Inserts the subfolders of 'path' under the item, sorted, each with a placeholder
    // when it has subfolders itself. A folder that cannot be read gives none. Drawing
    // is paused and the wait cursor shows meanwhile.
    void ListSubfolders(QTreeWidgetItem* item, const std::string& path);
    // Deletes the item's children and lists its folder anew.
    void ReloadChildren(QTreeWidgetItem* item);

    // The full path of an item; "" for none and for a placeholder.
    static std::string ItemPath(const QTreeWidgetItem* item);
    // True when the path, trailing "/" aside, begins with a root item's path and names
    // an existing folder.
    bool CanSelectPath(const std::string& path) const;
    // Walks the path from the root item, component by component: each item found is
    // expanded with a fresh listing (an item expanded before is folded back first).
    // Selects the item of the last component and returns true; when a component has no
    // item (a doubled "/" gives an empty one) the walk stops there, the expansions made
    // stay and nothing is selected. False, changing nothing, when CanSelectPath is
    // false. A component's item is the child of that exact name, else the first whose
    // name is equal but for letter case (for file systems that ignore case).
    bool SelectPath(const std::string& path);
    // The first child of 'parent' (null: among the root items) whose name, with a-z
    // upper-cased, equals 'upperName'; null when none does.
    QTreeWidgetItem* FindChildByText(QTreeWidgetItem* parent, std::string_view upperName) const;

    // The path's last component, one final "/" ignored; a root ("/", "C:/") is its own.
    static std::string LastComponent(std::string_view path);
    // True when the folder holds at least one folder (hidden ones count); false when
    // it holds none or cannot be read.
    static bool HasSubfolders(const std::string& path);

    // The last failure of a tree operation: "Cannot retrieve the Handle of
    // SystemImageList!" (no pictures), "Error Getting Logical DriveStrings!" (no root
    // folder) or "Error Gettting SystemFileInfo!" (a folder that vanished before its
    // item was made). Nothing shows it to the user.
    std::string m_strLastError;

private:
    class CDrawingPause;

    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    static void InsertPlaceholder(QTreeWidgetItem* item);
    QTreeWidgetItem* ChildAt(QTreeWidgetItem* parent, int index) const;
    int ChildCount(QTreeWidgetItem* parent) const;
    QTreeWidgetItem* FindChildByName(QTreeWidgetItem* parent, std::string_view name) const;

    QTreeWidget* m_tree = nullptr;
    CFolderIcons m_icons;
    int m_nDrawingPauses = 0;  // nested pauses; drawing resumes when the last one ends
};

}  // namespace qf
