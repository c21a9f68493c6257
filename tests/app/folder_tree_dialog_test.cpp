// The main dialog's folder tree: "Use E&xplorer" fills it and opens it at the working
// folder, a selection writes "From where", and the remembered folder comes back.

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include "settings/settings.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

// A dialog over a temporary folder that holds Archive/ and projects/site/css/.
class FolderTreeDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        for (const char* folder : {"Archive", "projects", "projects/site", "projects/site/css"})
            MakeFolder(temp / folder);
    }

    // Stores the settings the dialog then starts with.
    void Store(const std::string& workingDir, bool useExplorer) {
        CSettings stored;
        stored.m_strWorkingDir = workingDir;
        stored.m_bUseExplorer = useExplorer ? 1 : 0;
        ASSERT_EQ(SaveSettings(stored), 0);
    }

    std::string In(const std::string& relative) const { return temp / relative; }
    QTreeWidget* Tree() const { return Ctl<QTreeWidget>(IDC_FOLDER_TREE); }
    QCheckBox* UseExplorer() const { return Ctl<QCheckBox>(IDC_USE_EXPLORER); }
    std::string FromWhere() const { return FromQt(Ctl<QComboBox>(IDC_FOLDER)->currentText()); }
    std::string Selected() const { return CDirTreeCtrl::ItemPath(Tree()->currentItem()); }

    static std::vector<std::string> Texts(const QTreeWidgetItem* item) {
        std::vector<std::string> texts;
        for (int i = 0; i < item->childCount(); ++i) texts.push_back(FromQt(item->child(i)->text(0)));
        return texts;
    }
};

TEST_F(FolderTreeDialogTest, TickingOpensTheTreeAtTheWorkingFolderAndSelectionFillsFromWhere) {
    Store(In("projects/site"), false);
    OpenDialog();
    EXPECT_FALSE(Tree()->isEnabled());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);

    UseExplorer()->click();
    EXPECT_TRUE(Tree()->isEnabled());
    ASSERT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(FromQt(Tree()->currentItem()->text(0)), "site");
    EXPECT_EQ(Selected(), In("projects/site"));
    EXPECT_THAT(Texts(Tree()->currentItem()), ElementsAre("css"));
    EXPECT_THAT(Texts(Tree()->currentItem()->parent()->parent()), ElementsAre("Archive", "projects"));
    EXPECT_EQ(FromWhere(), In("projects/site"));
    // A screenshot for a person to look at; nothing is asserted about it.
    dialog->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/folder-tree.png"));

    // Selecting a folder writes its path; the history list is not touched.
    const int historyItems = Ctl<QComboBox>(IDC_FOLDER)->count();
    Tree()->setCurrentItem(Tree()->currentItem()->parent());
    EXPECT_EQ(FromWhere(), In("projects"));
    EXPECT_EQ(dialog->m_strWorkingDir, In("projects"));
    EXPECT_EQ(Ctl<QComboBox>(IDC_FOLDER)->count(), historyItems);
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    EXPECT_EQ(FromWhere(), "/");

    // Typing never moves the tree.
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(QStringLiteral("/somewhere/else"));
    EXPECT_EQ(Selected(), "/");
    EXPECT_EQ(dialog->m_strWorkingDir, "/");

    // Clearing empties and disables the tree and shows the folder last selected.
    UseExplorer()->click();
    EXPECT_FALSE(Tree()->isEnabled());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(FromWhere(), "/");
}

TEST_F(FolderTreeDialogTest, ApplyUseExplorerPutsBackTheRememberedFolder) {
    OpenDialog();
    const struct {
        const char* name;
        std::string workingDir;
        std::string selected;  // "" for nothing
    } cases[] = {
        {"existing folder", In("projects/site"), In("projects/site")},
        {"with a final separator", In("projects/site/"), In("projects/site")},
        {"the root", "/", "/"},
        // Folder names are case-sensitive here: no such folder, nothing selected.
        {"lower-case path", In("archive"), ""},
        {"missing folder", In("missing"), ""},
        {"empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->m_strWorkingDir = c.workingDir;
        dialog->ApplyUseExplorer(true);
        EXPECT_EQ(Tree()->topLevelItemCount(), 1);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(dialog->m_strWorkingDir, c.workingDir);
        EXPECT_EQ(FromWhere(), c.workingDir);

        dialog->ApplyUseExplorer(false);
        EXPECT_EQ(Tree()->topLevelItemCount(), 0);
        EXPECT_EQ(dialog->m_strWorkingDir, c.workingDir);
        EXPECT_EQ(FromWhere(), c.workingDir);
    }
}

TEST_F(FolderTreeDialogTest, StoredAsCheckedTheTreeOpensAtStart) {
    Store(In("Archive"), true);
    OpenDialog();
    EXPECT_TRUE(UseExplorer()->isChecked());
    EXPECT_TRUE(Tree()->isEnabled());
    EXPECT_EQ(Selected(), In("Archive"));
    EXPECT_EQ(FromWhere(), In("Archive"));
}

}  // namespace
}  // namespace qf::test
