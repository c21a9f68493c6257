/*
 * Probes a refused path again to put the refusal into words, and maps such words back to a report
 * outcome by comparing whole strings, so a reason worded differently from those listed here counts
 * as Failed.
 */
#include "engine/edit_failure_reason.h"

#include <cerrno>
#include <cstring>

#include "platform/path_info.h"

namespace qf {

std::string EditFailureReason(const std::string& path) {
    CPathInfo info;
    int error = 0;
    if (!LookAtPath(path, info, error)) return std::strerror(error);
    if (!info.bRegular) return kNotRegularReason;
    if (!info.bAnyWrite) return kNoOneMayWriteReason;
    // Opened for writing only to learn whether the system allows it; nothing is written.
    bool locked = false;
    if (const int openError = TryOpenForWriting(path, locked)) return std::strerror(openError);
    if (locked) return "it is locked by another program";
    // Reached when the probe finds nothing wrong: the file is regular, opens for writing and is
    // not locked, so the first failure lay elsewhere or has passed.
    return "it could not be read or written";
}

FileEditStatus FailureStatus(std::string_view reason) {
    if (reason == kNoOneMayWriteReason || reason == std::strerror(EACCES) ||
        reason == std::strerror(EPERM) || reason == std::strerror(EROFS))
        return FileEditStatus::ReadOnly;
    if (reason == std::strerror(ENOENT) || reason == std::strerror(ENOTDIR))
        return FileEditStatus::NotFound;
    return FileEditStatus::Failed;
}

FileEditStatus ToldStatus(FileEditStatus shown, std::string_view reason) {
    if (shown == FileEditStatus::Unchanged || shown == FileEditStatus::ReadOnly)
        return FailureStatus(reason);
    return shown;
}

}  // namespace qf
