#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_seam.h"
#include "platform/paths.h"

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

bool NobodyMayWrite(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The open file's type and identity, birth time included, in one call.
bool IdentityOf(int fd, bool& isRegular, CFileIdentity& identity) {
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0) return false;
    isRegular = S_ISREG(sx.stx_mode);
    identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity.inode = sx.stx_ino;
    identity.bHasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    if (identity.bHasBirth) {
        identity.birthSeconds = sx.stx_btime.tv_sec;
        identity.birthNanoseconds = sx.stx_btime.tv_nsec;
    }
    return true;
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

    const std::string folder = ParentFolder(path);
    const std::string name = LastComponent(path);
    if (name.empty()) return OpenError::Other;

    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno == EACCES ? OpenError::AccessDenied : OpenError::Other;

    OpenError result = OpenError::None;
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        result = errno == ENOENT ? OpenError::DoesNotExist : Classify(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = OpenError::Other;
    } else if (NobodyMayWrite(st)) {
        result = OpenError::AccessDenied;
    } else {
        const int fd = openat(dirFd, name.c_str(),
                              O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                  (followLink ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            result = errno == ENOENT ? OpenError::DoesNotExist : Classify(errno);
        } else if (bool isRegular = false; !IdentityOf(fd, isRegular, m_identity) ||
                                             !isRegular || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Replaced by something else since the check, or locked by another process.
            ::close(fd);
            result = OpenError::Other;
        } else {
            m_fd = fd;
        }
    }
    ::close(dirFd);
    return result;
}

bool CExclusiveFile::Size(std::uint64_t& size) {
    if (!FileOpAllowed(FileOp::Size)) return false;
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
    if (!FileOpAllowed(FileOp::Read)) return false;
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
    if (fallocate(static_cast<int>(m_fd), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool CExclusiveFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (!FileOpAllowed(FileOp::Write)) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(static_cast<int>(m_fd), bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CExclusiveFile::CutTo(std::uint64_t length) {
    if (!FileOpAllowed(FileOp::Truncate)) return false;
    return ftruncate(static_cast<int>(m_fd), static_cast<off_t>(length)) == 0;
}

std::string CExclusiveFile::CanonicalPath() const {
    if (m_fd < 0) return {};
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
    return target;
}

bool CExclusiveFile::Sync() { return fdatasync(static_cast<int>(m_fd)) == 0; }

bool CExclusiveFile::Close() {
    if (m_fd < 0) return true;
    const int fd = static_cast<int>(m_fd);
    m_fd = -1;
    const bool allowed = FileOpAllowed(FileOp::Close);
    const bool closed = ::close(fd) == 0;
    return allowed && closed;
}

}  // namespace qf
