/*
 * Holds an exclusive flock on a file created at need. Open must come before TryLock, which does
 * not wait; Release closes the descriptor, freeing the lock but leaving the file on disk.
 */
#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qf {

CLockFile::~CLockFile() { Release(); }

bool CLockFile::Open(const std::string& path) {
    Release();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return false;
    m_hFile = fd;
    return true;
}

CLockFile::Try CLockFile::TryLock() {
    if (m_hFile == kNoFile) return Try::Failed;
    while (flock(static_cast<int>(m_hFile), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // The file stays open, so a later call can try again.
        return errno == EWOULDBLOCK ? Try::Busy : Try::Failed;
    }
    return Try::Locked;
}

void CLockFile::Release() {
    if (m_hFile != kNoFile) ::close(static_cast<int>(m_hFile));
    m_hFile = kNoFile;
}

}  // namespace qf
