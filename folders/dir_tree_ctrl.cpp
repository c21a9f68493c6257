/*
 * Shows the folders of the disk in a tree widget, reading each level only when its row is
 * expanded. ShowDrives makes the root rows; after that the widget's expand signal leads through
 * ReloadChildren to ListSubfolders, which adds one row per subfolder, and its collapse signal
 * drops the rows again. SelectPath expands rows itself and relies on those same signals to fill
 * them, so Attach has to run first. Disk access goes by the raw path stored in a row, not by its
 * displayed text, which may have lost bytes in decoding.
 */
#include "folders/dir_tree_ctrl.h"

#include <QApplication>

#include <algorithm>

#include "folders/sort_string_array.h"
#include "platform/ascii_case.h"
#include "platform/dir_listing.h"
#include "platform/path_info.h"
#include "platform/paths.h"

namespace qf {
namespace {

constexpr const char* kNoImageList = "Cannot retrieve the Handle of SystemImageList!";
constexpr const char* kNoRoots = "Error Getting Logical DriveStrings!";
constexpr const char* kNoFolderInfo = "Error Gettting SystemFileInfo!";

constexpr int kPathRole = Qt::UserRole;

bool MatchAll(std::string_view, std::string_view) { return true; }

bool IsSubfolder(const CDirEntry& entry) {
    return entry.bFolder && entry.name != "." && entry.name != "..";
}

// The path without trailing "/", a root ("/", "C:/") excepted.
std::string WithoutTrailingSlashes(std::string_view path) {
    // The floor of 1 keeps "/" whole and leaves at least one character even where RootLength gives
    // 0. "/usr//" becomes "/usr".
    const std::size_t keep = std::max<std::size_t>(1, RootLength(path));
    while (path.size() > keep && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

std::string ItemName(const QTreeWidgetItem* item) {
    return CDirTreeCtrl::LastComponent(CDirTreeCtrl::ItemPath(item));
}

// Tells the two kinds of row apart by the stored path: InsertFolderItem sets one on each row it
// makes, InsertPlaceholder sets none, and a role that was never set reads as an invalid QVariant.
bool IsPlaceholder(const QTreeWidgetItem* item) { return !item->data(0, kPathRole).isValid(); }

// The wait cursor over the application for the lifetime of the object.
class CWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copy of this
    // object would restore twice, hence the deleted copy operations.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace

// Pauses the tree's drawing for the lifetime of the object; the tree repaints once
// when the outermost pause ends.
class CDirTreeCtrl::CDrawingPause {
public:
    explicit CDrawingPause(CDirTreeCtrl& owner) : m_owner(owner) {
        // Counting lets pauses nest: SelectPath holds one while each expansion takes another in
        // ListSubfolders, so the count goes 1, 2, 1 and the tree is not redrawn between levels.
        if (m_owner.m_nDrawingPauses++ == 0) m_owner.m_tree->setUpdatesEnabled(false);
    }
    ~CDrawingPause() {
        // The count drops before the tree is tested, so it stays balanced even when the widget was
        // destroyed during the pause.
        if (--m_owner.m_nDrawingPauses == 0 && m_owner.m_tree) m_owner.m_tree->setUpdatesEnabled(true);
    }
    CDrawingPause(const CDrawingPause&) = delete;
    CDrawingPause& operator=(const CDrawingPause&) = delete;

private:
    CDirTreeCtrl& m_owner;
};

bool CDirTreeCtrl::Attach(QTreeWidget* tree) {
    if (!tree || m_tree) return false;
    m_tree = tree;
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setItemsExpandable(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(16, 16));
    // With 'this' as context the connections end when this object does. Both objects share one
    // thread, so the handlers run directly inside setExpanded, which SelectPath depends on.
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnItemCollapsed(item); });
    // The widget is not owned here and may go first. Clearing the pointer makes the null checks
    // work and lets Attach accept another tree.
    connect(tree, &QObject::destroyed, this, [this] { m_tree = nullptr; });
    return true;
}

bool CDirTreeCtrl::AttachImageList() {
    if (!m_tree) return false;
    m_icons = LoadFolderIcons();
    if (m_icons.drive.isNull() || m_icons.folder.isNull()) {
        m_strLastError = kNoImageList;
        return false;
    }
    m_tree->setIconSize(QSize(16, 16));
    return true;
}

void CDirTreeCtrl::DeleteAllItems() {
    if (m_tree) m_tree->clear();
}

bool CDirTreeCtrl::ShowDrives() {
    if (!m_tree) return false;
    DeleteAllItems();
    // The pictures must be loaded before a row is inserted, because InsertFolderItem copies them
    // from m_icons into the row. Failing here leaves the tree already emptied.
    if (!AttachImageList()) return false;
    // One root item per root the system has ("/" stands for all the drives on Linux);
    // a drive that is not ready (an empty card reader) is left out.
    for (const std::string& root : FolderRoots()) {
        // InsertFolderItem would refuse such a root too, but would also set m_strLastError, which
        // a drive that is merely not ready should not do.
        if (!IsFolderPath(root)) continue;
        if (QTreeWidgetItem* item = InsertFolderItem(nullptr, root); item && HasSubfolders(root))
            InsertPlaceholder(item);
    }
    if (m_tree->topLevelItemCount() == 0) {
        m_strLastError = kNoRoots;
        return false;
    }
    return true;
}

QTreeWidgetItem* CDirTreeCtrl::InsertFolderItem(QTreeWidgetItem* parent, const std::string& path) {
    if (!m_tree) return nullptr;
    const std::string folder = WithoutTrailingSlashes(path);
    // Tested before the row is created, so a refusal leaves nothing to free. Once added, the row
    // belongs to its parent or to the tree.
    if (!IsFolderPath(folder)) {
        m_strLastError = kNoFolderInfo;
        return nullptr;
    }
    const std::string name = parent ? LastComponent(folder) : folder;
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())));
    // The bytes are stored undecoded, because decoding a name that is invalid in the locale cannot
    // be undone and the path would then no longer open the folder.
    item->setData(0, kPathRole, QByteArray(folder.data(), static_cast<qsizetype>(folder.size())));
    item->setIcon(0, parent ? m_icons.folder : m_icons.drive);
    if (parent) parent->addChild(item);
    else m_tree->addTopLevelItem(item);
    return item;
}

void CDirTreeCtrl::InsertPlaceholder(QTreeWidgetItem* item) { item->addChild(new QTreeWidgetItem); }

bool CDirTreeCtrl::HasSubfolders(const std::string& path) {
    if (path.empty()) return false;
    bool found = false;
    ListDirectory(path, "*", MatchAll, [&found](const CDirEntry& entry) {
        // 'found' is overwritten by each entry, so the listing has to stop at the first subfolder,
        // or a later plain file would reset it to false. Returning false asks for that stop.
        found = IsSubfolder(entry);
        return !found;
    });
    return found;
}

void CDirTreeCtrl::ListSubfolders(QTreeWidgetItem* item, const std::string& path) {
    if (!m_tree || !item || path.empty()) return;
    const CWaitCursor wait;
    CSortStringArray folders;
    ListDirectory(path, "*", MatchAll, [&folders](const CDirEntry& entry) {
        if (IsSubfolder(entry)) folders.push_back(entry.FullPath());
        return true;
    });
    // Whole paths are sorted, but siblings share the part before their name, so this orders them
    // by name: "/x/a", "/x/B", "/x/c".
    folders.SortNoCase();

    const CDrawingPause pause(*this);
    for (const std::string& folder : folders) {
        QTreeWidgetItem* child = InsertFolderItem(item, folder);
        if (child && HasSubfolders(folder)) InsertPlaceholder(child);
    }
}

void CDirTreeCtrl::ReloadChildren(QTreeWidgetItem* item) {
    // ListSubfolders only appends, so the placeholder or the former rows must go first.
    // takeChildren hands over their ownership, which is why they are deleted here; pointers to
    // them dangle afterwards.
    qDeleteAll(item->takeChildren());
    ListSubfolders(item, ItemPath(item));
}

void CDirTreeCtrl::OnItemExpanded(QTreeWidgetItem* item) { ReloadChildren(item); }

void CDirTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item) {
    qDeleteAll(item->takeChildren());
    InsertPlaceholder(item);
}

std::string CDirTreeCtrl::ItemPath(const QTreeWidgetItem* item) {
    if (!item) return {};
    const QByteArray path = item->data(0, kPathRole).toByteArray();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

std::string CDirTreeCtrl::LastComponent(std::string_view path) {
    // A root has no shorter name, so it is returned whole. SelectPath needs this to match its
    // first component, "/" or "C:/", against the root rows.
    if (!path.empty() && RootLength(path) == path.size()) return std::string(path);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // The qualifier is required: without it this function would call itself.
    return qf::LastComponent(path);
}

bool CDirTreeCtrl::CanSelectPath(const std::string& path) const {
    if (!m_tree || m_tree->topLevelItemCount() == 0) return false;
    const std::string folder = WithoutTrailingSlashes(path);
    const std::string upper = UpperAscii(folder);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const std::string root = UpperAscii(ItemPath(m_tree->topLevelItem(i)));
        // Letter case is ignored for the root only, so "c:/work" matches "C:/". The folder itself
        // is looked up as it was written. The first root that matches decides the answer.
        if (!root.empty() && upper.starts_with(root)) return IsFolderPath(folder);
    }
    return false;
}

bool CDirTreeCtrl::SelectPath(const std::string& path) {
    if (!CanSelectPath(path)) return false;
    // back() needs a path that is not empty, which CanSelectPath has ensured, since an empty one
    // begins with no root. The added "/" lets the loop below end each component, the last
    // included, at a slash.
    const std::string text = path.back() == '/' ? path : path + '/';

    const CDrawingPause pause(*this);
    // An item listed before is folded back, so that expanding lists it anew; an item
    // without children gets a placeholder, so that expanding reaches it.
    const auto expandAfresh = [this](QTreeWidgetItem* item) {
        if (item->isExpanded()) item->setExpanded(false);
        if (item->childCount() == 0) InsertPlaceholder(item);
        item->setExpanded(true);
    };
    // The first component is the root item ("/", "C:/"); every later one ends at the
    // next "/".
    const std::size_t rootLength = RootLength(text);
    QTreeWidgetItem* item = FindChildByName(nullptr, std::string_view(text).substr(0, rootLength));
    if (!item) return false;
    expandAfresh(item);
    // For "/home/ann" the text is "/home/ann/" and the root length 1, so the steps look up "home"
    // and then "ann". For "/" no slash follows the root, and the root row itself is selected.
    for (std::size_t start = rootLength, slash; (slash = text.find('/', start)) != std::string::npos;
         start = slash + 1) {
        // The child is looked up only after its parent was expanded, because expanding replaces
        // all the parent's children.
        item = FindChildByName(item, std::string_view(text).substr(start, slash - start));
        if (!item) return false;
        expandAfresh(item);
    }
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    return true;
}

// The exact name is tried over all the children before case is ignored, so where "Src" and "src"
// are siblings each can still be reached.
QTreeWidgetItem* CDirTreeCtrl::FindChildByName(QTreeWidgetItem* parent, std::string_view name) const {
    for (int i = 0; i < ChildCount(parent); ++i) {
        QTreeWidgetItem* child = ChildAt(parent, i);
        if (!IsPlaceholder(child) && ItemName(child) == name) return child;
    }
    return FindChildByText(parent, UpperAscii(name));
}

QTreeWidgetItem* CDirTreeCtrl::FindChildByText(QTreeWidgetItem* parent, std::string_view upperName) const {
    if (!m_tree) return nullptr;
    for (int i = 0; i < ChildCount(parent); ++i) {
        QTreeWidgetItem* child = ChildAt(parent, i);
        if (!IsPlaceholder(child) && UpperAscii(ItemName(child)) == upperName) return child;
    }
    return nullptr;
}

int CDirTreeCtrl::ChildCount(QTreeWidgetItem* parent) const {
    return parent ? parent->childCount() : m_tree->topLevelItemCount();
}

QTreeWidgetItem* CDirTreeCtrl::ChildAt(QTreeWidgetItem* parent, int index) const {
    return parent ? parent->child(index) : m_tree->topLevelItem(index);
}

}  // namespace qf
