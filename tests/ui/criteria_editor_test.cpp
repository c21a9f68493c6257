#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

class CriteriaEditorTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
        kind = Ctl<QComboBox>(IDC_KIND);
        thisEdit = Ctl<QPlainTextEdit>(IDC_THIS);
        withEdit = Ctl<QPlainTextEdit>(IDC_WITH);
        list = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    }
    void Add(int kindIndex, const QString& thisText, const QString& withText) {
        kind->setCurrentIndex(kindIndex);
        thisEdit->setPlainText(thisText);
        withEdit->setPlainText(withText);
        dialog->Criteria().AddCriterion();
    }
    // Each item as "description | storage | data", storage with 0x05 shown as "^E".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            std::string storage = dialog->Criteria().CriterionStorage(i);
            for (std::size_t at; (at = storage.find('\x05')) != std::string::npos;)
                storage.replace(at, 1, "^E");
            rows.push_back(FromQt(list->topLevelItem(i)->text(0)) + " | " + storage + " | " +
                           std::to_string(dialog->Criteria().CriterionData(i)));
        }
        return rows;
    }
    std::vector<int> Selected() const {
        std::vector<int> selected;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) selected.push_back(i);
        return selected;
    }
    void Select(std::initializer_list<int> rows) {
        list->clearSelection();
        for (int row : rows) list->topLevelItem(row)->setSelected(true);
    }

    QComboBox* kind = nullptr;
    QPlainTextEdit* thisEdit = nullptr;
    QPlainTextEdit* withEdit = nullptr;
    QTreeWidget* list = nullptr;
};

TEST_F(CriteriaEditorTest, AddStoresDescriptionStorageTextAndKind) {
    Add(0, "abc", "");
    Add(1, "ignored", ">");
    Add(4, "", "END");
    EXPECT_THAT(Rows(), ElementsAre("Replace abc with  | abc^E | 0",
                                    "Add > to the start of every line | > | 1",
                                    "Add END to the end of every file | END | 4"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("abc\x05"));  // the hidden column
    EXPECT_TRUE(list->isColumnHidden(1));
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(thisEdit->toPlainText().isEmpty());
    EXPECT_TRUE(withEdit->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), kind);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CriteriaEditorTest, RejectedAddKeepsTheTexts) {
    Add(0, "", "with text");
    Add(2, "this text", "");
    EXPECT_THAT(messages, ElementsAre("You must have a string to Replace", "You must have a string to add"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(thisEdit->toPlainText(), "this text");
}

TEST_F(CriteriaEditorTest, WithoutAKindNothingIsAddedAndTheEditsEmpty) {
    Add(-1, "a", "b");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(thisEdit->toPlainText().isEmpty());
    EXPECT_TRUE(withEdit->toPlainText().isEmpty());
}

TEST_F(CriteriaEditorTest, LineBreaksTypedWithCtrlEnterReachTheCriterionAsCrLf) {
    kind->setCurrentIndex(0);
    Focus(thisEdit);
    QTest::keyClicks(thisEdit, QStringLiteral("a"));
    QTest::keyClick(thisEdit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(thisEdit, QStringLiteral("b"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    QTest::keyClick(thisEdit, Qt::Key_Return);  // plain Enter adds
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->Criteria().ReadCriterion(0).text, "a\r\nb");
}

TEST_F(CriteriaEditorTest, AddingKindsWidenTheWithEdit) {
    const QRect thisRect = thisEdit->geometry();
    const QRect withRect = withEdit->geometry();
    kind->setCurrentIndex(2);
    emit kind->activated(2);
    EXPECT_FALSE(thisEdit->isVisible());
    EXPECT_FALSE(Ctl<QLabel>(IDC_WITH_LABEL)->isVisible());
    EXPECT_TRUE(Ctl<QLabel>(IDC_THIS_LABEL)->isVisible());
    EXPECT_EQ(withEdit->geometry(), QRect(QPoint(thisRect.left(), withRect.top()), withRect.bottomRight()));
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    EXPECT_TRUE(thisEdit->isVisible());
    EXPECT_EQ(withEdit->geometry(), withRect);
}

TEST_F(CriteriaEditorTest, MoveTakesOnlyTheFirstSelectedItem) {
    for (const char* text : {"0", "1", "2", "3"}) Add(1, "", text);
    Select({1, 3});
    dialog->Criteria().MoveCriterionDown();
    EXPECT_THAT(Rows(), ElementsAre("Add 0 to the start of every line | 0 | 1",
                                    "Add 2 to the start of every line | 2 | 1",
                                    "Add 1 to the start of every line | 1 | 1",
                                    "Add 3 to the start of every line | 3 | 1"));
    EXPECT_THAT(Selected(), ElementsAre(2, 3));

    Select({3});
    dialog->Criteria().MoveCriterionDown();  // the last item stays
    Select({0});
    dialog->Criteria().MoveCriterionUp();    // the first one too
    EXPECT_EQ(Rows()[0], "Add 0 to the start of every line | 0 | 1");
    EXPECT_EQ(Rows()[3], "Add 3 to the start of every line | 3 | 1");

    Select({2});
    dialog->OnCommand(ID_MOVE_UP);
    EXPECT_EQ(Rows()[1], "Add 1 to the start of every line | 1 | 1");
    EXPECT_THAT(Selected(), ElementsAre(1));
}

TEST_F(CriteriaEditorTest, RemoveSelectAllAndRemoveAll) {
    for (const char* text : {"0", "1", "2", "3"}) Add(3, "", text);
    Select({0, 2, 3});
    dialog->OnCommand(ID_REMOVE_SELECTED_CRITERIA);
    EXPECT_THAT(Rows(), ElementsAre("Add 1 to the start of every file | 1 | 3"));
    EXPECT_TRUE(Selected().empty());

    Add(0, "x", "y");
    dialog->OnCommand(ID_SELECT_ALL_CRITERIA);
    EXPECT_THAT(Selected(), ElementsAre(0, 1));
    Select({1});
    Focus(list);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), 1);

    // A double click loads a criterion for editing; it never removes one.
    Add(0, "x", "y");
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->Criteria().EditedIndex(), 1);
    dialog->Criteria().StopEditing();
    Select({1});
    dialog->OnCommand(ID_REMOVE_SELECTED_CRITERIA);
    EXPECT_THAT(Rows(), ElementsAre("Add 1 to the start of every file | 1 | 3"));

    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace qf::test
