/*
 * Answers questions about a path: what stands there, whether it opens, its size, its content and
 * the room left on its disk. The functions share no state and look afresh on each call, so an
 * answer can be out of date by the time it is used.
 */
#include "platform/path_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor_io.h"

namespace qf {

bool LookAtPath(const std::string& path, CPathInfo& info, int& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    info.bFolder = S_ISDIR(st.st_mode);
    info.bRegular = S_ISREG(st.st_mode);
    // One bit among owner, group and others is enough, so these flags describe the mode, not what
    // this process may do.
    info.bAnyRead = (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) != 0;
    info.bAnyWrite = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    info.bAnyEnter = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.node = static_cast<std::uint64_t>(st.st_ino);
    info.size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool IsFolderPath(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int TryListFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return errno;
    closedir(dir);
    return 0;
}

int TryOpenForWriting(const std::string& path, bool& locked) {
    locked = false;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    // Only a probe: a lock won here is dropped by the close below. Just a lock held elsewhere sets
    // 'locked', not other flock errors.
    locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return 0;
}

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
    struct stat st;
    // With lstat a link is turned down even when it leads to a regular file.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool IsLinkPath(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::uint64_t FreeBytes(const std::string& folder) {
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) return 0;
    // f_bavail leaves out blocks reserved for privileged users. A result of 0 can also mean that
    // the query failed.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool ReadWholeFile(const std::string& path, CByteBuffer& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = ReadAllFromDescriptor(fd, bytes);
    // Keeps the errno of the read, which the close could overwrite.
    const int error = errno;
    close(fd);
    errno = error;
    return read;
}

}  // namespace qf
