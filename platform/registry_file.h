#pragma once
// The file operations behind the registry store: reading a hive file, replacing it
// whole, keeping a copy of a damaged one, setting one aside, and whether its folder
// may be written.

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// The largest hive file that is read.
inline constexpr std::size_t kMostHiveBytes = 64u << 20;

enum class HiveFileRead {
    Missing,   // there is no hive file: the root has no keys yet
    Read,      // 'text' holds the whole file
    Unusable,  // not a regular file, or not readable
    TooLarge,  // larger than kMostHiveBytes: not read
};

// Reads a hive file whole. 'writable' tells whether its mode grants write permission
// to anyone. Never blocks on a FIFO or a device.
HiveFileRead ReadHiveFile(const std::string& path, std::string& text, bool& writable);

// Keeps 'text', the hive at 'path' as it was found, in "<path>.damaged", or
// ".damaged.2", ".damaged.3", ... when that name is taken; a copy already holding
// exactly 'text' is used again, and an existing file is never replaced. The copy's
// path, or "" with 'error' set to the system's error number when none could be made.
std::string KeepDamagedCopy(const std::string& path, std::string_view text, int& error);

// Replaces the file at 'path' (at its target, when it is a symbolic link) by 'text':
// a temporary file in the same folder with the old file's permissions (0600 for a new
// one) is written, flushed to the disk and renamed over it. A status code:
// ERROR_SUCCESS, ERROR_DISK_FULL, ERROR_ACCESS_DENIED or ERROR_WRITE_FAULT; on failure
// the old file is as it was and no temporary file remains.
long ReplaceHiveFile(const std::string& path, std::string_view text);

// Renames 'path' to "<path>.damaged", or ".damaged.2", ".damaged.3", ... when that name
// is taken; an existing file is never replaced. The new name, or "" with 'error' set
// when it could not be moved.
std::string SetHiveAside(const std::string& path, int& error);

// A folder the store may write to: one that the process may write and whose mode
// grants write permission to someone (mode bits decide even for root).
bool FolderWritable(const std::string& folder);

}  // namespace qf
