#include "ui/criteria_editor.h"

#include <QHeaderView>

#include <algorithm>

#include "ui/control_ids.h"
#include "ui/dialog_template.h"
#include "ui/kind_images.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr int kStorageColumn = 1;
constexpr int kKindRole = Qt::UserRole;
constexpr int kStorageBytesRole = Qt::UserRole + 1;  // the storage text's exact bytes

}  // namespace

CCriteriaEditor::CCriteriaEditor(QWidget* dialog)
    : m_dialog(dialog),
      m_kind(Control<QComboBox>(dialog, IDC_KIND)),
      m_this(Control<QPlainTextEdit>(dialog, IDC_THIS)),
      m_with(Control<QPlainTextEdit>(dialog, IDC_WITH)),
      m_withLabel(Control<QLabel>(dialog, IDC_WITH_LABEL)),
      m_list(Control<QTreeWidget>(dialog, IDC_COMMAND_LIST)),
      m_rectThis(m_this->geometry()),
      m_rectWith(m_with->geometry()) {
    for (const std::string_view name : kKindNames) m_kind->addItem(ToQt(name));
    // As wide as its longest entry, so that no kind shows cut. The "this" label moves
    // right by as much as that takes, and the "this" edit starts after it (its right
    // edge stays).
    m_kind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_kind->ensurePolished();
    const QRect kind = m_kind->geometry();
    m_kind->setGeometry(kind.adjusted(0, 0, std::max(0, m_kind->sizeHint().width() - kind.width()), 0));
    if (auto* thisLabel = Control<QLabel>(dialog, IDC_THIS_LABEL)) {
        const int overlap = m_kind->geometry().right() + 3 - thisLabel->x();
        if (overlap > 0) thisLabel->move(thisLabel->x() + overlap, thisLabel->y());
        const int crowded = thisLabel->geometry().right() + 3 - m_rectThis.left();
        if (crowded > 0) {
            m_rectThis.setLeft(m_rectThis.left() + crowded);
            m_this->setGeometry(m_rectThis);
        }
    }
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Criteria"), QStringLiteral("Storage")});
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, m_list->contentsRect().width());
    m_list->setColumnWidth(kStorageColumn, 0);
    m_list->setColumnHidden(kStorageColumn, true);
}

QTreeWidgetItem* CCriteriaEditor::MakeItem(unsigned kind, const QString& description,
                                           const std::string& storage) const {
    auto* item = new QTreeWidgetItem;
    item->setText(0, description);
    if (kind < KindImages().size()) item->setIcon(0, KindImages()[kind]);
    item->setData(0, kKindRole, kind);
    item->setText(kStorageColumn, ToQt(storage));
    item->setData(kStorageColumn, kStorageBytesRole,
                  QByteArray(storage.data(), static_cast<qsizetype>(storage.size())));
    return item;
}

QTreeWidgetItem* CCriteriaEditor::MakeItem(const EditCriterion& criterion) const {
    return MakeItem(static_cast<unsigned>(criterion.kind), ToQt(DescribeCriterion(criterion)),
                    StorageText(criterion));
}

void CCriteriaEditor::AddCriterion() {
    const CriterionInput input = CriterionFromEdits(
        m_kind->currentIndex(), FromQtLines(m_this->toPlainText()), FromQtLines(m_with->toPlainText()));
    if (input.outcome == CriterionInput::Outcome::Reject) {
        ShowErrorMessage(m_dialog, ToQt(input.error));
        return;
    }
    if (input.outcome == CriterionInput::Outcome::Add) m_list->addTopLevelItem(MakeItem(input.criterion));
    m_kind->setFocus();
    m_with->clear();
    m_this->clear();
}

void CCriteriaEditor::UpdateCriterionLayout(int kindIndex) {
    if (kindIndex == static_cast<int>(CriterionKind::Replace)) {
        m_this->show();
        m_withLabel->show();
        m_with->setGeometry(m_rectWith);
    } else {
        m_this->hide();
        m_withLabel->hide();
        m_with->setGeometry(QRect(QPoint(m_rectThis.left(), m_rectWith.top()),
                                  QPoint(m_rectWith.right(), m_rectWith.bottom())));
    }
    m_with->show();
}

void CCriteriaEditor::RemoveSelectedCriteria() {
    for (QTreeWidgetItem* item : m_list->selectedItems()) delete item;
}

void CCriteriaEditor::SelectAllCriteria() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) m_list->topLevelItem(i)->setSelected(true);
}

void CCriteriaEditor::RemoveAllCriteria() { m_list->clear(); }

void CCriteriaEditor::ReplaceCriteria(const std::vector<EditCriterion>& criteria) {
    QList<QTreeWidgetItem*> items;
    for (const EditCriterion& criterion : criteria) items.append(MakeItem(criterion));
    m_list->clear();
    m_list->addTopLevelItems(items);
}

void CCriteriaEditor::MoveCriterionUp() { MoveFirstSelected(-1); }
void CCriteriaEditor::MoveCriterionDown() { MoveFirstSelected(+1); }

// Moves only the first selected item; the others stay where they are, selected. The
// current (focus) item is not moved.
void CCriteriaEditor::MoveFirstSelected(int step) {
    int first = -1;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected()) {
            first = i;
            break;
        }
    }
    const int target = first + step;
    if (first < 0 || target < 0 || target >= m_list->topLevelItemCount()) return;
    QTreeWidgetItem* item = m_list->topLevelItem(first);
    QTreeWidgetItem* moved = MakeItem(item->data(0, kKindRole).toUInt(), item->text(0),
                                      CriterionStorage(first));
    const QSignalBlocker blocker(m_list);
    QTreeWidgetItem* current = m_list->currentItem();
    const bool keepCurrent = current && current != item;
    delete m_list->takeTopLevelItem(first);
    m_list->insertTopLevelItem(target, moved);
    if (keepCurrent) m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    moved->setSelected(true);
}

int CCriteriaEditor::CriterionCount() const { return m_list->topLevelItemCount(); }

unsigned CCriteriaEditor::CriterionData(int index) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(index);  // null outside the list
    return item ? item->data(0, kKindRole).toUInt() : kCriterionKindCount;
}

std::string CCriteriaEditor::CriterionStorage(int index) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(index);
    if (!item) return {};
    const QByteArray bytes = item->data(kStorageColumn, kStorageBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

EditCriterion CCriteriaEditor::ReadCriterion(int index) const {
    return qf::ReadCriterion(CriterionData(index), CriterionStorage(index));
}

int CCriteriaEditor::SelectedCount() const {
    return static_cast<int>(m_list->selectedItems().size());
}

}  // namespace qf
