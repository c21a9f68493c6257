/*
 * Finds the reason by probing the path in turn, by status, type, mode bits, a trial open and a
 * trial lock; the first probe that fails supplies the text.
 */
#include "batch/edit_failure_reason.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qf {

std::string EditFailureReason(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return kNotRegularReason;
    // Tested apart from the open, which a privileged process can pass despite the mode.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "no one may write to it";
    // Opened for writing only to learn whether the system allows it; nothing is written.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    // Only EWOULDBLOCK means that someone else holds the lock.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    if (locked) return "it is locked by another program";
    return "it could not be read or written";
}

}  // namespace qf
