#include "platform/dir_listing.h"

#include "platform/paths.h"
#include "platform/win32/wide_path.h"

namespace qf {
namespace {

// Volume serial number and file index of what 'path' names, links followed.
bool IdentityAt(const std::wstring& path, bool mustBeFolder, std::uint64_t& device, std::uint64_t& inode) {
    CHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.Valid() || !GetFileInformationByHandle(file.get(), &info)) return false;
    if (mustBeFolder && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    device = info.dwVolumeSerialNumber;
    inode = FileIndex(info);
    return true;
}

}  // namespace

bool ListDirectory(std::string_view folder, std::string_view pattern, NameMatcher matches,
                   const EntryVisitor& visit) {
    const std::string absolute = ListedFolder(folder, pattern);

    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW((LongPath(absolute) + L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool completed = true;
    CDirEntry item;
    item.folder = absolute;
    do {
        const std::string name = Narrow(found.cFileName);
        item.name = name;
        if (!matches(item.name, pattern)) continue;
        // A junction or a symbolic link to a folder carries the folder attribute too: it
        // is walked as a folder, and the identity check ends any loop it makes.
        item.bFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!visit(item)) {
            completed = false;
            break;
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return completed;
}

// Windows opens a folder's listing by path: no folder is ever kept open.
COpenFolder& COpenFolder::operator=(COpenFolder&& other) noexcept {
    m_fd = other.m_fd;
    other.m_fd = -1;
    return *this;
}

void COpenFolder::Close() { m_fd = -1; }

bool ListFolderIn(std::string_view folder, const COpenFolder&, std::string_view,
                  std::string_view pattern, NameMatcher matches, const EntryVisitor& visit,
                  COpenFolder*) {
    return ListDirectory(folder, pattern, matches, visit);
}

bool CDirEntry::Identity(std::uint64_t& device, std::uint64_t& inode) const {
    return IdentityAt(LongPath(FullPath()), false, device, inode);
}

bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
    return IdentityAt(LongPath(path), true, device, inode);
}

}  // namespace qf
