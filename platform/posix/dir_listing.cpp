#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace

bool ListDirectory(std::string_view folder, std::string_view pattern, NameMatcher matches,
                   const EntryVisitor& visit) {
    const std::string absolute = ListedFolder(folder, pattern);

    const int fd = open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[kEntryBufferSize];
    bool completed = true;
    CDirEntry item;
    item.folder = absolute;
    item.nFolderFd = fd;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) {
            // A folder that fails part way lists what it gave, as readdir would.
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const CRawEntry*>(buffer + at);
            const char* name = buffer + at + offsetof(CRawEntry, name);
            at += entry->reclen;
            item.name = name;
            if (!matches(item.name, pattern)) continue;
            item.bFolder = IsFolder(fd, entry->type, name);
            if (!visit(item)) {
                completed = false;
                break;
            }
        }
        if (!completed) break;
    }
    close(fd);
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
