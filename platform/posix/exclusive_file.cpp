#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fault_seam.h"
#include "platform/paths.h"
#include "platform/posix/descriptor_io.h"

namespace qf {
namespace {

OpenError Classify(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return OpenError::AccessDenied;
        default:
            return OpenError::Other;
    }
}

// An absolute path without ".", ".." or doubled "/": with no link on its way it is the
// file's canonical path as it stands.
bool IsPlainAbsolute(const std::string& path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t next = std::min(path.find('/', at + 1), path.size());
        const std::string_view part(path.data() + at + 1, next - at - 1);
        if (part.empty() || part == "." || part == "..") return false;
        at = next;
    }
    return true;
}

// Opens the place 'path' names (O_PATH). A plain absolute path is resolved with no
// symbolic link allowed on its way; when that holds, 'linkFree' is set and the path
// is the file's canonical path. Otherwise (a link on the way, a kernel without
// openat2) it is opened as any path is.
int OpenPlace(const std::string& path, bool followLink, bool& linkFree) {
    linkFree = false;
#ifdef SYS_openat2
    if (IsPlainAbsolute(path)) {
        struct open_how how {};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (fd >= 0) {
            linkFree = true;
            return static_cast<int>(fd);
        }
        // Missing, or refused: so it is by any path.
        if (errno == ENOENT || errno == EACCES || errno == ENOTDIR) return -1;
    }
#endif
    return ::open(path.c_str(), O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

bool IsFolderThere(const std::string& path) {
    const std::string folder = ParentFolder(path);
    struct stat st;
    return stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file's type, whether its mode lets anyone write, its identity (birth time
// included), its stamp and the bytes of disk it holds (0 when not told), in one look.
bool LookAt(int fd, bool& isRegular, bool& anyWrite, CFileIdentity& identity, CFileStamp& stamp,
            std::uint64_t& allocated) {
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME |
                  STATX_BLOCKS,
              &sx) != 0)
        return false;
    allocated = (sx.stx_mask & STATX_BLOCKS) ? sx.stx_blocks * 512 : 0;
    isRegular = S_ISREG(sx.stx_mode);
    anyWrite = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity.inode = sx.stx_ino;
    identity.bHasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    identity.birthSeconds = identity.bHasBirth ? sx.stx_btime.tv_sec : 0;
    identity.birthNanoseconds = identity.bHasBirth ? sx.stx_btime.tv_nsec : 0;
    stamp = {sx.stx_size, sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    return true;
}

// The file a place handle names, opened for reading and writing: through the handle's
// own entry in /proc, which opens that very file whatever stands at the path now;
// where /proc is missing, by the path again, checked to be the same file.
int ReopenForWriting(int placeFd, const std::string& path, bool followLink,
                     const CFileIdentity& identity) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const std::string self = "/proc/self/fd/" + std::to_string(placeFd);
    const int fd = ::open(self.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return fd;
    const int again = ::open(path.c_str(), kFlags | (followLink ? 0 : O_NOFOLLOW));
    if (again < 0) return -1;
    bool isRegular = false, anyWrite = false;
    CFileIdentity now;
    CFileStamp stamp;
    std::uint64_t allocated = 0;
    if (!LookAt(again, isRegular, anyWrite, now, stamp, allocated) || !isRegular || !now.Matches(identity)) {
        // Replaced by something else since it was looked at.
        ::close(again);
        errno = EBUSY;
        return -1;
    }
    return again;
}

CFileStamp StampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
            static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

CExclusiveFile::~CExclusiveFile() {
    if (m_fd >= 0) ::close(static_cast<int>(m_fd));
}

OpenError CExclusiveFile::Open(const std::string& path, bool followLink) {
    if (m_fd >= 0) return OpenError::Other;
    if (!FileOpAllowed(FileOp::Open)) return OpenError::Other;
    if (LastComponent(path).empty()) return OpenError::Other;

    // The place first: a handle that only names the file, whose opening does nothing
    // to a device or a FIFO, so that what stands there is known before it is opened
    // for writing.
    bool linkFree = false;
    const int placeFd = OpenPlace(path, followLink, linkFree);
    if (placeFd < 0) {
        if (errno != ENOENT) return Classify(errno);
        // Missing: the file, when its folder is there.
        return IsFolderThere(path) ? OpenError::DoesNotExist : OpenError::Other;
    }

    OpenError result = OpenError::None;
    bool isRegular = false;
    bool anyWrite = false;
    if (!LookAt(placeFd, isRegular, anyWrite, m_identity, m_readStamp, m_nAllocated)) {
        result = Classify(errno);
    } else if (!isRegular) {
        result = OpenError::Other;
    } else if (!anyWrite) {
        result = OpenError::AccessDenied;
    } else if (const int fd = ReopenForWriting(placeFd, path, followLink, m_identity); fd < 0) {
        result = errno == ENOENT ? OpenError::DoesNotExist : Classify(errno);
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Locked by another process.
        ::close(fd);
        result = OpenError::Other;
    } else {
        m_fd = fd;
        // What the look above saw is what a read that follows finds, unless another
        // process writes meanwhile, which the checks before the first write tell; the
        // first Size takes it as the read's stamp.
        m_bStampFresh = true;
        m_strCanonical = linkFree ? path : std::string();
    }
    ::close(placeFd);
    return result;
}

bool CExclusiveFile::Size(std::uint64_t& size) {
    if (!FileOpAllowed(FileOp::Size)) return false;
    // Right after Open, the look it took tells.
    if (std::exchange(m_bStampFresh, false)) {
        m_bStamped = true;
        size = m_readStamp.size;
        return true;
    }
    struct stat st;
    if (fstat(static_cast<int>(m_fd), &st) != 0) return false;
    m_readStamp = StampOf(st);
    m_bStamped = true;
    size = m_readStamp.size;
    return true;
}

bool CExclusiveFile::StampNow(CFileStamp& stamp) {
    if (!FileOpAllowed(FileOp::Check)) return false;
    struct stat st;
    if (fstat(static_cast<int>(m_fd), &st) != 0) return false;
    stamp = StampOf(st);
    return true;
}

bool CExclusiveFile::ReadAll(std::uint64_t size, CByteBuffer& out) {
    return FileOpAllowed(FileOp::Read) && ReadBytes(size, out);
}

bool CExclusiveFile::ReadBytes(std::uint64_t size, CByteBuffer& out) {
    if (!out.Resize(size)) {
        errno = ENOMEM;
        return false;
    }
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = pread(static_cast<int>(m_fd), out.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<std::uint64_t>(n);
    }
    out.Resize(done);
    return true;
}

bool CExclusiveFile::Reserve(std::uint64_t length) {
    if (!FileOpAllowed(FileOp::Reserve)) return false;
    // Disk the file holds already, as Open saw it: a small file that grows within its
    // last block needs no more. (A sparse file with room reserved past its end may
    // still meet a full disk while written; its former bytes are then put back.)
    if (length <= m_nAllocated) return true;
    if (fallocate(static_cast<int>(m_fd), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool CExclusiveFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (!FileOpAllowed(FileOp::Write)) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(static_cast<int>(m_fd), bytes.data() + done,
                                 std::min(bytes.size() - done, kLargestWrite),
                                 static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CExclusiveFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) {
    return FileOpAllowed(FileOp::Read) && ReadExactlyAt(static_cast<int>(m_fd), offset, into, size);
}

bool CExclusiveFile::CutTo(std::uint64_t length) {
    if (!FileOpAllowed(FileOp::Truncate)) return false;
    m_nAllocated = 0;  // a cut may give disk back
    return ftruncate(static_cast<int>(m_fd), static_cast<off_t>(length)) == 0;
}

std::string CExclusiveFile::CanonicalPath() const {
    if (m_fd < 0) return {};
    if (!m_strCanonical.empty()) return m_strCanonical;
    // The kernel names the file behind a descriptor by its path as resolved at open.
    const std::string link = "/proc/self/fd/" + std::to_string(static_cast<int>(m_fd));
    std::string target(4096, '\0');
    for (;;) {
        const ssize_t n = readlink(link.c_str(), target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (target.empty() || target.front() != '/') return {};
    m_strCanonical = target;
    return target;
}

bool CExclusiveFile::Sync() { return fdatasync(static_cast<int>(m_fd)) == 0; }

bool SyncAll(std::span<CExclusiveFile* const> files) {
    // One flush of a file system writes every file on it: the first file of each
    // device stands for the others.
    std::vector<std::uint64_t> flushed;
    for (CExclusiveFile* file : files) {
        if (std::find(flushed.begin(), flushed.end(), file->Device()) != flushed.end()) continue;
        if (!file->SyncFileSystem()) return false;
        flushed.push_back(file->Device());
    }
    return true;
}

bool CExclusiveFile::SyncFileSystem() { return syncfs(static_cast<int>(m_fd)) == 0; }

bool CExclusiveFile::Close() {
    if (m_fd < 0) return true;
    const int fd = static_cast<int>(m_fd);
    m_fd = -1;
    m_bStamped = m_bStampFresh = false;
    m_nAllocated = 0;
    m_strCanonical.clear();
    const bool allowed = FileOpAllowed(FileOp::Close);
    const bool closed = ::close(fd) == 0;
    return allowed && closed;
}

}  // namespace qf
