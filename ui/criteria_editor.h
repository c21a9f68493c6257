#pragma once
// The criteria editor: the kind combo, the "this" and "with" edits, the match options
// of a Replace, and the command list, which is the only store of criteria. Each item
// shows the criterion's description, keeps its storage text in a hidden second column,
// and carries its kind code and options as item data (CriterionItemData) and its kind
// as image.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/criterion.h"

namespace qf {

class CCriteriaEditor {
public:
    // Takes the controls of a built dialog; records the two edits' rectangles.
    explicit CCriteriaEditor(QWidget* dialog);

    // Validates the edits' texts and options for the selected kind and appends a
    // criterion, or, while a criterion is edited, writes it back in its place; shows
    // the error text, owned by the dialog, when a required text is empty or a pattern
    // cannot be used (the texts stay for correction).
    void AddCriterion();
    // Loads the current criterion (else the first selected one) into the kind box and
    // the edits, and turns "A&dd" into "U&pdate"; false when no criterion is selected.
    bool EditSelectedCriterion();
    // "U&pdate" back to "A&dd"; the edits keep their texts.
    void StopEditing();
    bool IsEditing() const { return m_pEditing != nullptr; }
    // The row being edited, or -1.
    int EditedIndex() const;
    // Shows both edits for Replace; for the adding kinds hides "this" and the "with"
    // label and widens "with" over the room of both, and turns off the match options'
    // boxes, which only a Replace has.
    void UpdateCriterionLayout(int kindIndex);
    // Both removals keep what they took, until the next removal, so that it can be
    // put back.
    void RemoveSelectedCriteria();
    void SelectAllCriteria();
    void RemoveAllCriteria();
    // Puts the criteria of the last removal back at their rows, selected; false when
    // there is nothing to put back.
    bool RestoreRemovedCriteria();
    bool CanRestore() const { return !m_removed.empty(); }
    // The list as it is now counts as saved (after a criteria list file was written or
    // opened); ChangedSinceSaved tells whether it differs from that in any item.
    void MarkSaved();
    bool ChangedSinceSaved() const;
    // Whether either edit holds text.
    bool HasTypedText() const;
    // The edits' rooms as the template has them, moved down by 'dy' pixels, and widened
    // by 'dx' pixels shared between them; the list's column follows its width.
    void Stretch(int dx, int dy);
    void MoveCriterionUp();
    void MoveCriterionDown();
    // Puts 'criteria' in place of every item, in order; nothing is selected after.
    void ReplaceCriteria(const std::vector<EditCriterion>& criteria);

    int CriterionCount() const;
    // An item's data (kind code and options) and storage text; for an index outside
    // the list the data is kCriterionKindCount (no kind) and the storage text is empty.
    unsigned CriterionData(int index) const;
    std::string CriterionStorage(int index) const;
    EditCriterion ReadCriterion(int index) const;
    int SelectedCount() const;

private:
    QTreeWidgetItem* MakeItem(const EditCriterion& criterion) const;
    void MoveFirstSelected(int step);
    std::vector<std::pair<unsigned, std::string>> Items() const;
    // Sets the texts, picture and data of 'item' for 'criterion'.
    void FillItem(QTreeWidgetItem* item, const EditCriterion& criterion) const;
    CMatchOptions CheckedOptions() const;

    QWidget* m_dialog;
    QComboBox* m_kind;
    QPlainTextEdit* m_this;
    QPlainTextEdit* m_with;
    QLabel* m_withLabel;
    QCheckBox* m_regex;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QRect m_rectThis;  // R1
    QRect m_rectWith;  // R2
    QRect m_baseThis;  // R1 and R2 at the template's size
    QRect m_baseWith;
    // The item loaded into the edits, and the texts as loaded: an edit left as it was
    // keeps the criterion's exact bytes (a bare LF stays a bare LF).
    QTreeWidgetItem* m_pEditing = nullptr;
    QString m_strLoadedThis, m_strLoadedWith;
    EditCriterion m_loaded;
    // The last removal: each taken item with the row it had, in row order.
    std::vector<std::pair<int, std::unique_ptr<QTreeWidgetItem>>> m_removed;
    std::vector<std::pair<unsigned, std::string>> m_saved;
};

}  // namespace qf
