/*
 * Drives the criteria editor of a real dialog and checks the list it produces: adding, editing in
 * place, moving, removing and restoring. Tests fill the kind box and the two edits, then call the
 * editor directly, send a command or press keys, and compare the rows as text. Each row joins what
 * the list widget shows with what the editor returns for the same index, so the two drifting apart
 * shows up as a mismatch. Refused input is seen through the fixture's recorded messages, or in one
 * test through a real message box.
 */
#include <QCheckBox>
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
    // The controls are looked up after the base has set up and the dialog is open, as they belong
    // to that dialog.
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
        kind = Ctl<QComboBox>(IDC_KIND);
        thisEdit = Ctl<QPlainTextEdit>(IDC_THIS);
        withEdit = Ctl<QPlainTextEdit>(IDC_WITH);
        list = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    }
    // Setting the index from code does not emit the box's activated signal, so tests that depend
    // on the layout for a kind must ask for it themselves. While a criterion is being edited, the
    // same AddCriterion call writes it back instead of appending.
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
            // Each pass replaces one separator, and the loop ends because "^E" contains no 0x05.
            // For example, "abc" followed by 0x05 becomes "abc^E".
            for (std::size_t at; (at = storage.find('\x05')) != std::string::npos;)
                storage.replace(at, 1, "^E");
            rows.push_back(FromQt(list->topLevelItem(i)->text(0)) + " | " + storage + " | " +
                           std::to_string(dialog->Criteria().CriterionData(i)));
        }
        return rows;
    }
    // The rows come out in ascending order, whatever order they were selected in.
    std::vector<int> Selected() const {
        std::vector<int> selected;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) selected.push_back(i);
        return selected;
    }
    // This changes the selection but not the list's current item, which a test working by keyboard
    // sets separately.
    void Select(std::initializer_list<int> rows) {
        list->clearSelection();
        for (int row : rows) list->topLevelItem(row)->setSelected(true);
    }

    // Ticks the three option boxes as given, then adds a Replace.
    void AddWithOptions(const QString& thisText, const QString& withText, bool regex, bool matchCase,
                        bool word) {
        Ctl<QCheckBox>(IDC_REGEX)->setChecked(regex);
        Ctl<QCheckBox>(IDC_MATCH_CASE)->setChecked(matchCase);
        Ctl<QCheckBox>(IDC_WHOLE_WORD)->setChecked(word);
        Add(0, thisText, withText);
    }
    // The order is regex, match case, whole word, the same as the last three arguments of
    // AddWithOptions.
    std::vector<bool> Ticked() const {
        return {Ctl<QCheckBox>(IDC_REGEX)->isChecked(), Ctl<QCheckBox>(IDC_MATCH_CASE)->isChecked(),
                Ctl<QCheckBox>(IDC_WHOLE_WORD)->isChecked()};
    }

    QComboBox* kind = nullptr;
    QPlainTextEdit* thisEdit = nullptr;
    QPlainTextEdit* withEdit = nullptr;
    QTreeWidget* list = nullptr;
};

TEST_F(CriteriaEditorTest, AddStoresDescriptionStorageTextAndKind) {
    // An empty replacement is allowed and the separator is still stored, so the storage ends in
    // 0x05. The additions below store their text with no separator.
    Add(0, "abc", "");
    // The first text plays no part in an addition: "ignored" appears in neither the description
    // nor the storage.
    Add(1, "ignored", ">");
    Add(4, "", "END");
    EXPECT_THAT(Rows(), ElementsAre("Replace abc with  | abc^E | 0",
                                    "Add > to the start of every line | > | 1",
                                    "Add END to the end of every file | END | 4"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("abc\x05"));  // the hidden column
    EXPECT_TRUE(list->isColumnHidden(1));
    // A successful add leaves the new item unselected, empties both edits and returns the focus to
    // the kind box, ready for the next criterion.
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(thisEdit->toPlainText().isEmpty());
    EXPECT_TRUE(withEdit->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), kind);
    EXPECT_TRUE(messages.empty());
}

// The options show in the item's text and travel in its data (the kind code with the
// options above it), through editing in place, moves, removal and Ctrl+Z.
TEST_F(CriteriaEditorTest, MatchOptionsShowInTheItemAndComeBackWhenEdited) {
    EXPECT_EQ(Ticked(), (std::vector<bool>{false, true, false}));  // today's plain Replace
    AddWithOptions("colou?r", "color", true, true, false);
    AddWithOptions("foo", "bar", false, false, true);
    AddWithOptions("plain", "text", false, true, false);
    AddWithOptions("(\\d+)", "<$1>", true, false, true);
    // The data is a sum: 256 for a regex, 512 for any case and 1024 for a whole word, above the
    // kind code 0. The case option is stored inverted, set when the box is off, so a plain
    // case-sensitive Replace stays 0. The second row is 512 + 1024 = 1536 and the last is 256 +
    // 512 + 1024 = 1792.
    EXPECT_THAT(Rows(), ElementsAre("Replace /colou?r/ with color | colou?r^Ecolor | 256",
                                    "Replace \"foo\" (whole word, any case) with bar | foo^Ebar | 1536",
                                    "Replace plain with text | plain^Etext | 0",
                                    "Replace /(\\d+)/ (whole word, any case) with <$1> | (\\d+)^E<$1> | 1792"));
    EXPECT_EQ(dialog->Criteria().ReadCriterion(1),
              (EditCriterion{CriterionKind::Replace, "foo", "bar", CMatchOptions{false, false, true}}));

    // Loaded for editing, the boxes show the criterion's options; Update keeps the row.
    Select({1});
    ASSERT_TRUE(dialog->Criteria().EditSelectedCriterion());
    EXPECT_EQ(Ticked(), (std::vector<bool>{false, false, true}));
    // Ticking match case takes 512 away from 1536, which leaves the 1024 expected below.
    Ctl<QCheckBox>(IDC_MATCH_CASE)->setChecked(true);
    dialog->Criteria().AddCriterion();
    EXPECT_EQ(Rows()[1], "Replace \"foo\" (whole word) with bar | foo^Ebar | 1024");

    // Moves, removal and its undoing keep them.
    Select({0});
    dialog->Criteria().MoveCriterionDown();
    EXPECT_EQ(Rows()[1], "Replace /colou?r/ with color | colou?r^Ecolor | 256");
    Select({1});
    dialog->Criteria().RemoveSelectedCriteria();
    ASSERT_TRUE(dialog->Criteria().RestoreRemovedCriteria());
    EXPECT_EQ(dialog->Criteria().ReadCriterion(1),
              (EditCriterion{CriterionKind::Replace, "colou?r", "color", CMatchOptions{true, true, false}}));
    EXPECT_TRUE(messages.empty());
}

// The additions have no options: the boxes are off for them, and a criterion added
// with boxes ticked from before gets none.
TEST_F(CriteriaEditorTest, AdditionsTakeNoOptions) {
    // This leaves regex and whole word ticked and match case off. If those options leaked into the
    // addition below, its data would be 1793 instead of 1.
    AddWithOptions("a", "b", true, false, true);
    kind->setCurrentIndex(1);
    // The layout is what turns the option boxes on and off, and setting the index alone does not
    // stand for a choice made by a person, so it is requested explicitly.
    dialog->Criteria().UpdateCriterionLayout(1);
    for (int id : {IDC_REGEX, IDC_MATCH_CASE, IDC_WHOLE_WORD}) EXPECT_FALSE(Ctl<QCheckBox>(id)->isEnabled());
    Add(1, "", "> ");
    // The added text is "> " with its trailing space, hence the two spaces in the description and
    // the one kept in the storage.
    EXPECT_EQ(Rows().back(), "Add >  to the start of every line | >  | 1");
    kind->setCurrentIndex(0);
    dialog->Criteria().UpdateCriterionLayout(0);
    for (int id : {IDC_REGEX, IDC_MATCH_CASE, IDC_WHOLE_WORD}) EXPECT_TRUE(Ctl<QCheckBox>(id)->isEnabled());
    EXPECT_FALSE(Ctl<QCheckBox>(IDC_REGEX)->toolTip().isEmpty());
}

// A pattern that cannot be used is refused when added, naming its position and the
// reason; the texts stay for correction.
TEST_F(CriteriaEditorTest, InvalidPatternIsRefusedWithItsPlaceAndReason) {
    AddWithOptions("a(b", "x", true, true, false);
    AddWithOptions("(a)", "$2", true, true, false);
    // Positions count from 1 and name the start of the faulty part: the unclosed "a(b" and the
    // reference "$2" both start at character 1. The pattern "(a)" is valid by itself but has one
    // group, so the replacement is what gets refused.
    EXPECT_THAT(messages, ElementsAre("The pattern is not valid at character 1: missing ): a(b",
                                      "The replacement is not valid at character 1: the pattern "
                                      "has no group $2"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // The second attempt overwrote the first one's texts, so these are the ones left for
    // correction.
    EXPECT_EQ(thisEdit->toPlainText(), "(a)");
    EXPECT_EQ(withEdit->toPlainText(), "$2");
}

// The twin of the test above with the real box, clicked away.
TEST_F(CriteriaEditorTest, InvalidPatternShowsTheRealBox) {
    const CShownBox shown = WithRealBoxesClickedAway([&] { AddWithOptions("x**", "y", true, true, false); });
    // The faulty part "**" starts at the second character of "x**", so the position is 2.
    EXPECT_EQ(FromQt(shown.text), "The pattern is not valid at character 2: bad repetition operator: **");
    ASSERT_NE(shown.owner, nullptr);
    // The box's owner may be a control inside the dialog, so its top-level window is compared.
    EXPECT_EQ(shown.owner->window(), dialog.get());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(thisEdit->toPlainText(), "x**");
}

TEST_F(CriteriaEditorTest, RejectedAddKeepsTheTexts) {
    Add(0, "", "with text");
    // An addition takes its text from the second edit, so filling the first one does not save it
    // from being refused.
    Add(2, "this text", "");
    EXPECT_THAT(messages, ElementsAre("You must have a string to Replace", "You must have a string to add"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(thisEdit->toPlainText(), "this text");
}

TEST_F(CriteriaEditorTest, WithoutAKindNothingIsAddedAndTheEditsEmpty) {
    // Index -1 leaves the kind box with no choice. Unlike a refused text, this gives no message
    // and the edits are emptied.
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
    // Ctrl+Enter must have made a line break and not added the criterion; without this check an
    // early add could go unnoticed.
    EXPECT_EQ(list->topLevelItemCount(), 0);
    QTest::keyClick(thisEdit, Qt::Key_Return);  // plain Enter adds
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The edit holds a single line feed for the break, and the criterion receives it as CR LF.
    EXPECT_EQ(dialog->Criteria().ReadCriterion(0).text, "a\r\nb");
}

TEST_F(CriteriaEditorTest, AddingKindsWidenTheWithEdit) {
    // Both rectangles are taken while the Replace layout is showing, so that the return to it can
    // be compared exactly.
    const QRect thisRect = thisEdit->geometry();
    const QRect withRect = withEdit->geometry();
    kind->setCurrentIndex(2);
    // The signal is emitted by hand because setCurrentIndex does not emit it, and the layout
    // follows it.
    emit kind->activated(2);
    EXPECT_FALSE(thisEdit->isVisible());
    EXPECT_FALSE(Ctl<QLabel>(IDC_WITH_LABEL)->isVisible());
    EXPECT_TRUE(Ctl<QLabel>(IDC_THIS_LABEL)->isVisible());
    // The second edit moves its left edge to that of the hidden first edit and keeps its top,
    // right and bottom edges. The first label stays visible and the second one is hidden.
    EXPECT_EQ(withEdit->geometry(), QRect(QPoint(thisRect.left(), withRect.top()), withRect.bottomRight()));
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    EXPECT_TRUE(thisEdit->isVisible());
    EXPECT_EQ(withEdit->geometry(), withRect);
}

TEST_F(CriteriaEditorTest, MoveTakesOnlyTheFirstSelectedItem) {
    for (const char* text : {"0", "1", "2", "3"}) Add(1, "", text);
    // Rows 1 and 3 are selected, but just the item at row 1 moves, trading places with "2". The
    // selection goes with the item, so rows 2 and 3 are selected afterwards.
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

    // The item "1" is at row 2 after the first move. Moving it up through the menu command
    // restores the original order, again with the selection following.
    Select({2});
    dialog->OnCommand(ID_MOVE_UP);
    EXPECT_EQ(Rows()[1], "Add 1 to the start of every line | 1 | 1");
    EXPECT_THAT(Selected(), ElementsAre(1));
}

TEST_F(CriteriaEditorTest, RemoveSelectAllAndRemoveAll) {
    for (const char* text : {"0", "1", "2", "3"}) Add(3, "", text);
    // The rows are not adjacent, so a removal that let earlier deletions shift the later indices
    // would leave the wrong item.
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
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport. A single
    // click comes before the double click, as with a real mouse.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->Criteria().EditedIndex(), 1);
    // Editing is ended first, so the removal below is checked on a list with no criterion loaded.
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
        // The previous pass left three items behind; clearing them makes the row numbers of this
        // pass start from 0.
        list->clear();
        Add(0, "a", "A");
        Add(0, "b\nsecond line", "B");
        Add(3, "", "top");
        Select({c.row});
        // Select does not move the current item, so it is set here to match the selected row
        // before any key is sent.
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
        // The kind box lists its entries in the order of CriterionKind, so index and enum value
        // must stay equal.
        EXPECT_EQ(kind->currentIndex(), static_cast<int>(loaded.kind));
        if (loaded.kind == CriterionKind::Replace) {
            // The edits hold line feeds, so their text is converted before it is compared with the
            // stored bytes. Row 1, with its two lines, exercises this. A Replace fills both edits,
            // an addition the second one alone.
            EXPECT_EQ(FromQtLines(thisEdit->toPlainText()), loaded.text);
            EXPECT_EQ(FromQtLines(withEdit->toPlainText()), loaded.replacement);
        } else {
            EXPECT_EQ(FromQtLines(withEdit->toPlainText()), loaded.text);
        }
        // Changing the kind as well shows that the write-back replaces the whole criterion, even
        // where a Replace becomes an addition.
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
    // The criterion is put in directly because a typed break would arrive as CR LF. Converting the
    // untouched first text back from the edit would then turn its bare line feed into CR LF.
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
    // Each text equals its original row number, so this proves that "1" and "3" returned to their
    // own places and were not appended.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog->Criteria().CriterionStorage(i), std::to_string(i));
    EXPECT_THAT(Selected(), ElementsAre(1, 3));
    // A removal can be brought back once; after that there is nothing to restore until the next
    // removal.
    EXPECT_FALSE(dialog->Criteria().CanRestore());

    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    dialog->OnCommand(ID_RESTORE_CRITERIA);
    EXPECT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(dialog->Criteria().CriterionStorage(3), "3");
}

}  // namespace
}  // namespace qf::test
