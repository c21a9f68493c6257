/*
 * Runs a folder tree control over real folders on disk and reads the outcome back from the tree
 * widget. The fixture builds the folders, attaches the control, then loads the root, so each
 * fixture test begins with one collapsed "/" item. Selecting a path expands the folders on the way
 * to it, and the helpers turn the items that result into lists of names and paths to compare.
 * Several tests change the disk between calls, which tells a new reading from a listing that was
 * kept.
 */
#include "folders/dir_tree_ctrl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A folder tree over a temporary folder that holds:
//   .hidden/deep/  _tmp/  Alpha/  beta/inner/  empty/ (a file only)  Mixed/sub/  file.txt
class DirTreeTest : public ::testing::Test {
protected:
    // The list names each parent before its subfolders. A failed ASSERT in here keeps the test's
    // own body from running, so the tests can rely on an attached, loaded control.
    void SetUp() override {
        for (const char* folder : {".hidden", ".hidden/deep", "_tmp", "Alpha", "beta", "beta/inner",
                                   "empty", "Mixed", "Mixed/sub"})
            test::MakeFolder(temp / folder);
        test::WriteFile(temp / "file.txt", "x");
        // A folder with a file but no subfolder must get no expand button, which a folder without
        // any entries could not prove.
        test::WriteFile(temp / "empty/only-a-file.txt", "x");
        // Attaching comes before ShowDrives, which returns false for a control that has no tree.
        ASSERT_TRUE(ctrl.Attach(&tree));
        tree.show();
        ASSERT_TRUE(ctrl.ShowDrives());
    }

    // The temporary folder's path without its final "/", and paths inside it.
    std::string Root() const { return temp.path().substr(0, temp.path().size() - 1); }
    // Root() drops the final "/", so exactly one stands between the parts: with "/tmp/x/" as the
    // temporary folder, In("beta") is "/tmp/x/beta". Paths are compared as text, so a doubled "/"
    // would match no item.
    std::string In(const std::string& relative) const { return Root() + "/" + relative; }

    // The item whose path is 'path', searched among every item of the tree.
    QTreeWidgetItem* Item(const std::string& path) const {
        // A stack of items still to visit replaces recursion. Only what has been listed so far can
        // be found: below a folder that is still collapsed there is just a placeholder, and a path
        // under it gives nullptr.
        std::vector<QTreeWidgetItem*> pending;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) pending.push_back(tree.topLevelItem(i));
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            if (CDirTreeCtrl::ItemPath(item) == path) return item;
            for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
        }
        return nullptr;
    }

    // The children of an item as a person reads them: each name, with " +" for a child
    // that shows an expand button; a placeholder reads "".
    static std::vector<std::string> Listing(const QTreeWidgetItem* item) {
        std::vector<std::string> texts;
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            texts.push_back(child->text(0).toStdString() + (child->childCount() > 0 ? " +" : ""));
        }
        return texts;
    }

    // The paths of the expanded items, parents first.
    std::vector<std::string> ExpandedPaths() const {
        std::vector<std::string> paths;
        // Follows a single branch from the root and stops at the first level without an expanded
        // child, so a collapsed root gives an empty list. Where two siblings are expanded, the
        // later one is followed and the other goes unreported.
        for (QTreeWidgetItem* item = tree.topLevelItem(0); item && item->isExpanded();) {
            paths.push_back(CDirTreeCtrl::ItemPath(item));
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount(); ++i)
                if (item->child(i)->isExpanded()) next = item->child(i);
            item = next;
        }
        return paths;
    }

    // "/" and every folder from there down to 'path'.
    static std::vector<std::string> Chain(const std::string& path) {
        std::vector<std::string> chain = {"/"};
        // The search starts at 1 to pass over the leading "/", which is in the list already.
        // "/tmp/x" gives "/", "/tmp", "/tmp/x". For "/" itself the result would hold "/" twice, so
        // the case of the root writes its list out.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            chain.push_back(path.substr(0, slash));
        chain.push_back(path);
        return chain;
    }

    // With no current item this hands ItemPath a null pointer; the cases that select nothing count
    // on "" coming back.
    std::string Selected() const { return CDirTreeCtrl::ItemPath(tree.currentItem()); }

    // Members are destroyed in reverse order: the control goes before the tree it is attached to,
    // and the folder on disk goes last.
    test::CTempFolder temp;
    QTreeWidget tree;
    CDirTreeCtrl ctrl;
};

TEST_F(DirTreeTest, ShowDrivesGivesTheRootWithAPlaceholder) {
    ASSERT_TRUE(ctrl.ShowDrives());  // a second time replaces, never adds
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "/");
    EXPECT_EQ(CDirTreeCtrl::ItemPath(root), "/");
    EXPECT_FALSE(root->isExpanded());
    // The one child without text stands for subfolders not read yet; having a child is what gives
    // the item its expand button.
    EXPECT_THAT(Listing(root), ElementsAre(""));
    EXPECT_EQ(CDirTreeCtrl::ItemPath(root->child(0)), "");
    EXPECT_FALSE(root->icon(0).isNull());
    EXPECT_EQ(tree.currentItem(), nullptr);
}

TEST_F(DirTreeTest, ExpandingListsSubfoldersSortedWithHiddenOnesAndNoFiles) {
    ASSERT_TRUE(ctrl.SelectPath(Root()));
    const QTreeWidgetItem* folder = Item(Root());
    ASSERT_NE(folder, nullptr);
    // Names sort by their bytes with letters folded to lower case: "." (0x2E) and "_" (0x5F) come
    // before "a" (0x61), and "empty" before "Mixed" although "M" is the smaller byte.
    EXPECT_THAT(Listing(folder), ElementsAre(".hidden +", "_tmp", "Alpha", "beta +", "empty", "Mixed +"));
    EXPECT_EQ(CDirTreeCtrl::ItemPath(folder->child(3)), In("beta"));
    // beta is known to have a subfolder, but "inner" is not listed until beta itself is expanded.
    EXPECT_THAT(Listing(folder->child(3)), ElementsAre(""));
    EXPECT_FALSE(folder->child(3)->icon(0).isNull());
    EXPECT_EQ(ExpandedPaths(), Chain(Root()));
    EXPECT_EQ(Selected(), Root());
    // Every wait cursor ended, and the tree draws again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(tree.updatesEnabled());
}

TEST_F(DirTreeTest, ItemsAreInsertedWithDrawingPausedUnderTheWaitCursor) {
    struct CInsertion {
        bool bDrawing;
        bool bWaitCursor;
    };
    std::vector<CInsertion> insertions;
    // The signal calls the lambda while the rows go in, so it records the state of that moment.
    // After SelectPath returns, drawing is on again and the cursor is gone, and a check made then
    // would prove nothing.
    QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        // overrideCursor() is null when no override is set, so the pointer is tested before its
        // shape is read.
        insertions.push_back({tree.updatesEnabled(), cursor && cursor->shape() == Qt::WaitCursor});
    });
    ASSERT_TRUE(ctrl.SelectPath(In("beta")));
    // Without an insertion the loop below would check nothing and still pass.
    ASSERT_FALSE(insertions.empty());
    for (const CInsertion& insertion : insertions) {
        EXPECT_FALSE(insertion.bDrawing);
        EXPECT_TRUE(insertion.bWaitCursor);
    }
}

TEST_F(DirTreeTest, CollapsingFoldsBackAndExpandingReadsTheDiskAgain) {
    ASSERT_TRUE(ctrl.SelectPath(Root()));
    QTreeWidgetItem* folder = Item(Root());
    // Collapsing swaps the listed children for one placeholder. The folder's own item stays, so
    // its pointer is used again, while beta is looked up anew after the next listing.
    folder->setExpanded(false);
    EXPECT_THAT(Listing(folder), ElementsAre(""));

    test::MakeFolder(In("Zulu"));           // created after the listing
    test::MakeFolder(In("empty/now-full"));  // a first subfolder
    ASSERT_EQ(rmdir(In("_tmp").c_str()), 0);
    folder->setExpanded(true);
    // Each change on disk shows: "_tmp" is gone, "Zulu" is added at its sorted place, and "empty"
    // has gained an expand button.
    EXPECT_THAT(Listing(folder), ElementsAre(".hidden +", "Alpha", "beta +", "empty +", "Mixed +", "Zulu"));

    // A folder deleted after it was listed shows no children and no expand button.
    ASSERT_EQ(rmdir(In("beta/inner").c_str()), 0);
    // rmdir removes only an empty folder, so beta/inner has to go before beta.
    ASSERT_EQ(rmdir(In("beta").c_str()), 0);
    QTreeWidgetItem* beta = Item(In("beta"));
    beta->setExpanded(true);
    EXPECT_EQ(beta->childCount(), 0);
}

TEST_F(DirTreeTest, SelectPathCases) {
    const struct {
        const char* name;
        std::string path;
        // The answer of CanSelectPath, kept apart from that of SelectPath because the two can
        // differ: for "beta//" the first is true and the second false.
        bool canSelect;
        bool result;
        std::string selected;                // "" for nothing
        std::vector<std::string> expanded;   // the expanded items, parents first
    } cases[] = {
        {"nested folder", In("beta/inner"), true, true, In("beta/inner"), Chain(In("beta/inner"))},
        {"one trailing separator", In("beta/"), true, true, In("beta"), Chain(In("beta"))},
        {"the root", "/", true, true, "/", {"/"}},
        {"hidden folder", In(".hidden"), true, true, In(".hidden"), Chain(In(".hidden"))},
        // Names are case-sensitive here: the lower-case path names no folder.
        {"lower-case path", In("mixed"), false, false, "", {}},
        {"missing folder", In("missing"), false, false, "", {}},
        {"a file", In("file.txt"), false, false, "", {}},
        {"empty text", "", false, false, "", {}},
        {"relative path", "beta", false, false, "", {}},
        // The folder exists, but the empty last component has no item: the walk stops
        // there with the expansions made, and nothing is selected.
        {"two trailing separators", In("beta//"), true, false, "", Chain(In("beta"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case drops the expansions and the selection of the case before,
        // which would otherwise show up in the two lists compared below.
        ASSERT_TRUE(ctrl.ShowDrives());
        EXPECT_EQ(ctrl.CanSelectPath(c.path), c.canSelect);
        EXPECT_EQ(ctrl.SelectPath(c.path), c.result);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(ExpandedPaths(), c.expanded);
    }
}

TEST_F(DirTreeTest, SelectPathListsAFolderExpandedBeforeAnew) {
    ASSERT_TRUE(ctrl.SelectPath(In("beta")));
    EXPECT_THAT(Listing(Item(In("beta"))), ElementsAre("inner"));
    test::MakeFolder(In("beta/later"));
    test::MakeFolder(In("alpine"));
    ASSERT_TRUE(ctrl.SelectPath(In("beta")));
    EXPECT_THAT(Listing(Item(In("beta"))), ElementsAre("inner", "later"));
    // The folders above the target are read again too: "alpine" appears beside beta, after
    // "Alpha", since "h" comes before "i".
    EXPECT_THAT(Listing(Item(Root())),
                ElementsAre(".hidden +", "_tmp", "Alpha", "alpine", "beta +", "empty", "Mixed +"));
    EXPECT_EQ(Selected(), In("beta"));
}

TEST_F(DirTreeTest, NamesThatDifferOnlyInCase) {
    test::MakeFolder(In("case"));
    test::MakeFolder(In("Case"));
    for (const char* name : {"case", "Case"}) {
        SCOPED_TRACE(name);
        // Both folders exist side by side, so a walk that ignored case could stop at the wrong one
        // for one of the two names.
        ASSERT_TRUE(ctrl.SelectPath(In(name)));
        EXPECT_EQ(tree.currentItem()->text(0).toStdString(), name);
        EXPECT_EQ(Selected(), In(name));
    }
    // FindChildByText compares with the item's name upper-cased; placeholders never match.
    QTreeWidgetItem* folder = Item(Root());
    EXPECT_EQ(ctrl.FindChildByText(folder, "MIXED"), Item(In("Mixed")));
    EXPECT_EQ(ctrl.FindChildByText(folder, "Mixed"), nullptr);
    // beta is collapsed here and holds a placeholder whose text is empty, so a plain comparison
    // with "" would find it.
    EXPECT_EQ(ctrl.FindChildByText(Item(In("beta")), ""), nullptr);
    // A null parent means the top level of the tree.
    EXPECT_EQ(ctrl.FindChildByText(nullptr, "/"), tree.topLevelItem(0));
}

TEST_F(DirTreeTest, ANameThatIsNotTextKeepsItsBytes) {
    // The byte 0xE9 opens a three-byte sequence in UTF-8, but the name ends there. Decoding it for
    // display can lose the byte, so the path must not be rebuilt from the item's text.
    const std::string name = "caf\xe9";  // Latin-1, not valid UTF-8
    test::MakeFolder(In(name));
    ASSERT_TRUE(ctrl.SelectPath(In(name)));
    const QTreeWidgetItem* item = tree.currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), QString::fromLocal8Bit(name.c_str()));
    EXPECT_EQ(CDirTreeCtrl::ItemPath(item), In(name));
}

TEST_F(DirTreeTest, HasSubfolders) {
    test::MakeFolder(In("only-hidden"));
    test::MakeFolder(In("only-hidden/.git"));
    test::MakeFolder(In("links"));
    // The link is the only entry in "links", so a true result can come only from following it to
    // the folder it names.
    ASSERT_EQ(symlink(In("beta").c_str(), In("links/to-beta").c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        bool result;
    } cases[] = {
        {"folders", Root(), true},
        {"trailing separator", Root() + "/", true},
        {"a file only", In("empty"), false},
        {"a hidden folder only", In("only-hidden"), true},
        {"a link to a folder", In("links"), true},
        {"missing", In("missing"), false},
        {"a file's path", In("file.txt"), false},
        {"empty text", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDirTreeCtrl::HasSubfolders(c.path), c.result);
    }
}

// A lone "/" is kept whole instead of being cut to nothing, while "/usr/lib/" gives "lib" just as
// "/usr/lib" does.
TEST(LastComponent, IgnoresOneFinalSeparator) {
    const struct {
        std::string path;
        std::string last;
    } cases[] = {
        {"/usr/lib", "lib"}, {"/usr/lib/", "lib"}, {"/usr", "usr"}, {"/", "/"}, {"name", "name"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CDirTreeCtrl::LastComponent(c.path), c.last);
    }
}

TEST_F(DirTreeTest, FailuresLeaveTheirText) {
    QTreeWidgetItem* root = tree.topLevelItem(0);
    // A folder whose information cannot be read adds no item: the root keeps only its placeholder,
    // and the reason is left in m_strLastError.
    EXPECT_EQ(ctrl.InsertFolderItem(root, In("missing")), nullptr);
    // The text is compared letter for letter, so it has to change here and in the control
    // together.
    EXPECT_EQ(ctrl.m_strLastError, "Error Gettting SystemFileInfo!");
    EXPECT_THAT(Listing(root), ElementsAre(""));

    CDirTreeCtrl detached;
    EXPECT_FALSE(detached.ShowDrives());
    EXPECT_FALSE(detached.SelectPath("/"));
    EXPECT_FALSE(ctrl.Attach(&tree));  // attached once only
}

}  // namespace
}  // namespace qf
