#pragma once
// Why a file could not be edited: for the batch tool's line on standard error and the
// window's file-access message and report.

#include <string>
#include <string_view>

#include "engine/file_edit_status.h"

namespace qf {

inline constexpr const char* kNotRegularReason = "not a regular file";
inline constexpr const char* kNoOneMayWriteReason = "no one may write to it";

// Looks at the path again once the engine has refused it ("Not found", "Read only",
// or a file-access message that carries no reason) and says why in the system's
// words where there are some: "No such file or directory", "Permission denied",
// "Read-only file system"; "not a regular file" for a folder, FIFO or device; "no one
// may write to it" for a file whose mode grants write permission to nobody; "it is
// locked by another program". It never changes the file.
std::string EditFailureReason(const std::string& path);

// The report's outcome of a file refused for 'reason': ReadOnly when it says the file
// may not be written ("no one may write to it", "Permission denied", "Read-only file
// system"), NotFound when the file or its folder does not exist, Failed otherwise.
FileEditStatus FailureStatus(std::string_view reason);

// The outcome a report shows for a file that was told as a problem for 'reason', whose
// outcome is 'shown' otherwise: a file the run changed all the same stays Updated, a
// Failed or Not found one stays so, and any other becomes FailureStatus(reason), so
// that no refused file reads "Unchanged" whatever kinds of criteria met it.
FileEditStatus ToldStatus(FileEditStatus shown, std::string_view reason);

}  // namespace qf
