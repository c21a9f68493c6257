/*
 * Opens, writes and sizes journal files under a lock, and handles the private folders around them.
 * A CJournalFile owns one descriptor in m_hFile: each of its open calls closes the former one
 * first and stores a new one only when the result is Yes, so reads, writes and syncs must follow
 * such an open. CreateNew and OpenExisting also take an exclusive flock without waiting, which
 * lasts until Close; OpenForReading takes none. The free functions work by path and keep no state.
 */
#include "platform/journal_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "platform/posix/descriptor_io.h"

namespace qf {
namespace {

// Owned by the effective user and writable by nobody else: mode 0644 passes, while 0664 fails
// because 0664 & 022 leaves 020.
bool Trusted(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// Opens an existing regular file without following a link; with 'ownOnly', only when
// it is trusted. 'fd' is the descriptor when the result is Yes.
CJournalFile::Opened OpenPlain(const std::string& path, int flags, bool ownOnly, int& fd) {
    // O_NOFOLLOW makes a link as the last component fail with ELOOP, reported below as Link.
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end before the type check can
    // turn it down.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return CJournalFile::Opened::Missing;
        return errno == ELOOP ? CJournalFile::Opened::Link : CJournalFile::Opened::Failed;
    }
    struct stat st;
    // Checked through the descriptor, not the path, so the answer holds for the very file that was
    // opened even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (ownOnly && !Trusted(st))) {
        ::close(fd);
        fd = -1;
        return CJournalFile::Opened::Untrusted;
    }
    return CJournalFile::Opened::Yes;
}

}  // namespace

CJournalFile::~CJournalFile() { Close(); }

CJournalFile::Opened CJournalFile::CreateNew(const std::string& path) {
    Close();
    // With O_EXCL the call fails if anything is at the path, even a dangling link, so an existing
    // journal is never overwritten here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EEXIST ? Opened::Exists : Opened::Failed;
    // Between the create and the lock another process may have opened and locked the
    // new file (a playback, which then removes it): it is not ours to use.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Opened::Busy;
    }
    m_hFile = fd;
    return Opened::Yes;
}

CJournalFile::Opened CJournalFile::OpenExisting(const std::string& path) {
    Close();
    int fd = -1;
    if (const Opened opened = OpenPlain(path, O_RDWR, true, fd); opened != Opened::Yes) return opened;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before the close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Opened::Busy : Opened::Failed;
    }
    // Removed or moved away by its holder before the lock came free: nothing is left
    // at the path to play back.
    struct stat st, atPath;
    // The lock belongs to the file, not to its name, so both must still be the same device and
    // inode. With lstat, a link put at the path does not count as the file.
    if (fstat(fd, &st) != 0 || st.st_nlink == 0 || lstat(path.c_str(), &atPath) != 0 ||
        atPath.st_dev != st.st_dev || atPath.st_ino != st.st_ino) {
        ::close(fd);
        return Opened::Missing;
    }
    m_hFile = fd;
    return Opened::Yes;
}

CJournalFile::Opened CJournalFile::OpenForReading(const std::string& path, bool ownOnly) {
    Close();
    int fd = -1;
    const Opened opened = OpenPlain(path, O_RDONLY, ownOnly, fd);
    if (opened == Opened::Yes) m_hFile = fd;
    return opened;
}

bool CJournalFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) {
    return ReadExactlyAt(static_cast<int>(m_hFile), offset, into, size);
}

bool CJournalFile::WriteAt(std::uint64_t offset, std::span<const std::string_view> parts) {
    // Many small parts go out a thousand at a time, in as few calls as the kernel takes.
    std::vector<std::string_view> left(parts.begin(), parts.end());
    // Parts before 'first' are fully written. 'left' is a copy of the views, so trimming it after
    // a short write does not touch the caller's parts.
    std::size_t first = 0;
    while (first < left.size()) {
        // Skipping empty parts here gives every call at least one byte to write, so a result of 0
        // means no progress rather than nothing to do.
        if (left[first].empty()) {
            ++first;
            continue;
        }
        iovec vectors[IOV_MAX < 1024 ? IOV_MAX : 1024];
        std::size_t count = 0, bytes = 0;
        for (; count < std::size(vectors) && first + count < left.size() && bytes < kLargestWrite;
             ++count) {
            // The part that would pass kLargestWrite goes in cut short; its rest stays in 'left'
            // for the next round.
            const std::string_view part = left[first + count].substr(0, kLargestWrite - bytes);
            vectors[count] = {const_cast<char*>(part.data()), part.size()};
            bytes += part.size();
        }
        const ssize_t n = pwritev(static_cast<int>(m_hFile), vectors, static_cast<int>(count),
                                  static_cast<off_t>(offset));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EIO;  // nothing of a part that is not empty went out
            return false;
        }
        offset += static_cast<std::uint64_t>(n);
        // Drops the parts that went out whole and trims the one cut in the middle. With parts of
        // 5, 3 and 4 bytes and 9 written, the first two go, 1 is left over, and the third keeps
        // its last 3 bytes.
        auto written = static_cast<std::size_t>(n);
        while (first < left.size() && written >= left[first].size()) written -= left[first++].size();
        if (first < left.size()) left[first].remove_prefix(written);
    }
    return true;
}

bool CJournalFile::Size(std::uint64_t& size) {
    struct stat st;
    if (fstat(static_cast<int>(m_hFile), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool CJournalFile::Reserve(std::uint64_t length) {
    // Sets disk aside without changing what Size reports.
    if (fallocate(static_cast<int>(m_hFile), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0)
        return true;
    // A file system that cannot reserve counts as success, so a later write may still meet a full
    // disk.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool CJournalFile::Allocate(std::uint64_t offset, std::uint64_t length) {
    // Unlike Reserve, this extends the file when the range ends past it. The error comes back as
    // the result, not in errno, so it is stored there below for the caller.
    const int error = posix_fallocate(static_cast<int>(m_hFile), static_cast<off_t>(offset),
                                      static_cast<off_t>(length));
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL) return true;
    errno = error;
    return false;
}

bool CJournalFile::CutTo(std::uint64_t length) {
    return ftruncate(static_cast<int>(m_hFile), static_cast<off_t>(length)) == 0;
}

bool CJournalFile::Sync() { return fdatasync(static_cast<int>(m_hFile)) == 0; }

// May be called repeatedly; closing the descriptor also gives up the flock.
void CJournalFile::Close() {
    if (m_hFile != kNoFile) ::close(static_cast<int>(m_hFile));
    m_hFile = kNoFile;
}

// Returns an empty string when the folder is ready, otherwise the reason it is not.
std::string PreparePrivateFolder(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        if (!EnsureFolder(folder) || lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    // Narrows a folder open to others, such as 0755, to 0700 rather than refusing it.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::strerror(errno);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenamePath(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CreatePrivateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool RemoveFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

FolderTrust CheckPrivateFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FolderTrust::Missing : FolderTrust::Failed;
    // Only foreign write access matters here, and nothing is changed: 0755 passes as Own.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
        return FolderTrust::Foreign;
    return FolderTrust::Own;
}

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(getpid()); }

}  // namespace qf
