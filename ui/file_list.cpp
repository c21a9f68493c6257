/*
 * Drives a list view and the model of paths behind it: edits go to the model, selection questions
 * to the view's selection model. Row numbers mean the same in both, so a selected row indexes its
 * path directly. Built with null, the object still answers Count, PathAt and Paths as an empty
 * list, but its other methods need a view.
 */
#include "ui/file_list.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <climits>

#include "platform/memory_trim.h"
#include "ui/shell_open.h"

namespace qf {

std::string FileCountText(int files) {
    return files == 1 ? "1 file selected for editing"
                      : std::to_string(files) + " files selected for editing";
}

CFileList::CFileList(QListView* list) : m_list(list) {
    if (!m_list) return;
    m_model = new CFileListModel(m_list);
    m_list->setModel(m_model);
}

std::string CFileList::PathAt(int index) const {
    if (index < 0 || index >= Count()) return {};
    return m_model->Paths()[static_cast<std::size_t>(index)];
}

const std::vector<std::string>& CFileList::Paths() const {
    // Outlives the call, so the reference returned for a detached list stays valid.
    static const std::vector<std::string> none;
    return m_model ? m_model->Paths() : none;
}

void CFileList::Insert(int index, const std::string& path) { m_model->Insert(index, path); }

void CFileList::InsertBatch(const std::vector<std::pair<int, std::string>>& items) {
    m_model->InsertBatch(items);
}

void CFileList::SelectAllFiles() { m_list->selectAll(); }

void CFileList::RemoveSelectedFiles() {
    std::vector<std::pair<int, int>> ranges;
    // The ranges are copied out first because removing rows changes the selection being walked.
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    m_model->RemoveRanges(std::move(ranges));
}

void CFileList::RemoveAllFiles() {
    m_model->Clear();
    // A list of a million paths leaves its pages free in the heap: back to the system.
    GiveBackFreeMemory();
}

void CFileList::OpenSelectedFile() {
    const int first = FirstSelected();
    if (first >= 0) OpenDocumentOrSay(m_list->window(), PathAt(first));
}

bool CFileList::HasSelection() const { return m_list->selectionModel()->hasSelection(); }

// Ranges come in no promised order, so all are compared: rows 7-9 and 2-3 give 2.
int CFileList::FirstSelected() const {
    int first = INT_MAX;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        first = std::min(first, range.top());
    return first == INT_MAX ? -1 : first;
}

}  // namespace qf
