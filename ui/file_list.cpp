#include "ui/file_list.h"

#include "ui/kind_images.h"
#include "ui/shell_open.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {
constexpr int kPathBytesRole = Qt::UserRole;

int FirstSelected(const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
    return -1;
}
}  // namespace

std::string FileCountText(int files) {
    return files == 1 ? "1 file selected for editing"
                      : std::to_string(files) + " files selected for editing";
}

std::string CFileList::PathAt(int index) const {
    const QListWidgetItem* item = m_list->item(index);  // null outside the list
    if (!item) return {};
    const QByteArray bytes = item->data(kPathBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> CFileList::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) paths.push_back(PathAt(i));
    return paths;
}

void CFileList::Insert(int index, const std::string& path) {
    auto* item = new QListWidgetItem(KindImages()[kDocumentImage], ToQt(path));
    item->setData(kPathBytesRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    m_list->insertItem(std::min(index, m_list->count()), item);
}

void CFileList::SelectAllFiles() {
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSelected(true);
}

void CFileList::RemoveSelectedFiles() {
    for (QListWidgetItem* item : m_list->selectedItems()) delete item;
}

void CFileList::RemoveAllFiles() { m_list->clear(); }

void CFileList::OpenSelectedFile() {
    const int first = FirstSelected(m_list);
    if (first >= 0) OpenDocument(PathAt(first));
}

bool CFileList::HasSelection() const { return FirstSelected(m_list) >= 0; }

}  // namespace qf
