#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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


// Each way to load a criterion (Enter, F2, a double click) fills the kind box and the
// edits and turns "A&dd" into "U&pdate"; Enter in an edit then writes the criterion
// back in its own row, kind changes included, and the button is "A&dd" again.
TEST_F(CriteriaEditorTest, EditingACriterionKeepsItsPlace) {
    auto* add = Ctl<QPushButton>(IDC_ADD_CRITERION);
    const struct {
        const char* way;
        int row;
    } cases[] = {{"enter", 1}, {"f2", 0}, {"double click", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        list->clear();
        Add(0, "a", "A");
        Add(0, "b\nsecond line", "B");
        Add(3, "", "top");
        Select({c.row});
        list->setCurrentItem(list->topLevelItem(c.row));
        Focus(list);
        const std::string way = c.way;
        if (way == "enter") QTest::keyClick(list, Qt::Key_Return);
        if (way == "f2") QTest::keyClick(list, Qt::Key_F2);
        if (way == "double click") {
            const QPoint at = list->visualItemRect(list->topLevelItem(c.row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(add->text(), "U&pdate");
        EXPECT_EQ(dialog->Criteria().EditedIndex(), c.row);
        const EditCriterion loaded = dialog->Criteria().ReadCriterion(c.row);
        EXPECT_EQ(kind->currentIndex(), static_cast<int>(loaded.kind));
        if (loaded.kind == CriterionKind::Replace) {
            EXPECT_EQ(FromQtLines(thisEdit->toPlainText()), loaded.text);
            EXPECT_EQ(FromQtLines(withEdit->toPlainText()), loaded.replacement);
        } else {
            EXPECT_EQ(FromQtLines(withEdit->toPlainText()), loaded.text);
        }
        kind->setCurrentIndex(4);  // now "Add to end of File"
        dialog->Criteria().UpdateCriterionLayout(4);
        withEdit->setPlainText(QStringLiteral("changed"));
        PressEnter(withEdit);
        EXPECT_EQ(add->text(), "A&dd");
        EXPECT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(Rows()[static_cast<std::size_t>(c.row)], "Add changed to the end of every file | changed | 4");
        EXPECT_TRUE(withEdit->toPlainText().isEmpty());
    }
}

// A text left as it was loaded keeps its exact bytes, a bare LF included, when the
// criterion is written back.
TEST_F(CriteriaEditorTest, AnUntouchedTextKeepsItsBytes) {
    dialog->Criteria().ReplaceCriteria({{CriterionKind::Replace, "one\ntwo", "x"}});
    Select({0});
    ASSERT_TRUE(dialog->Criteria().EditSelectedCriterion());
    withEdit->setPlainText(QStringLiteral("y"));
    dialog->Criteria().AddCriterion();
    EXPECT_EQ(dialog->Criteria().ReadCriterion(0), (EditCriterion{CriterionKind::Replace, "one\ntwo", "y"}));
}

// Delete removes; Ctrl+Z on the list brings the last removal back at its rows,
// selected; Remove All Criteria can be brought back the same way.
TEST_F(CriteriaEditorTest, CtrlZBringsBackTheLastRemoval) {
    for (const char* text : {"0", "1", "2", "3"}) Add(3, "", text);
    Select({1, 3});
    Focus(list);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog->Criteria().CriterionStorage(i), std::to_string(i));
    EXPECT_THAT(Selected(), ElementsAre(1, 3));
    EXPECT_FALSE(dialog->Criteria().CanRestore());

    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    dialog->OnCommand(ID_RESTORE_CRITERIA);
    EXPECT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(dialog->Criteria().CriterionStorage(3), "3");
}

}  // namespace
}  // namespace qf::test
