#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/paths.h"

namespace qf {
namespace {

// An entry as getdents64 gives it.
struct CRawEntry {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool IsFolder(int dirFd, unsigned char type, const char* name) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The folder's entries are read straight from the system into a buffer on the stack
// (a visitor may list another folder meanwhile): opendir would look at the folder once
// more (fstat) and allocate per folder. The type of each entry comes with its name, so
// no entry is looked at but a link or one of unknown type.
constexpr std::size_t kEntryBufferSize = 32 * 1024;

// Lists the open folder 'fd' whose absolute path is 'absolute'; the caller closes it.
bool ListOpenFolder(int fd, std::string_view absolute, std::string_view pattern,
                    NameMatcher matches, const EntryVisitor& visit) {
    alignas(8) char buffer[kEntryBufferSize];
    CDirEntry item;
    item.folder = absolute;
    item.nFolderFd = fd;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) {
            // A folder that fails part way lists what it gave, as readdir would.
            return true;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const CRawEntry*>(buffer + at);
            const char* name = buffer + at + offsetof(CRawEntry, name);
            at += entry->reclen;
            item.name = name;
            if (!matches(item.name, pattern)) continue;
            item.bFolder = IsFolder(fd, entry->type, name);
            if (!visit(item)) return false;
        }
    }
}

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

bool ListDirectory(std::string_view folder, std::string_view pattern, NameMatcher matches,
                   const EntryVisitor& visit) {
    const std::string absolute = ListedFolder(folder, pattern);
    const int fd = open(absolute.c_str(), kFolderOpenFlags);
    if (fd < 0) return false;
    const bool completed = ListOpenFolder(fd, absolute, pattern, matches, visit);
    close(fd);
    return completed;
}

COpenFolder& COpenFolder::operator=(COpenFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void COpenFolder::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool ListFolderIn(std::string_view folder, const COpenFolder& parent, std::string_view name,
                  std::string_view pattern, NameMatcher matches, const EntryVisitor& visit,
                  COpenFolder* keep) {
    int fd = -1;
    // A folder whose path is too long to be named is not listed through its parent
    // either: none of its files could be opened by their paths.
    if (parent.IsOpen() && name.size() <= NAME_MAX && folder.size() < PATH_MAX) {
        char terminated[NAME_MAX + 1];
        std::memcpy(terminated, name.data(), name.size());
        terminated[name.size()] = 0;
        fd = openat(parent.m_fd, terminated, kFolderOpenFlags);
    } else {
        fd = open(std::string(folder).c_str(), kFolderOpenFlags);
    }
    if (fd < 0) return false;
    const bool completed = ListOpenFolder(fd, folder, pattern, matches, visit);
    if (keep) {
        keep->Close();
        keep->m_fd = fd;
    } else {
        close(fd);
    }
    return completed;
}

bool CDirEntry::Identity(std::uint64_t& device, std::uint64_t& inode) const {
    struct stat st;
    // The listing's names end in a NUL in its buffer, so they need no copy.
    if (fstatat(nFolderFd, name.data(), &st, 0) != 0) return false;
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
