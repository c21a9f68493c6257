#pragma once
// Why a file could not be edited, for the line on standard error.

#include <string>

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

}  // namespace qf
