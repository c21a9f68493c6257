#pragma once
// The criteria editor: the kind combo, the "this" and "with" edits, and the command
// list, which is the only store of criteria. Each item shows the criterion's
// description, keeps its storage text in a hidden second column, and carries its kind
// code as item data and image.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRect>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "engine/criterion.h"

namespace qf {

class CCriteriaEditor {
public:
    // Takes the controls of a built dialog; records the two edits' rectangles.
    explicit CCriteriaEditor(QWidget* dialog);

    // Validates the edits' texts for the selected kind and appends a criterion; shows
    // the error text, owned by the dialog, when a required text is empty.
    void AddCriterion();
    // Shows both edits for Replace; for the adding kinds hides "this" and the "with"
    // label and widens "with" over the room of both.
    void UpdateCriterionLayout(int kindIndex);
    void RemoveSelectedCriteria();
    void SelectAllCriteria();
    void RemoveAllCriteria();
    void MoveCriterionUp();
    void MoveCriterionDown();
    // Puts 'criteria' in place of every item, in order; nothing is selected after.
    void ReplaceCriteria(const std::vector<EditCriterion>& criteria);

    int CriterionCount() const;
    // An item's kind code and storage text; for an index outside the list the kind
    // code is kCriterionKindCount (no kind) and the storage text is empty.
    unsigned CriterionData(int index) const;
    std::string CriterionStorage(int index) const;
    EditCriterion ReadCriterion(int index) const;
    int SelectedCount() const;

private:
    QTreeWidgetItem* MakeItem(unsigned kind, const QString& description,
                              const std::string& storage) const;
    QTreeWidgetItem* MakeItem(const EditCriterion& criterion) const;
    void MoveFirstSelected(int step);

    QWidget* m_dialog;
    QComboBox* m_kind;
    QPlainTextEdit* m_this;
    QPlainTextEdit* m_with;
    QLabel* m_withLabel;
    QTreeWidget* m_list;
    QRect m_rectThis;  // R1
    QRect m_rectWith;  // R2
};

}  // namespace qf
