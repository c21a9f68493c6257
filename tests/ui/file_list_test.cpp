/*
 * Drives the dialog's file list by menu command, key and mouse, and checks the paths left, their
 * order, the status bar count and the documents asked for. SetUp opens the dialog first, because
 * the list control and the file model are reached through it, then appends three paths directly,
 * without gathering them from a folder. Opening a document ends in the fixture's hook, which
 * records the path and returns the outcome the test has set.
 */
#include <QListView>

#include <algorithm>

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
        list = Ctl<QListView>(IDC_FILE_LIST);
        for (const char* path : {"/a/one.htm", "/a/two.htm", "/a/three.htm"})
            dialog->Files().Insert(dialog->Files().Count(), path);
    }
    // Reads the stored paths rather than the text the rows display, since a path need not be valid
    // text.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < dialog->Files().Count(); ++i) paths.push_back(dialog->Files().PathAt(i));
        return paths;
    }
    // Points at a control of the dialog, so it must not be used once TearDown has destroyed the
    // dialog.
    QListView* list = nullptr;
};

TEST_F(FileListTest, RemoveSelectedThenShowsTheCount) {
    SelectFiles({1, 2});
    dialog->OnCommand(ID_REMOVE_SELECTED_FILES);
    EXPECT_THAT(Paths(), ElementsAre("/a/one.htm"));
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing");

    // Without this the bar would already hold the expected text, and a command that wrote nothing
    // would pass.
    dialog->StatusBar()->SetText(0, QStringLiteral("stale"));
    dialog->OnCommand(ID_REMOVE_SELECTED_FILES);  // nothing selected: the count is rewritten
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing");

    SelectFiles({0});
    Focus(list);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(dialog->StatusBar()->Text(0), "0 files selected for editing");
}

// A few gaps are closed one by one, many by rebuilding the list; either way exactly
// the selected rows go and the others keep their order.
TEST_F(FileListTest, RemoveSelectedKeepsTheOthersInOrder) {
    // An empty selection stands for the whole list, which the loop takes with the Select All
    // command; nothing is then expected to remain. "first and last" leaves /f1 to /f18, and "every
    // other row" leaves the ten odd numbers.
    const struct {
        const char* name;
        std::vector<int> selected;
    } cases[] = {
        {"one block", {3, 4, 5, 6, 7}},
        {"first and last", {0, 19}},
        {"every other row", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"all", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rows of SetUp or of the case before, so that row i holds "/f" followed by i.
        dialog->OnCommand(ID_REMOVE_ALL_FILES);
        std::vector<std::string> expected;
        for (int i = 0; i < 20; ++i) dialog->Files().Insert(i, "/f" + std::to_string(i));
        if (c.selected.empty()) dialog->OnCommand(ID_SELECT_ALL_FILES);
        // SelectFiles adds to the selection, so these calls build it up row by row.
        for (int row : c.selected) SelectFiles({row});
        for (int i = 0; i < 20; ++i)
            if (!c.selected.empty() && std::find(c.selected.begin(), c.selected.end(), i) == c.selected.end())
                expected.push_back("/f" + std::to_string(i));
        dialog->OnCommand(ID_REMOVE_SELECTED_FILES);
        EXPECT_EQ(Paths(), expected);
        EXPECT_EQ(dialog->StatusBar()->Text(0), ToQt(FileCountText(static_cast<int>(expected.size()))));
        // The rows that move up must not inherit the selection of those removed.
        EXPECT_FALSE(dialog->Files().HasSelection());
    }
}

TEST_F(FileListTest, SelectAllAndRemoveAll) {
    dialog->OnCommand(ID_SELECT_ALL_FILES);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    dialog->OnCommand(ID_REMOVE_ALL_FILES);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(dialog->StatusBar()->Text(0), "0 files selected for editing");
    dialog->OnCommand(ID_SELECT_ALL_FILES);  // an empty list: nothing happens
}

TEST_F(FileListTest, OpenTakesTheFirstSelectedFileOnly) {
    dialog->OnCommand(ID_OPEN_FILE);
    EXPECT_TRUE(opened.empty());
    // Row 2 is picked before row 1, yet row 1 is opened: the first file is the topmost selected
    // one, not the one picked first.
    SelectFiles({2, 1});
    dialog->OnCommand(ID_OPEN_FILE);
    EXPECT_THAT(opened, ElementsAre("/a/two.htm"));

    // visualRect answers in viewport coordinates, so the mouse events go to the viewport and not
    // to the list itself.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_THAT(opened, ElementsAre("/a/two.htm", "/a/one.htm"));
}

// A file that cannot be opened is said, with the path and the reason.
TEST_F(FileListTest, OpenFailuresAreSaid) {
    SelectFiles({0});
    // The hook reads this field at each call, so one selection can give two outcomes in turn.
    openOutcome = OpenOutcome::NoProgram;
    dialog->OnCommand(ID_OPEN_FILE);
    openOutcome = OpenOutcome::Missing;
    dialog->OnCommand(ID_OPEN_FILE);
    EXPECT_THAT(messages,
                ElementsAre("Cannot open /a/one.htm: no program is set up to open this kind of file, "
                            "or it could not be started.",
                            "Cannot open /a/one.htm: there is no such file (it may have been moved or "
                            "deleted)."));

    // The real request, for a file that is gone: the desktop is never asked.
    SetOpenDocumentHook({});
    // Nothing was written under this name in the temporary folder; an empty path gives the same
    // answer.
    EXPECT_EQ(OpenDocument(temp / "gone.htm"), OpenOutcome::Missing);
    EXPECT_EQ(OpenDocument(""), OpenOutcome::Missing);
}

TEST_F(FileListTest, PathBytesSurviveANameThatIsNotText) {
    // A hex escape runs on through every hex digit after it; here "-" and "." end the two escapes.
    const std::string odd = "/a/caf\xE9-\xFF.htm";  // Latin-1 bytes, not UTF-8
    dialog->Files().Insert(1, odd);
    EXPECT_THAT(Paths(), ElementsAre("/a/one.htm", odd, "/a/two.htm", "/a/three.htm"));
    EXPECT_FALSE(list->model()->index(1, 0).data().toString().isEmpty());
    EXPECT_EQ(dialog->Files().PathAt(-1), "");  // outside the list: no path
    EXPECT_EQ(dialog->Files().PathAt(dialog->Files().Count()), "");
    // The list has four rows now, so index 99 puts the path at row 4.
    dialog->Files().Insert(99, "/a/last.htm");  // past the end: appended
    EXPECT_EQ(Paths().back(), "/a/last.htm");
}

}  // namespace
}  // namespace qf::test
