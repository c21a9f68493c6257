/*
 * Holds the paths behind the file list and tells attached views about every change. Each edit of
 * the vector sits between a begin and an end call, which Qt needs to keep selections and row
 * numbers in step with the data. Single inserts go through the batch code, and removal chooses
 * between closing gaps and rebuilding by the number of ranges.
 */
#include "ui/file_list_model.h"

#include <algorithm>

#include "ui/kind_images.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {
// Above this many separate ranges a removal rebuilds the list in one pass instead of
// closing each gap on its own.
constexpr std::size_t kMaxRangesRemovedOneByOne = 8;
}  // namespace

int CFileListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_paths.size());
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_paths.size())) return {};
    const std::string& path = m_paths[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return ToQt(path);
        case Qt::DecorationRole:
            return KindImages()[kDocumentImage];
        default:
            return {};
    }
}

void CFileListModel::Insert(int index, const std::string& path) { InsertBatch({{index, path}}); }

// With two paths held, the pairs (5, a), (6, b), (0, c) make two blocks: a and b go to rows 2 and
// 3, since 5 is past the end, then c goes to row 0.
void CFileListModel::InsertBatch(const std::vector<std::pair<int, std::string>>& items) {
    std::size_t next = 0;
    while (next < items.size()) {
        const int count = static_cast<int>(m_paths.size());
        const int first = std::clamp(items[next].first, 0, count);
        std::size_t end = next + 1;
        while (end < items.size() && items[end].first == items[end - 1].first + 1) ++end;
        // Qt wants the last new row, not one past it: three paths from row 2 announce 2 to 4.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(end - next) - 1);
        std::vector<std::string> block;
        block.reserve(end - next);
        for (std::size_t k = next; k < end; ++k) block.push_back(items[k].second);
        m_paths.insert(m_paths.begin() + first, std::make_move_iterator(block.begin()),
                       std::make_move_iterator(block.end()));
        endInsertRows();
        next = end;
    }
}

void CFileListModel::RemoveRanges(std::vector<std::pair<int, int>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    if (ranges.empty()) return;
    if (ranges.size() <= kMaxRangesRemovedOneByOne) {
        // From the last range to the first, so that earlier rows keep their numbers.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            beginRemoveRows(QModelIndex(), it->first, it->second);
            m_paths.erase(m_paths.begin() + it->first, m_paths.begin() + it->second + 1);
            endRemoveRows();
        }
        return;
    }
    // A reset makes views drop their selection and read the rows afresh, so no single removals are
    // announced.
    beginResetModel();
    std::vector<std::string> kept;
    kept.reserve(m_paths.size());
    std::size_t range = 0;
    for (std::size_t row = 0; row < m_paths.size(); ++row) {
        while (range < ranges.size() && static_cast<std::size_t>(ranges[range].second) < row) ++range;
        const bool removed = range < ranges.size() && static_cast<std::size_t>(ranges[range].first) <= row;
        if (!removed) kept.push_back(std::move(m_paths[row]));
    }
    m_paths = std::move(kept);
    endResetModel();
}

void CFileListModel::Clear() {
    beginResetModel();
    // clear() would keep the vector's capacity; the swap frees it.
    std::vector<std::string>().swap(m_paths);
    endResetModel();
}

}  // namespace qf
