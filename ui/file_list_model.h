#pragma once
// The selected-file list's items: the gathered paths as raw bytes, one string per
// path, in list order. Only the view decodes them, and only the rows it shows, so a
// list of hundreds of thousands of files costs little more than its paths.

#include <QAbstractListModel>

#include <string>
#include <utility>
#include <vector>

namespace qf {

class CFileListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The path decoded for display, and the document picture.
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<std::string>& Paths() const { return m_paths; }
    // Inserts at 'index', or at the end when the list holds fewer items.
    void Insert(int index, const std::string& path);
    // Inserts (index, path) pairs in their order, each as Insert would; pairs whose
    // indexes follow one another go in as one block.
    void InsertBatch(const std::vector<std::pair<int, std::string>>& items);
    // Removes the rows of the given [first, last] ranges, which must not overlap.
    void RemoveRanges(std::vector<std::pair<int, int>> ranges);
    void Clear();

private:
    std::vector<std::string> m_paths;
};

}  // namespace qf
