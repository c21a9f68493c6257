#pragma once
// The selected-file list: one row per file to edit, in gathering order. A row shows
// the path decoded for display; the list keeps the path's exact bytes, so a name that
// is not valid in the locale's character set is still edited as it is on disk.

#include <QListView>

#include <string>
#include <utility>
#include <vector>

#include "ui/file_list_model.h"

namespace qf {

class CFileList {
public:
    // Gives 'list' its model of paths (owned by the list); null leaves it detached.
    explicit CFileList(QListView* list);

    int Count() const { return m_model ? m_model->rowCount() : 0; }
    // The path of row 'index'; "" for an index outside the list.
    std::string PathAt(int index) const;
    // Every path, in list order.
    const std::vector<std::string>& Paths() const;
    // Inserts at 'index', or at the end when the list holds fewer items.
    void Insert(int index, const std::string& path);
    // Inserts (index, path) pairs in their order, each as Insert would.
    void InsertBatch(const std::vector<std::pair<int, std::string>>& items);

    // Selects every row in one step.
    void SelectAllFiles();
    // Deletes every selected row; the caller then shows the count.
    void RemoveSelectedFiles();
    void RemoveAllFiles();
    // Opens the first selected file with its associated program; says why when it
    // cannot.
    void OpenSelectedFile();
    bool HasSelection() const;
    // The lowest selected row, or -1.
    int FirstSelected() const;

private:
    QListView* m_list = nullptr;
    CFileListModel* m_model = nullptr;
};

// "1 file selected for editing", "%d files selected for editing".
std::string FileCountText(int files);

}  // namespace qf
