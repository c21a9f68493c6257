/*
 * Reads hive files whole and puts new ones in place so that no half-written file appears under a
 * final name. Both writers fill a temporary file beside the destination, flush it and only then
 * name it: ReplaceHiveFile by a rename that overwrites, CreateHiveCopy by a move that refuses an
 * existing name. SetHiveAside uses the same refusing move and counts through the aside names. The
 * cause of a failure is kept in errno, so it is saved before cleanup calls can overwrite it.
 */
#include "platform/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/hive_file_steps.h"
#include "platform/paths.h"
#include "platform/registry_types.h"

namespace qf {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewHiveMode = 0600;

long StatusFromErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_WRITE_FAULT;
    }
}

// write may take fewer bytes than asked, so the written prefix is dropped and the rest tried
// again. On false, errno is still that of the failed write.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a replacement lands in: the target of a symbolic link, else the path.
std::string ReplacementTarget(const std::string& path) {
    struct stat st;
    // lstat describes the link itself; stat would follow it and never report a link.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    // A link whose target is missing cannot be resolved; the path returned then makes the rename
    // replace the link itself.
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

// Makes a rename in the folder durable; a failure here loses nothing already renamed.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// Moves 'from' to 'to' unless 'to' exists; errno is EEXIST when it does.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag is unsupported; others, EEXIST among them, are the
    // real outcome and stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that kind of rename: a new link fails on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Until this call the file has both names, so an interruption here leaves an extra name rather
    // than a lost file.
    unlink(from.c_str());
    return true;
}


}  // namespace

HiveFileRead ReadHiveFile(const std::string& path, std::string& text, bool& writable) {
    text.clear();
    writable = false;
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, which the type check below
    // then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? HiveFileRead::Missing : HiveFileRead::Unusable;

    HiveFileRead result = HiveFileRead::Read;
    struct stat st;
    // Checking the open descriptor rather than the path ensures that the file examined is the one
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = HiveFileRead::Unusable;
    } else if (static_cast<std::size_t>(st.st_size) > kMostHiveBytes) {
        result = HiveFileRead::TooLarge;
    } else {
        writable = (st.st_mode & kAnyWrite) != 0;
        char buffer[65536];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                result = HiveFileRead::Unusable;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > kMostHiveBytes) {  // grew while it was read
                result = HiveFileRead::TooLarge;
                break;
            }
        }
    }
    ::close(fd);
    // A read that failed midway leaves a partial text, which must not pass for a hive.
    if (result != HiveFileRead::Read) text.clear();
    return result;
}

long ReplaceHiveFile(const std::string& path, std::string_view text) {
    const std::string target = ReplacementTarget(path);
    struct stat st;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type:
    // 0100644 becomes 0644.
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : kNewHiveMode;

    // A rename cannot cross file systems, hence the target's own folder: "/a/x.reg" gets
    // "/a/.x.reg.XXXXXX", whose X's mkostemp overwrites in place.
    const std::string folder = ParentFolder(target);
    std::string tempName = ".";
    tempName += LastComponent(target);
    tempName += ".XXXXXX";
    std::string temp = JoinPath(folder, tempName);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno);

    // The data is flushed before the rename; otherwise a crash could leave the final name on a
    // file without its contents.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fdatasync(fd) == 0;
    int error = errno;
    // close can report a late write error, which counts only if nothing failed earlier.
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        unlink(temp.c_str());
        return StatusFromErrno(error);
    }
    SyncFolder(folder);
    return ERROR_SUCCESS;
}

std::string SetHiveAside(const std::string& path, int& error) {
    for (int n = 1; n <= kMostAsideNames; ++n) {
        const std::string aside = AsideName(path, n);
        if (MoveWithoutReplacing(path, aside)) return aside;
        // Only a taken name is worth another number; other errors would meet the next name too.
        if (errno != EEXIST) break;
    }
    error = errno;
    return {};
}

bool CreateHiveCopy(const std::string& path, std::string_view text) {
    const std::string folder = ParentFolder(path);
    std::string temp = JoinPath(folder, "." + LastComponent(path) + ".XXXXXX");
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, kNewHiveMode) == 0 && WriteAll(fd, text) && fdatasync(fd) == 0;
    int failure = errno;
    if (::close(fd) != 0 && ok) ok = false, failure = errno;
    if (ok && MoveWithoutReplacing(temp, path)) {
        SyncFolder(folder);
        return true;
    }
    // Here ok still being true means that the move failed, and its errno has not been saved yet.
    if (ok) failure = errno;
    unlink(temp.c_str());
    // KeepDamagedCopy tests errno for EEXIST to decide whether to try the next name, so unlink
    // must not disturb it.
    errno = failure;
    return false;
}

bool FolderWritable(const std::string& folder) {
    struct stat st;
    // access alone would let root through whatever the mode, so the write bits are tested as well.
    // Creating a file in a folder needs search permission besides write permission.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & kAnyWrite) &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace qf
