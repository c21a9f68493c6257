#include <QListWidget>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

class FileListTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
        list = Ctl<QListWidget>(IDC_FILE_LIST);
        for (const char* path : {"/a/one.htm", "/a/two.htm", "/a/three.htm"})
            dialog->Files().Insert(dialog->Files().Count(), path);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < dialog->Files().Count(); ++i) paths.push_back(dialog->Files().PathAt(i));
        return paths;
    }
    QListWidget* list = nullptr;
};

TEST_F(FileListTest, RemoveSelectedThenShowsTheCount) {
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    dialog->OnCommand(ID_REMOVE_SELECTED_FILES);
    EXPECT_THAT(Paths(), ElementsAre("/a/one.htm"));
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing");

    dialog->StatusBar()->SetText(0, QStringLiteral("stale"));
    dialog->OnCommand(ID_REMOVE_SELECTED_FILES);  // nothing selected: the count is rewritten
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing");

    list->item(0)->setSelected(true);
    Focus(list);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(dialog->StatusBar()->Text(0), "0 files selected for editing");
}

TEST_F(FileListTest, SelectAllAndRemoveAll) {
    dialog->OnCommand(ID_SELECT_ALL_FILES);
    EXPECT_EQ(list->selectedItems().size(), 3);
    dialog->OnCommand(ID_REMOVE_ALL_FILES);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(dialog->StatusBar()->Text(0), "0 files selected for editing");
    dialog->OnCommand(ID_SELECT_ALL_FILES);  // an empty list: nothing happens
}

TEST_F(FileListTest, OpenTakesTheFirstSelectedFileOnly) {
    dialog->OnCommand(ID_OPEN_FILE);
    EXPECT_TRUE(opened.empty());
    list->item(2)->setSelected(true);
    list->item(1)->setSelected(true);
    dialog->OnCommand(ID_OPEN_FILE);
    EXPECT_THAT(opened, ElementsAre("/a/two.htm"));

    const QRect first = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_THAT(opened, ElementsAre("/a/two.htm", "/a/one.htm"));
}

TEST_F(FileListTest, PathBytesSurviveANameThatIsNotText) {
    const std::string odd = "/a/caf\xE9-\xFF.htm";  // Latin-1 bytes, not UTF-8
    dialog->Files().Insert(1, odd);
    EXPECT_THAT(Paths(), ElementsAre("/a/one.htm", odd, "/a/two.htm", "/a/three.htm"));
    EXPECT_FALSE(list->item(1)->text().isEmpty());
    dialog->Files().Insert(99, "/a/last.htm");  // past the end: appended
    EXPECT_EQ(Paths().back(), "/a/last.htm");
}

}  // namespace
}  // namespace qf::test
