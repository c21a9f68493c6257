#pragma once
// The selected-file list: one item per file to edit, in gathering order. An item shows
// the path as text and carries the path's exact bytes, so a name that is not valid in
// the locale's character set is still edited as it is on disk.

#include <QListWidget>

#include <string>
#include <vector>

namespace qf {

class CFileList {
public:
    explicit CFileList(QListWidget* list) : m_list(list) {}

    int Count() const { return m_list->count(); }
    // The path of item 'index'; "" for an index outside the list.
    std::string PathAt(int index) const;
    // Every path, in list order.
    std::vector<std::string> Paths() const;
    // Inserts at 'index', or at the end when the list holds fewer items.
    void Insert(int index, const std::string& path);

    void SelectAllFiles();
    // Deletes every selected item; the caller then shows the count.
    void RemoveSelectedFiles();
    void RemoveAllFiles();
    // Opens the first selected file with its associated program.
    void OpenSelectedFile();
    bool HasSelection() const;

private:
    QListWidget* m_list;
};

// "1 file selected for editing", "%d files selected for editing".
std::string FileCountText(int files);

}  // namespace qf
