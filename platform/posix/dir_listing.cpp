#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/paths.h"

namespace qf {
namespace {

bool IsFolder(DIR* dir, const struct dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool ListDirectory(std::string_view folder, std::string_view pattern, NameMatcher matches,
                   const EntryVisitor& visit) {
    const std::string absolute = ListedFolder(folder, pattern);

    DIR* dir = opendir(absolute.c_str());
    if (!dir) return false;
    bool completed = true;
    CDirEntry item;
    item.folder = absolute;
    item.nFolderFd = dirfd(dir);
    while (const struct dirent* entry = readdir(dir)) {
        item.name = entry->d_name;
        if (!matches(item.name, pattern)) continue;
        item.bFolder = IsFolder(dir, entry);
        if (!visit(item)) {
            completed = false;
            break;
        }
    }
    closedir(dir);
    return completed;
}

bool CDirEntry::Identity(std::uint64_t& device, std::uint64_t& inode) const {
    struct stat st;
    const std::string terminated(name);
    if (fstatat(nFolderFd, terminated.c_str(), &st, 0) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

}  // namespace qf
