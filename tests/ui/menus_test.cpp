/*
 * Checks which commands the context menus and the menu bar offer, and which of them are enabled,
 * as the selection in the file and command lists changes. Every test starts from an open window
 * with one file and three criteria. A test sends a context menu event to a widget and then reads
 * the entries left in lastMenu, or sets nMenuChoice beforehand to have a command carried out. The
 * menu bar is read from its actions instead, after its states have been brought up to date.
 */
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/menus.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

class MenusTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
        files = Ctl<QListView>(IDC_FILE_LIST);
        commands = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
        dialog->Files().Insert(0, "/a.htm");
        // Three criteria, with the texts 0, 1 and 2, because the tests select rows by index up to
        // 2.
        for (int i = 0; i < 3; ++i) {
            Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(3);
            Ctl<QPlainTextEdit>(IDC_WITH)->setPlainText(QString::number(i));
            dialog->Criteria().AddCriterion();
        }
    }
    // A right click in the middle of 'widget'.
    void RightClick(QWidget* widget) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                                widget->mapToGlobal(widget->rect().center()));
        // sendEvent returns only after the event is handled, so lastMenu can be read straight
        // after this call.
        QApplication::sendEvent(widget, &event);
    }
    // Replaces the selection rather than adding to it; an empty list leaves nothing selected. Each
    // row must exist, since topLevelItem gives null for an index out of range.
    void SelectCommands(std::initializer_list<int> rows) {
        commands->clearSelection();
        for (int row : rows) commands->topLevelItem(row)->setSelected(true);
    }
    bool Enabled(int command) const {
        for (const auto& entry : lastMenu)
            if (entry.nCommand == command) return entry.bEnabled;
        // A missing command fails the test even where false is expected, so it can't pass for a
        // disabled one.
        ADD_FAILURE() << "no command " << command;
        return false;
    }

    QListView* files = nullptr;
    QTreeWidget* commands = nullptr;
};

TEST_F(MenusTest, FileListMenuWithoutSelection) {
    RightClick(files->viewport());
    EXPECT_THAT(lastMenu, ElementsAre(CMenuEntry{ID_OPEN_FILE, "&Open", true, true},
                                      CMenuEntry{ID_REMOVE_SELECTED_FILES, "&Remove Selected Files", false, false},
                                      CMenuEntry{ID_SELECT_ALL_FILES, "&Select All Files", true, false},
                                      CMenuEntry{ID_REMOVE_ALL_FILES, "Remove &All Files", true, false},
                                      CMenuEntry{ID_HELP_INDEX, "&Help\tF1", true, false},
                                      CMenuEntry{ID_ABOUT, "A&bout...", true, false}));
    SelectFiles({0});
    RightClick(files->viewport());
    EXPECT_TRUE(Enabled(ID_REMOVE_SELECTED_FILES));
}

TEST_F(MenusTest, CommandListMenuFollowsTheSelection) {
    const struct {
        std::initializer_list<int> rows;
        bool remove, move;
    } cases[] = {{{}, false, false}, {{0, 2}, true, false}, {{1}, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        SelectCommands(c.rows);
        RightClick(commands->viewport());
        // Stops the test here if the count is off, before the entries are read by index.
        ASSERT_EQ(lastMenu.size(), 9u);
        EXPECT_EQ(lastMenu[0], (CMenuEntry{ID_EDIT_CRITERION, "&Edit Criterion\tF2", c.remove, true}));
        EXPECT_EQ(lastMenu[1], (CMenuEntry{ID_REMOVE_SELECTED_CRITERIA, "&Delete Selected Criteria", c.remove, false}));
        // Disabled in all three cases: this test removes no criterion, so there is nothing to
        // restore.
        EXPECT_EQ(lastMenu[2], (CMenuEntry{ID_RESTORE_CRITERIA, "Res&tore Removed Criteria\tCtrl+Z", false, false}));
        EXPECT_EQ(Enabled(ID_MOVE_UP), c.move);
        EXPECT_EQ(Enabled(ID_MOVE_DOWN), c.move);
        EXPECT_TRUE(Enabled(ID_SELECT_ALL_CRITERIA));
        EXPECT_TRUE(Enabled(ID_REMOVE_ALL_CRITERIA));
    }
}

TEST_F(MenusTest, ElsewhereOnlyHelpAndAbout) {
    for (QWidget* target : {static_cast<QWidget*>(dialog.get()), Ctl<QWidget>(IDC_FOLDER_TREE),
                            static_cast<QWidget*>(dialog->StatusBar()), Ctl<QWidget>(IDC_GO)}) {
        // Without this, a target that opens no menu would pass on the entries left by the one
        // before it.
        lastMenu.clear();
        RightClick(target);
        EXPECT_THAT(lastMenu, ElementsAre(CMenuEntry{ID_HELP_INDEX, "&Help\tF1", true, false},
                                          CMenuEntry{ID_ABOUT, "A&bout...", true, false}));
    }
}

TEST_F(MenusTest, KeyboardRequestOpensAtTheMousePointer) {
    QCursor::setPos(QPoint(123, 45));
    // Read back rather than taken as (123, 45), since a platform need not put the pointer exactly
    // where asked.
    const QPoint pointer = QCursor::pos();
    Focus(commands);
    // The event carries a position of its own, so a menu placed by the event instead of the
    // pointer would show up in lastMenuPos.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), commands->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(commands, &event);
    ASSERT_FALSE(lastMenu.empty());
    EXPECT_EQ(lastMenu[0].nCommand, ID_EDIT_CRITERION);
    EXPECT_EQ(lastMenuPos, pointer);
}

TEST_F(MenusTest, ChosenCommandRuns) {
    SelectCommands({0});
    // Set before the click, because the choice is taken while the event is being handled. One
    // selected row of three is removed, which leaves two.
    nMenuChoice = ID_REMOVE_SELECTED_CRITERIA;
    RightClick(commands->viewport());
    EXPECT_EQ(commands->topLevelItemCount(), 2);
}

TEST_F(MenusTest, MenuBarGraysByTheSelections) {
    const struct {
        bool fileSelected;
        std::initializer_list<int> rows;
        bool removeFiles, removeCriteria, move;
    } cases[] = {
        {false, {}, false, false, false},
        {true, {0, 1}, true, true, false},
        {false, {2}, false, true, true},
    };
    for (const auto& c : cases) {
        // Drops the file selected by the second case, which would otherwise enable the file
        // removal in the third.
        files->clearSelection();
        if (c.fileSelected) SelectFiles({0});
        SelectCommands(c.rows);
        // No menu is opened here, so the states have to be refreshed by hand before the actions
        // are read.
        dialog->UpdateMenuBarStates();
        QMenuBar* bar = dialog->MenuBar();
        EXPECT_EQ(FindCommand(bar, ID_REMOVE_SELECTED_FILES)->isEnabled(), c.removeFiles);
        EXPECT_EQ(FindCommand(bar, ID_REMOVE_SELECTED_CRITERIA)->isEnabled(), c.removeCriteria);
        EXPECT_EQ(FindCommand(bar, ID_MOVE_UP)->isEnabled(), c.move);
        EXPECT_EQ(FindCommand(bar, ID_MOVE_DOWN)->isEnabled(), c.move);
        EXPECT_TRUE(FindCommand(bar, ID_OPEN_FILE)->isEnabled());
    }
    QStringList titles;
    for (QAction* action : dialog->MenuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Criteria", "&Help"}));
}

}  // namespace
}  // namespace qf::test
