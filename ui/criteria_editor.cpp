/*
 * Turns the kind box, the two edits and the option boxes into rows of the command list, and turns
 * rows back into criteria. FillItem stores a row's kind, options and exact storage bytes as item
 * data; CriterionData and CriterionStorage read those back, not the shown text, which may be cut.
 * Adding and updating share AddCriterion, and m_pEditing tells which of the two it does. Code that
 * takes out or replaces the edited row must therefore clear or redirect that pointer first.
 */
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
// A row shows at most this many characters of its description, and its tooltip at most
// kMostTipChars: laying out a text of megabytes in a row would hold the window up for
// seconds, and no screen shows more.
constexpr int kMostRowChars = 500;
constexpr int kMostTipChars = 20000;

// The ellipsis comes on top of the limit: with a limit of 500, a text of 600 units becomes 501.
QString Shortened(const QString& text, int most) {
    if (text.size() <= most) return text;
    return text.left(most) + QChar(0x2026);
}

// A criterion's text as an edit shows it: its CR LF line breaks as line breaks.
QString EditText(const std::string& text) {
    // Only CR LF pairs change, so a CR LF and a bare LF look alike in the edit. That loss is why
    // AddCriterion compares the edit with the text as loaded.
    QString shown = ToQt(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

constexpr const char* kRegexTip =
    "The text to replace is a pattern, matched in time linear in the file:\n"
    ".  any character but a line break       [abc] [^a-z]  classes\n"
    "\\d \\w \\s  digit, word, space (ASCII)     \\pL \\p{Greek}  Unicode classes\n"
    "* + ? {n,m}  repeats (*? +? lazy)        a|b  either\n"
    "(...)  group   (?P<name>...)  named group   (?:...)  no group\n"
    "^ $  start and end of every line          \\n  a line break, LF or CR LF\n"
    "\\b  word edge (ASCII)   \\C  any byte   (?i) (?s)  flags\n"
    "No backreferences and no lookaround.\n"
    "In the replacement: $1 or ${1} a group, ${name} a named group, $0 the whole match, $$ a $.";
constexpr const char* kMatchCaseTip =
    "Letters match only in the case typed. Off: in any case (Unicode case folding, one\n"
    "letter to one: \u03A3, \u03C3 and \u03C2 alike, \u00DF is not SS).";
constexpr const char* kWholeWordTip =
    "A match counts only where the characters on both sides are not letters, marks,\n"
    "digits or _ (in Unicode: a whole-word \"caf\" is not found in \"caf\u00E9\").";

}  // namespace

// The edits' rectangles are read in the initializer list, so the dialog's controls must already
// stand at their template places.
CCriteriaEditor::CCriteriaEditor(QWidget* dialog)
    : m_dialog(dialog),
      m_kind(Control<QComboBox>(dialog, IDC_KIND)),
      m_this(Control<QPlainTextEdit>(dialog, IDC_THIS)),
      m_with(Control<QPlainTextEdit>(dialog, IDC_WITH)),
      m_withLabel(Control<QLabel>(dialog, IDC_WITH_LABEL)),
      m_regex(Control<QCheckBox>(dialog, IDC_REGEX)),
      m_matchCase(Control<QCheckBox>(dialog, IDC_MATCH_CASE)),
      m_wholeWord(Control<QCheckBox>(dialog, IDC_WHOLE_WORD)),
      m_list(Control<QTreeWidget>(dialog, IDC_COMMAND_LIST)),
      m_add(Control<QPushButton>(dialog, IDC_ADD_CRITERION)),
      m_rectThis(m_this->geometry()),
      m_rectWith(m_with->geometry()) {
    // The index of an entry is later compared with and set from CriterionKind values, so
    // kKindNames must keep the order of that enumeration.
    for (const std::string_view name : kKindNames) m_kind->addItem(ToQt(name));
    m_regex->setToolTip(QString::fromUtf8(kRegexTip));
    m_matchCase->setToolTip(QString::fromUtf8(kMatchCaseTip));
    m_wholeWord->setToolTip(QString::fromUtf8(kWholeWordTip));
    m_matchCase->setChecked(true);
    // As wide as its longest entry, so that no kind shows cut. The "this" label moves
    // right by as much as that takes, and the "this" edit starts after it (its right
    // edge stays).
    m_kind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The size hint depends on the style and font, which a widget that was not shown yet may not
    // have taken on.
    m_kind->ensurePolished();
    const QRect kind = m_kind->geometry();
    m_kind->setGeometry(kind.adjusted(0, 0, std::max(0, m_kind->sizeHint().width() - kind.width()), 0));
    if (auto* thisLabel = Control<QLabel>(dialog, IDC_THIS_LABEL)) {
        // QRect::right() is the last pixel inside. A box at x 10, 100 wide, ends at 109, so a
        // label at 105 overlaps by 7 and moves to 112, leaving two free pixels.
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
    // Taken after the shift above, because Stretch starts from these; the template's own values
    // would put the edit back under the label at the next resize.
    m_baseThis = m_rectThis;
    m_baseWith = m_rectWith;
}

// Serves new rows and the edited row alike; filling a row in place keeps its position and
// selection.
void CCriteriaEditor::FillItem(QTreeWidgetItem* item, const EditCriterion& criterion) const {
    const unsigned data = CriterionItemData(criterion);
    const unsigned kind = KindCode(data);
    const QString description = ToQt(DescribeCriterion(criterion));
    const std::string storage = StorageText(criterion);
    item->setText(0, Shortened(description, kMostRowChars));
    item->setToolTip(0, Shortened(description, kMostTipChars));
    // A kind code beyond the pictures gets an empty icon instead of an index out of range.
    item->setIcon(0, kind < KindImages().size() ? KindImages()[kind] : QIcon());
    item->setData(0, kKindRole, data);
    item->setText(kStorageColumn, ToQt(storage));
    // A QString cannot carry every byte sequence unchanged, so the bytes are kept beside the text.
    // The explicit size keeps a zero byte from ending them.
    item->setData(kStorageColumn, kStorageBytesRole,
                  QByteArray(storage.data(), static_cast<qsizetype>(storage.size())));
}

QTreeWidgetItem* CCriteriaEditor::MakeItem(const EditCriterion& criterion) const {
    auto* item = new QTreeWidgetItem;
    FillItem(item, criterion);
    return item;
}

CMatchOptions CCriteriaEditor::CheckedOptions() const {
    return {m_regex->isChecked(), m_matchCase->isChecked(), m_wholeWord->isChecked()};
}

void CCriteriaEditor::AddCriterion() {
    const QString thisShown = m_this->toPlainText(), withShown = m_with->toPlainText();
    std::string thisText = FromQtLines(thisShown), withText = FromQtLines(withShown);
    if (m_pEditing) {
        // A text left as it was loaded keeps its bytes.
        const bool replace = m_loaded.kind == CriterionKind::Replace;
        // The comparison uses the edit's own form, before FromQtLines. A loaded "a", bare LF, "b"
        // that nobody touched is taken from m_loaded, so its line break is not rewritten.
        if (replace && thisShown == m_strLoadedThis) thisText = m_loaded.text;
        // A criterion that is not a Replace has one text, which was loaded into the "with" edit,
        // so it comes back from m_loaded.text.
        if (withShown == m_strLoadedWith) withText = replace ? m_loaded.replacement : m_loaded.text;
    }
    const CriterionInput input =
        CriterionFromEdits(m_kind->currentIndex(), thisText, withText, CheckedOptions());
    // Leaves before StopEditing, so a rejected update still belongs to its row and can be
    // corrected and sent again.
    if (input.outcome == CriterionInput::Outcome::Reject) {
        ShowErrorMessage(m_dialog, ToQt(input.error));
        return;
    }
    // An outcome that is neither Reject nor Add writes no row, yet still ends the editing and
    // empties the edits below.
    if (input.outcome == CriterionInput::Outcome::Add) {
        if (m_pEditing) {
            FillItem(m_pEditing, input.criterion);
        } else {
            m_list->addTopLevelItem(MakeItem(input.criterion));
        }
    }
    StopEditing();
    m_kind->setFocus();
    m_with->clear();
    m_this->clear();
}

bool CCriteriaEditor::EditSelectedCriterion() {
    QTreeWidgetItem* item = m_list->currentItem();
    // The current row need not be selected, for instance after MoveFirstSelected moved another
    // row; then the first entry of the selection stands in.
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.front();
    }
    if (!item) return false;
    m_loaded = ReadCriterion(m_list->indexOfTopLevelItem(item));
    const bool replace = m_loaded.kind == CriterionKind::Replace;
    m_strLoadedThis = replace ? EditText(m_loaded.text) : QString();
    m_strLoadedWith = EditText(replace ? m_loaded.replacement : m_loaded.text);
    m_kind->setCurrentIndex(static_cast<int>(m_loaded.kind));
    // The other kinds carry no options, so the boxes keep their checks for the next Replace.
    if (replace) {
        m_regex->setChecked(m_loaded.options.bRegex);
        m_matchCase->setChecked(m_loaded.options.bMatchCase);
        m_wholeWord->setChecked(m_loaded.options.bWholeWord);
    }
    // setCurrentIndex does not emit activated, the signal that normally changes the layout, so the
    // layout is set by hand.
    UpdateCriterionLayout(m_kind->currentIndex());
    m_this->setPlainText(m_strLoadedThis);
    m_with->setPlainText(m_strLoadedWith);
    m_pEditing = item;
    m_add->setText(QStringLiteral("U&pdate"));
    (replace ? m_this : m_with)->setFocus();
    return true;
}

void CCriteriaEditor::StopEditing() {
    m_pEditing = nullptr;
    m_add->setText(QStringLiteral("A&dd"));
}

int CCriteriaEditor::EditedIndex() const {
    return m_pEditing ? m_list->indexOfTopLevelItem(m_pEditing) : -1;
}

bool CCriteriaEditor::HasTypedText() const {
    return !m_this->toPlainText().isEmpty() || !m_with->toPlainText().isEmpty();
}

// With dx 101, "this" widens by 50, "with" moves right by 50 and widens by 51, so its right edge
// moves by the full 101. Starting from the base rectangles each time keeps rounding and earlier
// resizes from adding up.
void CCriteriaEditor::Stretch(int dx, int dy) {
    const int thisGrows = dx / 2;
    m_rectThis = m_baseThis.translated(0, dy).adjusted(0, 0, thisGrows, 0);
    m_rectWith = m_baseWith.translated(thisGrows, dy).adjusted(0, 0, dx - thisGrows, 0);
    m_this->setGeometry(m_rectThis);
    UpdateCriterionLayout(m_kind->currentIndex());
    m_list->setColumnWidth(0, m_list->contentsRect().width());
}

void CCriteriaEditor::UpdateCriterionLayout(int kindIndex) {
    const bool replace = kindIndex == static_cast<int>(CriterionKind::Replace);
    for (QCheckBox* box : {m_regex, m_matchCase, m_wholeWord}) box->setEnabled(replace);
    if (replace) {
        m_this->show();
        m_withLabel->show();
        m_with->setGeometry(m_rectWith);
    } else {
        m_this->hide();
        m_withLabel->hide();
        // Spans from the left edge of the hidden "this" to the right edge of "with". The corner
        // form of QRect takes both corners as inside the rectangle, matching what left() and
        // right() return.
        m_with->setGeometry(QRect(QPoint(m_rectThis.left(), m_rectWith.top()),
                                  QPoint(m_rectWith.right(), m_rectWith.bottom())));
    }
    m_with->show();
}

void CCriteriaEditor::RemoveSelectedCriteria() {
    std::vector<std::pair<int, std::unique_ptr<QTreeWidgetItem>>> removed;
    // Goes from the last row up, so that a removal does not shift rows still to be visited and
    // each recorded i is the row in the full list.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        if (!m_list->topLevelItem(i)->isSelected()) continue;
        // The taken item lives on in m_removed; without this an update would be written into a row
        // that is no longer listed.
        if (m_list->topLevelItem(i) == m_pEditing) StopEditing();
        removed.emplace_back(i, m_list->takeTopLevelItem(i));
    }
    // With nothing selected the former removal stays restorable.
    if (removed.empty()) return;
    // Restoring needs ascending rows. If rows 1 and 3 were taken, putting 1 back first makes 3 the
    // right place again for the other.
    std::reverse(removed.begin(), removed.end());
    // The assignment deletes the items of the former removal for good.
    m_removed = std::move(removed);
}

bool CCriteriaEditor::RestoreRemovedCriteria() {
    if (m_removed.empty()) return false;
    m_list->clearSelection();
    for (auto& [row, item] : m_removed) {
        // The list takes ownership on insertion, so the unique_ptr must let go of the item.
        QTreeWidgetItem* back = item.release();
        // The list may have become shorter since the removal; a row past its end is put last.
        m_list->insertTopLevelItem(std::min(row, m_list->topLevelItemCount()), back);
        back->setSelected(true);
    }
    m_removed.clear();
    return true;
}

void CCriteriaEditor::MarkSaved() { m_saved = Items(); }

bool CCriteriaEditor::ChangedSinceSaved() const { return Items() != m_saved; }

// The pairs are compared in list order, so moving a row counts as a change, and moving it back
// makes the list equal to the saved one again.
std::vector<std::pair<unsigned, std::string>> CCriteriaEditor::Items() const {
    std::vector<std::pair<unsigned, std::string>> items;
    for (int i = 0; i < CriterionCount(); ++i) items.emplace_back(CriterionData(i), CriterionStorage(i));
    return items;
}

void CCriteriaEditor::SelectAllCriteria() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) m_list->topLevelItem(i)->setSelected(true);
}

void CCriteriaEditor::RemoveAllCriteria() {
    if (m_list->topLevelItemCount() == 0) return;
    StopEditing();
    // Emptied first because its size serves as the row number below: the first row is taken again
    // and again, so the third one taken finds size 2, the row it had.
    m_removed.clear();
    while (m_list->topLevelItemCount() > 0) {
        const int row = static_cast<int>(m_removed.size());
        m_removed.emplace_back(row, m_list->takeTopLevelItem(0));
    }
}

void CCriteriaEditor::ReplaceCriteria(const std::vector<EditCriterion>& criteria) {
    QList<QTreeWidgetItem*> items;
    for (const EditCriterion& criterion : criteria) items.append(MakeItem(criterion));
    // Comes before clear(), which deletes the item m_pEditing may point to. The replaced rows do
    // not go into m_removed, so they cannot be restored.
    StopEditing();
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
    // The test of first is needed besides the range: with nothing selected and a step of +1,
    // target would be 0 and look valid.
    if (first < 0 || target < 0 || target >= m_list->topLevelItemCount()) return;
    QTreeWidgetItem* item = m_list->topLevelItem(first);
    QTreeWidgetItem* moved = item->clone();
    // Keeps the list's own signals back until return, so that no listener acts while the row is
    // out of the list.
    const QSignalBlocker blocker(m_list);
    QTreeWidgetItem* current = m_list->currentItem();
    const bool keepCurrent = current && current != item;
    // Must follow the clone before the delete, or an edit in progress would point to a deleted
    // item.
    if (item == m_pEditing) m_pEditing = moved;
    delete m_list->takeTopLevelItem(first);
    // The index counts without the taken row: moving row 2 down, old row 3 is now at 2, and
    // inserting at 3 lands just after it.
    m_list->insertTopLevelItem(target, moved);
    // Taking a row out can change the current item. NoUpdate puts it back without touching the
    // selection; if the moved row was the current one, its old item is deleted and cannot be set.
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
    // The qualifier is needed, since inside the class the member of the same name hides the free
    // function.
    return qf::ReadCriterion(CriterionData(index), CriterionStorage(index));
}

int CCriteriaEditor::SelectedCount() const {
    return static_cast<int>(m_list->selectedItems().size());
}

}  // namespace qf
